// The bitmap storage with the product's real image resources and a few
// fixtures of the other resource types: sharing by key, reference counts,
// the type search order, the resource module list, and the theme.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "app/res/images.h"
#include "gui/bitmapstorage.h"
#include "gui/theme.h"

namespace {

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = ::GetModuleHandleW(nullptr);
    InsertResourceModule(exe_);
    base_ = GetBitmapStorage()->GetCount();
  }
  void TearDown() override {
    // Each test hands back everything it took.
    EXPECT_EQ(GetBitmapStorage()->GetCount(), base_);
  }
  HMODULE exe_ = nullptr;
  size_t base_ = 0;
};

struct Pixels {
  int width = 0, height = 0, bpp = 0;
  std::vector<unsigned char> bgra;  // top row first, 4 bytes a pixel
};

// Reads any bitmap back as 32-bit top-down pixels.
bool Read(HBITMAP h, Pixels* p) {
  BITMAP bm;
  if (!::GetObjectW(h, sizeof bm, &bm)) return false;
  p->width = bm.bmWidth;
  p->height = bm.bmHeight;
  p->bpp = bm.bmBitsPixel;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = bm.bmWidth;
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  p->bgra.assign(static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4, 0);
  HDC dc = ::GetDC(nullptr);
  const int rows = ::GetDIBits(dc, h, 0, static_cast<UINT>(bm.bmHeight), p->bgra.data(), &bi, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, dc);
  return rows == bm.bmHeight;
}

}  // namespace

TEST_F(StorageTest, SameKeySharesOneBitmapAndCountsReferences) {
  CBitmapStorageApp* s = GetBitmapStorage();
  CUniBitmap* a = s->GetAppBitmap(IDB_WARNING, 0, 0);
  ASSERT_NE(a, nullptr);
  CUniBitmap* b = s->GetBitmap(nullptr, IDB_WARNING, 0, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(s->GetRefCount(a), 2);
  EXPECT_EQ(s->GetCount(), base_ + 1);
  // The module is not part of the key.
  CUniBitmap* c = s->GetBitmap(exe_, IDB_WARNING, 0, 0);
  EXPECT_EQ(c, a);
  EXPECT_EQ(s->GetRefCount(a), 3);
  s->ReleaseBitmap(c);
  s->ReleaseBitmap(b);
  EXPECT_EQ(s->GetRefCount(a), 1) << "still stored after the first of two releases";
  HBITMAP h = a->GetSafeHandle();
  BITMAP bm;
  EXPECT_NE(::GetObjectW(h, sizeof bm, &bm), 0);
  s->ReleaseBitmap(a);
  EXPECT_EQ(s->GetRefCount(a), 0);
  EXPECT_EQ(s->GetCount(), base_);
  EXPECT_EQ(::GetObjectW(h, sizeof bm, &bm), 0) << "the GDI bitmap is deleted with the last reference";
  // Asking again decodes again.
  CUniBitmap* d = s->GetAppBitmap(IDB_WARNING, 0, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(s->GetRefCount(d), 1);
  s->ReleaseBitmap(d);
}

TEST_F(StorageTest, FlagsZeroAndOneAreTwoBitmaps) {
  CBitmapStorageApp* s = GetBitmapStorage();
  CUniBitmap* straight = s->GetAppBitmap(IDB_WARNING, 0, 0);
  CUniBitmap* pm = s->GetAppBitmap(IDB_WARNING, 0, BITMAP_FLAG_PREMULTIPLY);
  ASSERT_NE(straight, nullptr);
  ASSERT_NE(pm, nullptr);
  EXPECT_NE(straight, pm);
  EXPECT_NE(straight->GetSafeHandle(), pm->GetSafeHandle());
  EXPECT_EQ(s->GetCount(), base_ + 2);
  // Flag bits without a meaning still make their own key.
  CUniBitmap* other = s->GetAppBitmap(IDB_WARNING, 0, 0x80);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, straight);
  s->ReleaseBitmap(other);

  // The warning sign has real alpha; the premultiplied copy is
  // value * alpha / 255 for every pixel.
  Pixels a, b;
  ASSERT_TRUE(Read(*straight, &a));
  ASSERT_TRUE(Read(*pm, &b));
  ASSERT_EQ(a.bpp, 32);
  ASSERT_EQ(a.bgra.size(), b.bgra.size());
  int transparent = 0, partial = 0, opaque = 0;
  for (size_t i = 0; i < a.bgra.size(); i += 4) {
    const unsigned alpha = a.bgra[i + 3];
    ASSERT_EQ(b.bgra[i + 3], alpha);
    for (int c = 0; c < 3; ++c) ASSERT_EQ(b.bgra[i + c], a.bgra[i + c] * alpha / 255) << i / 4;
    if (alpha == 0) ++transparent;
    else if (alpha == 255) ++opaque;
    else ++partial;
  }
  EXPECT_GT(transparent, 100) << "the corners around the sign are transparent";
  EXPECT_GT(partial, 50) << "the sign has soft edges";
  EXPECT_GT(opaque, 500);
  s->ReleaseBitmap(straight);
  s->ReleaseBitmap(pm);
}

TEST_F(StorageTest, ImagesWithoutAResourceGiveNothingAndStoreNothing) {
  CBitmapStorageApp* s = GetBitmapStorage();
  for (UINT id : {30007u, 30008u, 12345u, 0u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(s->GetAppBitmap(id, 0, 0), nullptr);
    EXPECT_EQ(s->GetAppBitmap(id, 0, BITMAP_FLAG_PREMULTIPLY), nullptr);
    EXPECT_EQ(s->GetCount(), base_);
  }
}

TEST_F(StorageTest, UnknownBitmapsAreIgnored) {
  CBitmapStorageApp* s = GetBitmapStorage();
  CUniBitmap stranger(::CreateBitmap(1, 1, 1, 32, nullptr));
  s->ReleaseBitmap(&stranger);
  s->ReleaseBitmap(nullptr);
  EXPECT_FALSE(s->AddRefBitmap(&stranger));
  EXPECT_FALSE(s->DecRefBitmap(&stranger));
  EXPECT_FALSE(stranger.IsEmpty());

  CUniBitmap* a = s->GetAppBitmap(IDB_ARROW, 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(s->AddRefBitmap(a));
  EXPECT_EQ(s->GetRefCount(a), 2);
  EXPECT_TRUE(s->DecRefBitmap(a));
  EXPECT_TRUE(s->DecRefBitmap(a));
  EXPECT_EQ(s->GetRefCount(a), 0) << "DecRefBitmap never deletes";
  EXPECT_EQ(s->GetCount(), base_ + 1);
  EXPECT_TRUE(s->AddRefBitmap(a));
  s->ReleaseBitmap(a);
  EXPECT_EQ(s->GetCount(), base_);
}

TEST_F(StorageTest, EveryProductImageLoadsAtItsSize) {
  struct Image { UINT id; int w, h; };
  const Image images[] = {
      {IDB_BANNERS, 700, 540},       {IDB_ARROW, 15, 15},          {IDB_RADIO_ON, 15, 15},
      {IDB_RADIO_OFF, 15, 15},       {IDB_CHECK_ON, 14, 14},       {IDB_CHECK_OFF, 14, 14},
      {IDB_PROGRESS_TRACK, 12, 17},  {IDB_PROGRESS_FILL, 102, 17}, {IDB_HEADER_LOGO, 308, 60},
      {IDB_HEADER_COMPANY, 78, 60},  {IDB_HEADER_PLAIN, 78, 60},   {IDB_BUTTON, 48, 132},
      {IDB_BUTTON_NEXT, 48, 132},    {IDB_MASCOT, 324, 380},       {IDB_BUTTON_BIG, 54, 188},
      {IDB_WARNING, 45, 41},         {IDB_LINK_A, 22, 22},         {IDB_LINK_B, 22, 22},
      {IDB_LINK_C, 22, 22},          {IDB_LINK_D, 22, 22},         {IDB_LINK_E, 22, 22},
      {IDB_LINK_F, 22, 22},          {IDB_LINK_G, 22, 22},         {IDB_LINK_H, 22, 22},
  };
  EXPECT_EQ(sizeof images / sizeof images[0], 24u);
  std::vector<Pixels> seen;
  for (const Image& im : images) {
    SCOPED_TRACE(im.id);
    // Each is a "PNG" resource: no GIF and no bitmap resource of that id.
    EXPECT_NE(::FindResourceW(exe_, MAKEINTRESOURCEW(im.id), L"PNG"), nullptr);
    EXPECT_EQ(::FindResourceW(exe_, MAKEINTRESOURCEW(im.id), L"GIF"), nullptr);
    for (UINT flags : {0u, BITMAP_FLAG_PREMULTIPLY}) {
      CSharedBitmap bmp;
      ASSERT_TRUE(bmp.Load(im.id, flags));
      EXPECT_EQ(bmp.GetWidth(), im.w);
      EXPECT_EQ(bmp.GetHeight(), im.h);
      BITMAP bm;
      ASSERT_TRUE(bmp.GetBitmap()->GetBitmap(&bm));
      EXPECT_EQ(bm.bmBitsPixel, 32) << "every image carries alpha for AlphaBlend";
      if (flags == 0) {
        Pixels p;
        ASSERT_TRUE(Read(bmp, &p));
        for (const Pixels& other : seen)
          EXPECT_FALSE(other.width == p.width && other.bgra == p.bgra) << "two images are the same";
        seen.push_back(p);
      }
    }
  }
}

TEST_F(StorageTest, SkinsHaveFourDifferentStatesAndBannersThreeFrames) {
  struct Strip { UINT id; int frames; };
  for (Strip st : {Strip{IDB_BUTTON, 4}, Strip{IDB_BUTTON_NEXT, 4}, Strip{IDB_BUTTON_BIG, 4},
                   Strip{IDB_BANNERS, 3}}) {
    SCOPED_TRACE(st.id);
    CSharedBitmap bmp;
    ASSERT_TRUE(bmp.Load(st.id));
    Pixels p;
    ASSERT_TRUE(Read(bmp, &p));
    const int fh = p.height / st.frames;
    ASSERT_EQ(fh * st.frames, p.height);
    const size_t bytes = static_cast<size_t>(p.width) * fh * 4;
    for (int i = 0; i < st.frames; ++i)
      for (int j = i + 1; j < st.frames; ++j) {
        // The frames differ clearly, not in a few pixels: at least a fifth
        // of them by more than 10 levels in some channel.
        size_t differing = 0;
        for (size_t k = 0; k < bytes; k += 4)
          for (int c = 0; c < 4; ++c) {
            const int d = p.bgra[i * bytes + k + c] - p.bgra[j * bytes + k + c];
            if (d > 10 || d < -10) {
              ++differing;
              break;
            }
          }
        EXPECT_GT(differing, static_cast<size_t>(p.width) * fh / 5) << "frames " << i << " and " << j;
      }
  }
}

TEST_F(StorageTest, ImagesDrawnWithBitBltAreOpaque) {
  // Header pieces, image tags and the page pictures are copied without
  // blending; transparent pixels would show as black there.
  for (UINT id : {IDB_HEADER_LOGO, IDB_HEADER_COMPANY, IDB_HEADER_PLAIN, IDB_ARROW, IDB_RADIO_ON,
                  IDB_RADIO_OFF, IDB_CHECK_ON, IDB_CHECK_OFF, IDB_MASCOT, IDB_BANNERS, IDB_LINK_A,
                  IDB_LINK_H}) {
    SCOPED_TRACE(id);
    CSharedBitmap bmp;
    ASSERT_TRUE(bmp.Load(id));
    Pixels p;
    ASSERT_TRUE(Read(bmp, &p));
    for (size_t i = 3; i < p.bgra.size(); i += 4) ASSERT_EQ(p.bgra[i], 255) << i / 4;
  }
}

TEST_F(StorageTest, ResourceTypesAreTriedPngThenGifThenBitmap) {
  struct Case { UINT id; int w, h; };
  const Case found[] = {{40001, 5, 4}, {40002, 6, 3}, {40005, 3, 3}, {40007, 4, 2}};
  for (const Case& c : found) {
    SCOPED_TRACE(c.id);
    CSharedBitmap bmp;
    ASSERT_TRUE(bmp.Load(c.id));
    EXPECT_EQ(bmp.GetWidth(), c.w);
    EXPECT_EQ(bmp.GetHeight(), c.h);
  }
  // A 16-bit PNG, and a broken PNG that hides a good GIF of the same id.
  for (UINT id : {40003u, 40004u}) {
    CSharedBitmap bmp;
    EXPECT_FALSE(bmp.Load(id)) << id;
    EXPECT_TRUE(bmp.IsEmpty());
  }
  // The GIF decodes through its colour table into a screen bitmap.
  CSharedBitmap gif;
  ASSERT_TRUE(gif.Load(40001));
  Pixels p;
  ASSERT_TRUE(Read(gif, &p));
  const DWORD table[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const unsigned char* px = &p.bgra[(static_cast<size_t>(y) * 5 + x) * 4];
      const DWORD rgb = (DWORD{px[2]} << 16) | (DWORD{px[1]} << 8) | px[0];
      EXPECT_EQ(rgb, table[(x + y) % 4]) << x << "," << y;
    }
}

TEST_F(StorageTest, GifBitmapsAreOpaqueAndSurvivePremultiplying) {
  CBitmapStorageApp* s = GetBitmapStorage();
  CUniBitmap* plain = s->GetAppBitmap(40001, 0, 0);
  CUniBitmap* pm = s->GetAppBitmap(40001, 0, BITMAP_FLAG_PREMULTIPLY);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(pm, nullptr);
  Pixels a, b;
  ASSERT_TRUE(Read(*plain, &a));
  ASSERT_TRUE(Read(*pm, &b));
  for (size_t i = 0; i < a.bgra.size(); i += 4)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(b.bgra[i + c], a.bgra[i + c]) << i / 4;
  EXPECT_EQ(a.bgra[0] | a.bgra[1] | a.bgra[2], 0xFF) << "first pixel is pure red, not black";
  s->ReleaseBitmap(plain);
  s->ReleaseBitmap(pm);
}

TEST_F(StorageTest, TwentyFourBitImagesStayUnchangedWithPremultiply) {
  CBitmapStorageApp* s = GetBitmapStorage();
  CUniBitmap* plain = s->GetAppBitmap(40007, 0, 0);
  CUniBitmap* pm = s->GetAppBitmap(40007, 0, BITMAP_FLAG_PREMULTIPLY);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(pm, nullptr);
  EXPECT_NE(plain, pm);
  Pixels a, b;
  ASSERT_TRUE(Read(*plain, &a));
  ASSERT_TRUE(Read(*pm, &b));
  EXPECT_EQ(a.bpp, 24);
  EXPECT_EQ(b.bpp, 24);
  EXPECT_EQ(a.bgra, b.bgra);
  s->ReleaseBitmap(plain);
  s->ReleaseBitmap(pm);
}

TEST_F(StorageTest, LanguageIsPartOfTheKey) {
  CBitmapStorageApp* s = GetBitmapStorage();
  const WORD german = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
  const WORD french = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
  CUniBitmap* de = s->GetAppBitmap(40006, german, 0);
  CUniBitmap* fr = s->GetAppBitmap(40006, french, 0);
  ASSERT_NE(de, nullptr);
  ASSERT_NE(fr, nullptr);
  EXPECT_NE(de, fr);
  EXPECT_EQ(de->GetWidth(), 3);  // the German resource is the 3 x 3 image
  EXPECT_EQ(fr->GetWidth(), 4);
  EXPECT_EQ(s->GetAppBitmap(40006, german, 0), de);
  s->ReleaseBitmap(de);
  s->ReleaseBitmap(de);
  s->ReleaseBitmap(fr);
}

TEST_F(StorageTest, SharedBitmapHandles) {
  CBitmapStorageApp* s = GetBitmapStorage();
  {
    CSharedBitmap a;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetHandle(), nullptr);
    EXPECT_EQ(a.GetWidth(), 0);
    ASSERT_TRUE(a.Load(IDB_LINK_A));
    CUniBitmap* first = a.GetBitmap();
    // Reloading the same image keeps the decoded bitmap: the new reference
    // is taken before the old one is handed back.
    ASSERT_TRUE(a.Load(IDB_LINK_A));
    EXPECT_EQ(a.GetBitmap(), first);
    EXPECT_EQ(s->GetRefCount(first), 1);
    {
      CSharedBitmap b(a);
      CSharedBitmap c;
      c = b;
      EXPECT_EQ(c.GetBitmap(), first);
      EXPECT_EQ(s->GetRefCount(first), 3);
      c = c;
      EXPECT_EQ(s->GetRefCount(first), 3);
    }
    EXPECT_EQ(s->GetRefCount(first), 1);
    // Loading another image hands the old one back.
    ASSERT_TRUE(a.Load(IDB_LINK_B));
    EXPECT_EQ(s->GetRefCount(first), 0);
    EXPECT_EQ(s->GetCount(), base_ + 1);
    // A failed load leaves the handle empty and releases what it held.
    EXPECT_FALSE(a.Load(30007));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(s->GetCount(), base_);
    ASSERT_TRUE(a.Load(IDB_LINK_C, BITMAP_FLAG_PREMULTIPLY, 0, exe_));
  }
  // Destroying the handle handed the bitmap back (checked in TearDown).
}

TEST(ResourceModules, OrderedListOfAtMostTen) {
  // Fake module handles are fine: the list only stores them.
  auto fake = [](int i) { return reinterpret_cast<HMODULE>(static_cast<INT_PTR>(0x10000 * (i + 1))); };
  while (GetResourceModule(0)) RemoveResourceModule(GetResourceModule(0));
  EXPECT_FALSE(InsertResourceModule(nullptr));
  EXPECT_EQ(GetResourceModule(0), nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(InsertResourceModule(fake(i)));
  // Newest first; the two oldest dropped out.
  for (int i = 0; i < kMaxResourceModules; ++i) EXPECT_EQ(GetResourceModule(i), fake(11 - i)) << i;
  EXPECT_EQ(GetResourceModule(kMaxResourceModules), nullptr);
  EXPECT_EQ(GetResourceModule(-1), nullptr);
  // Putting a listed module in front moves it instead of listing it twice.
  EXPECT_TRUE(InsertResourceModule(fake(5)));
  EXPECT_EQ(GetResourceModule(0), fake(5));
  EXPECT_EQ(GetResourceModule(1), fake(11));
  EXPECT_EQ(GetResourceModule(7), fake(4));
  EXPECT_EQ(GetResourceModule(9), fake(2));
  EXPECT_TRUE(RemoveResourceModule(fake(11)));
  EXPECT_FALSE(RemoveResourceModule(fake(11)));
  EXPECT_EQ(GetResourceModule(1), fake(10));
  EXPECT_EQ(GetResourceModule(9), nullptr);
  while (GetResourceModule(0)) RemoveResourceModule(GetResourceModule(0));

  // An empty list finds nothing; a module named by the caller still works.
  CBitmapStorageApp* s = GetBitmapStorage();
  EXPECT_EQ(s->GetAppBitmap(IDB_ARROW, 0, 0), nullptr);
  CUniBitmap* b = s->GetBitmap(::GetModuleHandleW(nullptr), IDB_ARROW, 0, 0);
  ASSERT_NE(b, nullptr);
  s->ReleaseBitmap(b);
  // A module without the image is passed over for the next one.
  ASSERT_TRUE(InsertResourceModule(::GetModuleHandleW(nullptr)));
  ASSERT_TRUE(InsertResourceModule(::GetModuleHandleW(L"kernel32.dll")));
  b = s->GetAppBitmap(IDB_ARROW, 0, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetWidth(), 15);
  s->ReleaseBitmap(b);
  RemoveResourceModule(::GetModuleHandleW(L"kernel32.dll"));
}

TEST(Theme, MetricsOfTheSimpleTheme) {
  CSimpleGuiTheme simple;
  CGuiTheme& theme = simple;
  struct Case { int kind; LONG cx, cy; };
  for (Case c : {Case{1, 55, 13}, Case{2, 43, 16}, Case{0, 0, 0}, Case{3, 0, 0}, Case{-1, 0, 0}}) {
    SIZE size{7, 7};
    EXPECT_EQ(theme.GetMetrics(&size, c.kind), &size);
    EXPECT_EQ(size.cx, c.cx) << c.kind;
    EXPECT_EQ(size.cy, c.cy) << c.kind;
  }
  EXPECT_EQ(theme.GetThemeColor(5), 0u);
  EXPECT_EQ(theme.GetThemeValue(5), 0u);
  EXPECT_EQ(theme.GetThemeFlags(5), 0u);
  // The base leaves the size alone.
  struct Base : CGuiTheme {} base;
  SIZE size{7, 9};
  EXPECT_EQ(base.GetMetrics(&size, 1), &size);
  EXPECT_EQ(size.cx, 7);
  EXPECT_EQ(size.cy, 9);
  EXPECT_EQ(GetGuiTheme(), nullptr);
  SetGuiTheme(&simple);
  EXPECT_EQ(GetGuiTheme(), &simple);
  SetGuiTheme(nullptr);
}

TEST(AppIcon, HoldsEverySizeWindowsAsksFor) {
  HMODULE exe = ::GetModuleHandleW(nullptr);
  HRSRC group = ::FindResourceW(exe, MAKEINTRESOURCEW(IDI_APP), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  ASSERT_NE(group, nullptr);
  const auto* dir = static_cast<const BYTE*>(::LockResource(::LoadResource(exe, group)));
  ASSERT_NE(dir, nullptr);
  // GRPICONDIR: reserved, type 1, count; then 14-byte entries, width first.
  const WORD count = static_cast<WORD>(dir[4] | (dir[5] << 8));
  ASSERT_EQ(count, 5);
  std::vector<int> widths;
  for (int i = 0; i < count; ++i) widths.push_back(dir[6 + 14 * i] ? dir[6 + 14 * i] : 256);
  EXPECT_EQ(widths, (std::vector<int>{16, 24, 32, 48, 256}));
  for (int size : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(::LoadImageW(exe, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP bm{};
    ::GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, size);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
  }
}
