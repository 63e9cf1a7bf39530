// The security-support functions used by the TLS layer and by NTLM come from
// the process's late-bound table, so that a system without them gets
// SEC_E_UNSUPPORTED_FUNCTION instead of failing to start. The chain
// functions of crypt32 come from the same table: crypt32 is no known DLL, so
// an import would load a planted copy from the executable's folder.
#pragma once

#include "sys/latebind.h"

#include <schannel.h>
#include <security.h>

namespace net {
namespace sspi = sys::late;
}  // namespace net
