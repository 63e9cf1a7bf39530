// The wizard frame with plain test pages on the executable's page templates:
// navigation and its hooks, the button row's flags and layout, keys that
// never close anything, and the logo rectangle.
#include <gtest/gtest.h>

#include <windows.h>

#include "gui/bitmapstorage.h"
#include "tests/wizard/driver.h"
#include "wizard/wizard_dlg.h"

namespace {

// Start-up registers the executable as the images' resource module.
class ResourceModule : public ::testing::Environment {
 public:
  void SetUp() override { InsertResourceModule(::GetModuleHandleW(nullptr)); }
};
const auto* const kResources = ::testing::AddGlobalTestEnvironment(new ResourceModule);

class CTestPage : public CWizardPage {
 public:
  explicit CTestPage(UINT id) : CWizardPage(id) {}
  void OnSetActive() override { ++setActive; }
  void OnKillActive() override { ++killActive; }
  bool OnWizardBack() override { ++back; return allowBack; }
  bool OnWizardNext() override { ++next; return allowNext; }
  bool OnWizardFinish() override { ++finish; return true; }
  int setActive = 0, killActive = 0, back = 0, next = 0, finish = 0;
  bool allowBack = true, allowNext = true;
};

class CTestWizard : public CWizardDlg {
 public:
  CTestWizard() {
    m_headerImages[0] = 30000;
    m_headerImages[1] = 30002;
    m_headerImages[2] = 30001;
    m_logoOffset = 69;
    m_logoTop = 19;
    m_logoWidth = 53;
    m_logoHeight = 22;
  }
  void OnLogoClicked() override { ++logoClicks; }
  INT_PTR HitTest(POINT pt, SToolHit* hit) { return OnToolHitTest(pt, hit); }
  int logoClicks = 0;
};

RECT InClient(HWND parent, HWND child) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

HWND ButtonOf(CTestWizard& w, int index) { return w.Button(index).m_hWnd; }

// Runs the wizard modally under the driver's steps, each of which must come.
INT_PTR RunDriven(CDriver& driver, CWizardDlg& wizard) {
  driver.Start(nullptr);
  const INT_PTR result = wizard.DoModal();
  driver.Stop();
  EXPECT_EQ(driver.Stuck(), "");
  return result;
}

TEST(WizardFrame, NavigationAsksThePagesAndKeepsTheIndexInRange) {
  CTestWizard wizard;
  CTestPage a(103), b(105), c(107);
  wizard.AddPage(&a);
  wizard.AddPage(&b);
  wizard.AddPage(&c);
  EXPECT_EQ(wizard.GetActiveIndex(), 0);
  CDriver driver;
  driver.Then("shown", [&] { return wizard.IsWindow() && a.IsWindowVisible(); }, [&] {
    EXPECT_EQ(a.setActive, 1);
    EXPECT_FALSE(b.IsWindowVisible());
    // Pages are children at the header's foot, without a frame of their own.
    EXPECT_EQ(a.GetStyle() & (WS_CHILD | DS_CONTROL | WS_CAPTION), static_cast<DWORD>(WS_CHILD | DS_CONTROL));
    EXPECT_EQ(InClient(wizard.m_hWnd, a.m_hWnd).top, wizard.HeaderHeight());
    Click(ButtonOf(wizard, CWizardDlg::kNext));
    EXPECT_EQ(a.next, 1);
    EXPECT_EQ(a.killActive, 1);
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    EXPECT_EQ(b.setActive, 1);
    EXPECT_TRUE(b.IsWindowVisible());
    EXPECT_FALSE(a.IsWindowVisible());
    // A page that refuses stays active and is not deactivated.
    b.allowNext = false;
    Click(ButtonOf(wizard, CWizardDlg::kNext));
    EXPECT_EQ(b.next, 1);
    EXPECT_EQ(b.killActive, 0);
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    Click(ButtonOf(wizard, CWizardDlg::kBack));
    EXPECT_EQ(b.back, 1);
    EXPECT_EQ(wizard.GetActiveIndex(), 0);
    // Back on the first page asks it, then does nothing.
    Click(ButtonOf(wizard, CWizardDlg::kBack));
    EXPECT_EQ(a.back, 1);
    EXPECT_EQ(wizard.GetActiveIndex(), 0);
    // Switching without asking; out of range does nothing.
    wizard.SetActivePage(2);
    EXPECT_EQ(wizard.GetActiveIndex(), 2);
    EXPECT_EQ(a.next, 1);
    wizard.SetActivePage(3);
    EXPECT_EQ(wizard.GetActiveIndex(), 2);
    // Next on the last page asks it and stays.
    Click(ButtonOf(wizard, CWizardDlg::kNext));
    EXPECT_EQ(c.next, 1);
    EXPECT_EQ(wizard.GetActiveIndex(), 2);
    wizard.FinishWizard();
    EXPECT_EQ(c.finish, 1);
  });
  EXPECT_EQ(RunDriven(driver, wizard), ID_WIZFINISH);
}

TEST(WizardFrame, OnePageNextAndBackOnlyAsk) {
  CTestWizard wizard;
  CTestPage a(103);
  wizard.AddPage(&a);
  CDriver driver;
  driver.Then("shown", [&] { return wizard.IsWindow() && a.IsWindowVisible(); }, [&] {
    wizard.GoNext();
    wizard.GoBack();
    EXPECT_EQ(a.next, 1);
    EXPECT_EQ(a.back, 1);
    EXPECT_EQ(a.killActive, 0);
    EXPECT_EQ(wizard.GetActiveIndex(), 0);
    wizard.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(RunDriven(driver, wizard), IDCANCEL);
}

TEST(WizardFrame, ButtonRowFollowsTheFlags) {
  CTestWizard wizard;
  CTestPage a(103);
  wizard.AddPage(&a);
  CDriver driver;
  driver.Then("shown", [&] { return wizard.IsWindow() && a.IsWindowVisible(); }, [&] {
    const RECT client = wizard.GetClientRect();
    // Initial flags 149: Back, Next and Finish enabled, Cancel disabled.
    EXPECT_EQ(wizard.GetButtons(), 149u);
    EXPECT_TRUE(wizard.Button(CWizardDlg::kCancel).IsWindowVisible());
    EXPECT_FALSE(wizard.Button(CWizardDlg::kCancel).IsWindowEnabled());
    const RECT cancel = InClient(wizard.m_hWnd, ButtonOf(wizard, CWizardDlg::kCancel));
    const RECT finish = InClient(wizard.m_hWnd, ButtonOf(wizard, CWizardDlg::kFinish));
    EXPECT_EQ(cancel.right, client.right - 34);
    EXPECT_EQ(finish.right, cancel.left - 5);
    EXPECT_EQ(cancel.bottom, client.bottom - 15);
    // Focus: Finish first.
    EXPECT_EQ(::GetFocus(), ButtonOf(wizard, CWizardDlg::kFinish));

    wizard.SetButtons(WIZB_NEXT | WIZB_BACK);  // 5
    const RECT back = InClient(wizard.m_hWnd, ButtonOf(wizard, CWizardDlg::kBack));
    const RECT next = InClient(wizard.m_hWnd, ButtonOf(wizard, CWizardDlg::kNext));
    EXPECT_EQ(back.left, 34);
    EXPECT_EQ(next.left, back.right + 5);
    EXPECT_EQ(next.top, back.top);
    EXPECT_FALSE(wizard.Button(CWizardDlg::kCancel).IsWindowVisible());
    EXPECT_FALSE(wizard.Button(CWizardDlg::kFinish).IsWindowVisible());
    EXPECT_EQ(::GetFocus(), ButtonOf(wizard, CWizardDlg::kBack));

    wizard.SetButtons(WIZB_NEXT_DISABLED);  // 2
    EXPECT_FALSE(wizard.Button(CWizardDlg::kBack).IsWindowVisible());
    EXPECT_TRUE(wizard.Button(CWizardDlg::kNext).IsWindowVisible());
    EXPECT_FALSE(wizard.Button(CWizardDlg::kNext).IsWindowEnabled());
    EXPECT_EQ(InClient(wizard.m_hWnd, ButtonOf(wizard, CWizardDlg::kNext)).left, 34);
    HWND focus = ::GetFocus();
    for (int i = 0; i < CWizardDlg::kButtonCount; ++i) {
      if (wizard.Button(i).IsWindowVisible() && wizard.Button(i).IsWindowEnabled()) {
        EXPECT_NE(focus, ButtonOf(wizard, i));
      }
    }

    wizard.SetButtons(WIZB_FINISH);  // Finish alone takes Cancel's place
    EXPECT_EQ(InClient(wizard.m_hWnd, ButtonOf(wizard, CWizardDlg::kFinish)).right, client.right - 34);
    wizard.EndDialog(IDCANCEL);
  });
  RunDriven(driver, wizard);
}

TEST(WizardFrame, EscapeClosesNothingAndEnterClicksTheFocusedButton) {
  CTestWizard wizard;
  CTestPage a(103), b(105);
  wizard.AddPage(&a);
  wizard.AddPage(&b);
  int ticks = 0;
  CDriver driver;
  driver.Then("shown", [&] { return wizard.IsWindow() && a.IsWindowVisible(); }, [&] {
    wizard.SetButtons(WIZB_NEXT | WIZB_CANCEL);
    // The shared test display gives the keyboard to whichever window asked
    // last (another test's window may have): activation hands the focus back
    // to the control the dialog keeps as its own.
    ::SetForegroundWindow(wizard.m_hWnd);
    ::SetActiveWindow(wizard.m_hWnd);
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageW(::GetDlgItem(a.m_hWnd, 1012), WM_KEYDOWN, VK_ESCAPE, 0);
  });
  driver.Then("escape swallowed", [&] { return ++ticks > 8; }, [&] {
    EXPECT_TRUE(wizard.IsWindow());
    EXPECT_TRUE(wizard.IsWindowVisible());
    EXPECT_EQ(wizard.GetActiveIndex(), 0);
    // Next has the focus (Finish, Back hidden): Enter clicks it.
    EXPECT_EQ(::GetFocus(), ButtonOf(wizard, CWizardDlg::kNext));
    ::PostMessageW(ButtonOf(wizard, CWizardDlg::kNext), WM_KEYDOWN, VK_RETURN, 0);
  });
  driver.Then("enter clicked Next", [&] { return wizard.GetActiveIndex() == 1; }, [&] {
    EXPECT_EQ(a.next, 1);
    EXPECT_TRUE(wizard.IsWindow());
    wizard.EndDialog(IDCANCEL);
  });
  RunDriven(driver, wizard);
}

TEST(WizardFrame, LogoPressedInsideAndReleasedOutsideStillClicks) {
  CTestWizard wizard;
  CTestPage a(103);
  wizard.AddPage(&a);
  CDriver driver;
  driver.Then("shown", [&] { return wizard.IsWindow() && a.IsWindowVisible(); }, [&] {
    const RECT client = wizard.GetClientRect();
    const RECT logo = wizard.LogoRect();
    EXPECT_EQ(logo.left, client.right - 69);
    EXPECT_EQ(logo.top, 19);
    EXPECT_EQ(logo.right - logo.left, 53);
    EXPECT_EQ(logo.bottom - logo.top, 22);
    const POINT inside{logo.left + 5, logo.top + 5};
    wizard.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    wizard.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(wizard.logoClicks, 1);
    // A press outside the logo is nothing.
    wizard.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    wizard.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(wizard.logoClicks, 1);
    SToolHit hit;
    EXPECT_EQ(wizard.HitTest(inside, &hit), -1);  // empty tooltip: no tool
    wizard.SetLogoToolTip(L"Home page");
    EXPECT_EQ(wizard.HitTest(inside, &hit), 1);
    EXPECT_EQ(hit.text, L"Home page");
    EXPECT_TRUE(::EqualRect(&hit.rect, &logo));
    EXPECT_EQ(wizard.HitTest(POINT{5, 5}, &hit), -1);
    wizard.EndDialog(IDCANCEL);
  });
  RunDriven(driver, wizard);
}

}  // namespace
