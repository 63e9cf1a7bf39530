// The markup text control every page, box and dialog creates: the link
// control plus headings, inline images with their own tooltips, drawn glyphs
// and file icons, the tab-child message and the size query message.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gui/bitmapstorage.h"
#include "gui/staticlink.h"

// Answers CalcTextSize: wParam = const RECT* or 0, lParam = SIZE*.
constexpr UINT WM_INSTALLERLINK_CALCSIZE = WM_USER + 99;

class CInstallerLink : public CStaticLink {
 public:
  static constexpr int kImageSlots = 15;

  CInstallerLink() = default;

  // "Korvan Tab Keyboard Child Command": wParam != 0 sets where the next
  // focus enters (lParam != 0: last link, else first); wParam == 0 asks
  // whether Tab stays inside (lParam != 0: backwards).
  static UINT TabChildMessage();

  // Element 0 = one text for every image; otherwise element n+1 for image n.
  void SetImageToolTips(std::vector<std::wstring> texts) { m_imageTips = std::move(texts); }
  const std::vector<RECT>& GetImageRects() const { return m_imageRects; }
  // The tooltip control restyled for the images, if any.
  HWND GetRestyledToolTip() const { return m_tipWindow; }

  void HandleTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx) override;
  void BeginLayout(bool measureOnly) override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  INT_PTR OnToolHitTest(POINT pt, SToolHit* hit) override;
  BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;

 private:
  bool HeadingTag(HDC dc, const wchar_t* tag, TagContext& ctx);
  bool ImageTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx);
  bool GlyphTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx);
  bool AppTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx);
  void RestoreToolTip();

  CSharedBitmap m_slots[kImageSlots];
  bool m_slotTried[kImageSlots] = {};
  std::vector<RECT> m_imageRects;
  std::vector<std::wstring> m_imageTips;
  HWND m_tipWindow = nullptr;  // borrowed: the framework's tooltip control
  bool m_tipRestyled = false;
  COLORREF m_savedTipBack = CLR_INVALID;
  COLORREF m_savedTipText = CLR_INVALID;
  RECT m_savedTipMargins = {-1, -1, -1, -1};
  std::wstring m_tipTextW;
  std::string m_tipTextA;
};
