// CWnd: a C++ object bound to one window.
//
// Binding puts the class's procedure in front of the window's own and keeps
// the object in the window's user data, so FromHandle needs no table (the
// user data must be free). The window's own procedure is the default
// processing. Messages reach
// WindowProc, which first gives notifications back to the child they came from
// (reflection) and then calls the named virtual handlers below. A handler's
// base version does the window's default processing (Default()), so an
// override that wants the default as well calls the base first or last.
//
// Reflection, in the parent's WindowProc, before the parent's own handler:
//   WM_COMMAND (from a control), WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM,
//   WM_CTLCOLORxxx  ->  child->OnChildNotify(); when that answers true the
//   parent never sees the message.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

// <windowsx.h> defines a macro of this name; the member wins here.
#ifdef SubclassWindow
#undef SubclassWindow
#endif

class CDialog;
class CToolTipCtrl;

// What OnToolHitTest reports for the point under the mouse.
struct SToolHit {
  HWND hwnd = nullptr;    // window the tool rectangle belongs to
  UINT_PTR id = 0;        // tool id (unique within hwnd)
  RECT rect = {};         // in hwnd's client coordinates
  std::wstring text;      // copied into the tooltip
  bool callback = false;  // text supplied on demand (TTN_NEEDTEXT to hwnd)
};

// Whether the window's client area is the whole window (no frame, caption,
// menu or scroll bars to draw outside it).
bool IsAllClientArea(HWND hwnd);

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The bound object of a window, or null when none is bound.
  static CWnd* FromHandle(HWND hwnd);
  // The procedure every bound window has in front of its own.
  static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  // Creates a child or popup window of an existing class and binds it. The
  // object destroys the window it created when it is destroyed itself.
  bool Create(const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect,
              HWND parent, UINT id, DWORD exStyle = 0);
  // Binds an existing window (a dialog template's control).
  bool SubclassWindow(HWND hwnd);
  bool SubclassDlgItem(UINT id, HWND parent);
  // Removes the binding; the window stays.
  HWND UnsubclassWindow();
  bool DestroyWindow();

  // Called with m_hWnd set, before the subclass is installed (at Create and at
  // binding): adjust styles, take the initial text.
  virtual void PreSubclassWindow() {}
  // Called for every queued message by the running modal loop, from the
  // target window up to the dialog that runs the loop; true swallows it.
  virtual BOOL PreTranslateMessage(MSG* msg) { return FALSE; }
  // Tooltip hit test for windows with EnableToolTips: fill `hit` and return
  // its id, or -1 for no tool.
  virtual INT_PTR OnToolHitTest(POINT pt, SToolHit* hit) { return -1; }
  void EnableToolTips(bool enable = true) { m_toolTips = enable; }
  bool ToolTipsEnabled() const { return m_toolTips; }
  // The tooltip control of the modal loop this window runs in (created on
  // demand); null when the window is not inside a running dialog.
  CToolTipCtrl* GetToolTipCtrl();

  // ----- message dispatch -----
  virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
  // Default processing of the message being handled.
  LRESULT Default();
  LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
  // A notification reflected by the parent; true = handled, *result answers.
  virtual bool OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // Pieces of OnChildNotify for derived controls.
  virtual void DrawItem(DRAWITEMSTRUCT* dis) {}
  virtual void MeasureItem(MEASUREITEMSTRUCT* mis) {}
  virtual bool OnReflectedCommand(UINT code, LRESULT* result) { return false; }
  virtual bool OnReflectedNotify(NMHDR* hdr, LRESULT* result) { return false; }
  virtual HBRUSH CtlColor(HDC dc, UINT ctlType) { return nullptr; }

  virtual BOOL OnCommand(WPARAM wp, LPARAM lp) { return FALSE; }
  virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) { return FALSE; }
  virtual HBRUSH OnCtlColor(HDC dc, HWND ctl, UINT ctlType);  // CTLCOLOR_xxx
  virtual void OnDrawItem(int id, DRAWITEMSTRUCT* dis) { Default(); }
  virtual BOOL OnEraseBkgnd(HDC dc) { return (BOOL)Default(); }
  virtual void OnPaint() { Default(); }
  // Drawn by the class only where the window has a frame or scroll bars.
  virtual void OnNcPaint(HRGN rgn);
  virtual LRESULT OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* p) { return Default(); }
  virtual void OnSize(UINT type, int cx, int cy) { Default(); }
  virtual void OnSizing(UINT edge, RECT* rect) { Default(); }
  virtual LRESULT OnSetText(const wchar_t* text) { return Default(); }
  virtual BOOL OnSetCursor(HWND hwnd, UINT hitTest, UINT message) { return (BOOL)Default(); }
  virtual void OnMouseMove(UINT flags, POINT pt) { Default(); }
  virtual void OnMouseLeave() { Default(); }
  virtual void OnLButtonDown(UINT flags, POINT pt) { Default(); }
  virtual void OnLButtonUp(UINT flags, POINT pt) { Default(); }
  virtual void OnCaptureChanged(HWND newCapture) { Default(); }
  virtual void OnSetFocus(HWND oldFocus) { Default(); }
  virtual void OnKillFocus(HWND newFocus) { Default(); }
  virtual void OnTimer(UINT_PTR id) { Default(); }
  virtual void OnClose() { Default(); }
  virtual void OnDestroy() { Default(); }
  virtual void OnGetMinMaxInfo(MINMAXINFO* mmi) { Default(); }
  virtual void OnSysCommand(UINT id, LPARAM lp) { Default(); }
  virtual BOOL OnHelpInfo(HELPINFO* info) { return (BOOL)Default(); }
  // After WM_NCDESTROY, when the object has let go of the window.
  virtual void PostNcDestroy() {}

  // ----- thin wrappers -----
  LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const {
    return ::SendMessageW(m_hWnd, msg, wp, lp);
  }
  BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const {
    return ::PostMessageW(m_hWnd, msg, wp, lp);
  }
  void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text ? text : L""); }
  void SetWindowText(const std::wstring& text) { ::SetWindowTextW(m_hWnd, text.c_str()); }
  std::wstring GetWindowText() const;
  void SetFont(HFONT font, bool redraw = true) {
    SendMessage(WM_SETFONT, (WPARAM)font, redraw ? 1 : 0);
  }
  HFONT GetFont() const { return (HFONT)SendMessage(WM_GETFONT); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  HWND GetParent() const { return ::GetParent(m_hWnd); }
  DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
  DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE); }
  // Returns true when the style changed; swpFlags != 0 also applies it with
  // SetWindowPos (SWP_FRAMECHANGED and the flags given).
  bool ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
  bool ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL EnableWindow(bool enable = true) { return ::EnableWindow(m_hWnd, enable); }
  bool IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd) != 0; }
  bool IsWindowVisible() const { return ::IsWindowVisible(m_hWnd) != 0; }
  bool IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
  void Invalidate(bool erase = true) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(const RECT* r, bool erase = true) { ::InvalidateRect(m_hWnd, r, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  RECT GetClientRect() const;
  RECT GetWindowRect() const;
  void ScreenToClient(POINT* pt) const { ::ScreenToClient(m_hWnd, pt); }
  void ScreenToClient(RECT* r) const;
  void ClientToScreen(POINT* pt) const { ::ClientToScreen(m_hWnd, pt); }
  void ClientToScreen(RECT* r) const;
  BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
  }
  BOOL MoveWindow(int x, int y, int cx, int cy, bool repaint = true) {
    return ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT ms) { return ::SetTimer(m_hWnd, id, ms, nullptr); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }
  HWND SetCapture() { return ::SetCapture(m_hWnd); }
  bool HasFocus() const { return m_hWnd && ::GetFocus() == m_hWnd; }
  // Dialog units of this window's dialog (or of the dialog it sits in) to pixels.
  RECT MapDialogRect(RECT r) const;

  // The modal loop of the innermost running dialog uses this for tooltips.
  static void FilterToolTipMessage(MSG* msg, HWND loopRoot, CToolTipCtrl* tip);
  // The messages FilterToolTipMessage relays: mouse input, client and frame.
  static bool IsMouseMessage(UINT message);

 protected:
  // Installs the subclass after PreSubclassWindow; shared by Create and binding.
  bool Bind(HWND hwnd, bool owns);
  // Puts the class's procedure in front of the window's; the procedure it
  // calls, or null when it could not.
  static WNDPROC Chain(HWND hwnd);
  // Takes the procedure and the object off the window.
  void Release(HWND hwnd);
  // Dispatch of the named handlers; false = not a message with a handler.
  bool DispatchNamed(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // Reflection step of WindowProc.
  bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

 private:
  struct CurrentMsg {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  CurrentMsg m_cur{0, 0, 0};
  WNDPROC m_next = nullptr;  // the window's procedure before binding
  bool m_owns = false;
  bool m_subclassed = false;
  bool m_toolTips = false;
};
