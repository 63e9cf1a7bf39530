// The authorization values' Base64 over the store's codec (xml/base64.h),
// with the one rule the authorization schemes add: a value always comes in
// whole groups of four.
#include "net/auth_base64.h"

#include <cstring>
#include <new>

#include "xml/base64.h"

namespace net {
namespace {

template <typename Text>
bool AppendEncoded(Text* out, const void* bytes, size_t n) noexcept {
  try {
    const size_t at = out->size();
    const size_t add = Base64EncodedLength(n);
    if (add == 0) return true;
    out->resize(at + add);
    Base64Encode(bytes, n, &(*out)[at]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool Base64Append(std::string* out, const void* bytes, size_t n) noexcept {
  return AppendEncoded(out, bytes, n);
}

bool Base64Append(SecretString* out, const void* bytes, size_t n) noexcept {
  return AppendEncoded(out, bytes, n);
}

bool Base64Decode(const char* text, std::string* out) noexcept {
  out->clear();
  if (!text) return false;
  const size_t len = strlen(text);
  size_t significant = 0;
  for (size_t i = 0; i < len; ++i)
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') ++significant;
  if (significant % 4 != 0) return false;
  size_t size = 0;
  if (!::Base64Decode(text, len, nullptr, &size)) return false;
  if (size == 0) return true;
  try {
    out->resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!::Base64Decode(text, len, &(*out)[0], &size)) {
    out->clear();
    return false;
  }
  return true;
}

}  // namespace net
