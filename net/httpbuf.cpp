/*
 * Grows, fills and hands over a malloc'ed byte buffer: appending goes through Reserve, which
 * leaves room for the closing NUL, and Detach passes the block on and leaves the object empty.
 */
#include "net/httpbuf.h"

#include <cstring>

namespace net {

namespace {
constexpr size_t kStep = 4096;
}

CHTTPBuffer& CHTTPBuffer::operator=(CHTTPBuffer&& o) noexcept {
  if (this != &o) {
    free(data_);
    data_ = o.data_;
    size_ = o.size_;
    cap_ = o.cap_;
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  return *this;
}

bool CHTTPBuffer::Reserve(size_t n) {
  if (n > (static_cast<size_t>(-1) >> 1) - size_) return false;
  size_t need = size_ + n + 1;  // and the NUL
  if (need <= cap_) return true;
  // Rounds up to a full step: 4096 bytes in an empty buffer need 4097 with the NUL, which gives
  // 8192.
  size_t cap = (need + kStep - 1) / kStep * kStep;
  char* p = static_cast<char*>(realloc(data_, cap));
  if (!p) return false;
  data_ = p;
  cap_ = cap;
  data_[size_] = 0;
  return true;
}

bool CHTTPBuffer::Append(const void* bytes, size_t n) {
  if (!Reserve(n)) return false;
  if (n) memcpy(data_ + size_, bytes, n);
  size_ += n;
  data_[size_] = 0;
  return true;
}

bool CHTTPBuffer::AppendText(const char* text) {
  return text ? Append(text, strlen(text)) : Reserve(0);
}

HttpText CHTTPBuffer::Detach() noexcept {
  // A buffer that never held anything still yields an owned empty string; null means no memory.
  if (!data_ && !Reserve(0)) return HttpText();
  HttpText t(data_);
  data_ = nullptr;
  size_ = cap_ = 0;
  return t;
}

HttpText DupText(const char* text) {
  if (!text) return HttpText();
  size_t n = strlen(text) + 1;
  char* p = static_cast<char*>(malloc(n));
  if (p) memcpy(p, text, n);
  return HttpText(p);
}

}  // namespace net
