/*
 * Turns the bytes of a GIF into 0x00RRGGBB pixels. DecodeGifPixels checks the header, walks the
 * blocks up to the first image and hands its compressed data to DecodeLzw, which pulls codes from
 * SubBlockBits. One bounds-checked Reader goes through all the steps and keeps the position, so
 * each step must consume its bytes exactly before the next one starts. The caller gets the picture
 * only after the whole image has decoded.
 */
#include "gui/gifdecode.h"

#include <cstring>

namespace {

constexpr int kMaxSide = 16384;
// A cap on the area besides the sides: 4096 x 4096 just passes, while two sides of 16384 would
// need 268 million pixels.
constexpr size_t kMaxPixels = 16u * 1024 * 1024;
constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// Little-endian cursor over bytes it does not own. pos_ never exceeds n_, so n_ - pos_ cannot
// wrap, and a failed read leaves the position alone.
class Reader {
 public:
  Reader(const unsigned char* p, size_t n) : p_(p), n_(n) {}
  bool Byte(unsigned* v) {
    if (pos_ >= n_) return false;
    *v = p_[pos_++];
    return true;
  }
  bool Word(unsigned* v) {
    if (n_ - pos_ < 2) return false;
    *v = p_[pos_] | (p_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool Skip(size_t k) {
    if (n_ - pos_ < k) return false;
    pos_ += k;
    return true;
  }
  const unsigned char* Here() const { return p_ + pos_; }

 private:
  const unsigned char* p_;
  size_t n_;
  size_t pos_ = 0;
};

// The low three flag bits give the size: 0 means 2 entries, 7 means 256. Skip checks the length
// before p is read, and a table cut short leaves the old contents of `table` in place.
bool ReadColourTable(Reader* r, unsigned flags, std::vector<std::uint32_t>* table) {
  const size_t count = size_t{1} << ((flags & 7) + 1);
  const unsigned char* p = r->Here();
  if (!r->Skip(count * 3)) return false;
  table->resize(count);
  for (size_t i = 0; i < count; ++i, p += 3)
    (*table)[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  return true;
}

// Skips the chain of data sub-blocks up to and including its terminator.
bool SkipSubBlocks(Reader* r) {
  for (;;) {
    unsigned n;
    if (!r->Byte(&n)) return false;
    if (n == 0) return true;
    if (!r->Skip(n)) return false;
  }
}

// Feeds the LZW decoder the bytes of the image's data sub-blocks one at a
// time; reaching the terminator or the end of the data means no more bytes.
class SubBlockBits {
 public:
  explicit SubBlockBits(Reader* r) : r_(r) {}
  // Next code of `bits` width, least significant bit first.
  bool Code(int bits, unsigned* code) {
    while (count_ < bits) {
      unsigned b;
      if (!NextByte(&b)) return false;
      // At most 11 bits are waiting here, so with the new byte no more than 19 are held and acc_
      // cannot overflow.
      acc_ |= b << count_;
      count_ += 8;
    }
    *code = acc_ & ((1u << bits) - 1);
    acc_ >>= bits;
    count_ -= bits;
    return true;
  }
  // After the end code: the rest of the chain must still be there.
  bool Finish() {
    if (ended_) return true;
    if (!r_->Skip(left_)) return false;
    return SkipSubBlocks(r_);
  }

 private:
  bool NextByte(unsigned* b) {
    while (left_ == 0) {
      if (ended_) return false;
      unsigned n;
      if (!r_->Byte(&n)) return false;
      if (n == 0) {
        ended_ = true;
        return false;
      }
      left_ = n;
    }
    --left_;
    return r_->Byte(b);
  }

  Reader* r_;
  unsigned acc_ = 0;
  int count_ = 0;
  unsigned left_ = 0;
  bool ended_ = false;
};

bool DecodeLzw(Reader* r, const std::vector<std::uint32_t>& colours, SGifImage* img) {
  unsigned minBits;
  if (!r->Byte(&minBits) || minBits < 2 || minBits > 8) return false;
  const unsigned clear = 1u << minBits;
  const unsigned end = clear + 1;
  std::vector<std::uint16_t> prefix(kTableSize);
  std::vector<std::uint8_t> suffix(kTableSize);
  std::vector<std::uint8_t> stack(kTableSize + 1);
  for (unsigned i = 0; i < clear; ++i) suffix[i] = static_cast<std::uint8_t>(i);

  const size_t total = img->pixels.size();
  size_t out = 0;
  int bits = static_cast<int>(minBits) + 1;
  unsigned next = clear + 2;
  int prev = -1;  // no previous code right after a clear
  std::uint8_t first = 0;
  SubBlockBits in(r);
  for (;;) {
    unsigned code;
    if (!in.Code(bits, &code)) return false;  // ran out before the end code
    if (code == clear) {
      bits = static_cast<int>(minBits) + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) break;
    size_t depth = 0;
    unsigned cur = code;
    // Right after a clear only the root colours exist. Later a code may also equal `next`, one
    // past the last entry, as long as the table has room for it.
    if (prev < 0) {
      if (code >= clear) return false;
    } else if (code > next || (code == next && next >= kTableSize)) {
      return false;
    }
    if (prev >= 0 && code == next) {
      // The code being defined right now: previous string plus its own first.
      stack[depth++] = first;
      cur = static_cast<unsigned>(prev);
    }
    // The chain yields the last pixel first, hence the stack. A prefix is always a smaller code
    // than its entry, so the walk must end at a root below `clear`.
    while (cur >= clear) {
      stack[depth++] = suffix[cur];
      cur = prefix[cur];
    }
    stack[depth++] = static_cast<std::uint8_t>(cur);
    first = static_cast<std::uint8_t>(cur);
    if (depth > total - out) return false;  // more pixels than the image holds
    while (depth > 0) {
      const unsigned index = stack[--depth];
      if (index >= colours.size()) return false;
      img->pixels[out++] = colours[index];
    }
    // The first code after a clear adds no entry. With minBits 2, codes start 3 bits wide and
    // entries at 6; once 7 is filled, next is 8 and the width becomes 4. A full table stays
    // unchanged at 12 bits until a clear.
    if (prev >= 0 && next < kTableSize) {
      prefix[next] = static_cast<std::uint16_t>(prev);
      suffix[next] = first;
      ++next;
      if (next == (1u << bits) && bits < kMaxCodeBits) ++bits;
    }
    prev = static_cast<int>(code);
  }
  if (out != total) return false;
  return in.Finish();
}

}  // namespace

bool DecodeGifPixels(const void* data, size_t size, SGifImage* out) {
  if (!out) return false;
  *out = SGifImage{};
  if (!data || size < 13) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  if (std::memcmp(p, "GIF87a", 6) != 0 && std::memcmp(p, "GIF89a", 6) != 0) return false;
  Reader r(p, size);
  r.Skip(6);
  unsigned width, height, flags, ignored;
  if (!r.Word(&width) || !r.Word(&height) || !r.Byte(&flags) || !r.Byte(&ignored) ||
      !r.Byte(&ignored))
    return false;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      size_t{width} * height > kMaxPixels)
    return false;
  std::vector<std::uint32_t> colours;
  if ((flags & 0x80) && !ReadColourTable(&r, flags, &colours)) return false;

  for (;;) {
    unsigned introducer;
    if (!r.Byte(&introducer)) return false;
    // Extensions are passed over whole, so transparency and delays have no effect.
    if (introducer == 0x21) {
      unsigned label;
      if (!r.Byte(&label) || !SkipSubBlocks(&r)) return false;
      continue;
    }
    if (introducer != 0x2C) return false;  // trailer before any image, or junk
    unsigned left, top, w, h, imageFlags;
    if (!r.Word(&left) || !r.Word(&top) || !r.Word(&w) || !r.Word(&h) || !r.Byte(&imageFlags))
      return false;
    if (left != 0 || top != 0 || w != width || h != height) return false;
    if (imageFlags & 0x40) return false;  // interlaced
    if ((imageFlags & 0x80) && !ReadColourTable(&r, imageFlags, &colours)) return false;
    if (colours.empty()) return false;
    // Filled aside so that `out` stays empty if decoding fails; its pixel count is the exact
    // number DecodeLzw must produce.
    SGifImage img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.pixels.assign(size_t{width} * height, 0);
    if (!DecodeLzw(&r, colours, &img)) return false;
    *out = std::move(img);
    return true;
  }
}
