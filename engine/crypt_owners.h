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

struct CryptMsgTraits {
  using Handle = HCRYPTMSG;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { sys::late::CryptMsgClose(h); }
};
struct CertStoreTraits {
  using Handle = HCERTSTORE;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { sys::late::CertCloseStore(h, 0); }
};
struct CertContextTraits {
  using Handle = PCCERT_CONTEXT;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { sys::late::CertFreeCertificateContext(h); }
};
struct ChainEngineTraits {
  using Handle = HCERTCHAINENGINE;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { sys::late::CertFreeCertificateChainEngine(h); }
};
struct ChainContextTraits {
  using Handle = PCCERT_CHAIN_CONTEXT;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { sys::late::CertFreeCertificateChain(h); }
};
// advapi32 is a known system DLL and linked directly.
struct CryptProvTraits {
  using Handle = HCRYPTPROV;
  static Handle Invalid() noexcept { return 0; }
  static void Close(Handle h) noexcept { ::CryptReleaseContext(h, 0); }
};
struct CryptHashTraits {
  using Handle = HCRYPTHASH;
  static Handle Invalid() noexcept { return 0; }
  static void Close(Handle h) noexcept { ::CryptDestroyHash(h); }
};

using CryptMsg = sys::ScopedHandle<CryptMsgTraits>;
using CertStore = sys::ScopedHandle<CertStoreTraits>;
using CertContext = sys::ScopedHandle<CertContextTraits>;
using ChainEngine = sys::ScopedHandle<ChainEngineTraits>;
using ChainContext = sys::ScopedHandle<ChainContextTraits>;
using CryptProv = sys::ScopedHandle<CryptProvTraits>;
using CryptHash = sys::ScopedHandle<CryptHashTraits>;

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
class TaskMemName {
 public:
  explicit TaskMemName(wchar_t* name) noexcept : name_(name) {}
  ~TaskMemName() {
    if (name_) sys::late::CoTaskMemFree(name_);
  }
  TaskMemName(const TaskMemName&) = delete;
  TaskMemName& operator=(const TaskMemName&) = delete;
  const wchar_t* Get() const noexcept { return name_; }

 private:
  wchar_t* name_;
};

}  // namespace engine
