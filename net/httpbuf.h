// Growable byte buffer of the HTTP layers (platform-free).
//
// Capacity grows in steps of 4096 bytes and the bytes are always followed by a
// NUL, so a buffer that holds text can be read as a C string. Allocation
// failures are reported, never thrown.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace net {

struct FreeDeleter {
  void operator()(void* p) const noexcept { free(p); }
};
// Text handed to a caller that owns it from then on (malloc'ed, NUL-terminated).
using HttpText = std::unique_ptr<char, FreeDeleter>;

class CHTTPBuffer {
 public:
  CHTTPBuffer() noexcept = default;
  ~CHTTPBuffer() { free(data_); }
  CHTTPBuffer(CHTTPBuffer&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  CHTTPBuffer& operator=(CHTTPBuffer&& o) noexcept;
  CHTTPBuffer(const CHTTPBuffer&) = delete;
  CHTTPBuffer& operator=(const CHTTPBuffer&) = delete;

  // False when memory ran out; the buffer keeps what it had.
  bool Append(const void* bytes, size_t n);
  bool AppendText(const char* text);
  bool Assign(const void* bytes, size_t n) {
    Clear();
    return Append(bytes, n);
  }
  // Makes room for n more bytes without changing the size.
  bool Reserve(size_t n);
  void Clear() noexcept {
    size_ = 0;
    if (data_) data_[0] = 0;
  }
  void Free() noexcept {
    free(data_);
    data_ = nullptr;
    size_ = cap_ = 0;
  }
  // Hands the bytes (NUL-terminated) to the caller; the buffer is empty after.
  HttpText Detach() noexcept;

  const char* Text() const noexcept { return data_ ? data_ : ""; }
  char* Data() noexcept { return data_; }
  size_t Size() const noexcept { return size_; }
  size_t Capacity() const noexcept { return cap_; }
  bool Empty() const noexcept { return size_ == 0; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
};

// Duplicates text into an owned copy; null for null text or no memory.
HttpText DupText(const char* text);

}  // namespace net
