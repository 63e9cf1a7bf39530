#include "wizard/banner_frames.h"

#include "gui/bitmapscale.h"
#include "gui/dpi.h"
#include "gui/pngdecode.h"

CBannerFrames::Offer CBannerFrames::SetBorrowed(const void* png, size_t size) {
  Clear();
  SIZE s{};
  if (!ProbePng(png, size, &s)) return Offer::Undecodable;
  if (s.cx != kFrameWidth || s.cy < kFrameHeight || s.cy % kFrameHeight != 0)
    return Offer::WrongSize;
  m_data = png;
  m_size = size;
  m_count = static_cast<unsigned>(s.cy / kFrameHeight);
  return Offer::Frames;
}

CBannerFrames::Offer CBannerFrames::SetOwned(std::vector<unsigned char> png) {
  const Offer offer = SetBorrowed(png.data(), png.size());
  // The swap moves the buffer itself: what SetBorrowed pointed at stays put.
  if (offer == Offer::Frames) m_owned.swap(png);
  return offer;
}

void CBannerFrames::Clear() {
  m_frame.DeleteObject();
  std::vector<unsigned char>().swap(m_owned);
  m_data = nullptr;
  m_size = 0;
  m_count = 0;
  m_frameIndex = 0;
}

HBITMAP CBannerFrames::Frame(unsigned index) {
  if (index >= m_count) return nullptr;
  if (m_frame && m_frameIndex == index) return m_frame.GetHandle();
  // The old frame goes first: two frames are never held at once.
  m_frame.DeleteObject();
  m_frame.Attach(Decode(index));
  m_frameIndex = index;
  return m_frame.GetHandle();
}

HBITMAP CBannerFrames::Decode(unsigned index) const {
  const bool shifted = index != 0;
  const bool last = index + 1 == m_count;
  const int dpi = ScreenDpi();
  if (dpi == 96) {
    const unsigned first = index * kFrameHeight + (shifted ? 1u : 0u);
    const unsigned rows = shifted && last ? kFrameHeight - 1u : kFrameHeight;
    return DecodePngRows(m_data, m_size, first, rows);
  }
  // Scaled, each frame is resampled on its own (the strip was always scaled
  // frame by frame), so a shifted frame that is not the last is cut from
  // itself and the next one scaled together.
  const unsigned frames = shifted && !last ? 2u : 1u;
  CBitmap part(DecodePngRows(m_data, m_size, index * kFrameHeight, frames * kFrameHeight));
  if (!part || !ScaleBitmapToDpi(&part, dpi, 1, static_cast<int>(frames), true)) return nullptr;
  const int shift = shifted ? ScalePx(1) : 0;
  const int width = ScalePx(kFrameWidth);
  const int height = ScalePx(kFrameHeight) - (shifted && last ? shift : 0);
  CBitmap frame(CreateDib32(width, height));
  if (!frame) return nullptr;
  CMemDC from, to;
  CSelectObject a(from, part), b(to, frame);
  if (!::BitBlt(to, 0, 0, width, height, from, 0, shift, SRCCOPY)) return nullptr;
  return static_cast<HBITMAP>(frame.Detach());
}
