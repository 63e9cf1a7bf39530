#include "gui/imagescale.h"

#include <cmath>
#include <vector>

namespace {

// Largest side accepted: the installer's biggest picture is a banner strip
// of 700 x 540 at 96 DPI; four times that at 384 DPI still fits.
constexpr int kMaxSide = 16384;

bool Valid(const SPixelView& v) {
  return v.bits && v.width > 0 && v.height > 0 && v.width <= kMaxSide && v.height <= kMaxSide &&
         (v.channels == 1 || v.channels == 3 || v.channels == 4) && v.stride >= v.width * v.channels;
}

// One source pixel's share of one target pixel along an axis, in units where
// a source pixel is `dn` long and a target pixel `sn` long (both spans then
// are integers and the shares of one target pixel add up to sn).
struct SShare {
  int first;                 // first source index
  std::vector<double> part;  // share of each source index from `first`, summing to 1
};

std::vector<SShare> Shares(int sn, int dn) {
  std::vector<SShare> out(static_cast<size_t>(dn));
  for (int d = 0; d < dn; ++d) {
    const long long lo = static_cast<long long>(d) * sn, hi = lo + sn;  // in units of 1/dn source pixels
    SShare& s = out[static_cast<size_t>(d)];
    s.first = static_cast<int>(lo / dn);
    for (long long j = s.first; j * dn < hi && j < sn; ++j) {
      const long long a = j * dn > lo ? j * dn : lo;
      const long long b = (j + 1) * dn < hi ? (j + 1) * dn : hi;
      s.part.push_back(static_cast<double>(b - a) / static_cast<double>(sn));
    }
  }
  return out;
}

std::uint8_t Byte(double v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<std::uint8_t>(std::lround(v));
}

}  // namespace

bool ScaleArea(const SPixelView& src, const SPixelView& dst, bool straightAlpha) {
  if (!Valid(src) || !Valid(dst) || src.channels != dst.channels) return false;
  const int c = src.channels;
  const bool weighted = straightAlpha && c == 4;
  const std::vector<SShare> xs = Shares(src.width, dst.width);
  const std::vector<SShare> ys = Shares(src.height, dst.height);

  // Horizontal pass into doubles: dst.width x src.height, premultiplied when
  // weighted.
  std::vector<double> mid(static_cast<size_t>(dst.width) * src.height * c);
  for (int y = 0; y < src.height; ++y) {
    const std::uint8_t* row = src.bits + static_cast<size_t>(y) * src.stride;
    double* out = &mid[static_cast<size_t>(y) * dst.width * c];
    for (int x = 0; x < dst.width; ++x) {
      const SShare& s = xs[static_cast<size_t>(x)];
      double acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < s.part.size(); ++k) {
        const std::uint8_t* p = row + (static_cast<size_t>(s.first) + k) * c;
        const double w = s.part[k];
        const double a = weighted ? p[3] / 255.0 : 1.0;
        for (int ch = 0; ch < c; ++ch) acc[ch] += w * (weighted && ch < 3 ? p[ch] * a : p[ch]);
      }
      for (int ch = 0; ch < c; ++ch) out[x * c + ch] = acc[ch];
    }
  }
  // Vertical pass into the target bytes.
  for (int y = 0; y < dst.height; ++y) {
    const SShare& s = ys[static_cast<size_t>(y)];
    std::uint8_t* row = dst.bits + static_cast<size_t>(y) * dst.stride;
    for (int x = 0; x < dst.width; ++x) {
      double acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < s.part.size(); ++k) {
        const double* p = &mid[((static_cast<size_t>(s.first) + k) * dst.width + x) * c];
        for (int ch = 0; ch < c; ++ch) acc[ch] += s.part[k] * p[ch];
      }
      std::uint8_t* q = row + static_cast<size_t>(x) * c;
      if (weighted) {
        const double a = acc[3];
        for (int ch = 0; ch < 3; ++ch) q[ch] = a > 0 ? Byte(acc[ch] * 255.0 / a) : 0;
        q[3] = Byte(a);
      } else {
        for (int ch = 0; ch < c; ++ch) q[ch] = Byte(acc[ch]);
        // Rounding is monotone, so an average of colours never above their
        // alphas stays at or below the averaged alpha.
      }
    }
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
