// Move-only owners of Win32 handles. Each handle in the product is owned by
// exactly one of these (or by a class of its own with the same rules).
#pragma once

#include <windows.h>

#include <utility>

namespace sys {

template <typename Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() noexcept : h_(Traits::Invalid()) {}
  explicit ScopedHandle(Handle h) noexcept : h_(h) {}
  ~ScopedHandle() { Close(); }

  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& o) noexcept : h_(o.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }

  bool IsValid() const noexcept { return h_ != Traits::Invalid(); }
  explicit operator bool() const noexcept { return IsValid(); }
  Handle Get() const noexcept { return h_; }

  // For APIs that fill in a handle: closes the old one first.
  Handle* Receive() noexcept {
    Close();
    return &h_;
  }
  Handle Release() noexcept { return std::exchange(h_, Traits::Invalid()); }
  void Reset(Handle h = Traits::Invalid()) noexcept {
    if (h_ != h) {
      Close();
      h_ = h;
    }
  }
  void Close() noexcept {
    if (IsValid()) Traits::Close(h_);
    h_ = Traits::Invalid();
  }

 private:
  Handle h_;
};

// The common case: "no handle" is the handle's zero value and one call taking
// the handle alone releases it (what that call returns is of no use to an
// owner that is letting go).
template <typename H, auto Free>
struct ZeroTraits {
  using Handle = H;
  static Handle Invalid() noexcept { return Handle(); }
  static void Close(Handle h) noexcept { (void)Free(h); }
};

// Kernel objects whose "no handle" is null (threads, events, mutexes).
using KernelTraits = ZeroTraits<HANDLE, &::CloseHandle>;
// Files, whose "no handle" is INVALID_HANDLE_VALUE.
struct FileTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) noexcept { ::CloseHandle(h); }
};
struct FindTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) noexcept { ::FindClose(h); }
};

// Kernel objects whose "no handle" is null (threads, events, mutexes).
using UniqueHandle = ScopedHandle<ZeroTraits<HANDLE, &::CloseHandle>>;
using FileHandle = ScopedHandle<FileTraits>;
using FindHandle = ScopedHandle<FindTraits>;
using RegKey = ScopedHandle<ZeroTraits<HKEY, &::RegCloseKey>>;
using ModuleHandle = ScopedHandle<ZeroTraits<HMODULE, &::FreeLibrary>>;

// Holds a critical section for one scope; a null section means no locking
// (the engine runs without a lock in this product).
class CritSecLock {
 public:
  explicit CritSecLock(CRITICAL_SECTION* cs) noexcept : cs_(cs) {
    if (cs_) ::EnterCriticalSection(cs_);
  }
  ~CritSecLock() {
    if (cs_) ::LeaveCriticalSection(cs_);
  }
  CritSecLock(const CritSecLock&) = delete;
  CritSecLock& operator=(const CritSecLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

}  // namespace sys
