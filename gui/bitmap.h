// A GDI bitmap owned by one object, and the loader for PNG files on disk.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "wcl/gdi.h"

// The storage's bitmap object: a CBitmap that owns one HBITMAP and deletes
// it with the object (or on DeleteObject / Attach of another handle). Not
// copyable: bitmaps are shared by pointer through the bitmap storage, never
// duplicated.
class CUniBitmap : public CBitmap {
 public:
  CUniBitmap() noexcept = default;
  explicit CUniBitmap(HBITMAP h) noexcept : CBitmap(h) {}
  CUniBitmap(CUniBitmap&&) = delete;
  CUniBitmap& operator=(CUniBitmap&&) = delete;

  // Typed forms of the base operations.
  void Attach(HBITMAP h) noexcept { CGdiObject::Attach(h); }
  HBITMAP Detach() noexcept { return static_cast<HBITMAP>(CGdiObject::Detach()); }
  HBITMAP GetSafeHandle() const noexcept { return static_cast<HBITMAP>(m_hObject); }
  bool IsEmpty() const noexcept { return m_hObject == nullptr; }

  // GetObject of the bitmap; false (and *bm untouched) without one.
  bool GetBitmap(BITMAP* bm) const noexcept;
  // Width and height in pixels; 0 x 0 without a bitmap.
  int GetWidth() const noexcept { return GetSize().cx; }
  int GetHeight() const noexcept { return GetSize().cy; }
};

// Reads a whole PNG file (shared for reading, writing and deletion, so a file
// still being written by the downloader can be read) and decodes it like a
// PNG resource. On success the DIB section is attached to *bitmap; on any
// failure false is returned and *bitmap is left as it was.
bool LoadPngFile(const wchar_t* path, CBitmap* bitmap);

// The bytes of an image file read as LoadPngFile reads them (same sharing,
// same size limit), for a caller that decodes them later or in parts. On
// failure false, with *data left as it was.
bool ReadImageFile(const wchar_t* path, std::vector<unsigned char>* data);

// Premultiplies a 32-bit bitmap's colour by its alpha (value * alpha / 255,
// integer division) for AlphaBlend. Other depths are left alone and false
// is returned. Bitmaps without addressable bits go through
// GetBitmapBits/SetBitmapBits.
bool PremultiplyBitmap(HBITMAP bitmap);

// The first frame of a GIF in memory as a device-dependent bitmap for the
// screen, every pixel opaque (alpha 255) so that premultiplying and blending
// leave the picture as it is; null for anything DecodeGifPixels rejects.
HBITMAP DecodeGif(const void* data, size_t size);
