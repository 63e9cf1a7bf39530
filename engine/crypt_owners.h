// Owners of the CryptoAPI and structured-storage objects the package check
// uses. Each object has exactly one owner; the release calls go through the
// late-binding table like the calls that made the objects.
#pragma once

#include <windows.h>
#include <wincrypt.h>
#include <objbase.h>

#include <utility>

#include "sys/handle.h"
#include "sys/latebind.h"

namespace engine {

// The two releases that take a flag besides the handle.
inline void CloseCertStore(HCERTSTORE h) noexcept { sys::late::CertCloseStore(h, 0); }
// advapi32 is a known system DLL and linked directly.
inline void ReleaseCryptProv(HCRYPTPROV h) noexcept { ::CryptReleaseContext(h, 0); }

using CryptMsg = sys::ScopedHandle<sys::ZeroTraits<HCRYPTMSG, &sys::late::CryptMsgClose>>;
using CertStore = sys::ScopedHandle<sys::ZeroTraits<HCERTSTORE, &CloseCertStore>>;
using CertContext =
    sys::ScopedHandle<sys::ZeroTraits<PCCERT_CONTEXT, &sys::late::CertFreeCertificateContext>>;
using ChainEngine =
    sys::ScopedHandle<sys::ZeroTraits<HCERTCHAINENGINE, &sys::late::CertFreeCertificateChainEngine>>;
using ChainContext =
    sys::ScopedHandle<sys::ZeroTraits<PCCERT_CHAIN_CONTEXT, &sys::late::CertFreeCertificateChain>>;
using CryptProv = sys::ScopedHandle<sys::ZeroTraits<HCRYPTPROV, &ReleaseCryptProv>>;
using CryptHash = sys::ScopedHandle<sys::ZeroTraits<HCRYPTHASH, &::CryptDestroyHash>>;

// One reference to a COM object (IStorage, IStream, IEnumSTATSTG).
template <typename T>
class ComRef {
 public:
  ComRef() noexcept = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComRef& operator=(ComRef&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  T* Get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // For calls that hand out a new reference: drops the old one first.
  T** Receive() noexcept {
    Reset();
    return &p_;
  }
  void Reset() noexcept {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// The name of a STATSTG, allocated by the storage with the task allocator.
using TaskMemName = sys::ScopedHandle<sys::ZeroTraits<wchar_t*, &sys::late::CoTaskMemFree>>;

}  // namespace engine
