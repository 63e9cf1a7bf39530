// Whether the signer of a package is one the elevated installer may trust:
// a code-signing certificate whose chain ends in the machine's Root store,
// issued to the trusted publisher.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <cstddef>

#include "engine/package_signature.h"

namespace engine {

// Builds the chain of `signer` (intermediates may come from `extra`, the
// signature's own certificates) with an engine that trusts the machine's
// roots only, and compares the signer's name with `publisher`. The signer's
// common name (or simple display name) goes to `name`. Returns Ok or the
// failing cause with its status in *status (TrustStatus.dwErrorStatus for
// chain causes, a Win32 error where a call failed).
SignatureCause CheckSignerTrust(PCCERT_CONTEXT signer, HCERTSTORE extra,
                                const wchar_t* publisher, wchar_t* name, size_t capacity,
                                DWORD* status);

}  // namespace engine
