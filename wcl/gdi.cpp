#include "wcl/gdi.h"

CBufferDC::CBufferDC(HDC target) : m_target(target) {
  if (::GetClipBox(target, &m_clip) == ERROR || ::IsRectEmpty(&m_clip)) return;
  // A memory DC is off screen already (the page switch's one-pass drawing
  // hands each control one): drawn straight into, its state kept. A buffer
  // is a bitmap made, filled, copied and freed for each drawing: ~0.2 ms a
  // control under Wine.
  if (::GetObjectType(target) == OBJ_MEMDC) {
    m_saved = ::SaveDC(target);
    return;
  }
  const int w = m_clip.right - m_clip.left;
  const int h = m_clip.bottom - m_clip.top;
  m_mem = ::CreateCompatibleDC(target);
  if (!m_mem) return;
  m_bitmap = ::CreateCompatibleBitmap(target, w, h);
  if (!m_bitmap) {
    ::DeleteDC(m_mem);
    m_mem = nullptr;
    return;
  }
  m_oldBitmap = ::SelectObject(m_mem, m_bitmap);
  ::SetMapMode(m_mem, ::GetMapMode(target));
  ::SetWindowOrgEx(m_mem, m_clip.left, m_clip.top, nullptr);
  ::SelectObject(m_mem, ::GetCurrentObject(target, OBJ_FONT));
  ::SetBkColor(m_mem, ::GetBkColor(target));
  ::SetTextColor(m_mem, ::GetTextColor(target));
}

CBufferDC::~CBufferDC() {
  if (m_saved) ::RestoreDC(m_target, m_saved);
  if (!m_mem) return;
  ::BitBlt(m_target, m_clip.left, m_clip.top, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top,
           m_mem, m_clip.left, m_clip.top, SRCCOPY);
  ::SelectObject(m_mem, ::GetStockObject(SYSTEM_FONT));
  ::SelectObject(m_mem, m_oldBitmap);
  ::DeleteObject(m_bitmap);
  ::DeleteDC(m_mem);
}

HBITMAP CreateDib32(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* ignored = nullptr;
  return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits ? bits : &ignored, nullptr, 0);
}
