#include "gui/bitmap.h"

#include <cstdint>
#include <vector>

#include "gui/gifdecode.h"
#include "gui/pngdecode.h"
#include "sys/handle.h"

bool CUniBitmap::GetBitmap(BITMAP* bm) const noexcept {
  if (!m_hObject || !bm) return false;
  BITMAP tmp;
  // Filled through a local copy, so a failed query leaves the caller's structure untouched.
  if (::GetObjectW(m_hObject, sizeof tmp, &tmp) != sizeof tmp) return false;
  *bm = tmp;
  return true;
}

bool ReadImageFile(const wchar_t* path, std::vector<unsigned char>* data) {
  if (!path || !*path || !data) return false;
  // The downloader may still hold the file open for writing or mark it for
  // deletion; share everything so reading never fails because of that.
  sys::FileHandle file(::CreateFileW(path, GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0) return false;
  // A banner is a few hundred kilobytes; refuse what cannot be one rather
  // than trying to hold it in memory.
  constexpr LONGLONG kMaxFile = 64LL * 1024 * 1024;
  if (size.QuadPart > kMaxFile) return false;
  std::vector<unsigned char> bytes(static_cast<size_t>(size.QuadPart));
  size_t got = 0;
  while (got < bytes.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(bytes.size() - got);
    if (!::ReadFile(file.Get(), bytes.data() + got, want, &n, nullptr) || n == 0) return false;
    got += n;
  }
  data->swap(bytes);
  return true;
}

bool LoadPngFile(const wchar_t* path, CBitmap* bitmap) {
  if (!bitmap) return false;
  std::vector<unsigned char> data;
  if (!ReadImageFile(path, &data)) return false;
  HBITMAP h = DecodePng(data.data(), data.size());
  if (!h) return false;
  bitmap->Attach(h);
  return true;
}

namespace {

// Each pixel is four bytes with alpha last. A colour value of 200 at alpha 128 becomes 200 * 128 /
// 255 = 100. A second pass would give 50, so a bitmap must go through this only once.
void PremultiplyPixels(unsigned char* px, size_t count) {
  for (size_t i = 0; i < count; ++i, px += 4) {
    const unsigned a = px[3];
    px[0] = static_cast<unsigned char>(px[0] * a / 255);
    px[1] = static_cast<unsigned char>(px[1] * a / 255);
    px[2] = static_cast<unsigned char>(px[2] * a / 255);
  }
}

}  // namespace

bool PremultiplyBitmap(HBITMAP bitmap) {
  if (!bitmap) return false;
  DIBSECTION ds;
  // GetObjectW fills a whole DIBSECTION only for a DIB section. Its pixels are edited in place,
  // after GdiFlush has finished any queued drawing on them.
  if (::GetObjectW(bitmap, sizeof ds, &ds) == sizeof ds && ds.dsBm.bmBits) {
    if (ds.dsBm.bmBitsPixel != 32) return false;
    ::GdiFlush();
    auto* rows = static_cast<unsigned char*>(ds.dsBm.bmBits);
    const LONG height = ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight;
    // Rows are stepped by bmWidthBytes, which can include padding. Their order does not matter
    // here, as each pixel is handled alone.
    for (LONG y = 0; y < height; ++y)
      PremultiplyPixels(rows + static_cast<size_t>(y) * ds.dsBm.bmWidthBytes,
                        static_cast<size_t>(ds.dsBm.bmWidth));
    return true;
  }
  BITMAP bm;
  if (::GetObjectW(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmBitsPixel != 32) return false;
  const size_t bytes = static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight);
  // GetBitmapBits takes and returns the byte count as a LONG, so larger sizes cannot be passed.
  if (bytes == 0 || bytes > 0x7FFFFFFF) return false;
  std::vector<unsigned char> buf(bytes);
  if (::GetBitmapBits(bitmap, static_cast<LONG>(bytes), buf.data()) != static_cast<LONG>(bytes))
    return false;
  for (LONG y = 0; y < bm.bmHeight; ++y)
    PremultiplyPixels(buf.data() + static_cast<size_t>(y) * bm.bmWidthBytes,
                      static_cast<size_t>(bm.bmWidth));
  return ::SetBitmapBits(bitmap, static_cast<DWORD>(bytes), buf.data()) == static_cast<LONG>(bytes);
}

HBITMAP DecodeGif(const void* data, size_t size) {
  SGifImage img;
  if (!DecodeGifPixels(data, size, &img)) return nullptr;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = img.width;
  bmi.bmiHeader.biHeight = -img.height;  // rows are top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  // GIF has no alpha channel; as 0 the alpha byte would make a premultiplied
  // copy black and AlphaBlend draw nothing.
  for (std::uint32_t& px : img.pixels) px |= 0xFF000000u;
  CClientDC screen(nullptr);
  if (!screen) return nullptr;
  // The result has no addressable bits, so PremultiplyBitmap takes its copying path for it and
  // ScaleBitmapToDpi leaves it at its original size.
  return ::CreateDIBitmap(screen, &bmi.bmiHeader, CBM_INIT, img.pixels.data(), &bmi,
                          DIB_RGB_COLORS);
}
