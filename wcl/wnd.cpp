#include "wcl/wnd.h"

#include "wcl/controls.h"
#include "wcl/dialog.h"

namespace {
// The object, for FromHandle when another procedure was installed above
// this one, and the procedure this one calls, for a window let go while
// another procedure above still calls this one.
constexpr wchar_t kObjectProp[] = L"wcl.CWnd";
constexpr wchar_t kProcProp[] = L"wcl.proc";

// Under Wine a window property is a round trip to the wineserver, its user
// data and procedure are read in the process. comctl32's subclassing reads a
// property on every message (twice where the default processing follows):
// a page switch, some hundred messages, spent a third of its time there.
bool OursOnTop(HWND hwnd) {
  return ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) ==
         reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc);
}

}  // namespace

bool CWnd::IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE ||
         m == WM_NCLBUTTONDOWN || m == WM_NCLBUTTONUP;
}

CWnd::~CWnd() {
  if (!m_hWnd) return;
  // Let go of the window first: nothing may call back into a half-destroyed
  // object while the window goes away.
  HWND h = m_hWnd;
  // Read before UnsubclassWindow, which clears m_owns. As the subclass is gone by the time the
  // window is destroyed, PostNcDestroy is not called on this path.
  bool owns = m_owns;
  UnsubclassWindow();
  if (owns && ::IsWindow(h)) ::DestroyWindow(h);
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  if (pid != ::GetCurrentProcessId()) return nullptr;  // another process's pointer
  if (OursOnTop(hwnd)) return reinterpret_cast<CWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return static_cast<CWnd*>(::GetPropW(hwnd, kObjectProp));
}

bool CWnd::Create(const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect,
                  HWND parent, UINT id, DWORD exStyle) {
  if (m_hWnd) return false;
  // For a child window the menu argument carries the control id; for other windows it would be
  // taken as a menu handle, so the id is dropped.
  HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
  HWND h = ::CreateWindowExW(exStyle, className, text ? text : L"", style, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent, menu,
                             ::GetModuleHandleW(nullptr), nullptr);
  if (!h) return false;
  // Binding follows creation, so messages sent inside CreateWindowExW, WM_CREATE among them, do
  // not reach the object's handlers.
  if (!Bind(h, true)) {
    ::DestroyWindow(h);
    return false;
  }
  return true;
}

bool CWnd::SubclassWindow(HWND hwnd) {
  // A window already bound is refused, because a second binding would overwrite the property and
  // the subclass data of the first object. The null test also covers SubclassDlgItem with an id
  // that does not exist.
  if (m_hWnd || !hwnd || FromHandle(hwnd)) return false;
  return Bind(hwnd, false);
}

bool CWnd::SubclassDlgItem(UINT id, HWND parent) {
  return SubclassWindow(::GetDlgItem(parent, static_cast<int>(id)));
}

bool CWnd::Bind(HWND hwnd, bool owns) {
  m_hWnd = hwnd;
  m_owns = owns;
  PreSubclassWindow();
  // The user data holds the object: a window whose class or owner keeps
  // something there is not bound. It is set before the procedure goes in
  // front, so the first message already finds the object.
  const bool free = ::GetWindowLongPtrW(hwnd, GWLP_USERDATA) == 0 &&
                    ::SetPropW(hwnd, kObjectProp, this);
  if (free) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_next = Chain(hwnd);
    if (!m_next) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  }
  if (!m_next) {
    ::RemovePropW(hwnd, kObjectProp);
    m_hWnd = nullptr;
    m_owns = false;
    return false;
  }
  m_subclassed = true;
  return true;
}

WNDPROC CWnd::Chain(HWND hwnd) {
  // A procedure of this class let go earlier may still be called from one
  // installed above it: it serves this object, as a second one in the same
  // chain would call itself through the first.
  if (auto waiting = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kProcProp))) return waiting;
  auto next = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
      hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
  if (next && ::SetPropW(hwnd, kProcProp, reinterpret_cast<HANDLE>(next))) return next;
  if (next) ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
  return nullptr;
}

void CWnd::Release(HWND hwnd) {
  // Only the procedure on top can be taken out; one installed later above
  // this one still calls it, and it then passes every message on.
  if (OursOnTop(hwnd)) {
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_next));
    ::RemovePropW(hwnd, kProcProp);
  }
  ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  ::RemovePropW(hwnd, kObjectProp);
  m_next = nullptr;
}

HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  if (h && m_subclassed) Release(h);
  m_subclassed = false;
  m_owns = false;
  m_hWnd = nullptr;
  return h;
}

bool CWnd::DestroyWindow() {
  if (!m_hWnd) return false;
  // WM_NCDESTROY clears m_hWnd through the subclass.
  return ::DestroyWindow(m_hWnd) != 0;
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<CWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) {
    // Let go while a procedure installed later still calls this one.
    auto next = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kProcProp));
    return next ? ::CallWindowProcW(next, hwnd, msg, wp, lp) : ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  CurrentMsg saved = self->m_cur;
  self->m_cur = {msg, wp, lp};
  LRESULT r = self->WindowProc(msg, wp, lp);
  self->m_cur = saved;
  if (msg == WM_NCDESTROY && self->m_hWnd == hwnd) {
    self->UnsubclassWindow();
    self->PostNcDestroy();
  }
  return r;
}

LRESULT CWnd::Default() {
  return ::CallWindowProcW(m_next, m_hWnd, m_cur.msg, m_cur.wp, m_cur.lp);
}

bool IsAllClientArea(HWND hwnd) {
  RECT w{}, c{};
  ::GetWindowRect(hwnd, &w);
  ::GetClientRect(hwnd, &c);
  return w.right - w.left == c.right && w.bottom - w.top == c.bottom;
}

void CWnd::OnNcPaint(HRGN) {
  // A window whose client area is the whole window has nothing outside it
  // to draw, yet the default handling makes and releases a window DC for
  // it: ~0.6 ms a window under Wine, paid by every control a page switch
  // shows (BeginPaint sends it for a newly shown window).
  if (IsAllClientArea(m_hWnd)) return;
  Default();
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  return ::CallWindowProcW(m_next, m_hWnd, msg, wp, lp);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (ReflectToChild(msg, wp, lp, &r)) return r;
  if (DispatchNamed(msg, wp, lp, &r)) return r;
  return DefWindowProc(msg, wp, lp);
}

bool CWnd::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  HWND child = nullptr;
  switch (msg) {
    case WM_COMMAND:
      // Zero for menu and accelerator commands, which therefore stay with this window.
      child = reinterpret_cast<HWND>(lp);
      break;
    case WM_NOTIFY:
      if (lp) child = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
      break;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      // For menus hwndItem holds a menu handle, not a window.
      if (dis && dis->CtlType != ODT_MENU) child = dis->hwndItem;
      break;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      // This message carries only a control id, so the window has to be looked up.
      if (mis && mis->CtlType != ODT_MENU) child = ::GetDlgItem(m_hWnd, static_cast<int>(mis->CtlID));
      break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      child = reinterpret_cast<HWND>(lp);
      break;
    default:
      return false;
  }
  // WM_CTLCOLORDLG names the dialog itself in lp; without this test the window would reflect the
  // message to itself.
  if (!child || child == m_hWnd) return false;
  CWnd* w = FromHandle(child);
  // False, when the child has no object or declines, lets the parent's own handler run.
  return w && w->OnChildNotify(msg, wp, lp, result);
}

bool CWnd::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (msg) {
    case WM_COMMAND:
      return OnReflectedCommand(HIWORD(wp), result);
    case WM_NOTIFY:
      return OnReflectedNotify(reinterpret_cast<NMHDR*>(lp), result);
    case WM_DRAWITEM:
      DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      *result = TRUE;
      return true;
    case WM_MEASUREITEM:
      MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
      *result = TRUE;
      return true;
    default:
      if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
        // The WM_CTLCOLORxxx messages are consecutive, so the difference is the CTLCOLOR_xxx
        // value: WM_CTLCOLOREDIT, 0x0133, minus 0x0132 gives 1, CTLCOLOR_EDIT.
        HBRUSH b = CtlColor(reinterpret_cast<HDC>(wp), msg - WM_CTLCOLORMSGBOX);
        // No brush means the child has no preference, and the parent's OnCtlColor decides.
        if (!b) return false;
        *result = reinterpret_cast<LRESULT>(b);
        return true;
      }
      return false;
  }
}

HBRUSH CWnd::OnCtlColor(HDC, HWND, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

// Returning false makes WindowProc run the default processing. Handlers whose base version calls
// Default() must therefore be reported as handled, or the default would run twice.
bool CWnd::DispatchNamed(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) {
  // The casts to short keep the sign: with the mouse captured and 5 pixels left of the client
  // area, the low word is 0xFFFB and must become -5, not 65531.
  const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  *r = 0;
  switch (msg) {
    case WM_COMMAND:
      return OnCommand(wp, lp) != FALSE;
    case WM_NOTIFY: {
      LRESULT res = 0;
      if (!OnNotify(wp, lp, &res)) return false;
      *r = res;
      return true;
    }
    case WM_DRAWITEM:
      OnDrawItem(static_cast<int>(wp), reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      *r = TRUE;
      return true;
    case WM_ERASEBKGND:
      *r = OnEraseBkgnd(reinterpret_cast<HDC>(wp));
      return true;
    case WM_PAINT:
      OnPaint();
      return true;
    case WM_NCPAINT:
      OnNcPaint(reinterpret_cast<HRGN>(wp));
      return true;
    case WM_NCCALCSIZE:
      *r = OnNcCalcSize(static_cast<BOOL>(wp), reinterpret_cast<NCCALCSIZE_PARAMS*>(lp));
      return true;
    case WM_SIZE:
      OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
      return true;
    case WM_SIZING:
      OnSizing(static_cast<UINT>(wp), reinterpret_cast<RECT*>(lp));
      *r = TRUE;
      return true;
    case WM_SETTEXT:
      *r = OnSetText(reinterpret_cast<const wchar_t*>(lp));
      return true;
    case WM_SETCURSOR:
      *r = OnSetCursor(reinterpret_cast<HWND>(wp), LOWORD(lp), HIWORD(lp));
      return true;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wp), pt);
      return true;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      return true;
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(wp), pt);
      return true;
    case WM_LBUTTONUP:
      OnLButtonUp(static_cast<UINT>(wp), pt);
      return true;
    case WM_CAPTURECHANGED:
      OnCaptureChanged(reinterpret_cast<HWND>(lp));
      return true;
    case WM_SETFOCUS:
      OnSetFocus(reinterpret_cast<HWND>(wp));
      return true;
    case WM_KILLFOCUS:
      OnKillFocus(reinterpret_cast<HWND>(wp));
      return true;
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wp));
      return true;
    case WM_CLOSE:
      OnClose();
      return true;
    case WM_DESTROY:
      OnDestroy();
      return true;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp));
      return true;
    case WM_SYSCOMMAND:
      OnSysCommand(static_cast<UINT>(wp), lp);
      return true;
    case WM_HELP:
      *r = OnHelpInfo(reinterpret_cast<HELPINFO*>(lp));
      return true;
    default:
      if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
        *r = reinterpret_cast<LRESULT>(
            OnCtlColor(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), msg - WM_CTLCOLORMSGBOX));
        return true;
      }
      return false;
  }
}

std::wstring CWnd::GetWindowText() const {
  int n = ::GetWindowTextLengthW(m_hWnd);
  if (n <= 0) return std::wstring();
  // One extra character for the terminator: a length of 5 needs 6, and the resize below drops it
  // again. The reported length can exceed the real one, so the copied count decides the final
  // size.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  int got = ::GetWindowTextW(m_hWnd, &s[0], n + 1);
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
  DWORD old = GetStyle();
  // Removal comes first, so a bit given in both masks ends up set: 0x5 with remove 0x1 and add 0x3
  // gives 0x7.
  DWORD now = (old & ~remove) | add;
  if (now == old) return false;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(now));
  // Size, position, z-order and activation stay as they are. The frame is recalculated only if the
  // caller's flags contain SWP_FRAMECHANGED.
  if (swpFlags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
  return true;
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
  DWORD old = GetExStyle();
  DWORD now = (old & ~remove) | add;
  if (now == old) return false;
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(now));
  if (swpFlags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
  return true;
}

RECT CWnd::GetClientRect() const {
  // Zeroed first, so a failed call yields an empty rectangle.
  RECT r{};
  ::GetClientRect(m_hWnd, &r);
  return r;
}

RECT CWnd::GetWindowRect() const {
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  return r;
}

// Mapping both corners in one call lets the system keep left below right for mirrored windows.
void CWnd::ScreenToClient(RECT* r) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(r), 2);
}

void CWnd::ClientToScreen(RECT* r) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(r), 2);
}

RECT CWnd::MapDialogRect(RECT r) const {
  HWND dlg = m_hWnd;
  wchar_t cls[16] = {};
  ::GetClassNameW(dlg, cls, 16);
  // "#32770" is the system's dialog class. A window of another class is taken to be a direct child
  // of the dialog, since only one level is climbed.
  if (lstrcmpW(cls, L"#32770") != 0) dlg = ::GetParent(dlg);
  ::MapDialogRect(dlg, &r);
  return r;
}

CToolTipCtrl* CWnd::GetToolTipCtrl() {
  if (!m_hWnd) return nullptr;
  // Null when the top-level window has no bound object or the object is not a CDialog.
  auto* dlg = dynamic_cast<CDialog*>(FromHandle(::GetAncestor(m_hWnd, GA_ROOT)));
  return dlg ? dlg->LoopToolTip() : nullptr;
}

void CWnd::FilterToolTipMessage(MSG* msg, HWND loopRoot, CToolTipCtrl* tip) {
  // Other messages leave the current tool as it is.
  if (!tip || !tip->m_hWnd || !IsMouseMessage(msg->message)) return;
  CWnd* owner = nullptr;
  // The nearest window with tooltips enabled, starting at the target itself, answers the hit test;
  // the search does not go above the loop's dialog.
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    CWnd* w = FromHandle(h);
    if (w && w->m_toolTips) {
      owner = w;
      break;
    }
    if (h == loopRoot) break;
  }
  SToolHit hit;
  INT_PTR n = -1;
  if (owner) {
    // msg->pt is in screen coordinates for client and non-client messages alike, whereas their
    // lParam values differ.
    POINT pt = msg->pt;
    ::ScreenToClient(owner->m_hWnd, &pt);
    n = owner->OnToolHitTest(pt, &hit);
    if (!hit.hwnd) hit.hwnd = owner->m_hWnd;
  }
  // Covers both no window with tooltips and no tool under the mouse.
  if (n < 0) {
    tip->ForgetTool();
    return;
  }
  tip->ShowTool(hit);
  // Works on a copy, because the loop still has to dispatch the original.
  MSG relay = *msg;
  POINT p = msg->pt;
  ::ScreenToClient(hit.hwnd, &p);
  relay.hwnd = hit.hwnd;
  // The tooltip expects client coordinates of the tool's window: screen point (500, 300) with the
  // client origin at (480, 290) becomes (20, 10).
  relay.lParam = MAKELPARAM(p.x, p.y);
  // The coordinates are now client ones, so the non-client messages take the matching client
  // names.
  if (relay.message == WM_NCMOUSEMOVE) relay.message = WM_MOUSEMOVE;
  if (relay.message == WM_NCLBUTTONDOWN) relay.message = WM_LBUTTONDOWN;
  if (relay.message == WM_NCLBUTTONUP) relay.message = WM_LBUTTONUP;
  tip->RelayEvent(&relay);
}
