// A static control that shows markup text with clickable links: painted by
// the control itself, with hover, press, keyboard focus on single links,
// tooltips and accessibility objects for the links.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gui/bitmapstorage.h"
#include "gui/markup.h"
#include "wcl/controls.h"
#include "wcl/gdi.h"

// Sent to the parent (WM_COMMAND high word) when a link is activated.
#ifndef STN_LINKCLICK
#define STN_LINKCLICK 0x10
#endif

struct SLinkInfo {
  int position = 0;      // index of the opening tag in the markup
  wchar_t tag[256] = {};  // the opening tag as handled, cut to 255 units
  RECT start = {};       // pen position at the opening tag .. right edge
  RECT end = {};         // left edge .. pen position at the closing tag + 2
};

// LinkStyle bits.
constexpr DWORD LINKSTYLE_UNDERLINE = 0x01;
constexpr DWORD LINKSTYLE_UNDERLINE_HOVER = 0x02;
constexpr DWORD LINKSTYLE_VALIGN_MASK = 0x0C;
constexpr DWORD LINKSTYLE_VALIGN_BOTTOM = 0x04;
constexpr DWORD LINKSTYLE_VALIGN_CENTER = 0x08;
constexpr DWORD LINKSTYLE_PRESS_ANYWHERE = 0x20;
constexpr DWORD LINKSTYLE_SECOND_IMAGES = 0x40;

class CLinkAccessible;

class CStaticLink : public CStatic, public IMarkupTagHandler {
 public:
  CStaticLink();
  ~CStaticLink() override;

  // ----- properties (each change repaints a control that has a window; a
  // value set again is no change: pages set theirs on every activation) -----
  void SetBackColor(COLORREF c) { Change(m_backColor, c, false); }
  void SetTextColor(COLORREF c) { Change(m_textColor, c, false); }
  void SetLinkColor(COLORREF c) { Change(m_linkColor, c, false); }
  void SetHoverLinkColor(COLORREF c) { Change(m_hoverLinkColor, c, false); }
  void SetLinkStyle(DWORD s) { Change(m_linkStyle, s, false); }
  void SetLineSpacing(int s) { Change(m_lineSpacing, s, true); }
  void SetSingleLine(bool on) { Change(m_singleLine, static_cast<BYTE>(on ? 1 : 0), true); }
  void SetFocusRect(bool on) { Change(m_focusRect, static_cast<BYTE>(on ? 1 : 0), false); }
  void SetLinksEnabled(bool on) { Change(m_linksEnabled, static_cast<BYTE>(on ? 1 : 0), false); }
  COLORREF GetBackColor() const { return m_backColor; }
  COLORREF GetTextColor() const { return m_textColor; }
  COLORREF GetLinkColor() const { return m_linkColor; }
  COLORREF GetHoverLinkColor() const { return m_hoverLinkColor; }
  DWORD GetLinkStyle() const { return m_linkStyle; }
  int GetLineSpacing() const { return m_lineSpacing; }
  bool GetSingleLine() const { return m_singleLine != 0; }
  bool GetLinksEnabled() const { return m_linksEnabled != 0; }

  // Element 0 = one text for every link; otherwise element n+1 for link n.
  void SetLinkToolTips(std::vector<std::wstring> texts) { m_linkTips = std::move(texts); }
  void SetDescription(std::wstring d) { m_description = std::move(d); }
  void SetLinkShortcuts(std::vector<std::wstring> s) { m_linkShortcuts = std::move(s); }
  // Optional picture left of the text: descriptor != 0 takes the shared
  // bitmap id (low 24 bits) with the frame index (top byte, low 7 bits) and
  // the alpha flag (top bit); descriptor 0 uses the plain bitmap.
  void SetLeadingImage(DWORD descriptor, HBITMAP plain, int width, int height, int gap);
  // Top offset (top alignment) and bottom offset (bottom alignment) of the
  // leading image.
  void SetImageOffsets(const RECT& offsets) { m_imageOffsets = offsets; Remeasure(); Repaint(); }
  // Background skin: mode 2 draws the image of the current state as a
  // nine-grid (states 0 = normal, 1 = mouse inside, 2 and 3 the same for
  // LinkStyle bit 6). Ids of 0 leave a state without image; frames[i] holds
  // the state's frame index (low 7 bits) and alpha flag (top bit).
  void SetBackground(int mode, const UINT ids[4], const BYTE frames[4]);
  // Inner margins, applied while a background mode is set.
  void SetMargins(const RECT& margins) { m_margins = margins; Remeasure(); Repaint(); }

  const std::wstring& GetMarkup() const { return m_markup; }
  int GetClickedLink() const { return m_clickedLink; }
  int GetHoveredLink() const { return m_hoveredLink; }
  int GetFocusedLink() const { return m_focusedLink; }
  bool IsPressed() const { return m_pressed != 0; }
  int GetLinkCount() const { return static_cast<int>(m_links.size()); }
  const SLinkInfo* GetLink(int i) const {
    return i >= 0 && i < GetLinkCount() ? &m_links[static_cast<size_t>(i)] : nullptr;
  }
  // The rectangles a link is hit-tested with (client coordinates).
  void GetLinkRects(int i, RECT* first, RECT* band, RECT* last) const;
  int HitTestLink(POINT pt) const;
  // Size the text needs in rect (the client rectangle when null).
  BOOL CalcTextSize(const RECT* rect, SIZE* size);
  // Lays the markup out in dc (font already selected) the way painting and
  // measuring do: clears the stacks and calls BeginLayout first.
  void LayoutText(HDC dc, RECT* rect, bool measureOnly);

  // ----- markup tags -----
  void HandleTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx) override;
  virtual void BeginLayout(bool measureOnly) {}

  // ----- accessibility (child 0 = the control, 1..count = the links) -----
  // Places the links for the current text and size when no paint has yet:
  // an accessibility client may ask before the control was ever painted.
  void PlaceLinks();
  // Names of links that show no words (a picture as the link): element n
  // names link n+1. A link with words is named by them.
  void SetLinkNames(std::vector<std::wstring> names) { m_linkNames = std::move(names); }
  std::wstring GetAccName(long child) const;
  long GetAccRole(long child) const;
  long GetAccState(long child) const;
  std::wstring GetAccDescription(long child) const;
  std::wstring GetAccHelp(long child) const;
  std::wstring GetAccShortcut(long child) const;
  long GetAccFocus() const;  // 0 when no link has the focus
  bool AccDoDefaultAction(long child);
  bool AccSelect(long child, long flags);
  bool AccLocation(long child, RECT* screen) const;
  long AccNavigate(long child, long dir) const;  // 0 = none
  long AccHitTest(POINT screen) const;           // -1 outside the window

 protected:
  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  INT_PTR OnToolHitTest(POINT pt, SToolHit* hit) override;
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void DrawItem(DRAWITEMSTRUCT* dis) override;
  bool OnReflectedCommand(UINT code, LRESULT* result) override;
  BOOL OnEraseBkgnd(HDC dc) override { return TRUE; }
  LRESULT OnSetText(const wchar_t* text) override;
  BOOL OnSetCursor(HWND hwnd, UINT hitTest, UINT message) override;
  void OnMouseMove(UINT flags, POINT pt) override;
  void OnMouseLeave() override;
  void OnLButtonDown(UINT flags, POINT pt) override;
  void OnLButtonUp(UINT flags, POINT pt) override;
  void OnCaptureChanged(HWND) override {}
  void OnSetFocus(HWND oldFocus) override;
  void OnKillFocus(HWND newFocus) override;
  void OnDestroy() override;

  void Repaint();
  // The text, its font or a property that shapes it changed: the size the
  // text needs is measured again and its links placed again when next asked.
  void Remeasure() {
    m_cacheValid = false;
    m_linksPlaced = false;
  }
  // Stores a property and repaints when it differs; `measured`: it changes
  // the size the text needs as well.
  template <typename T>
  void Change(T& property, T value, bool measured) {
    if (property == value) return;
    property = value;
    if (measured) Remeasure();
    Repaint();
  }
  void InvalidateLink(int i);
  // Lays the text out in client (dc prepared as for painting) and records
  // where the links are.
  void PlaceText(HDC dc, const RECT& client);
  void NotifyParent();
  void SendAccEvent(DWORD event, LONG child);
  void MoveLinkFocus(int to);
  // Styles and accessibility after the markup changed.
  void UpdateLinkStyles(bool atBinding);
  RECT TextRect(const RECT& client);
  RECT LeadingImageRect(const RECT& client) const;
  bool HasLeadingImage() const;
  void DrawLeadingImage(HDC dc, const RECT& client);
  void DrawSkin(HDC dc, const RECT& client);

  std::wstring m_markup;
  std::vector<SLinkInfo> m_links;
  StyleStack<COLORREF> m_colorStack;
  StyleStack<LOGFONTW> m_fontStack;
  StyleStack<int> m_lineSpacingStack;
  StyleStack<int> m_tabStack;

  COLORREF m_backColor = CLR_INVALID;
  COLORREF m_textColor = CLR_INVALID;
  COLORREF m_linkColor = RGB(0, 0, 238);
  COLORREF m_hoverLinkColor = RGB(0, 0, 238);
  DWORD m_linkStyle = 2;
  int m_lineSpacing = -1;
  BYTE m_singleLine = 0;
  BYTE m_focusRect = 0;
  BYTE m_linksEnabled = 1;
  HCURSOR m_hand = nullptr;  // borrowed: the shared system cursor, never destroyed
  int m_hoveredLink = -1;
  int m_focusedLink = -1;
  int m_clickedLink = -1;
  BYTE m_pressed = 0;
  int m_pressedLink = -1;  // the link a press started on; -1 for a press anywhere
  BYTE m_tracking = 0;
  int m_focusEntry = 0;  // 1 = first link, -1 = last link at the next focus
  BYTE m_announce = 0;
  std::vector<std::wstring> m_linkTips;
  std::wstring m_description;
  std::vector<std::wstring> m_linkShortcuts;
  RECT m_cacheRect = {};
  SIZE m_cacheSize = {};
  bool m_cacheValid = false;
  // m_links hold the layout of the current text in m_placedClient.
  bool m_linksPlaced = false;
  RECT m_placedClient = {};
  std::vector<std::wstring> m_linkNames;

  DWORD m_imageDescriptor = 0;
  CSharedBitmap m_imageShared;
  CBitmapHandle m_imagePlain;  // the caller's bitmap: drawn, never deleted
  int m_imageWidth = 0, m_imageHeight = 0, m_imageGap = 0;
  RECT m_imageOffsets = {};
  RECT m_margins = {};
  int m_backgroundMode = 0;
  CSharedBitmap m_skins[4];
  BYTE m_skinFrames[4] = {};
  DWORD m_originalType = SS_LEFT;
  int m_oldLinkCount = 0;  // links announced to accessibility clients

  CLinkAccessible* m_accessible = nullptr;

 private:
  // Tags: one table row per tag text, one dispatch (staticlink_tags.cpp).
  enum class TagMatch;
  struct STagCall;
  struct STagRule;
  static const STagRule kTagRules[];
  bool LinkUnderlined(bool hovered) const;
  static void SetFontStyle(HDC dc, DWORD style, bool on);
  void TagLinkOpen(const STagCall& c);
  void TagLinkClose(const STagCall& c);
  void TagBold(const STagCall& c);
  void TagFontStyleOn(const STagCall& c);
  void TagFontStyleOff(const STagCall& c);
  void TagFlagOn(const STagCall& c);
  void TagFlagOff(const STagCall& c);
  void TagTextColor(const STagCall& c);
  void TagTextColorEnd(const STagCall& c);
  void TagLinePos(const STagCall& c);
  void TagLinePosEnd(const STagCall& c);
  void TagTabPos(const STagCall& c);
  void TagTabPosEnd(const STagCall& c);
};
