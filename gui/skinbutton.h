// The wizard's push button drawn from a four-state image strip.
#pragma once

#include <windows.h>

#include <string>

#include "wcl/controls.h"
#include "wcl/gdi.h"

class CSkinButton : public CButton {
 public:
  enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

  CSkinButton();

  // Skin: four equal states stacked vertically (normal, hover, pressed,
  // disabled), premultiplied for AlphaBlend; owned by the caller. With a skin
  // the button is owner-drawn and a quarter of the skin high; with none it is
  // a standard push button again. A width (pixels) resizes it in the same
  // move; -1 keeps the width it has.
  void SetSkin(HBITMAP skin, int width = -1);
  // The height of a button with this skin: one of its four states.
  static int HeightFor(HBITMAP skin);
  HBITMAP GetSkin() const { return m_skin; }

  void SetBackgroundColor(COLORREF c) { m_backColor = c; }
  void SetTextColor(COLORREF c) { m_textColor = c; }
  // 0xFFFFFF means: use the text colour in the disabled state as well.
  void SetDisabledTextColor(COLORREF c) { m_disabledTextColor = c; }
  void SetTextOffset(int x, int y) { m_textOffset = POINT{x, y}; }
  void SetPressedShift(int x, int y) { m_pressedShift = POINT{x, y}; }

  // Everything the button's drawing depends on. A window that changes while
  // its drawing is held (the wizard's page switch) compares it before and
  // after, and draws again only the buttons that look different.
  // Read from what the button's own messages left (under Wine asking the
  // class through messages, and the focus through the server, cost ~0.5 ms a
  // button, as much as the drawing saved).
  struct Look {
    unsigned captionSerial = 0;  // counts the captions set
    DWORD style = 0;             // WS_VISIBLE, WS_DISABLED, BS_DEFPUSHBUTTON, ...
    bool focused = false;
    bool pushed = false;
    bool hover = false;
    SIZE size{};
    HBITMAP skin = nullptr;
    HFONT font = nullptr;
    COLORREF backColor = 0, textColor = 0, disabledTextColor = 0;
    POINT textOffset{}, pressedShift{};
    bool operator==(const Look& o) const;
    bool operator!=(const Look& o) const { return !(*this == o); }
  };
  Look GetLook() const;

  // The state of the last drawing and whether the mouse is inside.
  int GetState() const { return m_state; }
  bool IsHovering() const { return m_hover; }
  // The state DrawItem picks for an item state (ODS_xxx) and hover flag.
  static int StateFor(UINT itemState, bool hover);
  // Where the caption goes in a state, for a client rectangle.
  RECT TextRect(const RECT& client, int state) const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void DrawItem(DRAWITEMSTRUCT* dis) override;
  BOOL OnEraseBkgnd(HDC) override { return TRUE; }
  void OnMouseMove(UINT flags, POINT pt) override;
  void OnMouseLeave() override;

 private:
  CBitmapHandle m_skin;  // the caller's premultiplied skin, never deleted here
  COLORREF m_backColor;
  COLORREF m_textColor = RGB(0, 0, 0);
  COLORREF m_disabledTextColor = RGB(255, 255, 255);
  int m_state = kNormal;
  bool m_hover = false;
  // The class's own drawing is being turned into an invalidation.
  bool m_drawHeld = false;
  // What the button's messages told it, for GetLook.
  unsigned m_captionSerial = 0;
  bool m_focused = false;
  bool m_pushed = false;
  HFONT m_font = nullptr;  // borrowed: the font WM_SETFONT named
  // The caption as last read (WM_SETTEXT makes it unknown again).
  std::wstring m_caption;
  bool m_captionKnown = false;
  POINT m_textOffset{0, 0};
  POINT m_pressedShift{0, 1};
};
