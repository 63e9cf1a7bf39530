// The rotating banner's pictures: a strip of frames 700 x 180 at 96 DPI,
// stacked top to bottom, kept as its PNG bytes. Only the frame on screen is
// decoded (and scaled to the screen's resolution): the whole strip decoded
// would be 1.5 MiB of pixels held through the installation, where the
// process is at its largest.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "wcl/gdi.h"

class CBannerFrames {
 public:
  static constexpr int kFrameWidth = 700;
  static constexpr int kFrameHeight = 180;

  CBannerFrames() = default;
  CBannerFrames(const CBannerFrames&) = delete;
  CBannerFrames& operator=(const CBannerFrames&) = delete;

  // What a picture offered as the banner turned out to be.
  enum class Offer { Frames, WrongSize, Undecodable };

  // Bytes that outlive this object (a resource of the executable). Frames:
  // a PNG that decodes whole and is one or more frames (700 wide, its height
  // a multiple of 180). Anything else empties the object.
  Offer SetBorrowed(const void* png, size_t size);
  // The same for bytes the object keeps (a downloaded banner).
  Offer SetOwned(std::vector<unsigned char> png);
  void Clear();

  bool Empty() const { return m_count == 0; }
  unsigned Count() const { return m_count; }

  // Frame `index` (0 .. Count() - 1) at the screen's resolution, decoded on
  // the first call for it; the frame decoded before is let go. Its height
  // is the frame's, or one (scaled) row less for the last frame of a
  // strip: frames after the first start one row lower, the look the
  // banners were drawn for. Null when empty or when decoding fails.
  HBITMAP Frame(unsigned index);

 private:
  HBITMAP Decode(unsigned index) const;

  const void* m_data = nullptr;
  size_t m_size = 0;
  std::vector<unsigned char> m_owned;
  unsigned m_count = 0;
  CBitmap m_frame;
  unsigned m_frameIndex = 0;
};
