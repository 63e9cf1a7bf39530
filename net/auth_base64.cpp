#include "net/auth_base64.h"

#include <cstdint>
#include <new>

namespace net {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool Base64Append(std::string* out, const void* bytes, size_t n) noexcept {
  const auto* p = static_cast<const uint8_t*>(bytes);
  try {
    out->reserve(out->size() + (n + 2) / 3 * 4);
    for (size_t i = 0; i < n; i += 3) {
      uint32_t v = uint32_t(p[i]) << 16;
      if (i + 1 < n) v |= uint32_t(p[i + 1]) << 8;
      if (i + 2 < n) v |= p[i + 2];
      out->push_back(kAlphabet[(v >> 18) & 63]);
      out->push_back(kAlphabet[(v >> 12) & 63]);
      out->push_back(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
      out->push_back(i + 2 < n ? kAlphabet[v & 63] : '=');
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool Base64Decode(const char* text, std::string* out) noexcept {
  out->clear();
  if (!text) return false;
  uint32_t acc = 0;
  int have = 0;      // sextets of the current group
  int padFrom = 0;   // sextets the group had when its fill began (0: none)
  bool done = false; // a filled group ends the text
  try {
    for (const char* p = text; *p; ++p) {
      char c = *p;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      if (done) return false;
      if (c == '=') {
        if (!padFrom) {
          if (have < 2) return false;
          padFrom = have;
        }
        if (++have < 4) continue;
        if (padFrom == 2) {
          out->push_back(static_cast<char>((acc >> 4) & 0xFF));
        } else {
          out->push_back(static_cast<char>((acc >> 10) & 0xFF));
          out->push_back(static_cast<char>((acc >> 2) & 0xFF));
        }
        done = true;
        continue;
      }
      int v = Value(c);
      if (v < 0 || padFrom) return false;
      acc = (acc << 6) | uint32_t(v);
      if (++have == 4) {
        out->push_back(static_cast<char>((acc >> 16) & 0xFF));
        out->push_back(static_cast<char>((acc >> 8) & 0xFF));
        out->push_back(static_cast<char>(acc & 0xFF));
        acc = 0;
        have = 0;
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return done || have == 0;
}

}  // namespace net
