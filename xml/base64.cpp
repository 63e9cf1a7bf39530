/*
 * Converts bytes to Base64 text and back, with one template per direction shared by the char and
 * wchar_t overloads. Encoding writes into room the caller sized with Base64EncodedLength. Decoding
 * can be called first with a null output to learn the size, then again with a buffer; both calls
 * validate the whole text.
 */
#include "xml/base64.h"

#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(unsigned c) {
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

template <typename Ch>
void Encode(const void* data, size_t n, Ch* out) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  size_t o = 0;
  for (size_t i = 0; i < n; i += 3) {
    // Three bytes fill 24 bits, and missing ones count as zero. The single byte 0x4D gives the
    // sextets 19 and 16, then two fills: "TQ==".
    uint32_t v = static_cast<uint32_t>(p[i]) << 16;
    if (i + 1 < n) v |= static_cast<uint32_t>(p[i + 1]) << 8;
    if (i + 2 < n) v |= p[i + 2];
    out[o++] = static_cast<Ch>(kAlphabet[(v >> 18) & 63]);
    out[o++] = static_cast<Ch>(kAlphabet[(v >> 12) & 63]);
    out[o++] = static_cast<Ch>(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
    out[o++] = static_cast<Ch>(i + 2 < n ? kAlphabet[v & 63] : '=');
  }
}

// Two passes: the first validates and counts, so a too small or bad input
// never leaves half a result behind.
template <typename Ch>
bool Decode(const Ch* text, size_t len, void* out, size_t* size) {
  size_t capacity = *size;
  size_t sextets = 0;
  unsigned fills = 0;
  for (size_t i = 0; i < len; ++i) {
    // A negative char becomes a huge unsigned value that Sextet rejects.
    unsigned c = static_cast<unsigned>(text[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      if (++fills > 2) return false;
      continue;
    }
    if (fills || Sextet(c) < 0) return false;  // data after the fill, or not Base64
    ++sextets;
  }
  size_t rest = sextets % 4;
  // One leftover sextet holds only 6 bits, too few for a byte.
  if (rest == 1) return false;
  // The fill is optional but has to complete the group: "TQ" and "TQ==" pass, "TQ=" fails.
  if (fills && rest + fills != 4) return false;
  size_t count = sextets / 4 * 3 + (rest == 2 ? 1 : rest == 3 ? 2 : 0);
  *size = count;
  if (!out) return true;
  if (count > capacity) return false;
  unsigned char* o = static_cast<unsigned char*>(out);
  uint32_t acc = 0;
  unsigned bits = 0;
  for (size_t i = 0; i < len; ++i) {
    int s = Sextet(static_cast<unsigned>(text[i]));
    // Only blanks and fills get here, as the first pass refused the rest.
    if (s < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(s);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *o++ = static_cast<unsigned char>((acc >> bits) & 0xFF);
    }
  }
  return true;
}

}  // namespace

// Rounds up to whole groups: 4 bytes need 8 characters.
size_t Base64EncodedLength(size_t n) { return (n + 2) / 3 * 4; }
void Base64Encode(const void* data, size_t n, char* out) { Encode(data, n, out); }
void Base64Encode(const void* data, size_t n, wchar_t* out) { Encode(data, n, out); }
bool Base64Decode(const char* text, size_t len, void* out, size_t* size) {
  return size && Decode(text, len, out, size);
}
bool Base64Decode(const wchar_t* text, size_t len, void* out, size_t* size) {
  return size && Decode(text, len, out, size);
}
