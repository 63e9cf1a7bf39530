// Owners of the CryptoAPI objects and storage names the package check uses
// (its COM references are sys::ComRef). Each object has exactly one owner;
// the release calls go through the late-binding table like the calls that
// made the objects.
#pragma once

#include <windows.h>
#include <wincrypt.h>
#include <objbase.h>

#include "sys/cert_handle.h"
#include "sys/com_ref.h"
#include "sys/handle.h"
#include "sys/latebind.h"

namespace engine {

// The two releases that take a flag besides the handle.
inline void CloseCertStore(HCERTSTORE h) noexcept { sys::late::CertCloseStore(h, 0); }
// advapi32 is a known system DLL and linked directly.
inline void ReleaseCryptProv(HCRYPTPROV h) noexcept { ::CryptReleaseContext(h, 0); }

using CryptMsg = sys::ScopedHandle<sys::ZeroTraits<HCRYPTMSG, &sys::late::CryptMsgClose>>;
using CertStore = sys::ScopedHandle<sys::ZeroTraits<HCERTSTORE, &CloseCertStore>>;
using CertContext = sys::CertContext;
using ChainEngine =
    sys::ScopedHandle<sys::ZeroTraits<HCERTCHAINENGINE, &sys::late::CertFreeCertificateChainEngine>>;
using ChainContext = sys::ChainContext;
using CryptProv = sys::ScopedHandle<sys::ZeroTraits<HCRYPTPROV, &ReleaseCryptProv>>;
using CryptHash = sys::ScopedHandle<sys::ZeroTraits<HCRYPTHASH, &::CryptDestroyHash>>;

// The name of a STATSTG, allocated by the storage with the task allocator.
using TaskMemName = sys::ScopedHandle<sys::ZeroTraits<wchar_t*, &sys::late::CoTaskMemFree>>;

}  // namespace engine
