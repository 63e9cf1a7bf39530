/*
 * Resamples a DIB section for the screen's DPI and swaps the result into the caller's object. The
 * source is copied out as top-down rows, a new section of the same depth is created, and
 * ScaleFrames fills it frame by frame. The caller's bitmap is replaced only as the last step, so
 * every earlier failure leaves it alone.
 */
#include "gui/bitmapscale.h"

#include <cstdint>
#include <vector>

#include "gui/dpi.h"
#include "gui/imagescale.h"

namespace {

// Used as a BITMAPINFO, which declares just one colour; GetDIBits needs room for 256 when the
// image has 8 bits.
struct SDibInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

// Bytes per row, rounded up to a multiple of four: 5 pixels of 24 bits are 120 bits, so (120 + 31)
// / 32 * 4 = 16.
int Stride(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

}  // namespace

bool ScaleBitmapToDpi(CBitmap* bitmap, int dpi, int framesX, int framesY, bool straightAlpha) {
  if (!bitmap || !bitmap->GetHandle() || dpi == kBaseDpi || dpi <= 0 || framesX < 1 || framesY < 1)
    return false;
  DIBSECTION ds{};
  if (::GetObjectW(bitmap->GetHandle(), sizeof(ds), &ds) != sizeof(ds) || !ds.dsBm.bmBits)
    return false;
  const int bitCount = ds.dsBm.bmBitsPixel;
  if (bitCount != 8 && bitCount != 24 && bitCount != 32) return false;
  const int width = ds.dsBm.bmWidth;
  const int height = ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight;
  if (width % framesX || height % framesY) return false;
  // One frame is scaled and then multiplied by the count, so the strip still divides evenly
  // whatever the rounding.
  const int frameW = ScaleToDpi(width / framesX, dpi), frameH = ScaleToDpi(height / framesY, dpi);
  if (frameW < 1 || frameH < 1) return false;
  const int outW = frameW * framesX, outH = frameH * framesY;

  // The source's rows are read top-down whatever order it keeps them in
  // (Wine's GetObject reports a top-down section's height as positive, so
  // the header cannot tell), with its colour table for 8 bits.
  SDibInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitCount);
  info.header.biCompression = BI_RGB;
  std::vector<std::uint8_t> source(static_cast<size_t>(Stride(width, bitCount)) * height);
  {
    CMemDC mem(nullptr);
    if (!mem || ::GetDIBits(mem, bitmap->GetHandle(), 0, static_cast<UINT>(height), source.data(),
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) != height)
      return false;
  }
  // The copy is a top-down section of the same depth and colours.
  info.header.biWidth = outW;
  info.header.biHeight = -outH;
  // GetDIBits may have stored the source's image size here, which does not fit the new dimensions.
  info.header.biSizeImage = 0;
  void* bits = nullptr;
  CBitmap scaled(::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &bits, nullptr, 0));
  if (!scaled.GetHandle() || !bits) return false;
  const int channels = bitCount / 8;
  const SPixelView src{source.data(), width, height, Stride(width, bitCount), channels};
  const SPixelView dst{static_cast<std::uint8_t*>(bits), outW, outH, Stride(outW, bitCount), channels};
  if (!ScaleFrames(src, dst, framesX, framesY, straightAlpha)) return false;
  // Detach gives up the handle first, so that it is not deleted along with the local object.
  bitmap->Attach(scaled.Detach());
  return true;
}
