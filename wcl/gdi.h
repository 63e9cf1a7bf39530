// GDI object owners and device-context helpers.
//
// CGdiObject owns one HGDIOBJ and deletes it with the object; CFont, CBitmap,
// CBrush and CPen add nothing but the typed handle; CBitmapHandle and
// CFontHandle are their borrowed twins, for members that hold a handle someone
// else deletes. CBufferDC is the one double buffer every custom-painted
// control uses: a memory DC and bitmap the size of
// the target's clip box, window origin at the clip box and the target's
// mapping mode, copied to the target in one BitBlt when it goes; a memory DC
// target is drawn into directly, its state restored when it goes.
#pragma once

#include <windows.h>

#include <utility>

class CGdiObject {
 public:
  CGdiObject() = default;
  explicit CGdiObject(HGDIOBJ h) : m_hObject(h) {}
  virtual ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  CGdiObject(CGdiObject&& o) noexcept : m_hObject(o.Detach()) {}
  CGdiObject& operator=(CGdiObject&& o) noexcept {
    if (this != &o) Attach(o.Detach());
    return *this;
  }

  // Deletes what the object held and takes `h`.
  void Attach(HGDIOBJ h) {
    if (h != m_hObject) DeleteObject();
    m_hObject = h;
  }
  HGDIOBJ Detach() { return std::exchange(m_hObject, nullptr); }
  bool DeleteObject() {
    if (!m_hObject) return false;
    ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return true;
  }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  explicit operator bool() const { return m_hObject != nullptr; }

  HGDIOBJ m_hObject = nullptr;
};

class CFont : public CGdiObject {
 public:
  CFont() = default;
  explicit CFont(HFONT h) : CGdiObject(h) {}
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  HFONT GetHandle() const { return static_cast<HFONT>(m_hObject); }
  bool CreateFontIndirect(const LOGFONTW& lf) {
    Attach(::CreateFontIndirectW(&lf));
    return m_hObject != nullptr;
  }
  bool GetLogFont(LOGFONTW* lf) const {
    return m_hObject && ::GetObjectW(m_hObject, sizeof(*lf), lf) == sizeof(*lf);
  }
};

class CBitmap : public CGdiObject {
 public:
  CBitmap() = default;
  explicit CBitmap(HBITMAP h) : CGdiObject(h) {}
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  HBITMAP GetHandle() const { return static_cast<HBITMAP>(m_hObject); }
  // Width and height in pixels; (0, 0) without a bitmap.
  SIZE GetSize() const {
    BITMAP bm{};
    if (!m_hObject || !::GetObjectW(m_hObject, sizeof(bm), &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
  }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF c) : CGdiObject(::CreateSolidBrush(c)) {}
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  bool CreateSolidBrush(COLORREF c) {
    Attach(::CreateSolidBrush(c));
    return m_hObject != nullptr;
  }
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF c) : CGdiObject(::CreatePen(style, width, c)) {}
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

// A GDI handle owned elsewhere: the holder never deletes it. The type says
// so where a member would otherwise look like an owner.
template <typename H>
class CGdiHandleT {
 public:
  CGdiHandleT(H h = nullptr) : m_h(h) {}  // implicit: stands where the raw handle stood
  CGdiHandleT& operator=(H h) {
    m_h = h;
    return *this;
  }
  operator H() const { return m_h; }
  H GetHandle() const { return m_h; }
  explicit operator bool() const { return m_h != nullptr; }

 private:
  H m_h;
};
using CBitmapHandle = CGdiHandleT<HBITMAP>;
using CFontHandle = CGdiHandleT<HFONT>;

// Selects an object into a DC for one scope.
class CSelectObject {
 public:
  CSelectObject(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(obj ? ::SelectObject(dc, obj) : nullptr) {}
  ~CSelectObject() {
    if (m_old) ::SelectObject(m_dc, m_old);
  }
  CSelectObject(const CSelectObject&) = delete;
  CSelectObject& operator=(const CSelectObject&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

// Selects a font handed over by the caller for one scope, for passes that
// replace the selected font as they go (each replacement deleting the one it
// replaced): at the end the old font goes back and whichever font is then
// selected is deleted. A font that cannot be selected is deleted at once.
class CSelectOwnedFont {
 public:
  CSelectOwnedFont(HDC dc, HFONT owned)
      : m_dc(dc), m_old(owned ? ::SelectObject(dc, owned) : nullptr) {
    if (owned && !m_old) ::DeleteObject(owned);
  }
  ~CSelectOwnedFont() {
    if (!m_old) return;
    const HGDIOBJ last = ::SelectObject(m_dc, m_old);
    if (last && last != m_old) ::DeleteObject(last);
  }
  CSelectOwnedFont(const CSelectOwnedFont&) = delete;
  CSelectOwnedFont& operator=(const CSelectOwnedFont&) = delete;
  bool Selected() const { return m_old != nullptr; }

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

// SaveDC/RestoreDC for one scope: every selection, mode and position set in
// between is undone. Saved() is false when the DC could not be saved.
class CSaveDC {
 public:
  explicit CSaveDC(HDC dc) : m_dc(dc), m_saved(dc ? ::SaveDC(dc) : 0) {}
  ~CSaveDC() {
    if (m_saved) ::RestoreDC(m_dc, m_saved);
  }
  CSaveDC(const CSaveDC&) = delete;
  CSaveDC& operator=(const CSaveDC&) = delete;
  bool Saved() const { return m_saved != 0; }

 private:
  HDC m_dc;
  int m_saved;
};

// BeginPaint/EndPaint for one WM_PAINT.
class CPaintDC {
 public:
  explicit CPaintDC(HWND hwnd) : m_hwnd(hwnd), m_dc(::BeginPaint(hwnd, &m_ps)) {}
  ~CPaintDC() { ::EndPaint(m_hwnd, &m_ps); }
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;
  operator HDC() const { return m_dc; }
  const PAINTSTRUCT& Paint() const { return m_ps; }

 private:
  HWND m_hwnd;
  PAINTSTRUCT m_ps{};
  HDC m_dc;
};

// GetDC/ReleaseDC.
class CClientDC {
 public:
  explicit CClientDC(HWND hwnd) : m_hwnd(hwnd), m_dc(::GetDC(hwnd)) {}
  ~CClientDC() {
    if (m_dc) ::ReleaseDC(m_hwnd, m_dc);
  }
  CClientDC(const CClientDC&) = delete;
  CClientDC& operator=(const CClientDC&) = delete;
  operator HDC() const { return m_dc; }

 private:
  HWND m_hwnd;
  HDC m_dc;
};

// Memory DC compatible with a display DC.
class CMemDC {
 public:
  explicit CMemDC(HDC like = nullptr) : m_dc(::CreateCompatibleDC(like)) {}
  ~CMemDC() {
    if (m_dc) ::DeleteDC(m_dc);
  }
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;
  operator HDC() const { return m_dc; }

 private:
  HDC m_dc;
};

class CBufferDC {
 public:
  explicit CBufferDC(HDC target);
  ~CBufferDC();  // copies the clip box to the target
  CBufferDC(const CBufferDC&) = delete;
  CBufferDC& operator=(const CBufferDC&) = delete;

  // The memory DC; falls back to the target itself when no buffer could be made.
  operator HDC() const { return m_mem ? m_mem : m_target; }
  const RECT& ClipBox() const { return m_clip; }

 private:
  HDC m_target;
  HDC m_mem = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  int m_saved = 0;  // the target's state, when drawn into directly
  RECT m_clip{};
};

// A top-down 32-bit DIB section, width x height; its bits through *bits when
// asked for. Null on failure.
HBITMAP CreateDib32(int width, int height, void** bits = nullptr);
