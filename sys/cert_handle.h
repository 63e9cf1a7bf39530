// Owners of the crypt32 certificate and chain contexts that both the package
// check and the TLS layer hold. crypt32 is late-bound, so they are released
// through the late-binding table.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include "sys/handle.h"
#include "sys/latebind.h"

namespace sys {

using CertContext = ScopedHandle<ZeroTraits<PCCERT_CONTEXT, &late::CertFreeCertificateContext>>;
using ChainContext =
    ScopedHandle<ZeroTraits<PCCERT_CHAIN_CONTEXT, &late::CertFreeCertificateChain>>;

}  // namespace sys
