#include "wizard/wizard_dlg.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "gui/dpi.h"
#include "gui/skindraw.h"
#include "sys/text.h"
#include "wizard/page_paint.h"

namespace {

const DWORD kTemplateStyle = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;  // 0x00C80084
const wchar_t kDefaultCaptions[] = L"< &Back|&Next >|&Cancel|&Finish";
// Indexed by ButtonIndex, like the captions above and m_buttons, so all of them have to keep the
// same order.
const int kIds[] = {ID_WIZBACK, ID_WIZNEXT, IDCANCEL, ID_WIZFINISH};
// Focus order when a layout is applied.
const int kFocusOrder[] = {CWizardDlg::kFinish, CWizardDlg::kBack, CWizardDlg::kNext, CWizardDlg::kCancel};

// Returns the field at a zero-based index in a '|'-separated list, or an empty string when there
// are too few fields. For index 1 of the default captions, the first bar is at 7, so start becomes
// 8 and the result runs up to the bar at 15: "&Next >".
std::wstring Piece(const std::wstring& text, size_t index) {
  size_t start = 0;
  for (size_t n = 0; n < index; ++n) {
    size_t at = text.find(L'|', start);
    if (at == std::wstring::npos) return std::wstring();
    start = at + 1;
  }
  size_t end = text.find(L'|', start);
  return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// The template's caption is ANSI text converted to UTF-16.
std::wstring TemplateCaption() { return sys::FromAnsi("Wizard"); }

}  // namespace

CWizardDlg::CWizardDlg(HWND parent)
    : CDialog(0, parent),
      m_handCursor(::LoadCursorW(nullptr, IDC_HAND)),
      m_template(kTemplateStyle, 0, 0, 0, 150, 200, TemplateCaption().c_str()) {}

int CWizardDlg::ButtonId(int index) { return kIds[index < 0 || index >= kButtonCount ? 0 : index]; }

INT_PTR CWizardDlg::DoModal() {
  // The constructor gives the base class template id 0, so the in-memory template has to be set
  // before the modal loop starts.
  InitModalIndirect(m_template.Get(), m_parent);
  return CDialog::DoModal();
}

void CWizardDlg::AddPage(CWizardPage* page) {
  if (!page) return;
  page->SetWizard(this);
  m_pages.push_back(page);
  // m_active starts at -1, so only the first page added changes it.
  if (m_active < 0) m_active = 0;
}

CWizardPage* CWizardDlg::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return m_pages[static_cast<size_t>(index)];
}

CWizardPage* CWizardDlg::GetActivePage() const { return GetPage(m_active); }

BOOL CWizardDlg::OnInitDialog() {
  if (!CDialog::OnInitDialog()) return FALSE;
  // The header, the pages and the buttons cover the whole client area: the
  // frame's own background would only be painted over.
  ModifyStyle(0, WS_CLIPCHILDREN);

  // The header's images give its height; its window is made once the frame
  // has its final size (below), at its final place.
  m_header.SetImages(m_headerImages[0], m_headerImages[1], m_headerImages[2]);
  m_headerHeight = m_header.BandHeight();

  HFONT guiFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));  // stock object
  SetFont(guiFont, false);

  // Each button is made with its final caption, font, skin and size: under
  // Wine every later change of a made window is a round trip to the server
  // (and a skinned button's restyling a redraw), ~1 ms per button.
  // Made in their keyboard order (Finish, Back, Next, Cancel), ahead of the
  // pages and the header: the first layout finds them in order.
  for (int i : kFocusOrder) {
    SButtonLook look;
    wchar_t caption[128] = {};
    if (::LoadStringW(::GetModuleHandleW(nullptr), static_cast<UINT>(kIds[i]), caption, 128) > 0)
      look.caption = caption;
    else
      look.caption = Piece(kDefaultCaptions, static_cast<size_t>(i));
    look.font = guiFont;
    look.skin = m_buttonBitmap;
    GetButtonLook(i, &look);
    const RECT size = MapDialogRect(RECT{0, 0, look.widthDu, 14});
    DWORD style = WS_CHILD | WS_TABSTOP;
    int height = size.bottom;
    if (look.skin) {
      // What SetSkin does to a made button: owner-drawn, a quarter of the skin high.
      m_buttons[i].SetSkin(look.skin);
      style |= BS_OWNERDRAW;
      height = CSkinButton::HeightFor(look.skin);
    }
    m_buttons[i].Create(look.caption.c_str(), style, RECT{0, 0, size.right, height}, m_hWnd,
                        static_cast<UINT>(kIds[i]));
    m_buttons[i].SetFont(look.font, false);
  }

  RECT client = GetClientRect();
  int width = client.right;
  int height = client.bottom;
  // Only the first page is made before the first paint (each page costs
  // 6-9 ms under Wine); the frame takes its size, which every page template
  // shares (465 x 249 dialog units in one font).
  if (!m_pages.empty()) {
    height = 0;
    if (EnsurePage(m_active)) {
      const RECT r = GetActivePage()->GetWindowRect();
      if (r.right - r.left > width) width = r.right - r.left;
      height = r.bottom - r.top;
    }
  }

  // Sized and, without an owner, centred on the screen in one move: under
  // Wine each move of the frame is a round trip to the server and a
  // reconfiguration of its X window.
  RECT wr{0, 0, width, m_headerHeight + height};
  ::AdjustWindowRectEx(&wr, GetStyle(), FALSE, GetExStyle());
  const int cx = wr.right - wr.left, cy = wr.bottom - wr.top;
  if (m_parent)
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  else
    SetWindowPos(nullptr, (::GetSystemMetrics(SM_CXSCREEN) - cx) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - cy) / 2, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // Owner-drawn from the start: CBitmapStatic's own restyling finds nothing to change.
  m_header.Create(L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW,
                  RECT{0, 0, GetClientRect().right, m_headerHeight}, m_hWnd, 0xFFFF);
  OnButtonsCreated();
  // The frame is shown once, by DoModal after this returns: every caption,
  // size and page set up to here is painted once, not as it changes. The
  // button row is laid out by the first page's SetButtons, or after it.
  m_laidOut = false;

  if (CWizardPage* page = GetActivePage()) {
    page->OnSetActive();
    page->ShowWindow(SW_SHOW);
  }
  if (!m_laidOut) LayoutButtons();
  // A timer's message comes only once nothing is left to paint: the other
  // pages are made after the first page has been drawn, and not before the
  // shown window has answered its first callers (the window manager, a
  // screen reader, a driver asking for the caption): a page made in between
  // held their next answer up by its 6-10 ms under Wine.
  for (int i = 0; i < GetPageCount(); ++i) {
    if (!m_pages[static_cast<size_t>(i)]->m_hWnd) {
      SetTimer(kPagesTimer, kFirstPagesDelayMs);
      break;
    }
  }
  return TRUE;
}

bool CWizardDlg::EnsurePage(int index) {
  CWizardPage* page = GetPage(index);
  if (!page || !m_hWnd) return false;
  if (page->m_hWnd) return true;
  page->OnBeforeCreate();
  page->Create(page->TemplateId(), m_hWnd);
  if (!page->m_hWnd) return false;
  // A page template without WS_CHILD makes a window the frame only owns.
  if (::GetParent(page->m_hWnd) != m_hWnd) ::SetParent(page->m_hWnd, m_hWnd);
  page->SetWindowPos(nullptr, 0, m_headerHeight, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void CWizardDlg::OnTimer(UINT_PTR id) {
  if (id != kPagesTimer) {
    CDialog::OnTimer(id);
    return;
  }
  // One page a tick, so that input and the engine's messages are answered
  // in between; a page that cannot be made is not tried again here.
  if (m_nextDeferred == 0) SetTimer(kPagesTimer, USER_TIMER_MINIMUM);
  while (m_nextDeferred < GetPageCount() && m_pages[static_cast<size_t>(m_nextDeferred)]->m_hWnd)
    ++m_nextDeferred;
  if (m_nextDeferred < GetPageCount()) EnsurePage(m_nextDeferred++);
  if (m_nextDeferred >= GetPageCount()) KillTimer(kPagesTimer);
}

// May be called before the window exists: the flags are then only stored, and OnInitDialog applies
// them.
void CWizardDlg::SetButtons(DWORD flags) {
  m_buttonFlags = flags;
  LayoutButtons();
}

void CWizardDlg::LayoutButtons() {
  if (!m_hWnd) return;
  m_laidOut = true;
  static const DWORD kShown[] = {WIZB_BACK, WIZB_NEXT, WIZB_CANCEL, WIZB_FINISH};
  static const DWORD kDisabled[] = {WIZB_BACK_DISABLED, WIZB_NEXT_DISABLED, WIZB_CANCEL_DISABLED,
                                    WIZB_FINISH_DISABLED};
  // Only what differs is changed: under Wine each show, move and restack
  // of a child is a round trip to the server, and a visible skinned button
  // redraws itself on each.
  bool visible[kButtonCount] = {}, enabled[kButtonCount] = {};
  for (int i = 0; i < kButtonCount; ++i) {
    enabled[i] = (m_buttonFlags & kShown[i]) != 0;
    visible[i] = enabled[i] || (m_buttonFlags & kDisabled[i]) != 0;
  }
  // Shown and enabled first, the focus moved, and only then hidden and
  // disabled: a focused button hidden or disabled hands the focus to the
  // frame, whose dialog handling passes it on again (~1 ms under Wine).
  for (int i = 0; i < kButtonCount; ++i) {
    if (!visible[i]) continue;
    if (enabled[i] && !m_buttons[i].IsWindowEnabled()) m_buttons[i].EnableWindow(true);
    if ((m_buttons[i].GetStyle() & WS_VISIBLE) == 0) m_buttons[i].ShowWindow(SW_SHOW);
  }
  // The focus stays on a button that stays usable (the one just pressed, as
  // a rule); otherwise it goes to the first usable one in keyboard order.
  // Each move is ~0.8 ms under Wine, and pages that want another button
  // focus it themselves: Next focused away and back cost ~1.7 ms a switch.
  const HWND focus = ::GetFocus();
  bool focusKept = false;
  for (int i = 0; i < kButtonCount; ++i)
    focusKept = focusKept || (enabled[i] && focus == m_buttons[i].m_hWnd);
  const auto first = std::find_if(std::begin(kFocusOrder), std::end(kFocusOrder),
                                  [&enabled](int i) { return enabled[i]; });
  if (!focusKept && first != std::end(kFocusOrder)) m_buttons[*first].SetFocus();
  for (int i = 0; i < kButtonCount; ++i) {
    if (!visible[i]) {
      if ((m_buttons[i].GetStyle() & WS_VISIBLE) != 0) m_buttons[i].ShowWindow(SW_HIDE);
    } else if (!enabled[i] && m_buttons[i].IsWindowEnabled()) {
      m_buttons[i].EnableWindow(false);
    }
  }

  const RECT client = GetClientRect();
  auto sizeOf = [](CSkinButton& b) {
    RECT r = b.GetWindowRect();
    return SIZE{r.right - r.left, r.bottom - r.top};
  };
  // Margins and gaps are pixels at 96 DPI.
  const int gap = ScalePx(kButtonGap);
  const int y = (m_layoutFlags & 0x2) ? client.bottom - ScalePx(m_margins.bottom) - sizeOf(m_buttons[0]).cy
                                      : ScalePx(m_margins.top);
  auto place = [](CSkinButton& b, int x, int y) {
    const RECT now = ChildRect(b.m_hWnd);
    if (now.left != x || now.top != y)
      b.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  int x = ScalePx(m_margins.left);
  for (int i = kBack; i <= kNext; ++i) {
    if (!visible[i]) continue;
    place(m_buttons[i], x, y);
    x += sizeOf(m_buttons[i]).cx + gap;
  }
  int right = client.right - ScalePx(m_margins.right);
  for (int i : {static_cast<int>(kCancel), static_cast<int>(kFinish)}) {
    if (!visible[i]) continue;
    const int cx = sizeOf(m_buttons[i]).cx;
    place(m_buttons[i], right - cx, y);
    right -= cx + gap;
  }

  // Keyboard order Finish, Back, Next, Cancel, ahead of the pages.
  bool inOrder = ::GetWindow(m_hWnd, GW_CHILD) == m_buttons[kFocusOrder[0]].m_hWnd;
  for (size_t k = 1; inOrder && k < sizeof(kFocusOrder) / sizeof(kFocusOrder[0]); ++k)
    inOrder = ::GetWindow(m_buttons[kFocusOrder[k - 1]].m_hWnd, GW_HWNDNEXT) == m_buttons[kFocusOrder[k]].m_hWnd;
  HWND after = HWND_TOP;
  for (int i : kFocusOrder) {
    if (inOrder) break;
    m_buttons[i].SetWindowPos(after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = m_buttons[i].m_hWnd;
  }
}

void CWizardDlg::SwitchTo(int index) {
  CWizardPage* old = GetActivePage();
  CWizardPage* next = GetPage(index);
  if (!old || !next) return;
  EnsurePage(index);
  // Under Wine a visible skinned button redraws itself at once on every
  // caption, focus, enable and style change (AlphaBlend is software there),
  // and hiding the old page repaints the frame beneath it: with the frame's
  // drawing held, each window is painted once, after the switch.
  const bool hold = m_switchDepth == 0 && (GetStyle() & WS_VISIBLE) != 0;
  const std::wstring caption = hold ? GetWindowText() : std::wstring();
  // What each button shows now. One still waiting for a paint is left
  // without a look (no window's equals it): holding the frame's drawing
  // drops the paints pending, so it is drawn again whatever it shows.
  ButtonLooks shown;
  for (int i = 0; hold && i < kButtonCount; ++i)
    if (m_buttons[i].m_hWnd && !::GetUpdateRect(m_buttons[i].m_hWnd, nullptr, FALSE))
      shown[i] = m_buttons[i].GetLook();
  if (hold) SendMessage(WM_SETREDRAW, FALSE, 0);
  ++m_switchDepth;
  old->OnKillActive();
  old->ShowWindow(SW_HIDE);
  m_active = index;
  next->OnSetActive();
  next->SetWindowPos(nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  --m_switchDepth;
  if (!hold || !m_hWnd) return;
  SendMessage(WM_SETREDRAW, TRUE, 0);
  // What the engine thread sent meanwhile is taken before the page is drawn:
  // the settings page's folder follows the licence's acceptance at once, and
  // taken after the switch it drew the folder's text a second time, with the
  // empty folder shown for a moment. Taken with the frame drawn again and the
  // switch over, a message may show a box or make a switch of its own as at
  // any other time; the page is then drawn once more.
  MSG pending;
  ::PeekMessageW(&pending, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  if (m_hWnd) RedrawAfterSwitch(GetActivePage(), caption != GetWindowText(), shown);
}

namespace {

// Controls whose WM_PRINTCLIENT draws what their WM_PAINT draws, all client
// area (a frame would be left to WM_NCPAINT).
bool PrintsAsItPaints(HWND hwnd) {
  static const wchar_t* const kClasses[] = {L"Static", L"Button", L"ComboBox", L"msctls_progress32"};
  if (!IsAllClientArea(hwnd)) return false;
  wchar_t cls[32] = {};
  ::GetClassNameW(hwnd, cls, 32);
  for (const wchar_t* name : kClasses)
    if (::lstrcmpiW(cls, name) == 0) return true;
  return false;
}

}  // namespace

// Under Wine each window's own paint costs ~0.5-1 ms besides its drawing
// (the paint DC, its erase, the class's dispatch): the settings page, the
// page and eight controls, took ~17 ms to paint window by window after a
// switch and ~11 ms drawn here in one go (measured in the process).
bool CWizardDlg::PaintPageAtOnce(HWND page) {
  CClientDC screen(page);
  if (!screen) return false;
  // Bottom of the z-order first, as they overlap on screen.
  std::vector<std::pair<HWND, RECT>> printed;
  std::vector<HWND> others;  // visible, left to paint themselves
  SIZE largest{1, 1};
  for (HWND child = ::GetWindow(::GetWindow(page, GW_CHILD), GW_HWNDLAST); child;
       child = ::GetWindow(child, GW_HWNDPREV)) {
    if (!::IsWindowVisible(child)) continue;
    if (!PrintsAsItPaints(child)) {
      others.push_back(child);
      continue;
    }
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    largest.cx = std::max(largest.cx, r.right - r.left);
    largest.cy = std::max(largest.cy, r.bottom - r.top);
    printed.emplace_back(child, r);
  }
  // Each control draws into a scratch bitmap of its own origin: the
  // controls of Wine's classes clip their drawing to their client rectangle
  // taken as device coordinates, whatever the DC's origin. Their background
  // is the page's, copied in first. The scratch is the largest control's
  // size: a page-sized buffer (~1.1 MiB) held while the installation starts
  // raised the run's peak working set by as much.
  CMemDC scratch(screen);
  CBitmap scratchBits(::CreateCompatibleBitmap(screen, largest.cx, largest.cy));
  if (!scratch || !scratchBits) return false;
  CSelectObject keep(scratch, scratchBits);
  // Straight onto the window: the page's background and then each control,
  // as their own paints would draw them, in one pass.
  ::SendMessageW(page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<HDC>(screen)), 0);
  for (const auto& [child, r] : printed) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int saved = ::SaveDC(scratch);
    ::BitBlt(scratch, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::IntersectClipRect(scratch, 0, 0, w, h);
    ::SendMessageW(child, WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<HDC>(scratch)), 0);
    ::SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(static_cast<HDC>(scratch)), PRF_CLIENT);
    ::RestoreDC(scratch, saved);
    ::BitBlt(screen, r.left, r.top, w, h, scratch, 0, 0, SRCCOPY);
  }
  // The page and all its children validated in one call (one for each
  // window cost ~0.15 ms under Wine); the visible ones not drawn here, drawn
  // over by the page's background, are then given all of themselves again.
  ::RedrawWindow(page, nullptr, nullptr, RDW_VALIDATE | RDW_NOERASE | RDW_NOFRAME | RDW_ALLCHILDREN);
  for (HWND child : others) ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  return true;
}

void CWizardDlg::RedrawAfterSwitch(CWizardPage* page, bool captionChanged,
                                   const ButtonLooks& before) {
  // A new caption: the title bar was not drawn while held.
  if (captionChanged) SendMessage(WM_NCPAINT, 1, 0);
  // The pages cover the frame below the header and share one size, so the
  // active page and the buttons above it are all that a switch changes. A
  // page does not clip its children: invalidating it includes them.
  const bool drawn = page && page->m_hWnd && page->PaintsAtOnceAfterSwitch() &&
                     PaintPageAtOnce(page->m_hWnd);
  if (page && page->m_hWnd && !drawn) ::InvalidateRect(page->m_hWnd, nullptr, TRUE);
  // A button that looks as before still shows right: the held frame dropped
  // only drawing of what changed. Most switches keep one or two of them
  // (~1.4 ms a button drawn under Wine). With the page drawn, the changed
  // ones are drawn now too, so the switch is painted when it returns; a page
  // left to its paint takes them with it.
  for (int i = 0; i < kButtonCount; ++i)
    if (m_buttons[i].m_hWnd && m_buttons[i].GetLook() != before[i]) {
      ::InvalidateRect(m_buttons[i].m_hWnd, nullptr, TRUE);
      if (drawn) ::UpdateWindow(m_buttons[i].m_hWnd);
    }
}

void CWizardDlg::GoNext() {
  CWizardPage* page = GetActivePage();
  // The page is asked before the range check, so OnWizardNext also runs on the last page, where
  // its consent leads nowhere. GoBack does the same on the first page.
  if (!page || !page->OnWizardNext()) return;
  if (m_active + 1 >= GetPageCount()) return;
  SwitchTo(m_active + 1);
}

void CWizardDlg::GoBack() {
  CWizardPage* page = GetActivePage();
  if (!page || !page->OnWizardBack()) return;
  if (m_active < 1) return;
  SwitchTo(m_active - 1);
}

// Jumps without asking OnWizardNext or OnWizardBack, so the current page can't refuse.
void CWizardDlg::SetActivePage(int index) {
  if (!GetActivePage() || index < 0 || index >= GetPageCount()) return;
  SwitchTo(index);
}

void CWizardDlg::FinishWizard() {
  CWizardPage* page = GetActivePage();
  if (!page) return;
  page->OnWizardFinish();
  EndDialog(ID_WIZFINISH);
}

BOOL CWizardDlg::OnCommand(WPARAM wp, LPARAM lp) {
  if (HIWORD(wp) == BN_CLICKED) {
    switch (LOWORD(wp)) {
      case ID_WIZBACK: GoBack(); return TRUE;
      case ID_WIZNEXT: GoNext(); return TRUE;
      case ID_WIZFINISH: FinishWizard(); return TRUE;
      default: break;
    }
  }
  // Cancel has no case above, so IDCANCEL is left to the base class.
  return CDialog::OnCommand(wp, lp);
}

BOOL CWizardDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    // Swallowed here, since the dialog manager would turn Escape into IDCANCEL.
    if (msg->wParam == VK_ESCAPE) return TRUE;
    if (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE) {
      HWND focus = ::GetFocus();
      for (int i = 0; i < kButtonCount; ++i) {
        if (focus != m_buttons[i].m_hWnd || !m_buttons[i].IsWindowVisible()) continue;
        m_buttons[i].SetFocus();
        // Takes the same route as a mouse click, so OnCommand stays the one place that acts on the
        // buttons.
        SendMessage(WM_COMMAND, MAKEWPARAM(kIds[i], BN_CLICKED),
                    reinterpret_cast<LPARAM>(m_buttons[i].m_hWnd));
        return TRUE;
      }
      // Enter on a page's control goes to that control itself: the dialog
      // manager would turn it into IDOK for the frame.
      if (msg->wParam == VK_RETURN) {
        ::TranslateMessage(msg);
        ::DispatchMessageW(msg);
        return TRUE;
      }
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

// The offset counts from the right edge, so the logo follows the frame's width: at width 400, an
// offset of 120 and a logo width of 100 give 280 to 380. The default zeros give an empty
// rectangle, which contains no point.
RECT CWizardDlg::LogoRect() const {
  const RECT client = GetClientRect();
  const int left = client.right - m_logoOffset;
  const int top = client.top + m_logoTop;
  return RECT{left, top, left + m_logoWidth, top + m_logoHeight};
}

BOOL CWizardDlg::OnSetCursor(HWND hwnd, UINT hitTest, UINT message) {
  POINT pt{};
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  const RECT logo = LogoRect();
  if ((hwnd == m_hWnd || hwnd == m_header.m_hWnd) && ::PtInRect(&logo, pt)) {
    ::SetCursor(m_handCursor);
    // TRUE ends the processing, otherwise the default handling would set another cursor.
    return TRUE;
  }
  return CDialog::OnSetCursor(hwnd, hitTest, message);
}

void CWizardDlg::OnLButtonDown(UINT flags, POINT pt) {
  const RECT logo = LogoRect();
  if (::PtInRect(&logo, pt)) {
    // With the mouse captured, the button-up message arrives here even when the pointer has left
    // the window.
    SetCapture();
    m_logoPressed = true;
    if (::GetFocus() != m_hWnd) SetFocus();
  }
  CDialog::OnLButtonDown(flags, pt);
}

void CWizardDlg::OnLButtonUp(UINT flags, POINT pt) {
  if (m_logoPressed) {
    // The flag and the capture are cleared before OnLogoClicked, so a handler that opens another
    // window doesn't start with the mouse still captured.
    m_logoPressed = false;
    ::ReleaseCapture();
    OnLogoClicked();
  }
  CDialog::OnLButtonUp(flags, pt);
}

INT_PTR CWizardDlg::OnToolHitTest(POINT pt, SToolHit* hit) {
  const RECT logo = LogoRect();
  // A result of -1 means no tool at this point, which is also the answer while the tooltip text is
  // empty.
  if (!::PtInRect(&logo, pt) || m_logoToolTip.empty() || !hit) return -1;
  hit->hwnd = m_hWnd;
  hit->id = 1;
  hit->rect = logo;
  hit->text = m_logoToolTip;
  return 1;
}
