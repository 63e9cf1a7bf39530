// Builds PNG files from raw samples (zlib for the data, its CRC-32 for the
// chunks), including Adam7-interlaced ones.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pngmake {

using Bytes = std::vector<unsigned char>;

// The values are the colour type bytes of the PNG format. Make writes them into IHDR as they are,
// so they must not be renumbered.
enum Colour { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// Describes one picture for Make. Nothing is validated: samples must hold at least height *
// RowBytes(width) bytes, because Scanlines reads that many.
struct Shape {
  int width = 0, height = 0;
  int depth = 8;
  Colour colour = kRgb;
  bool interlaced = false;
  Bytes palette;  // r,g,b triples
  Bytes trns;     // tRNS chunk data
  // Samples packed as in a PNG row (without the filter byte), height rows of
  // RowBytes() each.
  Bytes samples;

  // A palette pixel counts as one channel, its index; the default branch serves kRgba.
  int Channels() const {
    switch (colour) {
      case kGrey: case kPalette: return 1;
      case kGreyAlpha: return 2;
      case kRgb: return 3;
      default: return 4;
    }
  }
  // Rounds up to whole bytes: 9 pixels of 1 bit need 2. The width is a parameter because Scanlines
  // also asks for the narrower rows of interlace passes.
  size_t RowBytes(int w) const { return (static_cast<size_t>(w) * Channels() * depth + 7) / 8; }
};

// Appends v with the highest byte first, as PNG requires: 5 becomes 0, 0, 0, 5.
inline void Put32(Bytes* b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b->push_back(static_cast<unsigned char>(v >> s));
}

// The length field counts the data alone, while the CRC covers type and data, so these two are
// joined in body first. Empty data is fine and gives a 12-byte chunk.
inline void Chunk(Bytes* out, const char* type, const Bytes& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out->insert(out->end(), body.begin(), body.end());
  Put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Reads sample bits of pixel x from a packed row.
inline unsigned Sample(const unsigned char* row, size_t index, int depth) {
  if (depth == 8) return row[index];
  if (depth == 16) return (row[index * 2] << 8) | row[index * 2 + 1];
  const size_t bit = index * static_cast<size_t>(depth);
  const unsigned byte = row[bit / 8];
  // The leftmost sample sits in the highest bits. Index 1 at depth 2 in 0x1B: bit 2, shift 4,
  // result 1.
  const int shift = 8 - depth - static_cast<int>(bit % 8);
  return (byte >> shift) & ((1u << depth) - 1);
}
inline void PutSample(unsigned char* row, size_t index, int depth, unsigned v) {
  if (depth == 8) { row[index] = static_cast<unsigned char>(v); return; }
  if (depth == 16) { row[index * 2] = static_cast<unsigned char>(v >> 8); row[index * 2 + 1] = static_cast<unsigned char>(v); return; }
  const size_t bit = index * static_cast<size_t>(depth);
  const int shift = 8 - depth - static_cast<int>(bit % 8);
  // Only sets bits, so the row must start zeroed, each sample may be written once, and v must fit
  // the depth.
  row[bit / 8] = static_cast<unsigned char>(row[bit / 8] | (v << shift));
}

// Filtered (filter 0) scanlines, pass by pass when interlaced.
inline Bytes Scanlines(const Shape& s) {
  Bytes raw;
  const size_t stride = s.RowBytes(s.width);
  const int ch = s.Channels();
  if (!s.interlaced) {
    for (int y = 0; y < s.height; ++y) {
      raw.push_back(0);
      raw.insert(raw.end(), s.samples.begin() + static_cast<long>(y * stride),
                 s.samples.begin() + static_cast<long>((y + 1) * stride));
    }
    return raw;
  }
  // Start and step of the seven Adam7 passes, across and down.
  static const int x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
  static const int dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
  for (int p = 0; p < 7; ++p) {
    // Rounds up the number of columns from x0 on: width 5 gives pass 2 one column, (5 - 4 + 7) / 8
    // = 1, and width 4 gives none.
    const int pw = (s.width - x0[p] + dx[p] - 1) / dx[p];
    const int ph = (s.height - y0[p] + dy[p] - 1) / dy[p];
    // An empty pass must add nothing; without this check, one with rows but no columns would still
    // emit filter bytes.
    if (pw <= 0 || ph <= 0) continue;
    for (int j = 0; j < ph; ++j) {
      const int y = y0[p] + j * dy[p];
      // Zeroed because PutSample only ORs bits in; this also clears the padding at the row's end.
      Bytes row(s.RowBytes(pw), 0);
      for (int i = 0; i < pw; ++i) {
        const int x = x0[p] + i * dx[p];
        for (int c = 0; c < ch; ++c) {
          const unsigned v = Sample(&s.samples[static_cast<size_t>(y) * stride],
                                    static_cast<size_t>(x) * ch + c, s.depth);
          PutSample(row.data(), static_cast<size_t>(i) * ch + c, s.depth, v);
        }
      }
      raw.push_back(0);
      raw.insert(raw.end(), row.begin(), row.end());
    }
  }
  return raw;
}

inline Bytes Make(const Shape& s) {
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(&ihdr, static_cast<std::uint32_t>(s.width));
  Put32(&ihdr, static_cast<std::uint32_t>(s.height));
  ihdr.push_back(static_cast<unsigned char>(s.depth));
  ihdr.push_back(static_cast<unsigned char>(s.colour));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(s.interlaced ? 1 : 0);
  Chunk(&out, "IHDR", ihdr);
  // PNG fixes this order: the palette before its transparency, and both before the image data.
  if (!s.palette.empty()) Chunk(&out, "PLTE", s.palette);
  if (!s.trns.empty()) Chunk(&out, "tRNS", s.trns);
  Bytes raw = Scanlines(s);
  // Worst-case size for the buffer; compress then sets n to the length really used, and z is cut
  // to it.
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes z(n);
  compress(z.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
  z.resize(n);
  Chunk(&out, "IDAT", z);
  Chunk(&out, "IEND", Bytes());
  return out;
}

}  // namespace pngmake
