// What the look tests measure on a live window: whether a markup text, a
// button caption or a check box caption fits the control it is shown in,
// asked of the control itself (the markup control's size message) or of the
// caption's extent in the control's own font.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "gui/installerlink.h"
#include "wcl/gdi.h"

namespace look {

struct SFit {
  SIZE need;  // what the text takes
  SIZE have;  // what the control offers
  bool Fits() const { return need.cx <= have.cx && need.cy <= have.cy; }
};

inline std::wstring WindowText(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  ::GetWindowTextW(hwnd, &s[0], n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

// The markup control's answer for its own client rectangle.
inline SFit MarkupFit(HWND control) {
  RECT client = {};
  ::GetClientRect(control, &client);
  SFit f = {{0, 0}, {client.right, client.bottom}};
  ::SendMessageW(control, WM_INSTALLERLINK_CALCSIZE, reinterpret_cast<WPARAM>(&client),
                 reinterpret_cast<LPARAM>(&f.need));
  return f;
}

// A caption's extent in the control's font; `reserve` is the room the
// control keeps for itself beside the text (frame, check mark).
inline SFit CaptionFit(HWND control, int reserveX, int reserveY) {
  RECT client = {};
  ::GetClientRect(control, &client);
  SFit f = {{0, 0}, {client.right, client.bottom}};
  const std::wstring text = WindowText(control);
  CClientDC dc(control);
  if (!dc) return f;
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));  // borrowed
  CSelectObject selected(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
  RECT r = {0, 0, 0, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  f.need = {r.right + reserveX, r.bottom + reserveY};
  return f;
}

// A push button keeps its frame and focus rectangle beside the caption.
inline SFit ButtonFit(HWND button) {
  return CaptionFit(button, 2 * (::GetSystemMetrics(SM_CXEDGE) + 2), 2 * ::GetSystemMetrics(SM_CYEDGE));
}

// A check box keeps its box and the gap after it.
inline SFit CheckFit(HWND check) {
  return CaptionFit(check, ::GetSystemMetrics(SM_CXMENUCHECK) + 4, 0);
}

// Whether `inner` lies inside `outer`'s client area (both on screen).
inline bool InsideClient(HWND inner, HWND outer) {
  RECT a = {}, c = {};
  ::GetWindowRect(inner, &a);
  ::GetClientRect(outer, &c);
  ::MapWindowPoints(outer, nullptr, reinterpret_cast<POINT*>(&c), 2);
  return a.left >= c.left && a.top >= c.top && a.right <= c.right && a.bottom <= c.bottom;
}

// Whether the dialogs' face has a glyph for every letter of `text`.
inline bool FaceShows(const std::wstring& text) {
  CClientDC dc(nullptr);
  LOGFONTW lf = {};
  lf.lfHeight = -11;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy(lf.lfFaceName, L"MS Shell Dlg");
  CFont font;
  if (!dc || !font.CreateFontIndirect(lf)) return false;
  CSelectObject selected(dc, font);
  std::vector<WORD> glyphs(text.size());
  ::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  for (WORD g : glyphs)
    if (g == 0xFFFF) return false;
  return true;
}

}  // namespace look
