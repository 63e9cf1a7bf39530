// The rotating banner kept as its PNG bytes and decoded one frame at a time:
// each frame must look exactly as it did when it was cut from the whole strip
// decoded and scaled at once (run at 96 DPI, and at 144 DPI in a second run),
// and what is offered as a banner is taken, refused as the wrong size, or
// refused as undecodable.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/res/images.h"
#include "gui/bitmap.h"
#include "gui/bitmapscale.h"
#include "gui/bitmapstorage.h"
#include "gui/dpi.h"
#include "gui/pngdecode.h"
#include "wizard/banner_frames.h"

namespace {

// Rows [top, top + height) of a bitmap as 32-bit colours (alpha cleared:
// the page copies the banner opaquely).
std::vector<uint32_t> Rows(HBITMAP from, int width, int top, int height) {
  void* bits = nullptr;
  CBitmap copy(CreateDib32(width, height, &bits));
  std::vector<uint32_t> out;
  if (!copy || !bits) return out;
  {
    CMemDC src, dst;
    CSelectObject a(src, from), b(dst, copy);
    if (!::BitBlt(dst, 0, 0, width, height, src, 0, top, SRCCOPY)) return out;
  }
  ::GdiFlush();
  out.resize(static_cast<size_t>(width) * height);
  std::memcpy(out.data(), bits, out.size() * 4);
  for (uint32_t& p : out) p &= 0xFFFFFFu;
  return out;
}

SIZE SizeOf(HBITMAP h) {
  BITMAP bm{};
  if (!h || !::GetObjectW(h, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

std::wstring BuildFile(const wchar_t* name) {
  wchar_t exe[MAX_PATH];
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dir(exe);
  dir.resize(dir.rfind(L'\\') + 1);
  return dir + name;
}

std::vector<unsigned char> FileBytes(const wchar_t* name) {
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(ReadImageFile(BuildFile(name).c_str(), &bytes)) << "missing fixture";
  return bytes;
}

}  // namespace

TEST(BannerFrames, EachFrameIsTheStripsFrameAsTheWholeStripShowedIt) {
  // The second run must really be the scaled one.
  if (const char* dpi = std::getenv("NI_EXPECT_DPI")) {
    ASSERT_EQ(ScreenDpi(), std::atoi(dpi));
  }
  InsertResourceModule(::GetModuleHandleW(nullptr));
  const void* png = nullptr;
  size_t size = 0;
  ASSERT_TRUE(FindPngResource(IDB_BANNERS, &png, &size));
  // The reference: the whole strip, each frame scaled on its own, and the
  // page's old cut of it (frames after the first one row lower, the last
  // one row shorter).
  CBitmap strip(DecodePng(png, size));
  ASSERT_TRUE(strip);
  ScaleBitmapToDpi(&strip, ScreenDpi(), 1, 3, true);
  const SIZE whole = strip.GetSize();
  const int fw = ScalePx(700), fh = ScalePx(180), shift = ScalePx(1);
  ASSERT_EQ(whole.cx, fw);
  ASSERT_EQ(whole.cy, 3 * fh);

  CBannerFrames frames;
  ASSERT_EQ(frames.SetBorrowed(png, size), CBannerFrames::Offer::Frames);
  ASSERT_EQ(frames.Count(), 3u);
  struct Row {
    unsigned frame;
    int top, height;
  };
  const Row rows[] = {
      {0, 0, fh},
      {1, fh + shift, fh},
      {2, 2 * fh + shift, fh - shift},
      {1, fh + shift, fh},  // back again: decoded anew, the same pixels
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("frame " + std::to_string(r.frame) + " at " + std::to_string(ScreenDpi()) + " DPI");
    HBITMAP frame = frames.Frame(r.frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(SizeOf(frame).cx, fw);
    EXPECT_EQ(SizeOf(frame).cy, r.height);
    EXPECT_EQ(frames.Frame(r.frame), frame) << "the frame shown is kept";
    const std::vector<uint32_t> got = Rows(frame, fw, 0, r.height);
    const std::vector<uint32_t> want = Rows(strip, fw, r.top, r.height);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(got == want);
  }
  EXPECT_EQ(frames.Frame(3), nullptr);
}

TEST(BannerFrames, OffersAreTakenOrRefusedWithTheirReason) {
  const std::vector<unsigned char> twoFrames = FileBytes(L"banner_700x360.png");
  const std::vector<unsigned char> wrongSize = FileBytes(L"banner_640x180.png");
  std::vector<unsigned char> cut(twoFrames.begin(), twoFrames.begin() + twoFrames.size() / 2);
  // One bit flipped inside the picture data: its chunk's CRC fails.
  std::vector<unsigned char> flipped = twoFrames;
  const char idat[] = "IDAT";
  auto at = std::search(flipped.begin(), flipped.end(), idat, idat + 4);
  ASSERT_LT(at + 12, flipped.end());
  at[8] ^= 0x10;
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    CBannerFrames::Offer offer;
    unsigned count;
  };
  const Case cases[] = {
      {"two frames", twoFrames, CBannerFrames::Offer::Frames, 2},
      {"wrong width", wrongSize, CBannerFrames::Offer::WrongSize, 0},
      {"cut short", cut, CBannerFrames::Offer::Undecodable, 0},
      {"damaged", flipped, CBannerFrames::Offer::Undecodable, 0},
      {"not a picture", std::vector<unsigned char>(64, 'x'), CBannerFrames::Offer::Undecodable, 0},
      {"nothing", {}, CBannerFrames::Offer::Undecodable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBannerFrames frames;
    // A good banner first: a refused offer must not leave it behind.
    ASSERT_EQ(frames.SetOwned(twoFrames), CBannerFrames::Offer::Frames);
    ASSERT_NE(frames.Frame(1), nullptr);
    EXPECT_EQ(frames.SetOwned(c.bytes), c.offer);
    EXPECT_EQ(frames.Count(), c.count);
    EXPECT_EQ(frames.Empty(), c.count == 0);
    if (c.count) {
      // The two solid colours of the fixture, frame by frame (the second
      // frame starts one row lower and is one row shorter).
      const COLORREF colours[] = {RGB(0x88, 0x44, 0x22), RGB(0x22, 0x66, 0x88)};
      for (unsigned f = 0; f < c.count; ++f) {
        HBITMAP frame = frames.Frame(f);
        ASSERT_NE(frame, nullptr);
        const SIZE s = SizeOf(frame);
        EXPECT_EQ(s.cy, ScalePx(180) - (f == 1 ? ScalePx(1) : 0));
        const std::vector<uint32_t> px = Rows(frame, s.cx, 0, s.cy);
        ASSERT_FALSE(px.empty());
        const COLORREF c0 = colours[f];
        const uint32_t want = (GetRValue(c0) << 16) | (GetGValue(c0) << 8) | GetBValue(c0);
        EXPECT_EQ(px.front(), want);
        EXPECT_EQ(px.back(), want);
      }
    } else {
      EXPECT_EQ(frames.Frame(0), nullptr);
    }
  }
}
