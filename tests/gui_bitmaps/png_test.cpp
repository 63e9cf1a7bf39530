// PNG decoding into DIB sections: every colour type the product may meet,
// the bottom-up row order, 16-bit refusal, broken data, LoadPngFile.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/bitmap.h"
#include "gui/pngdecode.h"
#include "tests/gui_bitmaps/pngmake.h"

using pngmake::Bytes;
using pngmake::Shape;

namespace {

// Builds pictures from known samples, encodes them as PNG, decodes them and compares the DIB's
// bytes with the samples. Rgb makes a picture, RgbAt gives the bytes one of its pixels must decode
// to, and Inspect fills a Dib that finds the same pixel in the decoded memory. A Dib only borrows
// that memory, so the Bitmap owning the handle has to stay alive while it is read. Damaged or
// oversized input must yield a null handle, and the file tests write their input to the temp
// directory first and delete it at the end.
struct Dib {
  int width = 0, height = 0, bpp = 0;
  bool bottomUp = false;
  int stride = 0;
  const unsigned char* bits = nullptr;
  // Pixel (x, y) with y counted from the top of the picture.
  const unsigned char* At(int x, int y) const {
    // In a bottom-up DIB the last picture row comes first in memory: with height 9, y = 0 is
    // memory row 8 and y = 8 is row 0.
    const int row = bottomUp ? height - 1 - y : y;
    // Works for whole-byte pixels only (8, 24 or 32 bits). At 24 bits, 9 rows and a stride of 16,
    // pixel (2, 0) lies at 8 * 16 + 2 * 3 = 134.
    return bits + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * (bpp / 8);
  }
};

bool Inspect(HBITMAP h, Dib* d) {
  DIBSECTION ds;
  // GetObject fills a whole DIBSECTION only for a DIB section; a null handle or a device-dependent
  // bitmap gives another size. The function then returns false before writing to d, so callers
  // must assert on it before using At.
  if (::GetObjectW(h, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits) return false;
  d->width = ds.dsBm.bmWidth;
  d->height = ds.dsBm.bmHeight;
  d->bpp = ds.dsBm.bmBitsPixel;
  d->bottomUp = ds.dsBmih.biHeight > 0;
  d->stride = ds.dsBm.bmWidthBytes;
  d->bits = static_cast<const unsigned char*>(ds.dsBm.bmBits);
  return true;
}

// Owns one handle and deletes it at the end of the scope, also when an ASSERT leaves the test
// early. Null is accepted because a refused decode returns it.
struct Bitmap {
  HBITMAP h;
  explicit Bitmap(HBITMAP b) : h(b) {}
  ~Bitmap() { if (h) ::DeleteObject(h); }
};

Shape Rgb(int w, int h, bool alpha) {
  Shape s;
  s.width = w;
  s.height = h;
  s.colour = alpha ? pngmake::kRgba : pngmake::kRgb;
  const int ch = alpha ? 4 : 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each channel depends on x and y in its own way, so swapped channels, shifted columns or
      // flipped rows show up as mismatches. Values wrap at 256: green in row 6 is 302 - 256 = 46.
      s.samples.push_back(static_cast<unsigned char>(x * 40 + 1));
      s.samples.push_back(static_cast<unsigned char>(y * 50 + 2));
      s.samples.push_back(static_cast<unsigned char>(x * 10 + y * 20 + 3));
      // 37 is odd, so the alphas repeat only after 256 pixels. The first pixel has alpha 0 but
      // colour 1, 2, 3, which a decoder that premultiplied would lose.
      if (ch == 4) s.samples.push_back(static_cast<unsigned char>((x + y * w) * 37 % 256));
    }
  return s;
}

// Expected BGR(A) of pixel (x, y) of Rgb().
void RgbAt(const Shape& s, int x, int y, unsigned char out[4]) {
  const int ch = s.Channels();
  // Counts on 8-bit samples stored without row padding: pixel (2, 1) of a 5-wide RGB shape starts
  // at (5 + 2) * 3 = 21.
  const unsigned char* p = &s.samples[(static_cast<size_t>(y) * s.width + x) * ch];
  out[0] = p[2];
  out[1] = p[1];
  out[2] = p[0];
  // The 0 is a filler for pictures without alpha; the tests compare the fourth byte only for
  // 32-bit bitmaps.
  out[3] = ch == 4 ? p[3] : 0;
}

}  // namespace

TEST(PngDecode, RgbAndRgbaComeOutBgrAndUpright) {
  for (bool alpha : {false, true}) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::string(alpha ? "RGBA" : "RGB") + (interlaced ? " interlaced" : ""));
      Shape s = Rgb(5, 9, alpha);  // odd width: 24-bit rows need padding
      // The samples stay in normal picture order; only the encoding changes. The expected pixels
      // are therefore the same with and without interlacing.
      s.interlaced = interlaced;
      const Bytes png = pngmake::Make(s);
      Bitmap b(DecodePng(png.data(), png.size()));
      Dib d;
      ASSERT_TRUE(Inspect(b.h, &d));
      EXPECT_EQ(d.width, 5);
      EXPECT_EQ(d.height, 9);
      EXPECT_EQ(d.bpp, alpha ? 32 : 24);
      EXPECT_TRUE(d.bottomUp);
      // GDI rows are DWORD-aligned: 5 pixels take 15 bytes padded to 16 at 24 bits, and exactly 20
      // at 32 bits.
      EXPECT_EQ(d.stride % 4, 0);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 5; ++x) {
          unsigned char want[4];
          RgbAt(s, x, y, want);
          const unsigned char* got = d.At(x, y);
          ASSERT_EQ(got[0], want[0]) << x << "," << y;
          ASSERT_EQ(got[1], want[1]) << x << "," << y;
          ASSERT_EQ(got[2], want[2]) << x << "," << y;
          if (alpha) {
            ASSERT_EQ(got[3], want[3]) << "alpha stays straight at " << x << "," << y;
          }
        }
    }
  }
}

TEST(PngDecode, PaletteGivesRgbOrRgbaWhenItHasTransparency) {
  Shape s;
  s.width = 3;
  s.height = 2;
  s.colour = pngmake::kPalette;
  s.palette = {10, 20, 30, 200, 100, 50, 0, 255, 128};
  // Samples are indexes into the palette, whose entries are R, G, B triples. Index 1 is therefore
  // 200, 100, 50.
  s.samples = {0, 1, 2, 2, 1, 0};
  const unsigned char want[6][3] = {{10, 20, 30}, {200, 100, 50}, {0, 255, 128},
                                    {0, 255, 128}, {200, 100, 50}, {10, 20, 30}};
  for (bool trns : {false, true}) {
    SCOPED_TRACE(trns ? "with tRNS" : "opaque");
    Shape t = s;
    if (trns) t.trns = {0, 128};  // third entry has no value: opaque
    const Bytes png = pngmake::Make(t);
    Bitmap b(DecodePng(png.data(), png.size()));
    Dib d;
    ASSERT_TRUE(Inspect(b.h, &d));
    EXPECT_EQ(d.bpp, trns ? 32 : 24);
    const unsigned char alpha[3] = {0, 128, 255};
    for (int i = 0; i < 6; ++i) {
      const unsigned char* p = d.At(i % 3, i / 3);
      // The table lists R, G, B while the DIB stores B, G, R, hence the reversed indexes.
      EXPECT_EQ(p[2], want[i][0]);
      EXPECT_EQ(p[1], want[i][1]);
      EXPECT_EQ(p[0], want[i][2]);
      if (trns) {
        // Alpha belongs to the palette entry, not to the position: pixel 3 has index 2, which lies
        // beyond the two tRNS values and so must be 255.
        EXPECT_EQ(p[3], alpha[s.samples[i]]);
      }
    }
  }
  // Palette images of fewer bits are expanded the same way.
  Shape low;
  // Nine 1-bit pixels need a second byte, of which only the top bit is used; this catches a
  // decoder that mishandles the unused bits.
  low.width = 9;
  low.height = 1;
  low.depth = 1;
  low.colour = pngmake::kPalette;
  low.palette = {1, 2, 3, 250, 251, 252};
  low.samples = {0xA5, 0x80};  // 1 0 1 0 0 1 0 1 | 1
  const Bytes png = pngmake::Make(low);
  Bitmap b(DecodePng(png.data(), png.size()));
  Dib d;
  ASSERT_TRUE(Inspect(b.h, &d));
  EXPECT_EQ(d.bpp, 24);
  const int bits[9] = {1, 0, 1, 0, 0, 1, 0, 1, 1};
  // The red byte alone tells the two entries apart: 1 for index 0 and 250 for index 1.
  for (int x = 0; x < 9; ++x) EXPECT_EQ(d.At(x, 0)[2], bits[x] ? 250 : 1) << x;
}

TEST(PngDecode, GreyGivesEightBitsWithAGreyPalette) {
  struct Case { int depth; Bytes samples; std::vector<int> want; };
  // Low depths are packed from the high bits down and must be stretched to 0..255: 4-bit values
  // times 17, 2-bit times 85, 1-bit times 255. So 0x8A gives 8 * 17 = 136 and 10 * 17 = 170, and
  // 0x1B (00 01 10 11) gives 0, 85, 170, 255.
  const Case cases[] = {
      {8, {0, 17, 128, 255, 3, 4}, {0, 17, 128, 255, 3, 4}},
      {4, {0x0F, 0x8A, 0x10}, {0, 255, 136, 170, 17, 0}},
      {2, {0x1B, 0x00}, {0, 85, 170, 255, 0, 0}},
      {1, {0x84, 0x00}, {255, 0, 0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Shape s;
    s.width = 6;
    s.height = 1;
    s.depth = c.depth;
    s.colour = pngmake::kGrey;
    s.samples = c.samples;
    const Bytes png = pngmake::Make(s);
    Bitmap b(DecodePng(png.data(), png.size()));
    Dib d;
    ASSERT_TRUE(Inspect(b.h, &d));
    EXPECT_EQ(d.bpp, 8);
    EXPECT_EQ(d.stride, 8);  // 6 bytes, DWORD-aligned
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.At(x, 0)[0], c.want[x]) << x;
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The colour table can be read only through a DC that has the DIB selected. The old object
    // goes back before the DC is deleted, because GDI does not delete a bitmap that is still
    // selected and b is destroyed right afterwards.
    HGDIOBJ old = ::SelectObject(dc, b.h);
    RGBQUAD table[256];
    ASSERT_EQ(::GetDIBColorTable(dc, 0, 256, table), 256u);
    // Entry i must be grey level i, so that the stored byte is itself the brightness checked
    // above.
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(table[i].rgbRed, i);
      ASSERT_EQ(table[i].rgbGreen, i);
      ASSERT_EQ(table[i].rgbBlue, i);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
}

TEST(PngDecode, GreyWithAlphaBecomesRgba) {
  Shape s;
  s.width = 2;
  s.height = 2;
  s.colour = pngmake::kGreyAlpha;
  // Pairs of grey and alpha. The third pixel must come out as 200, 200, 200 with alpha 128;
  // premultiplied it would be 100.
  s.samples = {10, 0, 90, 255, 200, 128, 255, 1};
  const Bytes png = pngmake::Make(s);
  Bitmap b(DecodePng(png.data(), png.size()));
  Dib d;
  ASSERT_TRUE(Inspect(b.h, &d));
  EXPECT_EQ(d.bpp, 32);
  for (int i = 0; i < 4; ++i) {
    const unsigned char* p = d.At(i % 2, i / 2);
    EXPECT_EQ(p[0], s.samples[i * 2]);
    EXPECT_EQ(p[1], s.samples[i * 2]);
    EXPECT_EQ(p[2], s.samples[i * 2]);
    EXPECT_EQ(p[3], s.samples[i * 2 + 1]);
  }
}

TEST(PngDecode, SixteenBitSamplesAreRefused) {
  // Palette images are absent because PNG allows them no more than 8 bits per index.
  for (pngmake::Colour c : {pngmake::kGrey, pngmake::kRgb, pngmake::kRgba, pngmake::kGreyAlpha}) {
    SCOPED_TRACE(c);
    Shape s;
    s.width = 2;
    s.height = 2;
    s.depth = 16;
    s.colour = c;
    s.samples.assign(s.RowBytes(2) * 2, 0x7F);
    const Bytes png = pngmake::Make(s);
    EXPECT_EQ(DecodePng(png.data(), png.size()), nullptr);
  }
}

TEST(PngDecode, BrokenDataGivesNoBitmap) {
  const Bytes good = pngmake::Make(Rgb(4, 4, true));
  {
    // The undamaged data has to decode, otherwise the refusals below would prove nothing.
    Bitmap ok(DecodePng(good.data(), good.size()));
    ASSERT_NE(ok.h, nullptr);
  }
  EXPECT_EQ(DecodePng(nullptr, 100), nullptr);
  // One byte less than the 8-byte PNG signature.
  EXPECT_EQ(DecodePng(good.data(), 7), nullptr);
  Bytes sig = good;
  sig[1] = 'Q';
  EXPECT_EQ(DecodePng(sig.data(), sig.size()), nullptr);
  // A flipped bit inside IDAT fails its CRC.
  Bytes crc = good;
  // IEND fills the last 12 bytes and the CRC of IDAT the 4 before them, so 20 from the end falls
  // into the last four data bytes of IDAT.
  crc[good.size() - 20] ^= 0x10;
  EXPECT_EQ(DecodePng(crc.data(), crc.size()), nullptr);
  // Every truncation is refused (the read callback never reads past the end).
  for (size_t n = 8; n < good.size(); ++n)
    EXPECT_EQ(DecodePng(good.data(), n), nullptr) << "cut at " << n;
}

namespace {

std::wstring TempPath(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  ::GetTempPathW(MAX_PATH, dir);
  // GetTempPath returns a path that ends in a backslash, so the name can be appended directly.
  return std::wstring(dir) + name;
}

bool WriteFileBytes(const std::wstring& path, const Bytes& data) {
  // CREATE_ALWAYS replaces a file left by an earlier run. With no sharing, the handle must be
  // closed before a test opens the path again.
  HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  // Empty data skips the write and leaves n at 0, which equals the size, so creating a zero-length
  // file counts as success. A partial write fails the comparison below.
  const BOOL ok = data.empty() || ::WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
  ::CloseHandle(f);
  return ok && n == data.size();
}

}  // namespace

TEST(LoadPngFile, LoadsAFileStillOpenForWriting) {
  const Bytes png = pngmake::Make(Rgb(7, 3, false));
  const std::wstring path = TempPath(L"ni_banner_test.png");
  ASSERT_TRUE(WriteFileBytes(path, png));
  // The downloader keeps its handle open with sharing for read and delete.
  HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  CUniBitmap bmp;
  // While a write handle is open, an open that does not share writing fails with a sharing
  // violation, so the loader has to allow it.
  EXPECT_TRUE(LoadPngFile(path.c_str(), &bmp));
  EXPECT_EQ(bmp.GetWidth(), 7);
  EXPECT_EQ(bmp.GetHeight(), 3);
  ::CloseHandle(writer);
  ::DeleteFileW(path.c_str());
}

TEST(LoadPngFile, FailuresLeaveTheObjectEmpty) {
  const std::wstring empty = TempPath(L"ni_empty_test.png");
  const std::wstring junk = TempPath(L"ni_junk_test.png");
  const std::wstring deep = TempPath(L"ni_deep_test.png");
  ASSERT_TRUE(WriteFileBytes(empty, Bytes()));
  ASSERT_TRUE(WriteFileBytes(junk, Bytes(100, 0x42)));
  Shape s16;
  s16.width = s16.height = 1;
  s16.depth = 16;
  s16.colour = pngmake::kRgb;
  // One RGB pixel of 16-bit samples: 3 * 2 = 6 bytes. The file is well formed and must be refused
  // for its depth.
  s16.samples.assign(6, 1);
  ASSERT_TRUE(WriteFileBytes(deep, pngmake::Make(s16)));
  const std::wstring missing = TempPath(L"ni_no_such_file.png");
  // Each path gets a new object, so the emptiness check cannot depend on an earlier call.
  for (const std::wstring* p : {&empty, &junk, &deep, &missing}) {
    CUniBitmap bmp;
    EXPECT_FALSE(LoadPngFile(p->c_str(), &bmp));
    EXPECT_TRUE(bmp.IsEmpty());
  }
  CUniBitmap bmp;
  EXPECT_FALSE(LoadPngFile(nullptr, &bmp));
  EXPECT_FALSE(LoadPngFile(L"", &bmp));
  // The missing file was never created, so it is not deleted here.
  for (const std::wstring* p : {&empty, &junk, &deep}) ::DeleteFileW(p->c_str());
}

TEST(Premultiply, EveryChannelBecomesValueTimesAlphaOver255) {
  Shape s;
  s.width = 4;
  s.height = 3;
  s.colour = pngmake::kRgba;
  // Alphas 0, 1, 127, 128, 254, 255 against colours that round differently.
  const unsigned char alphas[] = {0, 1, 127, 128, 254, 255, 64, 200, 3, 250, 100, 255};
  for (int i = 0; i < 12; ++i) {
    s.samples.push_back(static_cast<unsigned char>(255 - i * 7));
    s.samples.push_back(static_cast<unsigned char>(i * 21));
    s.samples.push_back(static_cast<unsigned char>(129 + i));
    s.samples.push_back(alphas[i]);
  }
  const Bytes png = pngmake::Make(s);
  Bitmap b(DecodePng(png.data(), png.size()));
  ASSERT_TRUE(PremultiplyBitmap(b.h));
  Dib d;
  ASSERT_TRUE(Inspect(b.h, &d));
  for (int i = 0; i < 12; ++i) {
    const unsigned char* src = &s.samples[static_cast<size_t>(i) * 4];
    const unsigned char* p = d.At(i % 4, i / 4);
    const unsigned a = src[3];
    // The division truncates: pixel 1 has red 248 and alpha 1, and 248 / 255 gives 0 where
    // rounding would give 1. The source is RGBA and the DIB BGRA, so red is compared with p[2].
    EXPECT_EQ(p[2], src[0] * a / 255) << i;
    EXPECT_EQ(p[1], src[1] * a / 255) << i;
    EXPECT_EQ(p[0], src[2] * a / 255) << i;
    EXPECT_EQ(p[3], a) << i;
  }
}

TEST(Premultiply, DeviceBitmapsGoThroughTheirBitsAndOtherDepthsAreLeftAlone) {
  // A 32-bit bitmap without addressable bits.
  const DWORD px[2] = {0x80FF4020u, 0x00FFFFFFu};  // BGRA in memory: 20 40 FF 80
  HBITMAP ddb = ::CreateBitmap(2, 1, 1, 32, px);
  ASSERT_NE(ddb, nullptr);
  ASSERT_TRUE(PremultiplyBitmap(ddb));
  DWORD out[2] = {};
  ASSERT_EQ(::GetBitmapBits(ddb, sizeof out, out), static_cast<LONG>(sizeof out));
  // With alpha 0x80, FF becomes 80, 40 becomes 20 and 20 becomes 10, so the expected value is
  // 0x80802010.
  EXPECT_EQ(out[0], (0x80u << 24) | ((0xFFu * 0x80 / 255) << 16) | ((0x40u * 0x80 / 255) << 8) |
                        (0x20u * 0x80 / 255));
  // White with alpha 0 must lose its colour completely.
  EXPECT_EQ(out[1], 0u);
  ::DeleteObject(ddb);

  // 24 bits: unchanged, and the call says so.
  const Bytes png = pngmake::Make(Rgb(3, 3, false));
  Bitmap b(DecodePng(png.data(), png.size()));
  Dib d;
  ASSERT_TRUE(Inspect(b.h, &d));
  // Copies whole rows with their padding, 3 * 12 = 36 bytes, so a stray write into the padding is
  // noticed too.
  const std::vector<unsigned char> before(d.bits, d.bits + d.stride * d.height);
  EXPECT_FALSE(PremultiplyBitmap(b.h));
  EXPECT_EQ(std::vector<unsigned char>(d.bits, d.bits + d.stride * d.height), before);
  EXPECT_FALSE(PremultiplyBitmap(nullptr));
}

TEST(PngDecode, HugeDimensionsWithLittleDataAreRefused) {
  // A downloaded banner could claim any size; these headers come with a few
  // bytes of data only.
  struct Case { std::uint32_t w, h; };
  // The sizes cover two large sides, one long side in each direction, and a large area of 16.8
  // million pixels. Even 20000 x 10 would need 800,010 bytes of rows, filter bytes included,
  // against the 64 supplied.
  for (Case c : {Case{16384, 16384}, Case{20000, 10}, Case{10, 20000}, Case{8000, 2100}}) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    pngmake::Put32(&ihdr, c.w);
    pngmake::Put32(&ihdr, c.h);
    // The rest of IHDR: 8 bits per sample, the colour type, then compression, filter and interlace
    // methods, all 0.
    ihdr.insert(ihdr.end(), {8, pngmake::kRgba, 0, 0, 0});
    pngmake::Chunk(&png, "IHDR", ihdr);
    Bytes row(64, 0);
    uLongf n = compressBound(64);
    Bytes z(n);
    compress(z.data(), &n, row.data(), 64);
    // compressBound gives only an upper limit; compress stores the real length in n, and the
    // surplus must not end up in IDAT.
    z.resize(n);
    pngmake::Chunk(&png, "IDAT", z);
    pngmake::Chunk(&png, "IEND", Bytes());
    EXPECT_EQ(DecodePng(png.data(), png.size()), nullptr) << c.w << " x " << c.h;
  }
}

// A banner's frame is decoded alone: the rows of a range come out as the
// whole picture's rows, for plain and interlaced images alike; a range that
// leaves the picture gives nothing.
TEST(PngDecodeRows, ARangeIsThoseRowsOfTheWholePicture) {
  struct Case {
    const char* name;
    bool alpha, interlaced;
    // A range may end exactly at the last row but not beyond it: of 11 rows, 8 + 3 fits and 9 + 3
    // does not. A count of 0 is refused as well.
    unsigned first, count;
    bool decodes;
  };
  const Case cases[] = {
      {"first rows", true, false, 0, 3, true},
      {"middle rows", true, false, 4, 3, true},
      {"last row", false, false, 10, 1, true},
      {"whole picture", false, false, 0, 11, true},
      {"interlaced middle", true, true, 3, 5, true},
      {"interlaced last rows", false, true, 8, 3, true},
      {"no rows", true, false, 2, 0, false},
      {"past the end", true, false, 9, 3, false},
      {"starting past the end", true, false, 11, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shape s = Rgb(5, 11, c.alpha);
    // In an interlaced PNG the pixels of one row can come from several passes, so a range cannot
    // be cut out of the data stream as consecutive rows.
    s.interlaced = c.interlaced;
    const Bytes png = pngmake::Make(s);
    Bitmap b(DecodePngRows(png.data(), png.size(), c.first, c.count));
    if (!c.decodes) {
      EXPECT_EQ(b.h, nullptr);
      continue;
    }
    Dib d;
    ASSERT_TRUE(Inspect(b.h, &d));
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, static_cast<int>(c.count));
    EXPECT_EQ(d.bpp, c.alpha ? 32 : 24);
    EXPECT_TRUE(d.bottomUp);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < 5; ++x) {
        unsigned char want[4];
        // Row 0 of the result is row c.first of the picture: in "interlaced middle", y = 2 is
        // compared with source row 5.
        RgbAt(s, x, static_cast<int>(c.first) + y, want);
        const unsigned char* got = d.At(x, y);
        for (int k = 0; k < d.bpp / 8; ++k)
          ASSERT_EQ(got[k], want[k]) << x << "," << y << " channel " << k;
      }
  }
}

// The probe decompresses every row: what DecodePng refuses it refuses too,
// and what it accepts it measures.
TEST(PngDecodeRows, TheProbeAgreesWithTheWholeDecode) {
  const Bytes good = pngmake::Make(Rgb(6, 7, true));
  // A size of -1 cannot come from a picture, so it shows whether the probe wrote anything.
  SIZE size{-1, -1};
  ASSERT_TRUE(ProbePng(good.data(), good.size(), &size));
  EXPECT_EQ(size.cx, 6);
  EXPECT_EQ(size.cy, 7);
  Shape interlaced = Rgb(6, 7, false);
  interlaced.interlaced = true;
  const Bytes adam7 = pngmake::Make(interlaced);
  // The size pointer is optional; with null the call only reports whether the data decodes.
  EXPECT_TRUE(ProbePng(adam7.data(), adam7.size(), nullptr));
  Bytes crc = good;
  // The same damage, and below the same cuts, as in the test for DecodePng, so that both functions
  // are held to the same refusals.
  crc[good.size() - 20] ^= 0x10;
  // Reset because the successful probe above left 6 x 7 here.
  size = SIZE{-1, -1};
  EXPECT_FALSE(ProbePng(crc.data(), crc.size(), &size));
  EXPECT_EQ(size.cx, -1) << "nothing written on failure";
  for (size_t n = 8; n < good.size(); ++n)
    EXPECT_FALSE(ProbePng(good.data(), n, nullptr)) << "cut at " << n;
  EXPECT_FALSE(ProbePng(nullptr, 100, nullptr));
}
