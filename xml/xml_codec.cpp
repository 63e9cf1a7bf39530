// Value decoding and encoding: the escaped UTF-8 that values are kept in, and
// the UTF-16 units the program sees.
#include <cstring>

#include "xml/xml_internal.h"

namespace xmlimpl {

// Reference and Next take every byte from here, so a line break may even split a reference or a
// multi-byte sequence: "&am", LF, "p;" still gives '&'. Characters written as references are not
// affected by the dropping, since their units are built after this step.
int CValueDecoder::Fetch() {
  while (p_ < end_) {
    unsigned char b = *p_++;
    if (b == '\r' || b == '\n') continue;  // line breaks inside values are dropped
    if (b == '\t') return ' ';
    return b;
  }
  return -1;
}

static int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Entered with the '&' already consumed; reads through the ';'. Running out of bytes here is a
// failure (-1), never the plain end of value that Next reports as 0.
int CValueDecoder::Reference(uint16_t* unit) {
  int c = Fetch();
  if (c < 0) return -1;
  if (c == '#') {
    c = Fetch();
    unsigned base = 10;
    if (c == 'x' || c == 'X') {
      base = 16;
      c = Fetch();
    }
    uint32_t value = 0;
    size_t digits = 0;
    for (;; c = Fetch()) {
      if (c < 0) return -1;
      if (c == ';') break;
      int d = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (d < 0) return -1;
      // Masking at every digit keeps the sum from overflowing however many digits follow;
      // &#x1F600; ends as 0xF600.
      value = (value * base + static_cast<uint32_t>(d)) & 0xFFFF;  // reduced to 16 bits
      ++digits;
    }
    // "&#;" and "&#x;" carry no number and fail.
    if (digits == 0) return -1;
    *unit = static_cast<uint16_t>(value);
    return 1;
  }
  char name[9];
  size_t n = 0;
  for (; c != ';'; c = Fetch()) {
    // Eight characters plus the terminator fill name, so a ninth must fail before it is stored.
    if (c < 0 || n == 8) return -1;
    name[n++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  name[n] = 0;
  static const struct {
    const char* name;
    uint16_t unit;
  } kNamed[] = {{"lt", '<'},       {"gt", '>'},       {"amp", '&'},      {"apos", '\''},
                {"quot", '"'},     {"nbsp", ' '},     {"copy", 0x00A9},  {"reg", 0x00AE}};
  // The name was lower-cased above, so &LT; works too. &nbsp; gives a plain space (0x20), and an
  // empty or unknown name fails the whole value.
  for (const auto& e : kNamed) {
    if (std::strcmp(name, e.name) == 0) {
      *unit = e.unit;
      return 1;
    }
  }
  return -1;
}

int CValueDecoder::Next(uint16_t* unit) {
  // The low surrogate left by the previous call goes out before any new byte is read.
  if (hasPending_) {
    hasPending_ = false;
    *unit = pending_;
    return 1;
  }
  int b = Fetch();
  if (b < 0) return 0;
  if (b == '&') return Reference(unit);
  if (b < 0x80) {
    *unit = static_cast<uint16_t>(b);
    return 1;
  }
  int follow;
  uint32_t cp;
  // A stray byte costs one space and decoding goes on, whereas a sequence cut short below fails
  // the value.
  if (b < 0xC0 || b >= 0xFE) {  // stray continuation byte, or FE/FF
    *unit = ' ';
    return 1;
  } else if (b < 0xE0) {
    follow = 1, cp = static_cast<uint32_t>(b) & 0x1F;
  } else if (b < 0xF0) {
    follow = 2, cp = static_cast<uint32_t>(b) & 0x0F;
  } else if (b < 0xF8) {
    follow = 3, cp = static_cast<uint32_t>(b) & 0x07;
  } else if (b < 0xFC) {
    follow = 4, cp = static_cast<uint32_t>(b) & 0x03;
  } else {
    follow = 5, cp = static_cast<uint32_t>(b) & 0x01;
  }
  for (int i = 0; i < follow; ++i) {
    int c = Fetch();
    if (c < 0 || (c & 0xC0) != 0x80) return -1;  // cut short
    cp = (cp << 6) | (static_cast<uint32_t>(c) & 0x3F);
  }
  if (follow == 3 && cp >= 0x10000 && cp <= 0x10FFFF) {
    // A character outside the BMP becomes its surrogate pair.
    cp -= 0x10000;
    *unit = static_cast<uint16_t>(0xD800 + (cp >> 10));
    // For U+1F600 the remainder is 0xF600: 0xD83D is returned now and 0xDE00 by the next call.
    pending_ = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
    hasPending_ = true;
    return 1;
  }
  *unit = static_cast<uint16_t>(cp & 0xFFFF);
  return 1;
}

// Runs the full decoder, so a surrogate pair counts as two units; *units is left unset on failure.
bool DecodedLength(const unsigned char* begin, const unsigned char* end, size_t* units) {
  CValueDecoder d(begin, end);
  size_t n = 0;
  uint16_t u;
  int r;
  while ((r = d.Next(&u)) > 0) ++n;
  if (r < 0) return false;
  *units = n;
  return true;
}

namespace {

// Returns the length even when out is null, so a measuring pass and a writing pass advance alike.
size_t Put(unsigned char* out, size_t at, const char* s) {
  size_t n = std::strlen(s);
  if (out) std::memcpy(out + at, s, n);
  return n;
}

// Run with out null to get the byte count, then again with a buffer at least that large; nothing
// here checks the room. Units are cut to 16 bits because wchar_t may be wider.
template <typename Get>
size_t Encode(size_t len, Get get, unsigned char* out) {
  size_t o = 0;
  for (size_t i = 0; i < len; ++i) {
    uint32_t u = get(i) & 0xFFFF;
    switch (u) {
      case '<': o += Put(out, o, "&lt;"); continue;
      case '>': o += Put(out, o, "&gt;"); continue;
      case '&': o += Put(out, o, "&amp;"); continue;
      case '\'': o += Put(out, o, "&apos;"); continue;
      case '"': o += Put(out, o, "&quot;"); continue;
      // CR and LF must be references because Fetch drops raw ones.
      case 13: o += Put(out, o, "&#x000D;"); continue;
      case 10: o += Put(out, o, "&#x000A;"); continue;
      // A raw tab would read back as a space and a raw NUL would cut the
      // document short, so both are written as references too.
      case 9: o += Put(out, o, "&#x0009;"); continue;
      case 0: o += Put(out, o, "&#x0000;"); continue;
      default: break;
    }
    if (u < 0x80) {
      if (out) out[o] = static_cast<unsigned char>(u);
      o += 1;
    } else if (u < 0x800) {
      if (out) {
        out[o] = static_cast<unsigned char>(0xC0 | (u >> 6));
        out[o + 1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      }
      o += 2;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len && (get(i + 1) & 0xFFFF) >= 0xDC00 &&
               (get(i + 1) & 0xFFFF) <= 0xDFFF) {
      // A surrogate pair is one character: its four-byte UTF-8 form.
      uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + ((get(i + 1) & 0xFFFF) - 0xDC00);
      // The low half is already used, so the loop must step over it. 0xD83D 0xDE00 becomes F0 9F
      // 98 80.
      ++i;
      if (out) {
        out[o] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        out[o + 1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        out[o + 2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[o + 3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      }
      o += 4;
    } else {
      // An unpaired surrogate lands here as well: 0xD83D becomes ED A0 BD, which Next turns back
      // into the same unit.
      if (out) {
        out[o] = static_cast<unsigned char>(0xE0 | (u >> 12));
        out[o + 1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
        out[o + 2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      }
      o += 3;
    }
  }
  return o;
}

}  // namespace

// Null text encodes to nothing, like an empty string. With an explicit len, NULs inside the text
// are kept as references.
size_t EncodeValue(const wchar_t* text, size_t len, unsigned char* out) {
  if (!text) return 0;
  if (len == static_cast<size_t>(-1)) len = TextLength(text);
  return Encode(len, [text](size_t i) { return static_cast<uint32_t>(text[i]); }, out);
}

// Unlike EncodeValue, len must be the real count: -1 has no special meaning here.
size_t EncodeUnits(const uint16_t* units, size_t len, unsigned char* out) {
  return Encode(len, [units](size_t i) { return static_cast<uint32_t>(units[i]); }, out);
}

size_t TextLength(const wchar_t* s) {
  size_t n = 0;
  if (s) while (s[n]) ++n;
  return n;
}

}  // namespace xmlimpl
