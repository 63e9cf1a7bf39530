// Small encoders that make the PNG and GIF fixtures of these tests, so every
// variant is built from known pixels right where it is checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagegen {

using Bytes = std::vector<unsigned char>;

// ---- GIF -------------------------------------------------------------------

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::vector<std::uint32_t> localTable;  // 0xRRGGBB; empty = none
  std::vector<std::uint8_t> indices;      // width * height
  int minCodeSize = 0;                     // 0 = from the table size
  int clearEvery = 0;                      // emit a clear code every n codes (0 = only when full)
  bool earlyEnd = false;                   // stop the pixel data half way
  int extraCodes = 0;                      // literal codes after the last pixel
  bool keepFullTable = false;              // no clear when the table is full
};

struct GifShape {
  const char* signature = "GIF89a";
  int width = 0, height = 0;
  std::vector<std::uint32_t> globalTable;
  Bytes extensions;  // raw bytes placed between the screen and the image
  GifFrame frame;
  bool trailer = true;
};

inline int TableBits(size_t n) {
  int bits = 1;
  while ((size_t{1} << bits) < n) ++bits;
  return bits;
}

inline void PutWord(Bytes* b, unsigned v) {
  b->push_back(static_cast<unsigned char>(v & 0xFF));
  b->push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

inline void PutTable(Bytes* b, const std::vector<std::uint32_t>& t, int bits) {
  for (size_t i = 0; i < (size_t{1} << bits); ++i) {
    const std::uint32_t c = i < t.size() ? t[i] : 0;
    b->push_back(static_cast<unsigned char>(c >> 16));
    b->push_back(static_cast<unsigned char>(c >> 8));
    b->push_back(static_cast<unsigned char>(c));
  }
}

// A real LZW encoder (variable code width up to 12 bits, table reset when
// full), so the decoder meets the codes other encoders produce.
inline Bytes LzwEncode(const std::vector<std::uint8_t>& in, int minBits, int clearEvery,
                       int extraCodes, bool keepFullTable = false) {
  Bytes out;
  std::uint32_t acc = 0;
  int count = 0;
  int bits = minBits + 1;
  auto emit = [&](unsigned code) {
    acc |= code << count;
    count += bits;
    while (count >= 8) {
      out.push_back(static_cast<unsigned char>(acc & 0xFF));
      acc >>= 8;
      count -= 8;
    }
  };
  const unsigned clear = 1u << minBits, end = clear + 1;
  std::vector<std::vector<int>> dict;  // dict[code][byte] = next code or -1
  unsigned next = 0;
  auto reset = [&]() {
    dict.assign(4096, std::vector<int>());
    next = clear + 2;
    bits = minBits + 1;
  };
  reset();
  emit(clear);
  int emitted = 0;
  int cur = -1;
  for (std::uint8_t px : in) {
    if (cur < 0) {
      cur = px;
      continue;
    }
    auto& row = dict[static_cast<size_t>(cur)];
    if (!row.empty() && row[px] >= 0) {
      cur = row[px];
      continue;
    }
    emit(static_cast<unsigned>(cur));
    ++emitted;
    if (next < 4096) {
      if (row.empty()) row.assign(256, -1);
      row[px] = static_cast<int>(next++);
      // The decoder learns each entry one code later; widen when it will
      // have reached the limit.
      if (next > (1u << bits) && bits < 12) ++bits;
    }
    if ((clearEvery && emitted % clearEvery == 0) || (next >= 4096 && !keepFullTable)) {
      emit(clear);
      reset();
    }
    cur = px;
  }
  if (cur >= 0) {
    emit(static_cast<unsigned>(cur));
    // The decoder adds an entry for this last code too, and widens as if.
    if (next + 1 > (1u << bits) && bits < 12) ++bits;
  }
  for (int i = 0; i < extraCodes; ++i) emit(0);
  emit(end);
  if (count > 0) out.push_back(static_cast<unsigned char>(acc & 0xFF));
  return out;
}

inline Bytes MakeGif(const GifShape& s) {
  Bytes b(s.signature, s.signature + 6);
  PutWord(&b, static_cast<unsigned>(s.width));
  PutWord(&b, static_cast<unsigned>(s.height));
  int gbits = s.globalTable.empty() ? 0 : TableBits(s.globalTable.size());
  b.push_back(static_cast<unsigned char>(s.globalTable.empty() ? 0 : (0x80 | 0x70 | (gbits - 1))));
  b.push_back(0);
  b.push_back(0);
  if (gbits) PutTable(&b, s.globalTable, gbits);
  b.insert(b.end(), s.extensions.begin(), s.extensions.end());
  const GifFrame& f = s.frame;
  b.push_back(0x2C);
  PutWord(&b, static_cast<unsigned>(f.left));
  PutWord(&b, static_cast<unsigned>(f.top));
  PutWord(&b, static_cast<unsigned>(f.width));
  PutWord(&b, static_cast<unsigned>(f.height));
  int lbits = f.localTable.empty() ? 0 : TableBits(f.localTable.size());
  b.push_back(static_cast<unsigned char>((lbits ? 0x80 | (lbits - 1) : 0) | (f.interlaced ? 0x40 : 0)));
  if (lbits) PutTable(&b, f.localTable, lbits);
  int tbits = lbits ? lbits : gbits;
  int minBits = f.minCodeSize ? f.minCodeSize : (tbits < 2 ? 2 : tbits);
  b.push_back(static_cast<unsigned char>(minBits));
  std::vector<std::uint8_t> px = f.indices;
  if (f.earlyEnd) px.resize(px.size() / 2);
  Bytes lzw = LzwEncode(px, minBits, f.clearEvery, f.extraCodes, f.keepFullTable);
  for (size_t i = 0; i < lzw.size(); i += 255) {
    const size_t n = lzw.size() - i < 255 ? lzw.size() - i : 255;
    b.push_back(static_cast<unsigned char>(n));
    b.insert(b.end(), lzw.begin() + static_cast<long>(i), lzw.begin() + static_cast<long>(i + n));
  }
  b.push_back(0);
  if (s.trailer) b.push_back(0x3B);
  return b;
}

// A graphic control extension (one sub-block) and a comment made of several
// sub-blocks.
inline Bytes GraphicControl(int transparentIndex) {
  return Bytes{0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, static_cast<unsigned char>(transparentIndex), 0x00};
}
inline Bytes Comment(const std::string& text, size_t piece) {
  Bytes b{0x21, 0xFE};
  for (size_t i = 0; i < text.size(); i += piece) {
    const size_t n = text.size() - i < piece ? text.size() - i : piece;
    b.push_back(static_cast<unsigned char>(n));
    b.insert(b.end(), text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(i + n));
  }
  b.push_back(0);
  return b;
}

}  // namespace imagegen
