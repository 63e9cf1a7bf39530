#include "gui/imagescale.h"

#include <algorithm>
#include <vector>

namespace {

// Largest side accepted: the installer's biggest picture is a banner strip
// of 700 x 540 at 96 DPI; four times that at 384 DPI still fits.
constexpr int kMaxSide = 16384;

bool Valid(const SPixelView& v) {
  return v.bits && v.width > 0 && v.height > 0 && v.width <= kMaxSide && v.height <= kMaxSide &&
         (v.channels == 1 || v.channels == 3 || v.channels == 4) && v.stride >= v.width * v.channels;
}

// Shares are fractions of 1 << 16.
constexpr std::uint32_t kOne = 1u << 16;

// The source pixels one target pixel covers along an axis and their shares.
// In units where a source pixel is `dn` long and a target pixel `sn` long
// both spans are whole numbers; each overlap over sn, taken in 1/65536 and
// with the rounding remainder given to the largest share, so the shares of
// one target pixel add up to exactly kOne (a flat area stays flat).
struct SShares {
  std::vector<int> first;            // per target pixel: first source index
  std::vector<int> count;            // per target pixel: number of source pixels
  std::vector<int> offset;           // per target pixel: index of its first share
  std::vector<std::uint32_t> weight;  // all shares, target pixel after target pixel
  bool twoTaps = true;                // no target pixel covers more than two source pixels
};

SShares Shares(int sn, int dn) {
  SShares out;
  out.first.resize(static_cast<size_t>(dn));
  out.count.resize(static_cast<size_t>(dn));
  out.offset.resize(static_cast<size_t>(dn));
  for (int d = 0; d < dn; ++d) {
    const long long lo = static_cast<long long>(d) * sn, hi = lo + sn;
    const int first = static_cast<int>(lo / dn);
    const size_t start = out.weight.size();
    out.first[static_cast<size_t>(d)] = first;
    out.offset[static_cast<size_t>(d)] = static_cast<int>(start);
    std::uint32_t sum = 0, most = 0;
    size_t largest = start;
    for (long long j = first; j * dn < hi && j < sn; ++j) {
      const long long a = j * dn > lo ? j * dn : lo;
      const long long b = (j + 1) * dn < hi ? (j + 1) * dn : hi;
      const auto w = static_cast<std::uint32_t>((b - a) * kOne / sn);
      if (w > most) {
        most = w;
        largest = out.weight.size();
      }
      out.weight.push_back(w);
      sum += w;
    }
    out.weight[largest] += kOne - sum;
    out.count[static_cast<size_t>(d)] = static_cast<int>(out.weight.size() - start);
    if (out.weight.size() - start > 2) out.twoTaps = false;
  }
  return out;
}

bool Opaque(const SPixelView& v) {
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* p = v.bits + static_cast<size_t>(y) * v.stride + 3;
    for (int x = 0; x < v.width; ++x, p += 4)
      if (*p != 255) return false;
  }
  return true;
}

std::uint8_t Clamp(std::uint32_t v) { return static_cast<std::uint8_t>(v > 255 ? 255 : v); }

// The two passes for C channels; W: colours weighted by straight alpha.
// Fixed point throughout, without a division per sample: the horizontal pass
// keeps averages in 1/256 of a level (16 bits; weighted colour slots hold
// colour x alpha), the vertical pass sums them with 16-bit shares within 32
// bits (at most 65280 x 65536).
template <int C, bool W>
void Resample(const SPixelView& src, const SPixelView& dst, const SShares& xs, const SShares& ys) {
  const size_t midRow = static_cast<size_t>(dst.width) * C;
  std::vector<std::uint16_t> mid(midRow * static_cast<size_t>(src.height));
  for (int y = 0; y < src.height; ++y) {
    const std::uint8_t* row = src.bits + static_cast<size_t>(y) * src.stride;
    std::uint16_t* out = &mid[static_cast<size_t>(y) * midRow];
    if (!W && xs.twoTaps) {
      // Enlarging: every target pixel takes one or two neighbours, so the
      // taps are known without a loop (the second share is 0 for one).
      for (int x = 0; x < dst.width; ++x, out += C) {
        const size_t i = static_cast<size_t>(x);
        const std::uint8_t* p = row + static_cast<size_t>(xs.first[i]) * C;
        const std::uint8_t* p1 = xs.count[i] > 1 ? p + C : p;
        const std::uint32_t w0 = xs.weight[static_cast<size_t>(xs.offset[i])];
        const std::uint32_t w1 = kOne - w0;
        for (int ch = 0; ch < C; ++ch)
          out[ch] = static_cast<std::uint16_t>((w0 * p[ch] + w1 * p1[ch] + 128u) >> 8);
      }
      continue;
    }
    for (int x = 0; x < dst.width; ++x, out += C) {
      const size_t i = static_cast<size_t>(x);
      const std::uint8_t* p = row + static_cast<size_t>(xs.first[i]) * C;
      const std::uint32_t* w = &xs.weight[static_cast<size_t>(xs.offset[i])];
      std::uint32_t acc[C] = {};
      for (int k = 0; k < xs.count[i]; ++k, p += C) {
        if (W) {
          const std::uint32_t wa = w[k] * p[3];  // alpha x 65536 at most
          acc[0] += w[k] * (static_cast<std::uint32_t>(p[0]) * p[3]);
          acc[1] += w[k] * (static_cast<std::uint32_t>(p[1]) * p[3]);
          acc[2] += w[k] * (static_cast<std::uint32_t>(p[2]) * p[3]);
          acc[3] += wa;
        } else {
          for (int ch = 0; ch < C; ++ch) acc[ch] += w[k] * p[ch];
        }
      }
      for (int ch = 0; ch < C; ++ch) {
        if (W && ch < 3)
          out[ch] = static_cast<std::uint16_t>((acc[ch] >> 16) + ((acc[ch] >> 15) & 1));  // colour x alpha
        else
          out[ch] = static_cast<std::uint16_t>((acc[ch] + 128u) >> 8);  // level x 256
      }
    }
  }
  // Vertical: each target row sums its few source rows per sample, straight
  // into the target (no row of sums kept).
  std::vector<const std::uint16_t*> rows;
  for (int y = 0; y < dst.height; ++y) {
    const size_t j = static_cast<size_t>(y);
    const std::uint32_t* w = &ys.weight[static_cast<size_t>(ys.offset[j])];
    const int count = ys.count[j];
    rows.clear();
    for (int k = 0; k < count; ++k) rows.push_back(&mid[(static_cast<size_t>(ys.first[j]) + k) * midRow]);
    std::uint8_t* q = dst.bits + j * dst.stride;
    if (!W) {
      // Samples are independent: one flat loop over the row (two source
      // rows at most when enlarging by up to 2). Rounding is monotone, so an
      // average of premultiplied colours never above their alphas stays at or
      // below the averaged alpha.
      constexpr std::uint32_t kHalf = 1u << 23;
      const std::uint16_t* r0 = rows[0];
      if (count == 1) {
        for (size_t n = 0; n < midRow; ++n) q[n] = Clamp((w[0] * r0[n] + kHalf) >> 24);
      } else if (count == 2) {
        const std::uint16_t* r1 = rows[1];
        for (size_t n = 0; n < midRow; ++n) q[n] = Clamp((w[0] * r0[n] + w[1] * r1[n] + kHalf) >> 24);
      } else {
        for (size_t n = 0; n < midRow; ++n) {
          std::uint32_t sum = kHalf;
          for (int k = 0; k < count; ++k) sum += w[k] * rows[static_cast<size_t>(k)][n];
          q[n] = Clamp(sum >> 24);
        }
      }
      continue;
    }
    for (size_t n = 0; n < midRow; n += C, q += C) {
      std::uint32_t a[C] = {};
      for (int k = 0; k < count; ++k) {
        const std::uint16_t* m = rows[static_cast<size_t>(k)] + n;
        for (int ch = 0; ch < C; ++ch) a[ch] += w[k] * m[ch];
      }
      // Colour x alpha over alpha x 256, times 256: the straight colour.
      const std::uint32_t alpha = a[3];
      if (alpha) {
        const double per = 256.0 / alpha;
        for (int ch = 0; ch < 3; ++ch) q[ch] = Clamp(static_cast<std::uint32_t>(a[ch] * per + 0.5));
      } else {
        q[0] = q[1] = q[2] = 0;
      }
      q[3] = Clamp((alpha + (1u << 23)) >> 24);
    }
  }
}

}  // namespace

bool ScaleArea(const SPixelView& src, const SPixelView& dst, bool straightAlpha) {
  if (!Valid(src) || !Valid(dst) || src.channels != dst.channels) return false;
  const SShares xs = Shares(src.width, dst.width);
  const SShares ys = Shares(src.height, dst.height);
  switch (src.channels) {
    case 1: Resample<1, false>(src, dst, xs, ys); break;
    case 3: Resample<3, false>(src, dst, xs, ys); break;
    default:
      // An opaque picture (the renderer gives every one an alpha channel)
      // has nothing to weight.
      if (straightAlpha && !Opaque(src))
        Resample<4, true>(src, dst, xs, ys);
      else
        Resample<4, false>(src, dst, xs, ys);
      break;
  }
  return true;
}

bool ScaleFrames(const SPixelView& src, const SPixelView& dst, int framesX, int framesY,
                 bool straightAlpha) {
  if (!Valid(src) || !Valid(dst) || framesX < 1 || framesY < 1) return false;
  if (src.width % framesX || src.height % framesY || dst.width % framesX || dst.height % framesY)
    return false;
  const int sw = src.width / framesX, sh = src.height / framesY;
  const int dw = dst.width / framesX, dh = dst.height / framesY;
  for (int fy = 0; fy < framesY; ++fy) {
    for (int fx = 0; fx < framesX; ++fx) {
      const SPixelView s{src.bits + static_cast<size_t>(fy) * sh * src.stride +
                             static_cast<size_t>(fx) * sw * src.channels,
                         sw, sh, src.stride, src.channels};
      const SPixelView d{dst.bits + static_cast<size_t>(fy) * dh * dst.stride +
                             static_cast<size_t>(fx) * dw * dst.channels,
                         dw, dh, dst.stride, dst.channels};
      if (!ScaleArea(s, d, straightAlpha)) return false;
    }
  }
  return true;
}
