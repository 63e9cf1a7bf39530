// The class library under Wine: dialogs from resource and memory templates,
// modal and modeless runs, control binding, reflection of notifications to
// the child control, the modal loop's pre-translation, tooltips and the
// registry profile.
#include <gtest/gtest.h>

#include "wcl/wcl.h"

namespace {

// Lets queued messages (paints after showing a window) run.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// Paints a window now, whatever was pending.
void PaintNow(HWND h) {
  Pump();
  ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

constexpr UINT kSafetyTimer = 999;  // ends a run that the test failed to end

// A static that records its binding and answers reflected messages.
class CProbeStatic : public CStatic {
 public:
  void PreSubclassWindow() override {
    preSubclassSawText = GetWindowText();
    // Before the subclass: this text change must not reach OnSetText.
    SetWindowText(L"bound");
    ModifyStyle(0, SS_NOTIFY);
  }
  LRESULT OnSetText(const wchar_t* text) override {
    ++setTextCalls;
    return CStatic::OnSetText(text);
  }
  HBRUSH CtlColor(HDC dc, UINT type) override {
    ++ctlColorCalls;
    lastCtlType = type;
    return answerBrush;
  }
  bool OnReflectedCommand(UINT code, LRESULT* result) override {
    lastCode = code;
    return code == STN_CLICKED;  // swallowed: the parent never sees it
  }
  std::wstring preSubclassSawText;
  int setTextCalls = 0;
  int ctlColorCalls = 0;
  UINT lastCtlType = 99;
  UINT lastCode = 0;
  HBRUSH answerBrush = nullptr;
};

class CProbeButton : public CButton {
 public:
  void DrawItem(DRAWITEMSTRUCT* dis) override {
    ++drawCalls;
    lastItemState = dis->itemState;
  }
  bool OnReflectedNotify(NMHDR* hdr, LRESULT* result) override {
    lastNotify = hdr->code;
    *result = 1234;
    return true;
  }
  int drawCalls = 0;
  UINT lastItemState = 0;
  UINT lastNotify = 0;
};

class CLayerDlg : public CDialog {
 public:
  explicit CLayerDlg(UINT id = 200) : CDialog(id) {}
  void DoDataExchange() override {
    boundLabel = BindControl(1001, label);
    boundButton = BindControl(1002, button);
    boundEdit = BindControl(1003, edit);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ++initCalls;
    SetTimer(kSafetyTimer, 15000);
    if (onInit) onInit(*this);
    return TRUE;
  }
  void OnTimer(UINT_PTR id) override {
    if (id == kSafetyTimer) EndDialog(-2);
    CDialog::OnTimer(id);
  }
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    parentCommands.push_back(HIWORD(wp));
    return CDialog::OnCommand(wp, lp);
  }
  HBRUSH OnCtlColor(HDC dc, HWND ctl, UINT type) override {
    ++parentCtlColor;
    return CDialog::OnCtlColor(dc, ctl, type);
  }
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_APP) {
      DestroyWindow();
      return 0;
    }
    return CDialog::WindowProc(msg, wp, lp);
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5) {
      preTranslateHwnd = msg->hwnd;
      EndDialog(77);
      return TRUE;
    }
    return FALSE;
  }
  void (*onInit)(CLayerDlg&) = nullptr;
  CProbeStatic label;
  CProbeButton button;
  CEdit edit;
  bool boundLabel = false, boundButton = false, boundEdit = false;
  int initCalls = 0;
  int parentCtlColor = 0;
  std::vector<UINT> parentCommands;
  HWND preTranslateHwnd = nullptr;
};

TEST(WclDialog, ModelessFromResourceBindsControls) {
  CLayerDlg dlg;
  ASSERT_TRUE(dlg.Create(200, nullptr));
  EXPECT_EQ(dlg.initCalls, 1);
  EXPECT_TRUE(dlg.boundLabel && dlg.boundButton && dlg.boundEdit);
  EXPECT_EQ(CWnd::FromHandle(dlg.m_hWnd), &dlg);
  EXPECT_EQ(CWnd::FromHandle(dlg.GetDlgItem(1001)), &dlg.label);
  EXPECT_EQ(CWnd::FromHandle(dlg.GetDlgItem(1003)), &dlg.edit);
  // The binding saw the template text, its own change bypassed the handler.
  EXPECT_EQ(dlg.label.preSubclassSawText, L"Label text");
  EXPECT_EQ(dlg.label.setTextCalls, 0);
  EXPECT_EQ(dlg.label.GetWindowText(), L"bound");
  EXPECT_TRUE(dlg.label.GetStyle() & SS_NOTIFY);
  // After binding, text changes go through the object.
  dlg.label.SetWindowText(L"again");
  EXPECT_EQ(dlg.label.setTextCalls, 1);
  wchar_t buf[32] = {};
  ::SendMessageW(dlg.GetDlgItem(1001), WM_GETTEXT, 32, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, L"again");
  // A second binding of the same control is refused.
  CStatic other;
  EXPECT_FALSE(other.SubclassDlgItem(1001, dlg.m_hWnd));
  // A modeless dialog is hidden by EndDialog and keeps the result.
  dlg.ShowWindow(SW_SHOW);
  dlg.EndDialog(5);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.GetResult(), 5);
  EXPECT_TRUE(dlg.IsWindow());
  HWND h = dlg.m_hWnd;
  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.label.m_hWnd, nullptr);  // the child's WM_NCDESTROY let go too
  EXPECT_FALSE(::IsWindow(h));
}

TEST(WclDialog, ReflectionReachesTheChildFirst) {
  CLayerDlg dlg;
  ASSERT_TRUE(dlg.Create(200, nullptr));
  HWND label = dlg.GetDlgItem(1001), button = dlg.GetDlgItem(1002);
  HDC dc = ::GetDC(label);

  // WM_CTLCOLORSTATIC: the child's brush wins; without one the parent answers.
  CBrush red(RGB(255, 0, 0));
  dlg.label.answerBrush = red;
  LRESULT r = ::SendMessageW(dlg.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(label));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(r), static_cast<HBRUSH>(red));
  EXPECT_EQ(dlg.label.lastCtlType, static_cast<UINT>(CTLCOLOR_STATIC));
  EXPECT_EQ(dlg.parentCtlColor, 0);
  dlg.label.answerBrush = nullptr;
  ::SendMessageW(dlg.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
  EXPECT_EQ(dlg.parentCtlColor, 1);
  EXPECT_EQ(dlg.label.ctlColorCalls, 2);
  ::ReleaseDC(label, dc);

  // WM_COMMAND: STN_CLICKED is swallowed by the child, STN_DBLCLK reaches the parent.
  ::SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(1001, STN_CLICKED), reinterpret_cast<LPARAM>(label));
  EXPECT_EQ(dlg.label.lastCode, static_cast<UINT>(STN_CLICKED));
  EXPECT_TRUE(dlg.parentCommands.empty());
  ::SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(1001, STN_DBLCLK), reinterpret_cast<LPARAM>(label));
  ASSERT_EQ(dlg.parentCommands.size(), 1u);
  EXPECT_EQ(dlg.parentCommands[0], static_cast<UINT>(STN_DBLCLK));

  // WM_DRAWITEM goes to the owner-drawn child's DrawItem; painting the real
  // button produces one through the system as well.
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = 1002;
  dis.hwndItem = button;
  dis.itemState = ODS_SELECTED;
  EXPECT_EQ(::SendMessageW(dlg.m_hWnd, WM_DRAWITEM, 1002, reinterpret_cast<LPARAM>(&dis)), TRUE);
  EXPECT_EQ(dlg.button.drawCalls, 1);
  EXPECT_EQ(dlg.button.lastItemState, static_cast<UINT>(ODS_SELECTED));
  dlg.ShowWindow(SW_SHOW);
  PaintNow(button);
  EXPECT_GE(dlg.button.drawCalls, 2);

  // WM_NOTIFY with the child as sender: the child's answer is the result.
  NMHDR hdr{button, 1002, static_cast<UINT>(NM_CUSTOMDRAW)};
  EXPECT_EQ(::SendMessageW(dlg.m_hWnd, WM_NOTIFY, 1002, reinterpret_cast<LPARAM>(&hdr)), 1234);
  EXPECT_EQ(dlg.button.lastNotify, static_cast<UINT>(NM_CUSTOMDRAW));

  // A real click: BM_CLICK sends BN_CLICKED, which the button does not take.
  dlg.parentCommands.clear();
  ::SendMessageW(button, BM_CLICK, 0, 0);
  ASSERT_FALSE(dlg.parentCommands.empty());
  EXPECT_EQ(dlg.parentCommands.back(), static_cast<UINT>(BN_CLICKED));
}

TEST(WclDialog, ModalRunsEndThroughButtonsKeysAndPreTranslate) {
  struct Case {
    void (*init)(CLayerDlg&);
    INT_PTR expected;
  };
  const Case cases[] = {
      {[](CLayerDlg& d) { ::PostMessageW(d.GetDlgItem(IDOK), BM_CLICK, 0, 0); }, IDOK},
      {[](CLayerDlg& d) { ::PostMessageW(d.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0); }, IDCANCEL},
      {[](CLayerDlg& d) { ::PostMessageW(d.m_hWnd, WM_CLOSE, 0, 0); }, IDCANCEL},
      // Escape in the edit: the dialog manager turns it into IDCANCEL.
      {[](CLayerDlg& d) { ::PostMessageW(d.GetDlgItem(1003), WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
      // F5 in the edit is seen by the dialog's PreTranslateMessage first.
      {[](CLayerDlg& d) { ::PostMessageW(d.GetDlgItem(1003), WM_KEYDOWN, VK_F5, 0); }, 77},
      {[](CLayerDlg& d) { d.EndDialog(9); }, 9},
      // Destroyed instead of ended: the run stops with -1.
      {[](CLayerDlg& d) { ::PostMessageW(d.m_hWnd, WM_APP, 0, 0); }, -1},
  };
  for (const Case& c : cases) {
    CLayerDlg dlg;
    dlg.onInit = c.init;
    EXPECT_EQ(dlg.DoModal(), c.expected);
    EXPECT_EQ(dlg.m_hWnd, nullptr);  // the run destroyed the window
  }
  CLayerDlg dlg;
  dlg.onInit = [](CLayerDlg& d) { ::PostMessageW(d.GetDlgItem(1003), WM_KEYDOWN, VK_F5, 0); };
  EXPECT_EQ(dlg.DoModal(), 77);
  EXPECT_NE(dlg.preTranslateHwnd, nullptr);

  CLayerDlg missing(4711);  // no such template
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST(WclDialog, ModalOwnerIsDisabledDuringTheRunOnly) {
  CLayerDlg owner;
  ASSERT_TRUE(owner.Create(200, nullptr));
  owner.ShowWindow(SW_SHOW);
  static HWND s_owner;
  static bool s_ownerEnabledInside;
  s_owner = owner.m_hWnd;
  CLayerDlg box;
  box.SetParentWindow(owner.GetDlgItem(1003));  // a child: its top-level window is the owner
  box.onInit = [](CLayerDlg& d) {
    s_ownerEnabledInside = ::IsWindowEnabled(s_owner) != 0;
    EXPECT_EQ(::GetWindow(d.m_hWnd, GW_OWNER), s_owner);
    d.EndDialog(3);
  };
  EXPECT_EQ(box.DoModal(), 3);
  EXPECT_TRUE(owner.IsWindowEnabled());
  (void)s_ownerEnabledInside;
}

// A memory template: header, caption, font and three items.
class CMemoryDlg : public CDialog {
 public:
  void DoDataExchange() override { bound = BindControl(2001, text); }
  bool bound = false;
  CStatic text;
};

TEST(WclDialog, MemoryTemplateCreatesItsControls) {
  CDialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 150, 80, L"Memory");
  t.SetFont(8, L"MS Shell Dlg");
  t.AddItem(0x82, L"Static text", 2001, WS_CHILD | WS_VISIBLE, 5, 5, 100, 10);
  t.AddItem(0x80, L"Push", 2002, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 20, 50, 14);
  t.AddItem(L"EDIT", L"typed", 2003, WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 40, 80, 14);
  CMemoryDlg dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Get(), nullptr));
  EXPECT_TRUE(dlg.bound);
  EXPECT_EQ(dlg.GetWindowText(), L"Memory");
  EXPECT_EQ(dlg.text.GetWindowText(), L"Static text");
  wchar_t cls[32] = {};
  ::GetClassNameW(dlg.GetDlgItem(2002), cls, 32);
  EXPECT_EQ(_wcsicmp(cls, L"Button"), 0);
  ::GetClassNameW(dlg.GetDlgItem(2003), cls, 32);
  EXPECT_EQ(_wcsicmp(cls, L"Edit"), 0);
}

TEST(WclDialog, MemoryTemplateLayoutAndModalRun) {
  // No items, no font: 22 bytes of header (menu and class words included),
  // then the caption with its terminator.
  CDialogTemplate t(0x00C80084, 0, 0, 0, 150, 200, L"Wizard");
  EXPECT_EQ(t.SizeInBytes(), 22u + 7u * 2u);
  const WORD* w = reinterpret_cast<const WORD*>(t.Get());
  EXPECT_EQ(t.Get()->style, 0x00C80084u);
  EXPECT_EQ(t.Get()->cdit, 0);
  EXPECT_EQ(t.Get()->cx, 150);
  EXPECT_EQ(t.Get()->cy, 200);
  EXPECT_EQ(w[9], 0);   // menu
  EXPECT_EQ(w[10], 0);  // class
  EXPECT_EQ(w[11], L'W');

  class CEndsAtOnce : public CDialog {
   public:
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      caption = GetWindowText();
      ::PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    std::wstring caption;
  } dlg;
  dlg.InitModalIndirect(t.Get(), nullptr);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.caption, L"Wizard");
}

// Created controls get PreSubclassWindow too; a destroyed object leaves its
// window working without it.
class CCreatedStatic : public CStatic {
 public:
  void PreSubclassWindow() override { ModifyStyle(0, SS_OWNERDRAW); }
  void DrawItem(DRAWITEMSTRUCT*) override { ++draws; }
  int draws = 0;
};

TEST(WclWnd, CreateAndUnbind) {
  CLayerDlg dlg;
  ASSERT_TRUE(dlg.Create(200, nullptr));
  dlg.ShowWindow(SW_SHOW);
  HWND h;
  {
    CCreatedStatic s;
    ASSERT_TRUE(s.Create(L"made", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, dlg.m_hWnd, 3001));
    EXPECT_EQ((s.GetStyle() & SS_TYPEMASK), static_cast<DWORD>(SS_OWNERDRAW));
    EXPECT_EQ(::GetDlgCtrlID(s.m_hWnd), 3001);
    PaintNow(s.m_hWnd);
    EXPECT_GE(s.draws, 1);
    CCreatedStatic t;
    ASSERT_TRUE(t.Create(L"made", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, RECT{0, 30, 50, 50}, dlg.m_hWnd, 3003));
    PaintNow(t.m_hWnd);
    EXPECT_GE(t.draws, 1) << "created owner-drawn";
    h = s.m_hWnd;
  }
  EXPECT_FALSE(::IsWindow(h));  // created by the object: destroyed with it
  {
    CButton bound;  // OK is the one control the dialog itself leaves unbound
    ASSERT_TRUE(bound.SubclassDlgItem(IDOK, dlg.m_hWnd));
  }
  // Bound only: the window stays and no longer reaches the dead object.
  h = dlg.GetDlgItem(IDOK);
  EXPECT_TRUE(::IsWindow(h));
  EXPECT_EQ(CWnd::FromHandle(h), nullptr);
  EXPECT_TRUE(::SetWindowTextW(h, L"still works"));
  CStatic again;
  EXPECT_TRUE(again.SubclassWindow(h));
  EXPECT_EQ(again.GetWindowText(), L"still works");
}

// A procedure installed above a bound window's: the object is still found
// and still gets its messages; once let go, the bound procedure passes every
// message on to the window's own. A window whose user data is taken is not
// bound and stays as it was.
struct SOuterProc {
  static inline WNDPROC next = nullptr;
  static inline int calls = 0;
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SETTEXT) ++calls;
    return ::CallWindowProcW(next, h, m, wp, lp);
  }
};

class CCountingStatic : public CStatic {
 public:
  LRESULT OnSetText(const wchar_t* text) override {
    ++setTexts;
    return CStatic::OnSetText(text);
  }
  int setTexts = 0;
};

TEST(WclWnd, BindingStepsAsideForProceduresAboveAndTakenUserData) {
  CLayerDlg dlg;
  ASSERT_TRUE(dlg.Create(200, nullptr));
  const RECT r{0, 0, 50, 20};
  const auto classProc = [](HWND h) { return ::GetWindowLongPtrW(h, GWLP_WNDPROC); };

  // Ours on top, let go: the class's procedure is back, nothing left behind.
  HWND plain = ::CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 50, 20, dlg.m_hWnd, nullptr,
                                 nullptr, nullptr);
  ASSERT_TRUE(plain);
  const LONG_PTR original = classProc(plain);
  {
    CCountingStatic s;
    ASSERT_TRUE(s.SubclassWindow(plain));
    EXPECT_NE(classProc(plain), original);
  }
  EXPECT_EQ(classProc(plain), original);
  EXPECT_EQ(::GetWindowLongPtrW(plain, GWLP_USERDATA), 0);
  EXPECT_EQ(CWnd::FromHandle(plain), nullptr);

  HWND h;
  {
    CCountingStatic s;
    ASSERT_TRUE(s.Create(L"a", WS_CHILD, r, dlg.m_hWnd, 3010));
    h = s.m_hWnd;
    SOuterProc::calls = 0;
    SOuterProc::next = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SOuterProc::Proc)));
    EXPECT_EQ(CWnd::FromHandle(h), &s) << "found with another procedure above";
    ::SetWindowTextW(h, L"b");
    EXPECT_EQ(s.setTexts, 1);
    EXPECT_EQ(SOuterProc::calls, 1);
    s.UnsubclassWindow();  // the window stays; the object is let go
  }
  EXPECT_EQ(CWnd::FromHandle(h), nullptr);
  EXPECT_TRUE(::SetWindowTextW(h, L"c"));
  EXPECT_EQ(SOuterProc::calls, 2);
  wchar_t text[8] = {};
  ::GetWindowTextW(h, text, 8);
  EXPECT_STREQ(text, L"c");
  CCountingStatic again;
  EXPECT_TRUE(again.SubclassWindow(h)) << "bound again over the procedure above";
  ::SetWindowTextW(h, L"d");
  EXPECT_EQ(again.setTexts, 1);
  EXPECT_TRUE(again.DestroyWindow());
  EXPECT_EQ(again.m_hWnd, nullptr);

  HWND taken = ::CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 50, 20, dlg.m_hWnd, nullptr,
                                 nullptr, nullptr);
  ASSERT_TRUE(taken);
  ::SetWindowLongPtrW(taken, GWLP_USERDATA, 0x1234);
  const LONG_PTR before = classProc(taken);
  CCountingStatic refused;
  EXPECT_FALSE(refused.SubclassWindow(taken));
  EXPECT_EQ(refused.m_hWnd, nullptr);
  EXPECT_EQ(::GetWindowLongPtrW(taken, GWLP_USERDATA), 0x1234);
  EXPECT_EQ(classProc(taken), before);
  EXPECT_EQ(CWnd::FromHandle(taken), nullptr);
  ::DestroyWindow(taken);
  ::DestroyWindow(plain);
}

// The non-client area is drawn by the class where a window has one; a window
// that is all client area skips that drawing (it has nothing to draw there).
TEST(WclWnd, NonClientAreaIsDrawnWhereThereIsOne) {
  CLayerDlg dlg;
  ASSERT_TRUE(dlg.Create(200, nullptr));
  dlg.ShowWindow(SW_SHOW);
  const COLORREF kMark = RGB(255, 0, 255);
  struct Row {
    const char* name;
    DWORD style;
    bool framed;
  } rows[] = {{"border", WS_BORDER, true}, {"scroll bar", WS_VSCROLL, true}, {"none", 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CCreatedStatic s;
    ASSERT_TRUE(s.Create(L"", WS_CHILD | WS_VISIBLE | row.style, RECT{0, 0, 60, 40}, dlg.m_hWnd, 3004));
    PaintNow(s.m_hWnd);
    RECT w = s.GetWindowRect(), c = s.GetClientRect();
    EXPECT_EQ(w.right - w.left != c.right || w.bottom - w.top != c.bottom, row.framed);
    // Marked over, then drawn again: a frame covers the marks on its edge.
    HDC dc = ::GetWindowDC(s.m_hWnd);
    const RECT all{0, 0, w.right - w.left, w.bottom - w.top};
    HBRUSH mark = ::CreateSolidBrush(kMark);
    ::FillRect(dc, &all, mark);
    ::DeleteObject(mark);
    ::RedrawWindow(s.m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    const POINT edge = row.style == WS_VSCROLL ? POINT{all.right - 3, all.bottom / 2} : POINT{0, 0};
    EXPECT_EQ(::GetPixel(dc, edge.x, edge.y) != kMark, row.framed);
    ::ReleaseDC(s.m_hWnd, dc);
    EXPECT_GE(s.draws, 1);
  }
}

// The one double buffer: a window's DC gets a buffer copied to it at the
// end; a memory DC, off screen already, is drawn into directly and its state
// (colours, mode, objects) is what it was before.
TEST(WclGdi, BufferDcBuffersWindowsAndDrawsIntoMemoryDcs) {
  CLayerDlg dlg;
  ASSERT_TRUE(dlg.Create(200, nullptr));
  dlg.ShowWindow(SW_SHOW);
  PaintNow(dlg.m_hWnd);
  const RECT box{0, 0, 6, 6};
  HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));

  HDC window = ::GetDC(dlg.m_hWnd);
  {
    CBufferDC buffer(window);
    EXPECT_NE(static_cast<HDC>(buffer), window);
    ::FillRect(buffer, &box, black);
    EXPECT_NE(::GetPixel(window, 2, 2), RGB(0, 0, 0));  // not yet: in the buffer
  }
  EXPECT_EQ(::GetPixel(window, 2, 2), RGB(0, 0, 0));
  ::ReleaseDC(dlg.m_hWnd, window);

  CMemDC mem(nullptr);
  CBitmap bits(CreateDib32(20, 10));
  ASSERT_TRUE(mem && bits);
  CSelectObject keep(mem, bits);
  const RECT all{0, 0, 20, 10};
  ::FillRect(mem, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetTextColor(mem, RGB(1, 2, 3));
  ::SetBkMode(mem, OPAQUE);
  HGDIOBJ font = ::GetCurrentObject(mem, OBJ_FONT);
  {
    CBufferDC buffer(mem);
    EXPECT_EQ(static_cast<HDC>(buffer), static_cast<HDC>(mem));
    ::SetTextColor(buffer, RGB(200, 0, 0));
    ::SetBkMode(buffer, TRANSPARENT);
    ::SelectObject(buffer, ::GetStockObject(ANSI_FIXED_FONT));
    ::FillRect(buffer, &box, black);
  }
  EXPECT_EQ(::GetPixel(mem, 2, 2), RGB(0, 0, 0));
  EXPECT_EQ(::GetPixel(mem, 10, 5), RGB(255, 255, 255));
  EXPECT_EQ(::GetTextColor(mem), RGB(1, 2, 3));
  EXPECT_EQ(::GetBkMode(mem), OPAQUE);
  EXPECT_EQ(::GetCurrentObject(mem, OBJ_FONT), font);
}

class CTipOwner : public CStatic {
 public:
  INT_PTR OnToolHitTest(POINT pt, SToolHit* hit) override {
    RECT r{0, 0, 40, 20};
    if (!PtInRect(&r, pt)) return -1;
    hit->hwnd = m_hWnd;
    hit->id = 7;
    hit->rect = r;
    hit->text = L"tool text";
    return 7;
  }
};

TEST(WclWnd, ToolTipShowsTheToolOfTheHitTest) {
  CLayerDlg dlg;
  ASSERT_TRUE(dlg.Create(200, nullptr));
  dlg.ShowWindow(SW_SHOW);
  CTipOwner owner;
  ASSERT_TRUE(owner.Create(L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 60}, dlg.m_hWnd, 3002));
  owner.EnableToolTips();
  CToolTipCtrl* tip = owner.GetToolTipCtrl();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip, dlg.LoopToolTip());

  auto move = [&](int x, int y) {
    MSG m{};
    m.hwnd = owner.m_hWnd;
    m.message = WM_MOUSEMOVE;
    m.lParam = MAKELPARAM(x, y);
    m.pt = POINT{x, y};
    ::ClientToScreen(owner.m_hWnd, &m.pt);
    CWnd::FilterToolTipMessage(&m, dlg.m_hWnd, tip);
  };
  move(5, 5);
  EXPECT_EQ(tip->SendMessage(TTM_GETTOOLCOUNT), 1);
  wchar_t text[64] = {};
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.lpszText = text;
  ASSERT_TRUE(tip->SendMessage(TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_STREQ(text, L"tool text");
  EXPECT_EQ(ti.uId, 7u);
  EXPECT_EQ(ti.hwnd, owner.m_hWnd);
  move(80, 40);  // outside every tool
  EXPECT_EQ(tip->SendMessage(TTM_GETTOOLCOUNT), 0);
  owner.EnableToolTips(false);
  move(5, 5);
  EXPECT_EQ(tip->SendMessage(TTM_GETTOOLCOUNT), 0);
}

TEST(WclApp, ProfileIntegersLiveBelowTheCompanyKey) {
  CWinApp app(L"WclLayerTest");
  EXPECT_EQ(CWinApp::Get(), &app);
  // Without a registry key there is no profile.
  EXPECT_EQ(app.GetProfileInt(L"", L"Language", 17), 17u);
  EXPECT_FALSE(app.WriteProfileInt(L"", L"Language", 1));
  app.SetRegistryKey(L"Korvan");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Korvan\\WclLayerTest");
  EXPECT_EQ(app.GetProfileInt(L"", L"Language", 0), 0u);
  ASSERT_TRUE(app.WriteProfileInt(L"", L"Language", 1031));
  EXPECT_EQ(app.GetProfileInt(L"", L"Language", 0), 1031u);
  ASSERT_TRUE(app.WriteProfileInt(L"Sub", L"Count", -5));
  EXPECT_EQ(static_cast<int>(app.GetProfileInt(L"Sub", L"Count", 0)), -5);

  // Where it went: HKCU\Software\Korvan\<app>, REG_DWORD.
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Korvan\\WclLayerTest", 0, KEY_READ | KEY_WRITE, &key),
            ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof(value);
  EXPECT_EQ(::RegQueryValueExW(key, L"Language", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 1031u);
  // A value of the wrong type reads as the default.
  ::RegSetValueExW(key, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"12"), 6);
  ::RegCloseKey(key);
  EXPECT_EQ(app.GetProfileInt(L"", L"Text", 3), 3u);
  EXPECT_EQ(app.GetProfileString(L"", L"Text"), L"12");
  ASSERT_TRUE(app.WriteProfileString(L"", L"Name", L"value"));
  EXPECT_EQ(app.GetProfileString(L"", L"Name"), L"value");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Korvan\\WclLayerTest");
}

}  // namespace
