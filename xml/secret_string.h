// A std::string for secrets (authorization values, clear text before its
// encoding): every block it gives back is zeroed first, growth included, and
// so is the string's own inline storage when it ends, which short texts use
// without any block at all. Memory comes from an SAllocator (the C heap by
// default), so a test can look at what is freed.
#pragma once

#include <cstddef>
#include <new>
#include <string>

#include "xml/allocator.h"
#include "xml/wipe.h"

template <typename T>
struct WipingAllocator {
  using value_type = T;
  const SAllocator* source;

  WipingAllocator() noexcept : source(XmlDefaultAllocator()) {}
  explicit WipingAllocator(const SAllocator* s) noexcept : source(s ? s : XmlDefaultAllocator()) {}
  template <typename U>
  WipingAllocator(const WipingAllocator<U>& o) noexcept : source(o.source) {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* p = source->Alloc(source->context, n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept {
    WipeBytes(p, n * sizeof(T));
    source->Free(source->context, p);
  }
  template <typename U>
  bool operator==(const WipingAllocator<U>& o) const noexcept { return source == o.source; }
  template <typename U>
  bool operator!=(const WipingAllocator<U>& o) const noexcept { return source != o.source; }
};

using SecretStringBase = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

class SecretString : public SecretStringBase {
 public:
  using SecretStringBase::SecretStringBase;
  using SecretStringBase::operator=;
  SecretString() noexcept {}
  SecretString(const SecretString&) = default;
  SecretString(SecretString&&) noexcept = default;
  SecretString& operator=(const SecretString&) = default;
  SecretString& operator=(SecretString&&) = default;
  ~SecretString() { Wipe(); }

  // Zeroes every character the storage holds (terminator slot included) and
  // empties the string; the storage is kept.
  void Wipe() noexcept {
    WipeBytes(&(*this)[0], capacity() + 1);
    clear();
  }
};
