// Draws the product's images with the controls' own drawing functions (the
// header's three-piece bar, the buttons' and track's three-slice, the fill's
// capped stretch) and the plain BitBlt/AlphaBlend of the rest into one picture, checks a few
// blended pixels, and leaves the picture in the test's log folder
// (gallery.bmp) for a person to look at.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/res/images.h"
#include "gui/bitmapstorage.h"
#include "gui/skindraw.h"

namespace {

constexpr int kW = 760, kH = 1010;

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* px = nullptr;  // top-down 0x00RRGGBB
  Canvas() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bmp = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    px = static_cast<DWORD*>(bits);
    dc = ::CreateCompatibleDC(nullptr);
    old = ::SelectObject(dc, bmp);
  }
  ~Canvas() {
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(bmp);
  }
  void Fill(int x, int y, int w, int h, COLORREF c) {
    RECT r{x, y, x + w, y + h};
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &r, b);
    ::DeleteObject(b);
  }
  DWORD At(int x, int y) {
    ::GdiFlush();
    return px[y * kW + x] & 0xFFFFFF;
  }
};

class Source {
 public:
  explicit Source(HBITMAP b) : dc_(::CreateCompatibleDC(nullptr)), old_(::SelectObject(dc_, b)) {}
  ~Source() {
    ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

void Copy(Canvas* c, const CSharedBitmap& b, int x, int y, int sx = 0, int sy = 0, int w = -1, int h = -1) {
  Source s(b);
  ::BitBlt(c->dc, x, y, w < 0 ? b.GetWidth() : w, h < 0 ? b.GetHeight() : h, s.dc(), sx, sy, SRCCOPY);
}

bool Blend(Canvas* c, const CSharedBitmap& b, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
  Source s(b);
  BLENDFUNCTION f{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return ::AlphaBlend(c->dc, x, y, w, h, s.dc(), sx, sy, sw, sh, f) != FALSE;
}

// A frame of a vertical strip three-sliced across width, as the skinned
// button and the progress track draw it.
void ThreeSlice(Canvas* c, const CSharedBitmap& b, int frames, int frame, int x, int y, int width) {
  const int fh = b.GetHeight() / frames;
  DrawAlphaThreeSlice(c->dc, RECT{x, y, x + width, y + fh}, b,
                      RECT{0, frame * fh, b.GetWidth(), (frame + 1) * fh});
}

void Label(Canvas* c, const wchar_t* text, int x, int y, int w, int h, COLORREF colour) {
  ::SetBkMode(c->dc, TRANSPARENT);
  ::SetTextColor(c->dc, colour);
  RECT r{x, y, x + w, y + h};
  ::DrawTextW(c->dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

bool SaveBmp(const Canvas& c, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = kW;
  ih.biHeight = -kH;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + kW * kH * 4;
  std::fwrite(&fh, sizeof fh, 1, f);
  std::fwrite(&ih, sizeof ih, 1, f);
  std::fwrite(c.px, 4, static_cast<size_t>(kW) * kH, f);
  return std::fclose(f) == 0;
}

}  // namespace

TEST(Gallery, ImagesDrawAsTheControlsDrawThem) {
  InsertResourceModule(::GetModuleHandleW(nullptr));
  Canvas c;
  ASSERT_NE(c.px, nullptr);
  c.Fill(0, 0, kW, kH, RGB(255, 255, 255));

  // Header band: product logo, plain pieces, company logo (straight, copied).
  CSharedBitmap logo, plain, company;
  ASSERT_TRUE(logo.Load(IDB_HEADER_LOGO));
  ASSERT_TRUE(plain.Load(IDB_HEADER_PLAIN));
  ASSERT_TRUE(company.Load(IDB_HEADER_COMPANY));
  ASSERT_EQ(logo.GetWidth(), 308);
  ASSERT_EQ(company.GetWidth(), 78);
  DrawThreePieceBar(c.dc, RECT{0, 0, 700, 60}, logo, plain, company);

  // Banner frames, premultiplied, one after the other.
  CSharedBitmap banners;
  ASSERT_TRUE(banners.Load(IDB_BANNERS, BITMAP_FLAG_PREMULTIPLY));
  ASSERT_TRUE(Blend(&c, banners, 0, 60, 700, 180, 0, 0, 700, 180));
  Blend(&c, banners, 0, 250, 340, 90, 0, 180, 700, 180);
  Blend(&c, banners, 350, 250, 340, 90, 0, 360, 700, 180);

  // Buttons on the button-face colour, every state, with their labels.
  c.Fill(0, 350, kW, 150, RGB(240, 240, 240));
  CSharedBitmap grey, next, big;
  ASSERT_TRUE(grey.Load(IDB_BUTTON, BITMAP_FLAG_PREMULTIPLY));
  ASSERT_TRUE(next.Load(IDB_BUTTON_NEXT, BITMAP_FLAG_PREMULTIPLY));
  ASSERT_TRUE(big.Load(IDB_BUTTON_BIG, BITMAP_FLAG_PREMULTIPLY));
  for (int st = 0; st < 4; ++st) {
    const COLORREF text = st == 3 ? RGB(136, 136, 136) : RGB(255, 255, 255);
    const int dy = st == 2 ? 1 : 0;
    ThreeSlice(&c, grey, 4, st, 10 + st * 145, 360, 135);
    Label(&c, L"< Back", 10 + st * 145, 360 - 4 + dy, 135, 33, text);
    ThreeSlice(&c, next, 4, st, 10 + st * 145, 400, 135);
    Label(&c, L"Next >", 10 + st * 145, 400 - 4 + dy, 135, 33, text);
    ThreeSlice(&c, big, 4, st, 10 + st * 185, 440, 175);
    Label(&c, L"Install", 10 + st * 185, 440 - 4 + dy, 175, 47, text);
  }

  // Progress bar at 0, 40 and 100 percent: track three-sliced, fill with caps.
  CSharedBitmap track, fill;
  ASSERT_TRUE(track.Load(IDB_PROGRESS_TRACK, BITMAP_FLAG_PREMULTIPLY));
  ASSERT_TRUE(fill.Load(IDB_PROGRESS_FILL, BITMAP_FLAG_PREMULTIPLY));
  ASSERT_EQ(fill.GetWidth(), 102);
  ASSERT_EQ(fill.GetHeight(), 17);
  const int pcts[3] = {0, 40, 100};
  for (int i = 0; i < 3; ++i) {
    const int y = 510 + i * 24, W = 600, fw = W * pcts[i] / 100;
    ThreeSlice(&c, track, 1, 0, 20, y, W);
    if (fw > 0) DrawCappedStretch(c.dc, RECT{20, y, 20 + fw, y + 17}, fill, RECT{0, 0, 102, 17});
  }

  // Image tags and link icons (copied), the warning sign (blended) over the
  // white page and over the box colour, the mascot in the corner.
  int x = 20;
  for (UINT id : {IDB_CHECK_ON, IDB_CHECK_OFF, IDB_RADIO_ON, IDB_RADIO_OFF, IDB_ARROW}) {
    CSharedBitmap b;
    ASSERT_TRUE(b.Load(id));
    Copy(&c, b, x, 600);
    x += 25;
  }
  for (UINT id = IDB_LINK_A; id <= IDB_LINK_H; ++id) {
    CSharedBitmap b;
    ASSERT_TRUE(b.Load(id));
    Copy(&c, b, x, 597);
    x += 27;
  }
  CSharedBitmap warn;
  ASSERT_TRUE(warn.Load(IDB_WARNING, BITMAP_FLAG_PREMULTIPLY));
  ASSERT_TRUE(Blend(&c, warn, 20, 640, 45, 41, 0, 0, 45, 41));
  c.Fill(80, 630, 65, 60, RGB(240, 240, 240));
  Blend(&c, warn, 90, 640, 45, 41, 0, 0, 45, 41);
  CSharedBitmap mascot;
  ASSERT_TRUE(mascot.Load(IDB_MASCOT, BITMAP_FLAG_PREMULTIPLY));
  ASSERT_TRUE(Blend(&c, mascot, kW - 324, kH - 380, 324, 380, 0, 0, 324, 380));

  // Blended pixels: the sign's transparent corner shows the background it
  // was drawn on, its middle is orange, the white "!" is white.
  EXPECT_EQ(c.At(20, 640), 0xFFFFFFu);
  EXPECT_EQ(c.At(90, 640), 0xF0F0F0u);
  const DWORD orange = c.At(20 + 14, 640 + 30);
  EXPECT_GT((orange >> 16) & 0xFF, 0xD0u);
  EXPECT_GT((orange >> 8) & 0xFF, 0x60u);
  EXPECT_LT((orange >> 8) & 0xFF, 0xC0u);
  EXPECT_LT(orange & 0xFF, 0x50u);
  EXPECT_EQ(c.At(20 + 22, 640 + 31), 0xFFFFFFu);
  // Opaque premultiplied images blend to exactly their own colours: the
  // banner's top-left pixel equals the header-coloured start of its gradient.
  CSharedBitmap straightBanner;
  ASSERT_TRUE(straightBanner.Load(IDB_BANNERS));
  Canvas ref;
  Copy(&ref, straightBanner, 0, 0, 0, 0, 700, 180);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(c.At(i * 13, 60 + i * 3), ref.At(i * 13, i * 3)) << i;
  // The header band is seamless where the plain piece meets the logos.
  for (int y = 0; y < 60; ++y) {
    EXPECT_EQ(c.At(307, y), c.At(308, y)) << y;
    EXPECT_EQ(c.At(621, y), c.At(622, y)) << y;
  }

  const char* dir = std::getenv("NI_LOG_DIR");
  if (dir) {
    std::string path = std::string("Z:") + dir + "/gallery.bmp";
    for (char& ch : path)
      if (ch == '/') ch = '\\';
    EXPECT_TRUE(SaveBmp(c, path));
  }
}
