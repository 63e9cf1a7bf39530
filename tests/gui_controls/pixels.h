// Pixel fixtures of the control tests: solid-colour 32-bit bitmaps (opaque,
// so premultiplied and straight alpha agree) and captures of what a window
// or a drawing step produced.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "wcl/gdi.h"

struct Pixels {
  int width = 0, height = 0;
  std::vector<DWORD> bgra;  // top-down, 0x00RRGGBB
  COLORREF At(int x, int y) const {
    DWORD p = bgra[static_cast<size_t>(y) * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  bool Contains(COLORREF c) const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) == c) return true;
    return false;
  }
};

// A top-down 32-bit DIB section; colourOf(x, y) gives each opaque pixel.
inline HBITMAP MakeBitmap(int w, int h, const std::function<COLORREF(int, int)>& colourOf) {
  void* bits = nullptr;
  HBITMAP bmp = CreateDib32(w, h, &bits);
  auto* p = static_cast<DWORD*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = colourOf(x, y);
      p[y * w + x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return bmp;
}

// Runs draw(dc) on a w x h 32-bit memory DC prefilled with `background`.
inline Pixels Render(int w, int h, COLORREF background, const std::function<void(HDC)>& draw) {
  Pixels out;
  out.width = w;
  out.height = h;
  HBITMAP bmp = MakeBitmap(w, h, [&](int, int) { return background; });
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, bmp);
  draw(dc);
  ::GdiFlush();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  out.bgra.resize(static_cast<size_t>(w) * h);
  ::SelectObject(dc, old);
  ::GetDIBits(dc, bmp, 0, static_cast<UINT>(h), out.bgra.data(), &bi, DIB_RGB_COLORS);
  for (DWORD& p : out.bgra) p &= 0x00FFFFFF;
  ::DeleteDC(dc);
  ::DeleteObject(bmp);
  return out;
}

// What a window's surface holds at this moment (no message dispatched).
inline Pixels OnScreen(HWND hwnd) {
  RECT r{};
  ::GetClientRect(hwnd, &r);
  HDC screen = ::GetDC(hwnd);
  Pixels p = Render(r.right, r.bottom, RGB(1, 2, 3), [&](HDC dc) {
    ::BitBlt(dc, 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY);
  });
  ::ReleaseDC(hwnd, screen);
  return p;
}

// What a window paints of its client area (WM_PRINTCLIENT into memory).
inline Pixels Capture(HWND hwnd) {
  RECT r{};
  ::GetClientRect(hwnd, &r);
  return Render(r.right, r.bottom, RGB(1, 2, 3), [&](HDC dc) {
    ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  });
}
