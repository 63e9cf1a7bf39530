/*
 * Copies narrow text into buffers or HttpText-owned blocks, reporting failed allocation as false
 * or null.
 */
#include "net/httptext.h"

#include <cstring>

namespace net {

bool SetText(CBuffer* b, const char* text, size_t n) {
  b->Clear();
  if (!text || n == 0) return true;
  // The largest size_t would make n + 1 wrap to 0, so it is refused first.
  if (n > static_cast<size_t>(-1) - 1 || !b->Reserve(n + 1)) return false;
  // The room is there: neither append can fail now.
  b->Append(text, n);
  b->Append("", 1);
  return true;
}

HttpText DetachText(CBuffer* b) {
  if (b->AppendCString("") < 0) return HttpText();
  return HttpText(static_cast<char*>(b->Detach()));
}

// Null means either null text or no memory; "" yields one byte.
HttpText DupText(const char* text) {
  if (!text) return HttpText();
  size_t n = strlen(text) + 1;
  char* p = static_cast<char*>(malloc(n));
  if (p) memcpy(p, text, n);
  return HttpText(p);
}

}  // namespace net
