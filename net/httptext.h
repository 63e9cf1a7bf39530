// Narrow texts of the HTTP layers, kept in the store's CBuffer.
//
// A buffer that holds a text keeps it with its NUL, so its bytes read as a C
// string; an empty buffer is the empty text. Texts that leave a buffer go to
// their new owner as malloc'ed, NUL-terminated memory.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "xml/buffer.h"

namespace net {

struct FreeDeleter {
  void operator()(void* p) const noexcept { free(p); }
};
// Text handed to a caller that owns it from then on (malloc'ed, NUL-terminated).
using HttpText = std::unique_ptr<char, FreeDeleter>;

// Replaces what the buffer holds by n bytes of text and a NUL; no text leaves
// it empty. False when memory ran out (the buffer is empty then).
bool SetText(CBuffer* buffer, const char* text, size_t n);

// The text a buffer filled by SetText or AppendCString holds; "" when empty.
inline const char* TextOf(const CBuffer& buffer) noexcept {
  return buffer.GetLength() ? reinterpret_cast<const char*>(buffer.GetData()) : "";
}

// Ends the bytes with a NUL (unless they end with one already) and hands them
// over; the buffer is empty after. An empty buffer gives "". Null when memory
// ran out. Only for buffers on the default allocator.
HttpText DetachText(CBuffer* buffer);

// Duplicates text into an owned copy; null for null text or no memory.
HttpText DupText(const char* text);

}  // namespace net
