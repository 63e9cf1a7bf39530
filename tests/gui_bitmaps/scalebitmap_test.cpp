// Decoded DIB sections at another screen resolution: frame strips of each
// bit depth the decoders deliver come back in the scaled size and the same
// depth and row order; whatever cannot be scaled leaves the bitmap as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/bitmapscale.h"
#include "gui/dpi.h"

namespace {

struct SDib {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

// A DIB section of `bits` per pixel, rows top-down or bottom-up, every byte
// of the picture's upper half `top` and of its lower half `bottom` (8-bit
// ones with the decoder's grey palette).
HBITMAP MakeDib(int width, int height, int bits, bool bottomUp, std::uint8_t top, std::uint8_t bottom = 0) {
  SDib info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = bottomUp ? height : -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bits);
  info.header.biCompression = BI_RGB;
  if (bits == 8) {
    info.header.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) {
      const BYTE v = static_cast<BYTE>(i);
      info.colours[i] = RGBQUAD{v, v, v, 0};
    }
  }
  void* p = nullptr;
  HBITMAP h = ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
  if (h && p) {
    DIBSECTION ds{};
    ::GetObjectW(h, sizeof(ds), &ds);
    for (int y = 0; y < height; ++y) {
      const int row = bottomUp ? height - 1 - y : y;
      std::memset(static_cast<std::uint8_t*>(p) + static_cast<size_t>(row) * ds.dsBm.bmWidthBytes,
                  y < height / 2 ? top : bottom, static_cast<size_t>(ds.dsBm.bmWidthBytes));
    }
  }
  return h;
}

struct SShape {
  int width, height, bits;
};

bool ShapeOf(HBITMAP h, SShape* s) {
  DIBSECTION ds{};
  if (::GetObjectW(h, sizeof(ds), &ds) != sizeof(ds) || !ds.dsBm.bmBits) return false;
  *s = SShape{ds.dsBm.bmWidth, ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight,
              ds.dsBm.bmBitsPixel};
  return true;
}

TEST(ScaleBitmapToDpi, StripsOfEveryDepthTakeTheScaledSize) {
  struct Row {
    const char* what;
    int width, height, bits;
    bool bottomUp;
    int dpi, columns, rows;
    int outWidth, outHeight;
  };
  const Row rows[] = {
      {"button skin, 3 x 4 frames", 48, 132, 32, true, 144, 3, 4, 72, 200},
      {"bar track, 3 slices", 12, 17, 24, true, 144, 3, 1, 18, 26},
      {"banner strip, 3 frames", 70, 54, 32, false, 144, 1, 3, 105, 81},
      {"grey image", 4, 4, 8, true, 144, 1, 1, 6, 6},
      {"down to 72 DPI", 48, 132, 32, true, 72, 3, 4, 36, 100},
      {"120 DPI", 22, 22, 32, true, 120, 1, 1, 28, 28},
  };
  for (const Row& r : rows) {
    CBitmap b(MakeDib(r.width, r.height, r.bits, r.bottomUp, 50, 200));
    ASSERT_TRUE(b.GetHandle()) << r.what;
    ASSERT_TRUE(ScaleBitmapToDpi(&b, r.dpi, r.columns, r.rows, false)) << r.what;
    SShape s{};
    ASSERT_TRUE(ShapeOf(b.GetHandle(), &s)) << r.what;
    EXPECT_EQ(s.width, r.outWidth) << r.what;
    EXPECT_EQ(s.height, r.outHeight) << r.what;
    EXPECT_EQ(s.bits, r.bits) << r.what;
    // Upright whatever the source's row order; 8-bit pictures keep their
    // grey palette, so their pixels read as the same greys.
    CMemDC mem(nullptr);
    CSelectObject sel(mem, b.GetHandle());
    EXPECT_EQ(::GetPixel(mem, 0, 0), RGB(50, 50, 50)) << r.what << ": top row";
    EXPECT_EQ(::GetPixel(mem, s.width - 1, s.height - 1), RGB(200, 200, 200)) << r.what << ": bottom row";
  }
}

TEST(ScaleBitmapToDpi, WhatCannotBeScaledStaysAsItWas) {
  CClientDC screen(nullptr);
  struct Row {
    const char* what;
    HBITMAP bitmap;
    int dpi, columns, rows;
  };
  const Row rows[] = {
      {"at 96 DPI", MakeDib(48, 132, 32, true, 7), 96, 3, 4},
      {"columns do not divide the width", MakeDib(10, 10, 32, true, 7), 144, 3, 1},
      {"rows do not divide the height", MakeDib(10, 10, 24, true, 7), 144, 1, 4},
      {"no frames", MakeDib(10, 10, 24, true, 7), 144, 0, 1},
      {"no resolution", MakeDib(10, 10, 24, true, 7), 0, 1, 1},
      {"16 bits per pixel", MakeDib(10, 10, 16, true, 7), 144, 1, 1},
      {"device-dependent bitmap", ::CreateCompatibleBitmap(screen, 10, 10), 144, 1, 1},
  };
  for (const Row& r : rows) {
    CBitmap b(r.bitmap);
    ASSERT_TRUE(b.GetHandle()) << r.what;
    const SIZE before = b.GetSize();
    EXPECT_FALSE(ScaleBitmapToDpi(&b, r.dpi, r.columns, r.rows, true)) << r.what;
    EXPECT_EQ(b.GetHandle(), r.bitmap) << r.what;
    EXPECT_EQ(b.GetSize().cx, before.cx) << r.what;
    EXPECT_EQ(b.GetSize().cy, before.cy) << r.what;
  }
  EXPECT_FALSE(ScaleBitmapToDpi(nullptr, 144, 1, 1, true));
}

}  // namespace
