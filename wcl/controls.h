// Wrappers for the standard controls the installer binds or creates. Each is
// a CWnd whose operations are the control's messages; skinned and markup
// controls derive from them and override the handlers of CWnd.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <string>

#include "wcl/wnd.h"

// The short Create hides the one in CWnd, which is why the base class is named in the call; the
// other wrappers here with a Create do the same.
class CStatic : public CWnd {
 public:
  // The default id suits labels that are not looked up by id.
  bool Create(const wchar_t* text, DWORD style, const RECT& r, HWND parent, UINT id = 0xFFFF) {
    return CWnd::Create(L"STATIC", text, style, r, parent, id);
  }
};

class CButton : public CWnd {
 public:
  bool Create(const wchar_t* text, DWORD style, const RECT& r, HWND parent, UINT id) {
    return CWnd::Create(L"BUTTON", text, style, r, parent, id);
  }
  // 0 is unchecked, 1 checked and 2 indeterminate.
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int state) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(state)); }
  // Combines the check state with bits for pushed and focused, so mask it before comparing: a
  // checked button with the focus gives 1 + 8 = 9.
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  // BS_xxx type bits only (BS_TYPEMASK); the other style bits stay.
  void SetButtonStyle(UINT style, bool redraw = true) {
    SendMessage(BM_SETSTYLE, style, redraw ? 1 : 0);
  }
  // The low word holds the BS_xxx bits, the high word the WS_xxx bits: 0x50000003 gives 3.
  // Alignment bits are included, so the type alone still needs BS_TYPEMASK.
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
};

class CEdit : public CWnd {
 public:
  bool Create(DWORD style, const RECT& r, HWND parent, UINT id) {
    return CWnd::Create(L"EDIT", L"", style, r, parent, id, WS_EX_CLIENTEDGE);
  }
  // 0 and -1 select all the text; a start of -1 removes the selection.
  void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
  // Limits what the user can enter, not text set by the program; 0 means the control's maximum.
  void LimitText(int chars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
  // TRUE lets the user undo the change. Without a selection the text goes in at the caret.
  void ReplaceSel(const wchar_t* text) { SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text)); }
};

class CListBox : public CWnd {
 public:
  // Returns the new item's index, which in a sorted list need not be the last, or a negative value
  // on failure.
  int AddString(const wchar_t* s) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
  }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
  // LB_ERR (-1) when nothing is selected.
  int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
  // -1 clears the selection, and the control then answers LB_ERR although nothing failed. The
  // parent gets no LBN_SELCHANGE.
  int SetCurSel(int i) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(i))); }
  std::wstring GetText(int i) const;
};

class CComboBox : public CWnd {
 public:
  // In a sorted box an insertion can shift later items, so use the returned index for SetItemData
  // at once.
  int AddString(const wchar_t* s) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
  }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  // As in the list box, -1 clears the selection and the parent is not notified.
  int SetCurSel(int i) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i))); }
  // A failure returns CB_ERR, which looks the same as stored data of -1.
  DWORD_PTR GetItemData(int i) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)));
  }
  int SetItemData(int i, DWORD_PTR data) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(data)));
  }
  bool GetDroppedState() const { return SendMessage(CB_GETDROPPEDSTATE) != 0; }
  void ShowDropDown(bool show = true) { SendMessage(CB_SHOWDROPDOWN, show ? TRUE : FALSE); }
  std::wstring GetLBText(int i) const;
};

class CProgressCtrl : public CWnd {
 public:
  bool Create(DWORD style, const RECT& r, HWND parent, UINT id) {
    return CWnd::Create(PROGRESS_CLASSW, L"", style, r, parent, id);
  }
  // The limits keep all 32 bits, unlike those of PBM_SETRANGE, which are 16-bit.
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  void GetRange(int* lower, int* upper) const;
  // Returns the previous position; a value outside the range is moved to the nearest limit.
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};

// Rich edit 1.0 ("RICHED32.DLL", class "RichEdit" as the template names it).
class CRichEditCtrl : public CWnd {
 public:
  // The callback in es runs during this call, so es and whatever its cookie points to need only
  // last until it returns. The result counts the characters read; errors are left in es->dwError.
  long StreamIn(int format, EDITSTREAM* es) {
    return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(es)));
  }
  void SetSel(long start, long end);
  DWORD GetSelectionCharFormat(CHARFORMATW* cf) const;
  bool SetSelectionCharFormat(CHARFORMATW* cf);
  RECT GetRect() const;
  // Sets the area the text is laid out in, in client coordinates, not the window's own position.
  void SetRect(const RECT& r) { SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r)); }
};

// Tooltip control. The modal loop of every CDialog owns one for the windows
// that called EnableToolTips (see CWnd::OnToolHitTest); it shows one tool at
// a time, the one the last hit test reported.
class CToolTipCtrl : public CWnd {
 public:
  // The default style shows tips even when the owner is inactive and keeps ampersands in the text.
  bool Create(HWND owner, DWORD style = TTS_ALWAYSTIP | TTS_NOPREFIX);
  bool AddTool(HWND hwnd, UINT_PTR id, const RECT& r, const wchar_t* text);  // text or LPSTR_TEXTCALLBACKW
  void DelTool(HWND hwnd, UINT_PTR id);
  void UpdateTipText(HWND hwnd, UINT_PTR id, const wchar_t* text);
  // Switching off only stops tips from appearing; the tools stay registered.
  void Activate(bool on) { SendMessage(TTM_ACTIVATE, on ? TRUE : FALSE); }
  // Tools added by AddTool depend on this, since the control does not subclass their windows.
  void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  void Pop() { SendMessage(TTM_POP); }
  // Setting a width also allows a tip of several lines; -1 removes the limit. The previous width
  // is returned.
  int SetMaxTipWidth(int w) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, w)); }
  int GetMaxTipWidth() const { return static_cast<int>(SendMessage(TTM_GETMAXTIPWIDTH)); }
  // The time is packed into 16 bits, so 70000 would arrive as 4464.
  void SetDelayTime(DWORD which, int ms) { SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(ms, 0)); }
  int GetDelayTime(DWORD which) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which)); }
  COLORREF GetTipBkColor() const { return static_cast<COLORREF>(SendMessage(TTM_GETTIPBKCOLOR)); }
  void SetTipBkColor(COLORREF c) { SendMessage(TTM_SETTIPBKCOLOR, c); }
  COLORREF GetTipTextColor() const { return static_cast<COLORREF>(SendMessage(TTM_GETTIPTEXTCOLOR)); }
  void SetTipTextColor(COLORREF c) { SendMessage(TTM_SETTIPTEXTCOLOR, c); }
  // The four members are distances between text and border, not the corners of a rectangle.
  RECT GetMargin() const;
  void SetMargin(const RECT& r) { SendMessage(TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&r)); }

  // Used by the modal loop: make `hit` the one tool, or drop the tool.
  void ShowTool(const SToolHit& hit);
  // Hides the tip before removing its tool; without a tool it does nothing.
  void ForgetTool();
  bool HasTool() const { return m_hasTool; }

 private:
  // Tells whether the four fields below describe a tool the control currently has.
  bool m_hasTool = false;
  HWND m_toolHwnd = nullptr;  // borrowed: the window the tool belongs to
  UINT_PTR m_toolId = 0;
  RECT m_toolRect{};
  // Own copy of the hit's text, from which ShowTool passes a pointer to AddTool unless the hit
  // asks for a callback.
  std::wstring m_toolText;
};
