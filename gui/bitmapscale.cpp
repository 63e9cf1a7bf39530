#include "gui/bitmapscale.h"

#include "gui/dpi.h"
#include "gui/imagescale.h"

namespace {

struct SDibInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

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
  const int frameW = ScaleToDpi(width / framesX, dpi), frameH = ScaleToDpi(height / framesY, dpi);
  if (frameW < 1 || frameH < 1) return false;
  const int outW = frameW * framesX, outH = frameH * framesY;

  SDibInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = outW;
  // Same row order as the source: the frames are equal, so resampling the
  // rows as they lie in memory gives each frame its own rows either way.
  info.header.biHeight = ds.dsBmih.biHeight < 0 ? -outH : outH;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitCount);
  info.header.biCompression = BI_RGB;
  if (bitCount == 8) {
    CMemDC mem(nullptr);
    CSelectObject sel(mem, bitmap->GetHandle());
    const UINT n = ::GetDIBColorTable(mem, 0, 256, info.colours);
    info.header.biClrUsed = n;
  }
  void* bits = nullptr;
  CBitmap scaled(::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &bits, nullptr, 0));
  if (!scaled.GetHandle() || !bits) return false;
  ::GdiFlush();  // the source's bits may still be waiting in the batch
  const int channels = bitCount / 8;
  const SPixelView src{static_cast<std::uint8_t*>(ds.dsBm.bmBits), width, height,
                       ds.dsBm.bmWidthBytes, channels};
  const SPixelView dst{static_cast<std::uint8_t*>(bits), outW, outH, Stride(outW, bitCount), channels};
  if (!ScaleFrames(src, dst, framesX, framesY, straightAlpha)) return false;
  bitmap->Attach(scaled.Detach());
  return true;
}
