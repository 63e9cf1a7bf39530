// The markup text controls in a real dialog on the test display, driven
// through their messages: mouse, keyboard through the dialog's own loop step
// (tooltips, PreTranslateMessage, dialog keys), focus, enable state, the
// tab-child and size messages, tooltips and the accessibility objects.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "gui/installerlink.h"
#include "gui/msaa.h"
#include "sys/latebind.h"
#include "wcl/dialog.h"

namespace {

// The tool ids the tooltip test expects are kText plus a link index, so link 1 is tool 201. The
// gaps of 100 keep such sums apart from the other control ids.
constexpr int kBefore = 100, kText = 200, kAfter = 300, kOther = 400;

// Counts the owner-draw requests and still draws through the base class, so a test can tell how
// often the text was painted. The using declaration makes the tool hit test callable from the
// tests.
class TestLink : public CInstallerLink {
 public:
  using CInstallerLink::OnToolHitTest;
  int paints = 0;

 protected:
  void DrawItem(DRAWITEMSTRUCT* dis) override {
    ++paints;
    CInstallerLink::DrawItem(dis);
  }
};

// Takes the place of an installer page: it binds two markup texts and records which link was
// activated, in order.
class TestDialog : public CDialog {
 public:
  TestLink link;
  CInstallerLink plain;  // a text without links
  std::vector<int> clicks;

  // The ids must match the items that Open puts into the template, since binding is what turns
  // those plain statics into markup controls.
  void DoDataExchange() override {
    BindControl(kText, link);
    BindControl(kOther, plain);
  }
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    // The notification carries the control id in the low word and the code in the high word, but
    // not the link. The index has to be asked from the control while the message is handled.
    if (LOWORD(wp) == kText && HIWORD(wp) == STN_LINKCLICK) {
      clicks.push_back(link.GetClickedLink());
      return TRUE;
    }
    // Other commands, such as those of the two buttons, keep the dialog's usual handling.
    return CDialog::OnCommand(wp, lp);
  }
  // The step the dialog's modal loop runs for each queued message.
  bool Step(MSG* msg) { return PreTranslateInLoop(msg); }
};

// Each test gets a fresh dialog. Open builds and shows it, Key and Mouse feed it input and drain
// the queue before they return, and TearDown destroys it. Checks can therefore follow an input
// call directly.
class Control : public ::testing::Test {
 protected:
  void SetUp() override {
    InsertResourceModule(::GetModuleHandleW(nullptr));
    ::CoInitialize(nullptr);
    ::SetCursorPos(1200, 1000);  // away from where the dialog opens
  }
  // The window goes first, while COM is still initialised, and messages left in the queue are used
  // up so that they do not reach the next test.
  void TearDown() override {
    dlg_.DestroyWindow();
    Drain();
    ::CoUninitialize();
  }

  // A dialog with a button, the text control, a second button and a text
  // without links; the text is `markup`, `cx` dialog units wide.
  // With paint false nothing is painted yet: no message has been dispatched.
  void Open(const wchar_t* markup, short cx = 200, short cy = 60, bool paint = true) {
    CDialogTemplate t(WS_POPUP | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME, 0, 0, 0, 260, 160,
                      L"test");
    t.SetFont(8, L"Tahoma");
    // The order of AddItem calls is the tab order: Before, the text, After, the second text. The
    // 0x80 items are the buttons and the 0x82 items the static texts. The statics get no
    // WS_TABSTOP here; a control that has it later got it from the binding.
    t.AddItem(0x80, L"Before", kBefore, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 14);
    t.AddItem(0x82, markup, kText, WS_CHILD | WS_VISIBLE | SS_LEFT, 5, 25, cx, cy);
    t.AddItem(0x80, L"After", kAfter, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 100, 50, 14);
    t.AddItem(0x82, L"<B>No</B> links here", kOther, WS_CHILD | WS_VISIBLE | SS_LEFT, 5, 120,
              150, 14);
    tmpl_ = t.Get();
    // The dialog is created from a copy held by the fixture, because the template object is local
    // to this function and the copy stays valid for as long as the dialog object.
    bytes_.assign(reinterpret_cast<const BYTE*>(tmpl_), reinterpret_cast<const BYTE*>(tmpl_) + t.SizeInBytes());
    ASSERT_TRUE(dlg_.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()), nullptr));
    ::SetForegroundWindow(dlg_.m_hWnd);
    ::SetActiveWindow(dlg_.m_hWnd);
    // Without this step the window keeps its update region, which the test of queries before the
    // first paint depends on.
    if (paint) Paint();
  }
  void Paint() {
    ::RedrawWindow(dlg_.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // RDW_UPDATENOW has already painted before RedrawWindow returned. Draining delivers what was
    // queued meanwhile, for example accessibility events.
    Drain();
  }
  // Empties this thread's queue the way the modal loop does: the dialog sees a message first, and
  // what it does not take is translated and dispatched.
  void Drain() {
    MSG msg;
    // The limit of 1000 ends the loop even if a window never validates itself, since WM_PAINT
    // comes back for as long as an update region is left.
    for (int i = 0; i < 1000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      // Tab and the other dialog keys are handled in Step, so skipping it would send them straight
      // to the focused control. The handle is checked because TearDown drains after the window is
      // destroyed.
      if (dlg_.m_hWnd && dlg_.Step(&msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  // Posts the key-down and key-up to the window that has the focus now. Both are queued before
  // either is handled, so a Tab that moves the focus still leaves its key-up with the old window.
  void Key(UINT vk, bool shift = false) {
    BYTE keys[256];
    ::GetKeyboardState(keys);
    // The high bit marks a key as held down in the thread's keyboard state, which is where code
    // handling Tab can see whether Shift is pressed.
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, vk, 1);
    ::PostMessageW(::GetFocus(), WM_KEYUP, vk, 0xC0000001);
    // The messages must be handled before Shift is released below, otherwise a Shift+Tab would be
    // processed as a plain Tab.
    Drain();
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
  }
  POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Gives the centre of the link's first piece in client coordinates. For a link that wraps, this
  // is a point on its first line.
  POINT LinkPoint(int i) {
    RECT f;
    dlg_.link.GetLinkRects(i, &f, nullptr, nullptr);
    return Center(f);
  }
  // The real pointer goes there too, so that leave tracking sees it inside.
  void Mouse(UINT msg, POINT pt) {
    // The message takes client coordinates and the pointer takes screen coordinates, so the same
    // point is needed in both forms.
    POINT screen = pt;
    ::ClientToScreen(dlg_.link.m_hWnd, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(dlg_.link.m_hWnd, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                   MAKELPARAM(pt.x, pt.y));
    // Moving the pointer can queue a mouse message of its own, which is handled here before the
    // caller checks anything.
    Drain();
  }
  HWND Focus() { return ::GetFocus(); }

  TestDialog dlg_;
  const DLGTEMPLATE* tmpl_ = nullptr;
  std::vector<BYTE> bytes_;
};

// Link indexes count from 0 and accessibility child ids from 1, so "second" is link 1 and child 2
// in the tests below.
const wchar_t kTwoLinks[] = L"Read <A>the first link</A> or <A LINK=\"@link_1\">second</A> now.";

TEST_F(Control, BindingKeepsMarkupAndShowsPlainText) {
  Open(kTwoLinks);
  EXPECT_EQ(dlg_.link.GetMarkup(), kTwoLinks);
  EXPECT_EQ(dlg_.link.GetWindowText(), L"Read the first link or second now.");
  // The template created the control as SS_LEFT. Binding switches the type to owner-draw, and the
  // type is a field of several bits, so it is compared through the mask.
  EXPECT_EQ(dlg_.link.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
  EXPECT_TRUE(dlg_.link.GetStyle() & WS_TABSTOP);
  EXPECT_TRUE(dlg_.link.GetStyle() & SS_NOTIFY);
  // The tab stop is given for the links, so a text that has markup but no link stays out of the
  // tab order.
  EXPECT_FALSE(dlg_.plain.GetStyle() & WS_TABSTOP);
  ASSERT_EQ(dlg_.link.GetLinkCount(), 2);
  EXPECT_STREQ(dlg_.link.GetLink(0)->tag, L"<A>");
  EXPECT_STREQ(dlg_.link.GetLink(1)->tag, L"<A LINK=\"@link_1\">");
}

TEST_F(Control, HoverAndPressActivateTheLink) {
  Open(kTwoLinks);
  Mouse(WM_MOUSEMOVE, LinkPoint(1));
  EXPECT_EQ(dlg_.link.GetHoveredLink(), 1);
  // Child 2 is link 1, the one under the pointer.
  EXPECT_TRUE(dlg_.link.GetAccState(2) & STATE_SYSTEM_HOTTRACKED);
  Mouse(WM_LBUTTONDOWN, LinkPoint(1));
  EXPECT_TRUE(dlg_.link.IsPressed());
  EXPECT_EQ(Focus(), dlg_.link.m_hWnd);
  EXPECT_EQ(dlg_.link.GetFocusedLink(), 1);
  EXPECT_TRUE(dlg_.link.GetAccState(2) & STATE_SYSTEM_PRESSED);
  // With the capture held, the release reaches the control even if the pointer has left it by
  // then.
  EXPECT_EQ(::GetCapture(), dlg_.link.m_hWnd);
  Mouse(WM_LBUTTONUP, LinkPoint(1));
  EXPECT_FALSE(dlg_.link.IsPressed());
  EXPECT_EQ(dlg_.clicks, std::vector<int>{1});
  // Moving off every link ends the hover.
  RECT c = dlg_.link.GetClientRect();
  // Two pixels in from the bottom right corner is still inside the client area but beyond the
  // short text.
  Mouse(WM_MOUSEMOVE, POINT{c.right - 2, c.bottom - 2});
  EXPECT_EQ(dlg_.link.GetHoveredLink(), -1);
}

// Where a press starts and where it ends, in both press styles. A press on a
// link is taken back when the release is off that link (like a push button);
// with the press-anywhere style the control is one button and a release
// anywhere activates the link under the pointer, or link 0.
TEST_F(Control, ReleaseActivatesOnlyThePressedLink) {
  constexpr int kOutside = -1;
  struct Row {
    const char* name;
    DWORD style;
    int press;    // link index, or kOutside
    int release;  // link index, or kOutside
    std::vector<int> clicks;
  };
  const DWORD kAnywhere = LINKSTYLE_UNDERLINE_HOVER | LINKSTYLE_PRESS_ANYWHERE;
  const Row rows[] = {
      {"on the link it was pressed on", 2, 1, 1, {1}},
      {"dragged off every link", 2, 1, kOutside, {}},
      {"dragged onto another link", 2, 1, 0, {}},
      {"a press outside every link is no press", 2, kOutside, 1, {}},
      {"anywhere: outside to outside", kAnywhere, kOutside, kOutside, {0}},
      {"anywhere: dragged off a link", kAnywhere, 1, kOutside, {0}},
      {"anywhere: released over a link", kAnywhere, kOutside, 1, {1}},
  };
  Open(kTwoLinks);
  const RECT c = dlg_.link.GetClientRect();
  const POINT outside{c.right - 2, c.bottom - 2};
  // Rows with kOutside mean something only if this point really misses both links, so it is
  // checked before the loop.
  ASSERT_EQ(dlg_.link.HitTestLink(outside), -1);
  for (const Row& row : rows) {
    // The rows share one dialog. The clicks are cleared here, and the checks at the end make sure
    // that a row leaves no press or capture behind for the next.
    dlg_.link.SetLinkStyle(row.style);
    dlg_.clicks.clear();
    const POINT press = row.press == kOutside ? outside : LinkPoint(row.press);
    const POINT release = row.release == kOutside ? outside : LinkPoint(row.release);
    // The whole gesture is played, including the moves, because the hovered link changes on the
    // way. In the row "dragged off every link" the press lands on link 1 and the release on the
    // corner, so the list of clicks stays empty.
    Mouse(WM_MOUSEMOVE, press);
    Mouse(WM_LBUTTONDOWN, press);
    Mouse(WM_MOUSEMOVE, release);
    Mouse(WM_LBUTTONUP, release);
    EXPECT_EQ(dlg_.clicks, row.clicks) << row.name;
    EXPECT_FALSE(dlg_.link.IsPressed()) << row.name;
    EXPECT_NE(::GetCapture(), dlg_.link.m_hWnd) << row.name;
  }
}

TEST_F(Control, TabWalksTheLinksAndLeavesTheControl) {
  Open(kTwoLinks);
  ::SetFocus(dlg_.GetDlgItem(kBefore));
  // The control has one place in the tab order but two links. Tab stays inside while there is a
  // further link in its direction, and otherwise the dialog moves the focus on.
  Key(VK_TAB);
  ASSERT_EQ(Focus(), dlg_.link.m_hWnd);
  EXPECT_EQ(dlg_.link.GetFocusedLink(), 0);  // entered forwards: the first link
  Key(VK_TAB);
  EXPECT_EQ(Focus(), dlg_.link.m_hWnd);
  EXPECT_EQ(dlg_.link.GetFocusedLink(), 1);
  Key(VK_TAB);
  EXPECT_EQ(Focus(), dlg_.GetDlgItem(kAfter));  // past the last link
  // Losing the focus clears the focused link, so the next entry can choose the first or the last
  // link by its direction.
  EXPECT_EQ(dlg_.link.GetFocusedLink(), -1);
  Key(VK_TAB, true);
  ASSERT_EQ(Focus(), dlg_.link.m_hWnd);
  EXPECT_EQ(dlg_.link.GetFocusedLink(), 1);  // entered backwards: the last link
  Key(VK_TAB, true);
  EXPECT_EQ(dlg_.link.GetFocusedLink(), 0);
  Key(VK_TAB, true);
  EXPECT_EQ(Focus(), dlg_.GetDlgItem(kBefore));
}

// Enter activates link 0, Tab moves on to link 1 and Space activates that, which gives the clicks
// 0 and 1 in this order. The focus must stay in the control both times.
TEST_F(Control, EnterAndSpaceActivateTheFocusedLink) {
  Open(kTwoLinks);
  ::SetFocus(dlg_.GetDlgItem(kBefore));
  Key(VK_TAB);
  Key(VK_RETURN);
  Key(VK_TAB);
  Key(VK_SPACE);
  EXPECT_EQ(dlg_.clicks, (std::vector<int>{0, 1}));
  EXPECT_EQ(Focus(), dlg_.link.m_hWnd);
}

TEST_F(Control, WithoutLinksKeysGoToTheDialog) {
  Open(L"Only text, <B>no links</B>.");
  EXPECT_FALSE(dlg_.link.GetStyle() & WS_TABSTOP);
  ::SetFocus(dlg_.GetDlgItem(kBefore));
  Key(VK_TAB);
  EXPECT_EQ(Focus(), dlg_.GetDlgItem(kAfter));
  // Tab skips the control, so the focus is put there directly to show that Enter finds no link to
  // activate.
  dlg_.link.SetFocus();
  Key(VK_RETURN);
  EXPECT_TRUE(dlg_.clicks.empty());
}

TEST_F(Control, TabChildMessage) {
  Open(kTwoLinks);
  const UINT msg = CInstallerLink::TabChildMessage();
  ASSERT_NE(msg, 0u);
  // Windows returns the same number for the same registered name, so a container can talk to the
  // control knowing just this string. Changing the string on one side breaks that link.
  EXPECT_EQ(msg, ::RegisterWindowMessageW(L"Korvan Tab Keyboard Child Command"));
  HWND link = dlg_.link.m_hWnd;
  ::SetFocus(dlg_.GetDlgItem(kBefore));
  Key(VK_TAB);
  ASSERT_EQ(dlg_.link.GetFocusedLink(), 0);
  // With wParam 0 the message asks whether Tab would find another link inside the control; lParam
  // 0 means forwards and 1 backwards. On link 0 the answers are 1 and 0, and on link 1 they are
  // swapped.
  EXPECT_EQ(::SendMessageW(link, msg, 0, 0), 1);  // forwards: one more link
  EXPECT_EQ(::SendMessageW(link, msg, 0, 1), 0);  // backwards: none before
  Key(VK_TAB);
  ASSERT_EQ(dlg_.link.GetFocusedLink(), 1);
  EXPECT_EQ(::SendMessageW(link, msg, 0, 0), 0);
  EXPECT_EQ(::SendMessageW(link, msg, 0, 1), 1);
  // Entry direction set by a container.
  ::SetFocus(dlg_.GetDlgItem(kBefore));
  // With wParam 1 the message sets the direction of the next entry instead of asking. Backwards
  // makes the following SetFocus land on the last link, forwards on the first.
  EXPECT_EQ(::SendMessageW(link, msg, 1, 1), 0);
  ::SetFocus(link);
  EXPECT_EQ(dlg_.link.GetFocusedLink(), 1);
  ::SetFocus(dlg_.GetDlgItem(kAfter));
  ::SendMessageW(link, msg, 1, 0);
  ::SetFocus(link);
  EXPECT_EQ(dlg_.link.GetFocusedLink(), 0);
}

TEST_F(Control, DisablingShowsThePlainTextAndEnablingTheMarkup) {
  Open(kTwoLinks);
  dlg_.link.EnableWindow(false);
  Drain();
  // A disabled control gives up owner-draw, so the system's static draws the window text, which is
  // already free of tags.
  EXPECT_NE(dlg_.link.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
  EXPECT_TRUE(dlg_.link.GetAccState(CHILDID_SELF) & STATE_SYSTEM_UNAVAILABLE);
  // The state is reported for a link as well as for the control, because a screen reader can ask
  // about the child alone.
  EXPECT_TRUE(dlg_.link.GetAccState(1) & STATE_SYSTEM_UNAVAILABLE);
  dlg_.link.EnableWindow(true);
  Drain();
  EXPECT_EQ(dlg_.link.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
  EXPECT_FALSE(dlg_.link.GetAccState(CHILDID_SELF) & STATE_SYSTEM_UNAVAILABLE);
}

TEST_F(Control, SameTextTwiceDoesNotRepaint) {
  Open(kTwoLinks);
  HWND link = dlg_.link.m_hWnd;
  ::ValidateRect(link, nullptr);
  ::SetWindowTextW(link, kTwoLinks);
  // The update region was emptied just before, so a region found here could come only from setting
  // the same markup again.
  EXPECT_FALSE(::GetUpdateRect(link, nullptr, FALSE));
  ::SetWindowTextW(link, L"New <A>text</A>");
  EXPECT_TRUE(::GetUpdateRect(link, nullptr, FALSE));
  EXPECT_EQ(dlg_.link.GetWindowText(), L"New text");
  Paint();
  EXPECT_EQ(dlg_.link.GetLinkCount(), 1);
}

TEST_F(Control, NewTextIsPaintedOnceByTheNextPaint) {
  Open(kTwoLinks);
  HWND link = dlg_.link.m_hWnd;
  // Open has already painted the control, so the count starts again from here.
  dlg_.link.paints = 0;
  ::SetWindowTextW(link, L"New <A>text</A>");
  // Nothing is drawn while the text is set; the control stays visible and
  // its whole client waits for the next paint, which draws it once.
  EXPECT_EQ(dlg_.link.paints, 0);
  EXPECT_TRUE(dlg_.link.GetStyle() & WS_VISIBLE);
  RECT update = {};
  EXPECT_TRUE(::GetUpdateRect(link, &update, FALSE));
  const RECT client = dlg_.link.GetClientRect();
  // The new text can be shorter than the old one, so the whole client has to be repainted to
  // remove what was there.
  EXPECT_TRUE(::EqualRect(&update, &client));
  EXPECT_EQ(dlg_.link.GetWindowText(), L"New text");
  Drain();
  EXPECT_EQ(dlg_.link.paints, 1);
  // A hidden control keeps hidden when its text changes.
  dlg_.link.ShowWindow(SW_HIDE);
  ::SetWindowTextW(link, kTwoLinks);
  // WM_SETREDRAW works through the visible style and would show a hidden window when redraw is
  // turned on again. This check catches a text change that does so.
  EXPECT_FALSE(dlg_.link.GetStyle() & WS_VISIBLE);
  EXPECT_EQ(dlg_.link.GetWindowText(), L"Read the first link or second now.");
}

TEST_F(Control, LinkOverThreeLinesHasStartBandAndEnd) {
  // The text is 50 dialog units wide so that the link wraps over at least three lines. A wrapped
  // link is described by three rectangles: the rest of its first line, a full-width band for the
  // lines between, and the start of its last line.
  Open(L"Go <A>one two three four five six seven eight</A> end", 50, 60);
  ASSERT_EQ(dlg_.link.GetLinkCount(), 1);
  const RECT c = dlg_.link.GetClientRect();
  RECT first, band, last;
  dlg_.link.GetLinkRects(0, &first, &band, &last);
  EXPECT_GT(first.left, 0);  // after "Go "
  EXPECT_EQ(first.right, c.right);
  EXPECT_EQ(band.left, 0);
  EXPECT_EQ(band.right, c.right);
  // The pieces must join without a gap or an overlap, or the pointer would lose the link between
  // two lines.
  EXPECT_EQ(band.top, first.bottom);
  EXPECT_EQ(band.bottom, last.top);
  EXPECT_GE(band.bottom - band.top, first.bottom - first.top);  // at least one full line
  EXPECT_EQ(last.left, 0);
  EXPECT_GT(last.right, 2);
  EXPECT_LE(last.right, c.right);
  for (const RECT& r : {first, band, last}) {
    EXPECT_EQ(dlg_.link.HitTestLink(Center(r)), 0);
    Mouse(WM_MOUSEMOVE, Center(r));
    EXPECT_EQ(dlg_.link.GetHoveredLink(), 0);
    // The hover is ended between two pieces, so each of them has to start it again by itself.
    Mouse(WM_MOUSEMOVE, POINT{1, 1});  // on "Go": no link
    EXPECT_EQ(dlg_.link.GetHoveredLink(), -1);
  }
  // Focus rectangles are drawn around all three pieces.
  dlg_.link.SetFocusRect(true);
  // On a white background, a pixel of another colour must have been drawn by the control, which is
  // what the count below looks for.
  dlg_.link.SetBackColor(RGB(255, 255, 255));
  dlg_.link.SetFocus();
  Paint();
  HDC dc = ::GetDC(dlg_.link.m_hWnd);
  // Counts the pixels that are not white along the top edge of a piece. A dotted focus frame
  // leaves some, so the check asks for more than zero and not for a full line.
  auto framed = [&](const RECT& r) {
    int marks = 0;
    for (int x = r.left; x < r.right; ++x)
      if (::GetPixel(dc, x, r.top) != RGB(255, 255, 255)) ++marks;
    return marks;
  };
  EXPECT_GT(framed(first), 0);
  EXPECT_GT(framed(band), 0);
  EXPECT_GT(framed(last), 0);
  ::ReleaseDC(dlg_.link.m_hWnd, dc);
}

TEST_F(Control, CalcTextSizeAndTheSizeMessage) {
  Open(kTwoLinks, 100, 60);
  SIZE direct = {};
  RECT r = dlg_.link.GetClientRect();
  ASSERT_TRUE(dlg_.link.CalcTextSize(&r, &direct));
  // A DC from GetDC comes with the system font, so the control's font is selected first; measuring
  // without it would give another size.
  HDC dc = ::GetDC(dlg_.link.m_hWnd);
  ::SelectObject(dc, dlg_.link.GetFont());
  // The layout writes its result into the rectangle, so it gets a copy and r keeps the client size
  // for the last comparison.
  RECT m = r;
  dlg_.link.LayoutText(dc, &m, true);
  ::ReleaseDC(dlg_.link.m_hWnd, dc);
  EXPECT_EQ(direct.cx, m.right - m.left);
  EXPECT_EQ(direct.cy, m.bottom - m.top);
  EXPECT_LE(direct.cx, r.right);
  SIZE viaMessage = {};
  // With no rectangle in wParam the control measures against its own client area, so the answer
  // must equal the direct call.
  EXPECT_TRUE(::SendMessageW(dlg_.link.m_hWnd, WM_INSTALLERLINK_CALCSIZE, 0,
                             reinterpret_cast<LPARAM>(&viaMessage)));
  EXPECT_EQ(viaMessage.cx, direct.cx);
  EXPECT_EQ(viaMessage.cy, direct.cy);
  // 2000 pixels are wide enough for the whole text on one line, so the result must be wider and
  // lower than the wrapped one.
  RECT wide = {0, 0, 2000, 100};
  SIZE one = {};
  ::SendMessageW(dlg_.link.m_hWnd, WM_INSTALLERLINK_CALCSIZE, reinterpret_cast<WPARAM>(&wide),
                 reinterpret_cast<LPARAM>(&one));
  EXPECT_GT(one.cx, direct.cx);
  EXPECT_LT(one.cy, direct.cy);  // one line instead of several
}

TEST_F(Control, LinkToolTips) {
  Open(kTwoLinks);
  SToolHit hit;
  EXPECT_EQ(dlg_.link.OnToolHitTest(LinkPoint(0), &hit), -1);  // no texts: no tool
  // In a longer list the first entry is not tied to a link and link i uses entry i + 1, so link 1
  // gets "tip two".
  dlg_.link.SetLinkToolTips({L"", L"tip one", L"tip two"});
  EXPECT_EQ(dlg_.link.OnToolHitTest(LinkPoint(1), &hit), kText + 1);
  EXPECT_EQ(hit.text, L"tip two");
  EXPECT_EQ(hit.hwnd, dlg_.link.m_hWnd);
  RECT first;
  dlg_.link.GetLinkRects(1, &first, nullptr, nullptr);
  EXPECT_TRUE(::EqualRect(&hit.rect, &first));
  // A list with a single text serves the links in common, so link 0 shows entry 0 here.
  dlg_.link.SetLinkToolTips({L"for all"});
  EXPECT_EQ(dlg_.link.OnToolHitTest(LinkPoint(0), &hit), kText + 0);
  EXPECT_EQ(hit.text, L"for all");
  EXPECT_EQ(dlg_.link.OnToolHitTest(POINT{1, 1}, &hit), -1);
}

TEST_F(Control, ImageToolTipsHaveTheirOwnLookUntilALinkTipShows) {
  Open(L"<CB_1> first box <CB_1> second box <A>link</A>", 200, 40);
  ASSERT_EQ(dlg_.link.GetImageRects().size(), 2u);
  dlg_.link.SetImageToolTips({L"", L"box one", L"box two"});
  dlg_.link.SetLinkToolTips({L"link tip"});
  SToolHit hit;
  const RECT box2 = dlg_.link.GetImageRects()[1];
  // An image's tool id is its plain index, without the control id that link tools add. Its text is
  // not in the hit record but is asked for later through the callback.
  EXPECT_EQ(dlg_.link.OnToolHitTest(Center(box2), &hit), 1);
  EXPECT_TRUE(hit.callback);
  EXPECT_TRUE(::EqualRect(&hit.rect, &box2));

  // A real tooltip window is needed because the control changes the colours, width and margin of
  // the window named in the notification.
  HWND tip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               dlg_.m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  // The system's colour is read before the control changes it, to compare with at the end.
  const COLORREF back = static_cast<COLORREF>(::SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0));
  for (UINT_PTR id : {0, 1}) {
    NMTTDISPINFOW info = {};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = id;
    info.hdr.code = TTN_NEEDTEXTW;
    ::SendMessageW(dlg_.link.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, id == 0 ? L"box one" : L"box two");
    // This flag makes the tooltip keep the text, so it does not ask again each time it shows the
    // same tool.
    EXPECT_TRUE(info.uFlags & TTF_DI_SETITEM);
  }
  // A tooltip may also ask in the ANSI form, which must give the same text converted to narrow
  // characters.
  NMTTDISPINFOA infoA = {};
  infoA.hdr.hwndFrom = tip;
  infoA.hdr.idFrom = 0;
  infoA.hdr.code = TTN_NEEDTEXTA;
  ::SendMessageW(dlg_.link.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&infoA));
  EXPECT_STREQ(infoA.lpszText, "box one");
  EXPECT_EQ(::SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0), RGB(0xFF, 0xF6, 0xD8));
  EXPECT_EQ(::SendMessageW(tip, TTM_GETTIPTEXTCOLOR, 0, 0), RGB(0x33, 0x33, 0x33));
  // Setting a maximum width is also what allows a tooltip to break its text into several lines.
  EXPECT_EQ(::SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 300);
  RECT margin = {};
  ::SendMessageW(tip, TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
  EXPECT_EQ(margin.left, 4);
  // The link's tooltip comes back in the system's look.
  EXPECT_EQ(dlg_.link.OnToolHitTest(LinkPoint(0), &hit), kText + 0);
  EXPECT_EQ(hit.text, L"link tip");
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0)), back);
  ::DestroyWindow(tip);
}

// Owns one reference and releases it at the end of the scope, before TearDown uninitialises COM.
// Pass it by pointer, as ObjectOf does, since a copy would release the same reference a second
// time.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
};

// The window's client object, as a screen reader gets it.
HRESULT ObjectOf(HWND hwnd, ComPtr<IAccessible>* acc) {
  return sys::late::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), kAccessibleIid,
                                               reinterpret_cast<void**>(&acc->p));
}

// A failed call gives -1 and not 0, so that it cannot pass for an object without children.
long ChildCount(IAccessible* acc) {
  long count = -1;
  return acc->get_accChildCount(&count) == S_OK ? count : -1;
}

// Builds the integer VARIANT that names a child; id 0, CHILDID_SELF, means the control itself. It
// holds no resource, so callers need not clear it.
VARIANT Child(long id) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::wstring Name(IAccessible* acc, long id) {
  BSTR b = nullptr;
  if (acc->get_accName(Child(id), &b) != S_OK || !b) return L"<none>";
  std::wstring s(b, ::SysStringLen(b));
  ::SysFreeString(b);
  return s;
}

long Role(IAccessible* acc, long id) {
  VARIANT v;
  ::VariantInit(&v);
  if (FAILED(acc->get_accRole(Child(id), &v)) || v.vt != VT_I4) return -1;
  return v.lVal;
}

TEST_F(Control, AccessibleNamesRolesAndActions) {
  Open(kTwoLinks);
  ComPtr<IAccessible> acc;
  ASSERT_EQ(sys::late::AccessibleObjectFromWindow(dlg_.link.m_hWnd, static_cast<DWORD>(OBJID_CLIENT),
                                                  kAccessibleIid, reinterpret_cast<void**>(&acc.p)),
            S_OK);
  ASSERT_NE(acc.p, nullptr);
  long count = 0;
  EXPECT_EQ(acc.p->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Name(acc.p, CHILDID_SELF), L"Read the first link or second now.");
  EXPECT_EQ(Name(acc.p, 1), L"the first link");
  EXPECT_EQ(Name(acc.p, 2), L"second");
  EXPECT_EQ(Role(acc.p, CHILDID_SELF), ROLE_SYSTEM_CLIENT);
  EXPECT_EQ(Role(acc.p, 1), ROLE_SYSTEM_LINK);
  // The pointer starts as a value that is not null, so the check below proves that the call
  // cleared it. S_FALSE tells the client that the link has no object of its own and is reached
  // through its parent with a child id.
  IDispatch* childObject = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(acc.p->get_accChild(Child(1), &childObject), S_FALSE);
  EXPECT_EQ(childObject, nullptr);
  BSTR action = nullptr;
  ASSERT_EQ(acc.p->get_accDefaultAction(Child(2), &action), S_OK);
  EXPECT_STREQ(action, L"Click");
  ::SysFreeString(action);
  // The default action takes the same way as a mouse click: the dialog gets the notification and
  // records link 1.
  EXPECT_EQ(acc.p->accDoDefaultAction(Child(2)), S_OK);
  EXPECT_EQ(dlg_.clicks, std::vector<int>{1});
  VARIANT next;
  EXPECT_EQ(acc.p->accNavigate(NAVDIR_NEXT, Child(1), &next), S_OK);
  EXPECT_EQ(next.lVal, 2);
  // There is no wrapping round: after the last link the answer is S_FALSE.
  EXPECT_EQ(acc.p->accNavigate(NAVDIR_NEXT, Child(2), &next), S_FALSE);
  EXPECT_EQ(acc.p->accNavigate(NAVDIR_LASTCHILD, Child(CHILDID_SELF), &next), S_OK);
  EXPECT_EQ(next.lVal, 2);
  // Selecting with the focus flag moves the keyboard focus to the link.
  EXPECT_EQ(acc.p->accSelect(SELFLAG_TAKEFOCUS, Child(2)), S_OK);
  EXPECT_EQ(Focus(), dlg_.link.m_hWnd);
  VARIANT state;
  ASSERT_EQ(acc.p->get_accState(Child(2), &state), S_OK);
  // The comparison is exact, so a leftover pressed or hovered state would fail it. SetUp moves the
  // pointer away from the dialog for such checks.
  EXPECT_EQ(state.lVal, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
  VARIANT focus;
  ASSERT_EQ(acc.p->get_accFocus(&focus), S_OK);
  EXPECT_EQ(focus.lVal, 2);
  // Hit test and location agree.
  long x = 0, y = 0, w = 0, h = 0;
  // Location and hit test both use screen coordinates, so the centre of the reported rectangle
  // must lead back to the same child.
  ASSERT_EQ(acc.p->accLocation(&x, &y, &w, &h, Child(1)), S_OK);
  VARIANT at;
  ASSERT_EQ(acc.p->accHitTest(x + w / 2, y + h / 2, &at), S_OK);
  EXPECT_EQ(at.lVal, 1);

  ComPtr<IAccessible> plain;
  ASSERT_EQ(sys::late::AccessibleObjectFromWindow(dlg_.plain.m_hWnd, static_cast<DWORD>(OBJID_CLIENT),
                                                  kAccessibleIid, reinterpret_cast<void**>(&plain.p)),
            S_OK);
  // The role depends on the links: a control with links is a client area with children, and one
  // without is plain static text.
  EXPECT_EQ(Role(plain.p, CHILDID_SELF), ROLE_SYSTEM_STATICTEXT);
  EXPECT_EQ(Name(plain.p, CHILDID_SELF), L"No links here");
}

struct SLocation {
  long x = 0, y = 0, w = 0, h = 0;
  bool operator==(const SLocation& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
SLocation Location(IAccessible* acc, long id) {
  SLocation l;
  // A failed query gives a negative size, which no real location has, so two results match only if
  // both calls behaved alike.
  if (acc->accLocation(&l.x, &l.y, &l.w, &l.h, Child(id)) != S_OK) l = SLocation{-1, -1, -1, -1};
  return l;
}

// A screen reader may ask as soon as the window exists, before any paint:
// the links are there, named, and where painting will put them.
TEST_F(Control, LinksAreNamedAndPlacedBeforeTheFirstPaint) {
  Open(kTwoLinks, 200, 60, false);
  RECT dirty{};
  // An update region that is still there proves that nothing has been painted. Without this check
  // the test could pass on the layout of an earlier paint.
  ASSERT_TRUE(::GetUpdateRect(dlg_.link.m_hWnd, &dirty, FALSE)) << "already painted";
  ComPtr<IAccessible> acc;
  ASSERT_EQ(ObjectOf(dlg_.link.m_hWnd, &acc), S_OK);
  EXPECT_EQ(ChildCount(acc.p), 2);
  EXPECT_EQ(Name(acc.p, 1), L"the first link");
  EXPECT_EQ(Name(acc.p, 2), L"second");
  const SLocation before[2] = {Location(acc.p, 1), Location(acc.p, 2)};
  EXPECT_GT(before[0].w, 0);
  // The query has to lay out the text to answer, but must leave the update region as it is, or the
  // first real paint would be lost.
  EXPECT_TRUE(::GetUpdateRect(dlg_.link.m_hWnd, &dirty, FALSE)) << "the query painted";
  // A new text before a paint: the query sees the new links.
  ::SetWindowTextW(dlg_.link.m_hWnd, L"<A>one</A> <A>two</A> <A>three</A>");
  // Setting a text makes the old layout invalid, so the next query must count three links although
  // no paint came between.
  EXPECT_EQ(ChildCount(acc.p), 3);
  EXPECT_EQ(Name(acc.p, 3), L"three");
  ::SetWindowTextW(dlg_.link.m_hWnd, kTwoLinks);
  Paint();
  // The object was obtained before the text changed twice and is still used here. Painting must
  // put the links exactly where the query had placed them.
  EXPECT_EQ(Location(acc.p, 1), before[0]);
  EXPECT_EQ(Location(acc.p, 2), before[1]);
}

// A link that shows only a picture (empty words, the picture leading and
// filling the control): named by the words given for it, located on the
// picture, reached by Tab and activated by Enter.
TEST_F(Control, PictureLinkIsNamedAndLocatedByItsPicture) {
  Open(L"<A></A>", 20, 20);
  dlg_.link.SetLeadingImage(20993, nullptr, 22, 22, 0);
  dlg_.link.SetLinkNames({L"go.example/forum"});
  // The control gets the size of its picture, so the link's rectangle must equal the window's, 22
  // by 22 at the same corner.
  dlg_.link.SetWindowPos(nullptr, 0, 0, 22, 22, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ComPtr<IAccessible> acc;
  ASSERT_EQ(ObjectOf(dlg_.link.m_hWnd, &acc), S_OK);
  EXPECT_EQ(ChildCount(acc.p), 1);
  EXPECT_EQ(Name(acc.p, 1), L"go.example/forum");
  // The visible text is empty, so the control takes its own name from the link's given name too.
  EXPECT_EQ(Name(acc.p, CHILDID_SELF), L"go.example/forum");
  EXPECT_EQ(Role(acc.p, 1), ROLE_SYSTEM_LINK);
  RECT window = dlg_.link.GetWindowRect();
  const SLocation whole{window.left, window.top, 22, 22};
  EXPECT_EQ(Location(acc.p, 1), whole);
  VARIANT at;
  // 11 is half of 22, so this is the middle of the picture.
  ASSERT_EQ(acc.p->accHitTest(window.left + 11, window.top + 11, &at), S_OK);
  EXPECT_EQ(at.lVal, 1);
  EXPECT_TRUE(dlg_.link.GetStyle() & WS_TABSTOP);
  ::SetFocus(dlg_.GetDlgItem(kBefore));
  Key(VK_TAB);
  ASSERT_EQ(Focus(), dlg_.link.m_hWnd);
  Key(VK_RETURN);
  EXPECT_EQ(dlg_.clicks, std::vector<int>{0});
}

}  // namespace

namespace {

struct WinEvent {
  DWORD event;
  LONG object, child;
};
std::vector<WinEvent>* g_events = nullptr;  // test-only: the hook has no context
HWND g_watched = nullptr;

// The hook covers the whole desktop, so events of other windows are dropped here. With
// WINEVENT_OUTOFCONTEXT the calls arrive through this thread's message queue, which is why the
// test drains before it looks.
void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                         DWORD) {
  if (g_events && hwnd == g_watched) g_events->push_back({event, object, child});
}

TEST_F(Control, AccessibilityEventsFollowTextFocusAndState) {
  Open(kTwoLinks);
  std::vector<WinEvent> events;
  g_events = &events;
  g_watched = dlg_.link.m_hWnd;
  // The range from CREATE to NAMECHANGE also includes the destroy, focus and state change events
  // that are checked below.
  HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                         &OnWinEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  // Events for the client object alone count, because Windows raises events of its own for the
  // window object.
  auto seen = [&](DWORD event, LONG child) {
    for (const WinEvent& e : events)
      if (e.event == event && e.child == child && e.object == OBJID_CLIENT) return true;
    return false;
  };
  ::SetWindowTextW(dlg_.link.m_hWnd, L"<A>a</A> <A>b</A> <A>c</A>");
  Drain();
  EXPECT_TRUE(seen(EVENT_OBJECT_NAMECHANGE, CHILDID_SELF));
  // Both old links must be reported as gone when the text changes, before new ones take over the
  // same child ids.
  EXPECT_TRUE(seen(EVENT_OBJECT_DESTROY, 2));
  EXPECT_TRUE(seen(EVENT_OBJECT_DESTROY, 1));
  Paint();  // the new links are announced when they are laid out
  for (LONG id = 1; id <= 3; ++id) EXPECT_TRUE(seen(EVENT_OBJECT_CREATE, id)) << id;
  // The list is emptied so that the first announcement is not mistaken for a second one after the
  // next paint.
  events.clear();
  Paint();
  EXPECT_FALSE(seen(EVENT_OBJECT_CREATE, 1));  // announced once
  ::SetFocus(dlg_.GetDlgItem(kBefore));
  Key(VK_TAB);
  Key(VK_TAB);
  Drain();
  EXPECT_TRUE(seen(EVENT_OBJECT_FOCUS, 1));
  EXPECT_TRUE(seen(EVENT_OBJECT_FOCUS, 2));
  dlg_.link.EnableWindow(false);
  Drain();
  EXPECT_TRUE(seen(EVENT_OBJECT_STATECHANGE, CHILDID_SELF));
  ::UnhookWinEvent(hook);
  // The vector is local to this test, so the global pointer must not outlive it.
  g_events = nullptr;
}

}  // namespace

namespace {

// The colour expected in column i and row j of a frame. Red tells the column, green the row and
// blue the frame, so a wrong cell shows which part was mixed up: cell (2, 0) of frame 0 is
// RGB(120, 20, 100), and in frame 2 the blue is 200.
COLORREF SkinCell(int i, int j, int frame) {
  return RGB(20 + 50 * i, 20 + 50 * j, (100 + 50 * frame) & 0xFF);
}

TEST_F(Control, NineGridSkinFillsTheControl) {
  Open(L"", 60, 30);
  CSharedBitmap probe;
  // The probe makes sure that the skin is there with the expected width of 9, three columns of 3
  // pixels, before colours are compared.
  ASSERT_TRUE(probe.Load(25001));
  ASSERT_EQ(probe.GetWidth(), 9);
  // The entries form two pairs, each with the image for the normal state and then for the mouse
  // inside; id 0 means no image. The frames array runs parallel, so the third entry is frame 2 of
  // bitmap 25002.
  const UINT ids[4] = {25001, 0, 25002, 0};
  const BYTE frames[4] = {0, 0, 2, 0};
  dlg_.link.SetBackColor(RGB(255, 255, 255));
  dlg_.link.SetBackground(2, ids, frames);
  Paint();
  const RECT c = dlg_.link.GetClientRect();
  HDC dc = ::GetDC(dlg_.link.m_hWnd);
  auto at = [&](int x, int y) { return ::GetPixel(dc, x, y); };
  const int w = c.right, h = c.bottom;
  EXPECT_EQ(at(1, 1), SkinCell(0, 0, 0));
  EXPECT_EQ(at(w - 2, 1), SkinCell(2, 0, 0));
  EXPECT_EQ(at(1, h - 2), SkinCell(0, 2, 0));
  EXPECT_EQ(at(w - 2, h - 2), SkinCell(2, 2, 0));
  EXPECT_EQ(at(w / 2, 1), SkinCell(1, 0, 0));      // top edge, repeated
  // The right corner cell covers w - 3 to w - 1, so w - 4 is the last pixel of the edge. It must
  // be filled even if the width between the corners is no multiple of the cell.
  EXPECT_EQ(at(w - 4, h - 1), SkinCell(1, 2, 0));  // bottom edge up to the corner
  EXPECT_EQ(at(1, h / 2), SkinCell(0, 1, 0));
  EXPECT_EQ(at(w - 1, h / 2), SkinCell(2, 1, 0));
  EXPECT_EQ(at(w / 2, h / 2), SkinCell(1, 1, 0));  // the centre colour
  // With the mouse inside, state 1 has no image: nothing but the background.
  Mouse(WM_MOUSEMOVE, POINT{w / 2, h / 2});
  Paint();
  EXPECT_EQ(at(1, 1), RGB(255, 255, 255));
  // LinkStyle bit 6 picks the second pair: state 2 is frame 2 of the strip.
  dlg_.link.SetLinkStyle(LINKSTYLE_SECOND_IMAGES);
  Mouse(WM_MOUSELEAVE, POINT{w + 300, h + 300});  // the pointer leaves too
  Paint();
  EXPECT_EQ(at(1, 1), SkinCell(0, 0, 2));
  EXPECT_EQ(at(w / 2, h / 2), SkinCell(1, 1, 2));
  ::ReleaseDC(dlg_.link.m_hWnd, dc);
}

// The size the text needs follows the font: measured again after a new
// font, not answered from the measure made with the old one.
TEST_F(Control, ANewFontIsMeasuredAgain) {
  Open(L"Some text and <A>a link</A>", 300, 60);
  SIZE before = {};
  ASSERT_TRUE(dlg_.link.CalcTextSize(nullptr, &before));
  const HFONT original = dlg_.link.GetFont();  // the dialog's: borrowed
  LOGFONTW lf{};
  ASSERT_TRUE(::GetObjectW(original, sizeof lf, &lf));
  // A negative height is a character height and keeps its sign when doubled, for example -11
  // becomes -22. Otherwise a fixed -32 is used.
  lf.lfHeight = lf.lfHeight < 0 ? lf.lfHeight * 2 : -32;
  CFont big;
  ASSERT_TRUE(big.CreateFontIndirect(lf));
  dlg_.link.SetFont(big, false);
  SIZE after = {};
  ASSERT_TRUE(dlg_.link.CalcTextSize(nullptr, &after));
  EXPECT_GT(after.cx, before.cx);
  EXPECT_GT(after.cy, before.cy);
  // The first font again gives the first size back.
  dlg_.link.SetFont(original, false);
  SIZE again = {};
  ASSERT_TRUE(dlg_.link.CalcTextSize(nullptr, &again));
  EXPECT_EQ(again.cx, before.cx);
  EXPECT_EQ(again.cy, before.cy);
}

TEST_F(Control, MarginsAndLeadingImageShapeTheTextRectangle) {
  Open(L"<A>link</A>", 120, 40);
  SIZE plain = {};
  ASSERT_TRUE(dlg_.link.CalcTextSize(nullptr, &plain));
  CSharedBitmap arrow;
  ASSERT_TRUE(arrow.Load(20993));
  dlg_.link.SetLeadingImage(20993, nullptr, 40, 40, 6);
  SIZE withImage = {};
  dlg_.link.CalcTextSize(nullptr, &withImage);
  // 46 is the image width of 40 plus the gap of 6. The height becomes the image's 40, because one
  // line of text is lower than that.
  EXPECT_EQ(withImage.cx, plain.cx + 46);
  EXPECT_EQ(withImage.cy, 40);
  Paint();
  RECT first;
  dlg_.link.GetLinkRects(0, &first, nullptr, nullptr);
  EXPECT_EQ(first.left, 46);
  const UINT ids[4] = {25001, 0, 0, 0};
  dlg_.link.SetBackground(2, ids, nullptr);
  dlg_.link.SetMargins(RECT{5, 3, 5, 3});
  SIZE withMargins = {};
  dlg_.link.CalcTextSize(nullptr, &withMargins);
  // The margins add on both sides: 5 + 5 to the width and 3 + 3 to the height.
  EXPECT_EQ(withMargins.cx, withImage.cx + 10);
  EXPECT_EQ(withMargins.cy, withImage.cy + 6);
  Paint();
  dlg_.link.GetLinkRects(0, &first, nullptr, nullptr);
  EXPECT_EQ(first.left, 5 + 46);
  EXPECT_EQ(first.top, 3);
}

// Images drawn with the alpha flag are half-transparent orange
// RGB(200, 100, 50) at alpha 128 in straight colour. Over black, source-over
// blending leaves exactly the premultiplied colour, 200 * 128 / 255 = 100 and
// so on; the straight colour drawn as if premultiplied would show 200, 100, 50.
constexpr COLORREF kHalfOrangeOverBlack = RGB(100, 50, 25);

TEST_F(Control, TranslucentLeadingImageBlendsItsStraightColour) {
  Open(L"x", 60, 30);
  dlg_.link.SetBackColor(RGB(0, 0, 0));
  // The top bit of the image id is the alpha flag and the rest is the resource number. The image
  // is 4 by 4 with a gap of 2, so x = 3 is its last column and x = 4 already belongs to the gap.
  dlg_.link.SetLeadingImage(25003u | 0x80000000u, nullptr, 4, 4, 2);
  Paint();
  HDC dc = ::GetDC(dlg_.link.m_hWnd);
  EXPECT_EQ(::GetPixel(dc, 1, 1), kHalfOrangeOverBlack);
  EXPECT_EQ(::GetPixel(dc, 3, 3), kHalfOrangeOverBlack);
  EXPECT_EQ(::GetPixel(dc, 4, 1), RGB(0, 0, 0));  // the gap
  ::ReleaseDC(dlg_.link.m_hWnd, dc);
}

TEST_F(Control, TranslucentSkinBlendsItsStraightColour) {
  Open(L"", 60, 30);
  const UINT ids[4] = {25004, 0, 0, 0};
  // For a skin the alpha flag sits in the top bit of the frame byte, beside the frame number, and
  // not in the image id.
  const BYTE frames[4] = {0x80, 0, 0, 0};  // frame 0, alpha flag
  dlg_.link.SetBackColor(RGB(0, 0, 0));
  dlg_.link.SetBackground(2, ids, frames);
  Paint();
  const RECT c = dlg_.link.GetClientRect();
  HDC dc = ::GetDC(dlg_.link.m_hWnd);
  // A corner and an edge are both checked because an edge is repeated along the side; drawing its
  // pieces over each other would blend twice and give a brighter colour.
  EXPECT_EQ(::GetPixel(dc, 1, 1), kHalfOrangeOverBlack);                      // corner
  EXPECT_EQ(::GetPixel(dc, c.right / 2, 1), kHalfOrangeOverBlack);            // top edge
  EXPECT_EQ(::GetPixel(dc, c.right - 2, c.bottom - 2), kHalfOrangeOverBlack);  // corner
  ::ReleaseDC(dlg_.link.m_hWnd, dc);
}

}  // namespace

namespace {

TEST_F(Control, VerticalAlignmentMovesTheText) {
  Open(L"<A>x</A>", 100, 60);
  const RECT c = dlg_.link.GetClientRect();
  RECT first;
  dlg_.link.GetLinkRects(0, &first, nullptr, nullptr);
  // The line height is taken from the link itself, so the expected positions hold for whatever
  // font the system supplies.
  const int lh = first.bottom - first.top;
  EXPECT_EQ(first.top, 0);
  dlg_.link.SetLinkStyle(LINKSTYLE_VALIGN_BOTTOM);
  Paint();
  dlg_.link.GetLinkRects(0, &first, nullptr, nullptr);
  EXPECT_EQ(first.bottom, c.bottom);
  dlg_.link.SetLinkStyle(LINKSTYLE_VALIGN_CENTER);
  Paint();
  dlg_.link.GetLinkRects(0, &first, nullptr, nullptr);
  // The division rounds down, as the control must: a client height of 98 and a line height of 13
  // give 42.
  EXPECT_EQ(first.top, (c.bottom - lh) / 2);
}

}  // namespace

namespace {

// Pages set their controls' properties on every activation: a value set
// again asks for no paint, another value does.
TEST_F(Control, APropertySetToItsValueAsksForNoPaint) {
  Open(kTwoLinks);
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. The flag chooses
    // between two different values of the property.
    void (*set)(CStaticLink&, bool second);
  };
  const Row rows[] = {
      {"back colour", [](CStaticLink& l, bool b) { l.SetBackColor(b ? RGB(1, 2, 3) : RGB(255, 255, 255)); }},
      {"text colour", [](CStaticLink& l, bool b) { l.SetTextColor(b ? RGB(9, 9, 9) : RGB(0, 0, 0)); }},
      {"link colour", [](CStaticLink& l, bool b) { l.SetLinkColor(b ? RGB(200, 0, 0) : RGB(0, 0, 238)); }},
      {"hover colour", [](CStaticLink& l, bool b) { l.SetHoverLinkColor(b ? RGB(0, 200, 0) : RGB(0, 0, 238)); }},
      {"link style", [](CStaticLink& l, bool b) { l.SetLinkStyle(b ? LINKSTYLE_UNDERLINE : 0); }},
      {"line spacing", [](CStaticLink& l, bool b) { l.SetLineSpacing(b ? 4 : -1); }},
      {"single line", [](CStaticLink& l, bool b) { l.SetSingleLine(b); }},
      {"focus rectangle", [](CStaticLink& l, bool b) { l.SetFocusRect(b); }},
      {"links enabled", [](CStaticLink& l, bool b) { l.SetLinksEnabled(!b); }},
  };
  HWND link = dlg_.link.m_hWnd;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The first value is set and painted before the check, so the result does not depend on the
    // property's default.
    row.set(dlg_.link, false);
    Paint();
    // If a region were left here, the check after the repeated call would prove nothing.
    ASSERT_FALSE(::GetUpdateRect(link, nullptr, FALSE));
    row.set(dlg_.link, false);
    EXPECT_FALSE(::GetUpdateRect(link, nullptr, FALSE));
    row.set(dlg_.link, true);
    EXPECT_TRUE(::GetUpdateRect(link, nullptr, FALSE));
    // The first value is put back and painted, so that the next row starts with a clear update
    // region.
    row.set(dlg_.link, false);
    Paint();
  }
}

TEST_F(Control, HandCursorOverLinksOnly) {
  Open(kTwoLinks);
  HWND link = dlg_.link.m_hWnd;
  POINT pt = LinkPoint(0);
  ::ClientToScreen(link, &pt);
  ::SetCursorPos(pt.x, pt.y);
  // WM_SETCURSOR carries a hit code and a message but no position, so the control has to ask where
  // the pointer is. That is why the pointer is really moved first.
  EXPECT_TRUE(::SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
  const RECT c = dlg_.link.GetClientRect();
  // Here the arrow is set before the message is sent, so that the hand from the first half cannot
  // be mistaken for a new answer.
  POINT off = {c.right - 2, c.bottom - 2};
  ::ClientToScreen(link, &off);
  ::SetCursorPos(off.x, off.y);
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  ::SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
}

}  // namespace
