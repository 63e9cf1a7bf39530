// GIF decoding: the layouts the decoder accepts, the ones it refuses, and
// LZW streams that use every code width.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "gui/gifdecode.h"
#include "tests/gui_bitmaps/imagegen.h"

using imagegen::Bytes;
using imagegen::GifShape;

namespace {

// Four entries fill a 2-bit table exactly, so MakeGif adds no padding colours.
const std::vector<std::uint32_t> kFour = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};

// Builds a plain shape the decoder accepts: the frame covers the whole screen and uses the global
// table. The cases below each change what they test. The table must have 1 to 256 entries, since
// an index is one byte.
GifShape Basic(int w, int h, const std::vector<std::uint32_t>& table) {
  GifShape s;
  s.width = w;
  s.height = h;
  s.globalTable = table;
  s.frame.width = w;
  s.frame.height = h;
  s.frame.indices.resize(static_cast<size_t>(w) * h);
  // The i / w term can shift the pattern from row to row: with w = 4 and four colours the first
  // rows are 0 3 2 1 and 1 0 3 2.
  for (size_t i = 0; i < s.frame.indices.size(); ++i)
    s.frame.indices[i] = static_cast<std::uint8_t>((i * 7 + i / static_cast<size_t>(w)) % table.size());
  return s;
}

// Looks the indices up as the decoder should, a local table winning over the global one. The
// lookup is unchecked, so each index must lie inside the table.
std::vector<std::uint32_t> Expected(const GifShape& s) {
  const auto& t = s.frame.localTable.empty() ? s.globalTable : s.frame.localTable;
  std::vector<std::uint32_t> px;
  for (auto i : s.frame.indices) px.push_back(t[i]);
  return px;
}

bool Decode(const Bytes& b, SGifImage* img) { return DecodeGifPixels(b.data(), b.size(), img); }

}  // namespace

TEST(GifDecode, AcceptedLayoutsGiveTheEncodedPixels) {
  struct Case {
    const char* name;
    GifShape shape;
  };
  std::vector<Case> cases;
  cases.push_back({"global table", Basic(5, 3, kFour)});
  {
    GifShape s = Basic(4, 4, kFour);
    s.signature = "GIF87a";
    cases.push_back({"GIF87a", s});
  }
  {
    // The local table replaces the global one.
    GifShape s = Basic(6, 2, kFour);
    // The indices stay the same, so a decoder that wrongly took the global table would give
    // kFour's colours and fail.
    s.frame.localTable = {0xABCDEF, 0x010203, 0xFFFFFF, 0x000000};
    cases.push_back({"local table", s});
  }
  {
    GifShape s = Basic(6, 2, kFour);
    s.globalTable.clear();
    s.frame.localTable = kFour;
    cases.push_back({"local table only", s});
  }
  {
    // Transparency is ignored: the transparent index keeps its colour.
    GifShape s = Basic(3, 3, kFour);
    // Index 1 does occur in the picture: pixel 4 is (28 + 1) % 4 = 1.
    s.extensions = imagegen::GraphicControl(1);
    cases.push_back({"graphic control with transparency", s});
  }
  {
    GifShape s = Basic(3, 3, kFour);
    // 600 bytes in pieces of 200 make three sub-blocks. The graphic control behind them is found
    // only if the skipping stops at the right byte.
    s.extensions = imagegen::Comment(std::string(600, 'c'), 200);
    Bytes more = imagegen::GraphicControl(0);
    s.extensions.insert(s.extensions.end(), more.begin(), more.end());
    cases.push_back({"comment of several sub-blocks", s});
  }
  {
    // Two colours need one bit, but MakeGif raises the LZW code size to 2, so clear is 4 and end
    // is 5.
    GifShape s = Basic(2, 2, {0x111111, 0x222222});
    cases.push_back({"two colours", s});
  }
  {
    GifShape s = Basic(16, 16, kFour);
    // Five codes take the next free entry from 6 to 11, past 8, so the clear code is written with
    // four bits and the codes after it with three again.
    s.frame.clearEvery = 5;
    cases.push_back({"clear codes in the middle", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    s.trailer = false;
    cases.push_back({"no trailer", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SGifImage img;
    ASSERT_TRUE(Decode(imagegen::MakeGif(c.shape), &img));
    EXPECT_EQ(img.width, c.shape.width);
    EXPECT_EQ(img.height, c.shape.height);
    EXPECT_EQ(img.pixels, Expected(c.shape));
  }
}

TEST(GifDecode, LongStreamsGrowTheCodesToTwelveBitsAndResetTheTable) {
  // Noise over 256 colours fills the 4096-entry table several times.
  std::vector<std::uint32_t> table(256);
  // The factor is odd, so the 256 products stay distinct after the mask, which cuts off overflow
  // from i = 254 on. A wrong index therefore always shows as a wrong colour.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint32_t>(i * 0x010305) & 0xFFFFFF;
  GifShape s = Basic(120, 90, table);
  // The fixed seed gives the same noise on every run.
  std::mt19937 rng(7);
  // With 8-bit pixels the first free entry is 258, so 3838 new strings fill the table; the picture
  // has 10800 pixels.
  for (auto& v : s.frame.indices) v = static_cast<std::uint8_t>(rng() % 256);
  SGifImage img;
  ASSERT_TRUE(Decode(imagegen::MakeGif(s), &img));
  EXPECT_EQ(img.pixels, Expected(s));

  // Encoders may also go on with a full table instead of clearing it.
  s.frame.keepFullTable = true;
  ASSERT_TRUE(Decode(imagegen::MakeGif(s), &img));
  EXPECT_EQ(img.pixels, Expected(s));

  // Long runs make long strings and the code-equals-next case.
  GifShape r = Basic(200, 50, kFour);
  // In a run of index 0 the encoder sends 0, stores "00" as code 6 and sends 6 next, before the
  // decoder has stored it. The decoder must build it from the previous string and that string's
  // first pixel. Runs of 97 also cross the ends of the 200-pixel rows.
  for (size_t i = 0; i < r.frame.indices.size(); ++i)
    r.frame.indices[i] = static_cast<std::uint8_t>((i / 97) % 4);
  ASSERT_TRUE(Decode(imagegen::MakeGif(r), &img));
  EXPECT_EQ(img.pixels, Expected(r));
}

TEST(GifDecode, RefusedLayouts) {
  struct Case {
    const char* name;
    GifShape shape;
  };
  std::vector<Case> cases;
  {
    GifShape s = Basic(4, 4, kFour);
    // Just the flag changes; the rows are still written in plain order, so the refusal has to come
    // from the flag.
    s.frame.interlaced = true;
    cases.push_back({"interlaced", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    s.frame.left = 1;
    cases.push_back({"offset frame", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    s.frame.top = 2;
    cases.push_back({"frame lower down", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    s.width = 5;
    cases.push_back({"frame narrower than the screen", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    // The LZW code size is still 2 without a table, so the pixel data is unchanged and just the
    // colours are missing.
    s.globalTable.clear();
    cases.push_back({"no colour table", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    s.signature = "GIF88a";
    cases.push_back({"unknown version", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    // Three more literal codes follow the sixteenth pixel, ahead of the end code.
    s.frame.extraCodes = 3;
    cases.push_back({"more pixels than the image holds", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    // Eight of the 16 pixels are coded and then a proper end code, so the stream is well formed
    // but short.
    s.frame.earlyEnd = true;
    cases.push_back({"fewer pixels than the image holds", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    s.frame.indices[5] = 3;
    s.globalTable.resize(2);  // index 3 is outside a two-entry table
    // At this size the literals 0 to 3 can all be coded, so the LZW stream is valid and the colour
    // lookup has to refuse it.
    s.frame.minCodeSize = 2;
    cases.push_back({"index outside the colour table", s});
  }
  {
    GifShape s = Basic(4, 4, kFour);
    s.frame.minCodeSize = 9;
    cases.push_back({"minimum code size above 8", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SGifImage img;
    // A planted value: finding 0 afterwards shows that a failed decode resets the result.
    img.width = 99;
    EXPECT_FALSE(Decode(imagegen::MakeGif(c.shape), &img));
    EXPECT_EQ(img.width, 0);
    EXPECT_TRUE(img.pixels.empty());
  }
}

TEST(GifDecode, EveryTruncationIsRefused) {
  GifShape s = Basic(9, 7, kFour);
  // 16 characters in pieces of 5 make four sub-blocks, so cuts also fall on their length bytes and
  // inside their text.
  s.extensions = imagegen::Comment("made by the test", 5);
  // With a trailer, cutting just that byte would leave the "no trailer" layout, which is accepted,
  // and the loop would fail.
  s.trailer = false;  // so the last byte cut is a data byte
  const Bytes full = imagegen::MakeGif(s);
  SGifImage img;
  // The whole file must decode first, or the refusals below would prove nothing about the cuts.
  ASSERT_TRUE(Decode(full, &img));
  for (size_t n = 0; n < full.size(); ++n) {
    Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
    EXPECT_FALSE(Decode(cut, &img)) << "cut at " << n << " of " << full.size();
  }
}

TEST(GifDecode, ScreenLimitsAndJunk) {
  SGifImage img;
  EXPECT_FALSE(DecodeGifPixels(nullptr, 100, &img));
  EXPECT_FALSE(DecodeGifPixels("GIF89a", 6, &img));
  EXPECT_FALSE(DecodeGifPixels("GIF89a", 6, nullptr));
  GifShape zero = Basic(1, 1, kFour);
  zero.width = 0;
  zero.frame.width = 0;
  zero.frame.indices.clear();
  EXPECT_FALSE(Decode(imagegen::MakeGif(zero), &img));
  // A screen of 65535 x 65535 is refused before any pixel memory is taken.
  GifShape huge = Basic(1, 1, kFour);
  // The largest size the 16-bit fields hold: 4294836225 pixels, more than a signed 32-bit int can
  // count. The file itself stays tiny, with one coded pixel.
  huge.width = huge.height = huge.frame.width = huge.frame.height = 65535;
  EXPECT_FALSE(Decode(imagegen::MakeGif(huge), &img));
  // An unknown block type after the screen.
  Bytes junk = imagegen::MakeGif(Basic(2, 2, kFour));
  // 6 signature bytes, 7 of screen descriptor and 4 colours of 3 bytes put the image separator
  // 0x2C at offset 25.
  junk[6 + 7 + 12] = 0x99;
  EXPECT_FALSE(Decode(junk, &img));
  // The trailer before any image.
  Bytes empty = imagegen::MakeGif(Basic(2, 2, kFour));
  empty[6 + 7 + 12] = 0x3B;
  EXPECT_FALSE(Decode(empty, &img));
}

#include "tests/gui_bitmaps/othergif.h"

TEST(GifDecode, ImageOfAnotherEncoder) {
  SGifImage img;
  ASSERT_TRUE(DecodeGifPixels(kOtherEncoderGif, sizeof kOtherEncoderGif, &img));
  EXPECT_EQ(img.width, 40);
  EXPECT_EQ(img.height, 30);
  // 32-bit FNV-1a over each pixel's four bytes, lowest first, so blue, green, red and a zero. The
  // wrap-around of the unsigned product is part of the hash, and one number checks all 1200
  // pixels.
  std::uint32_t h = 2166136261u;
  for (std::uint32_t px : img.pixels)
    for (int i = 0; i < 4; ++i) h = (h ^ ((px >> (8 * i)) & 0xFF)) * 16777619u;
  EXPECT_EQ(h, kOtherEncoderGifHash);
  // The corner pixels make swapped channels or a flipped picture easier to recognise than a wrong
  // hash does.
  EXPECT_EQ(img.pixels.front(), 0x688E3Au);  // (104, 142, 58)
  EXPECT_EQ(img.pixels.back(), 0xCCCFF2u);   // (204, 207, 242)
}
