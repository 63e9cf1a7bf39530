// Area-average resampling of decoded pictures for other screen resolutions:
// the rounding of pixel sizes, flat areas that stay flat, frames that never
// bleed into each other, straight alpha weighted by coverage, premultiplied
// pixels that stay valid, and the inputs it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/dpi.h"
#include "gui/imagescale.h"

namespace {

struct SImage {
  int width, height, channels;
  std::vector<std::uint8_t> bytes;
  SImage(int w, int h, int c) : width(w), height(h), channels(c), bytes(static_cast<size_t>(w) * h * c) {}
  SPixelView View() { return SPixelView{bytes.data(), width, height, width * channels, channels}; }
  std::uint8_t* At(int x, int y) { return &bytes[(static_cast<size_t>(y) * width + x) * channels]; }
  void Fill(int x0, int y0, int x1, int y1, std::vector<std::uint8_t> px) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (int c = 0; c < channels; ++c) At(x, y)[c] = px[static_cast<size_t>(c)];
  }
  std::vector<std::uint8_t> Pixel(int x, int y) { return std::vector<std::uint8_t>(At(x, y), At(x, y) + channels); }
};

using Px = std::vector<std::uint8_t>;

TEST(DpiScale, PixelSizesRoundHalfAwayFromZero) {
  struct Row { int value, dpi, expected; };
  const Row rows[] = {
      {12, 96, 12},   {-28, 96, -28}, {0, 144, 0},    {12, 144, 18},  {-28, 144, -42},
      {-25, 144, -38}, {33, 144, 50},  {47, 144, 71},  {1, 144, 2},    {-18, 120, -23},
      {700, 144, 1050}, {180, 144, 270}, {34, 192, 68}, {15, 120, 19},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ScaleToDpi(r.value, r.dpi), r.expected) << r.value << " at " << r.dpi;
}

TEST(ImageScale, FlatColourStaysFlatAtEveryRatio) {
  struct Row { int sw, sh, dw, dh, channels; };
  const Row rows[] = {{2, 2, 3, 3, 4}, {15, 15, 23, 23, 3}, {22, 22, 33, 33, 1}, {6, 4, 3, 2, 4}, {5, 5, 5, 5, 4}};
  for (const Row& r : rows) {
    SImage src(r.sw, r.sh, r.channels), dst(r.dw, r.dh, r.channels);
    const Px all{10, 120, 230, 255};
    const Px colour(all.begin(), all.begin() + r.channels);
    src.Fill(0, 0, r.sw, r.sh, colour);
    ASSERT_TRUE(ScaleArea(src.View(), dst.View(), true)) << r.sw << "->" << r.dw;
    for (int y = 0; y < r.dh; ++y)
      for (int x = 0; x < r.dw; ++x) ASSERT_EQ(dst.Pixel(x, y), colour) << x << "," << y;
  }
}

TEST(ImageScale, AreaAverageOfATwoColumnEdgeAtOnePointFive) {
  // Columns black | white, 2 px -> 3 px: the middle target pixel covers half
  // of each source pixel.
  SImage src(2, 1, 1), dst(3, 1, 1);
  src.Fill(0, 0, 1, 1, {0});
  src.Fill(1, 0, 2, 1, {255});
  ASSERT_TRUE(ScaleArea(src.View(), dst.View(), false));
  EXPECT_EQ(dst.Pixel(0, 0), Px{0});
  EXPECT_EQ(dst.Pixel(1, 0), Px{128});  // 127.5 rounded half away from zero
  EXPECT_EQ(dst.Pixel(2, 0), Px{255});
}

TEST(ImageScale, StraightAlphaTakesNoColourFromTransparentPixels) {
  // Opaque blue beside fully transparent red: the edge pixel is half covered
  // and pure blue, never purple.
  SImage src(2, 1, 4), dst(3, 1, 4);
  src.Fill(0, 0, 1, 1, {255, 0, 0, 255});  // BGRA: blue, opaque
  src.Fill(1, 0, 2, 1, {0, 0, 255, 0});    // red, transparent
  ASSERT_TRUE(ScaleArea(src.View(), dst.View(), true));
  EXPECT_EQ(dst.Pixel(0, 0), (Px{255, 0, 0, 255}));
  EXPECT_EQ(dst.Pixel(1, 0), (Px{255, 0, 0, 128}));
  EXPECT_EQ(dst.Pixel(2, 0), (Px{0, 0, 0, 0}));
}

TEST(ImageScale, PremultipliedPixelsStayPremultiplied) {
  // A premultiplied ramp of alphas and colours at their alpha: after 2 -> 3
  // and 3 -> 5 no colour exceeds its alpha.
  SImage src(3, 3, 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t a = static_cast<std::uint8_t>(40 * (x + 3 * y) + 5);
      src.Fill(x, y, x + 1, y + 1, {a, static_cast<std::uint8_t>(a / 2), a, a});
    }
  SImage dst(5, 5, 4);
  ASSERT_TRUE(ScaleArea(src.View(), dst.View(), false));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const Px p = dst.Pixel(x, y);
      for (int c = 0; c < 3; ++c) EXPECT_LE(p[static_cast<size_t>(c)], p[3]) << x << "," << y;
    }
}

TEST(ImageScale, FramesAreScaledEachOnItsOwn) {
  // Four button states of 3 x 33 rows (three slices each, as the skins are
  // cut), 1.5 times: every target frame is its own state's colour only,
  // even where 33 rows become 50 and the uniform ratio would straddle two.
  const Px states[4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {90, 90, 90, 255}};
  SImage src(48, 132, 4);
  for (int s = 0; s < 4; ++s) src.Fill(0, s * 33, 48, (s + 1) * 33, states[s]);
  const int fw = ScaleToDpi(16, 144), fh = ScaleToDpi(33, 144);
  ASSERT_EQ(fh, 50);
  SImage dst(3 * fw, 4 * fh, 4);
  ASSERT_TRUE(ScaleFrames(src.View(), dst.View(), 3, 4, false));
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x) ASSERT_EQ(dst.Pixel(x, y), states[y / fh]) << x << "," << y;
}

TEST(ImageScale, RefusesWhatItCannotScale) {
  SImage four(4, 4, 4), three(6, 6, 3), two(4, 4, 2), empty(0, 0, 4), odd(5, 4, 4);
  struct Row { const char* what; bool frames; SPixelView src, dst; int fx, fy; };
  const Row rows[] = {
      {"channel counts differ", false, four.View(), three.View(), 1, 1},
      {"two channels", false, two.View(), two.View(), 1, 1},
      {"empty source", false, empty.View(), four.View(), 1, 1},
      {"null bits", false, SPixelView{nullptr, 4, 4, 16, 4}, four.View(), 1, 1},
      {"stride below a row", false, SPixelView{four.bytes.data(), 4, 4, 8, 4}, four.View(), 1, 1},
      {"frames do not divide the source", true, odd.View(), four.View(), 2, 1},
      {"frames do not divide the target", true, four.View(), odd.View(), 2, 1},
      {"no frames", true, four.View(), four.View(), 0, 1},
  };
  for (const Row& r : rows) {
    const std::vector<std::uint8_t> before = four.bytes;
    const bool ok = r.frames ? ScaleFrames(r.src, r.dst, r.fx, r.fy, true) : ScaleArea(r.src, r.dst, true);
    EXPECT_FALSE(ok) << r.what;
    EXPECT_EQ(four.bytes, before) << r.what << ": the target was written";
  }
}

}  // namespace
