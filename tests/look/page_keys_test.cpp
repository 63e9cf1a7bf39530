// The installer's pages with the keyboard alone, in every language: a whole
// installation is completed with Tab, Space and Enter only (Enter on
// Install, Tab to I Accept and Space, Tab to a check box of the settings
// page and Space, Tab to Next and Enter, Tab to the first link icon and
// Enter, to the second and Space, Tab to the restart check box and Space,
// Tab to Finish and Enter), and the answers the keys gave reach the engine
// and the icons' addresses the browser. Keys are posted to the window that has the focus at that moment,
// so they pass through the window's own modal loop and dialog manager.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/command.h"
#include "lang/language_table.h"
#include "tests/look/drive.h"
#include "tests/look/keys.h"
#include "tests/look/pages.h"
#include "tests/support/boxes.h"

namespace {

using look::Page;
using look::SStep;

// More Tab presses than any page has stops: the focus never came.
constexpr int kMaxTabs = 16;

// Tab until `target` has the focus (one press per tick), then checks it has.
SStep TabTo(const char* name, std::function<HWND()> target, std::string* missed) {
  auto tabs = std::make_shared<int>(0);
  return {name,
          [=] {
            if (::GetFocus() == target() || *tabs >= kMaxTabs) return true;
            ++*tabs;
            look::Key(VK_TAB)();
            return false;
          },
          [=] {
            if (::GetFocus() != target() && missed->empty()) *missed = name;
          }};
}

SStep Press(const char* name, UINT vk) { return {name, [] { return true; }, look::Key(vk)}; }

// The keys that complete each page.
std::vector<SStep> KeysFor(Page page, CInstallWizard& w, std::string* missed) {
  auto button = [&w](int index) { return [&w, index] { return w.Button(index).m_hWnd; }; };
  switch (page) {
    case Page::kStart:
      return {{"window active", [] { return true; },
               [&w] {
                 // The shared test display gives the keyboard to whichever
                 // window asked last: activation hands it back.
                 ::SetForegroundWindow(w.m_hWnd);
                 ::SetActiveWindow(w.m_hWnd);
               }},
              TabTo("focus on Install", button(CWizardDlg::kNext), missed), Press("Enter on Install", VK_RETURN)};
    case Page::kLicence:
      return {TabTo("focus on I Accept", button(CWizardDlg::kNext), missed), Press("Space on I Accept", VK_SPACE)};
    case Page::kSettings:
      return {TabTo("focus on the participation check box",
                    [&w] { return w.SettingsPage().GetDlgItem(1021); }, missed),
              Press("Space on it", VK_SPACE),
              TabTo("focus on the detection check box", [&w] { return w.SettingsPage().GetDlgItem(1022); }, missed),
              Press("Space on it", VK_SPACE), TabTo("focus on Next", button(CWizardDlg::kNext), missed),
              Press("Enter on Next", VK_RETURN)};
    case Page::kFinish:
      return {TabTo("focus on the first link icon", [&w] { return w.FinishPage().IconLink(0); }, missed),
              Press("Enter on it", VK_RETURN),
              TabTo("focus on the second link icon", [&w] { return w.FinishPage().IconLink(1); }, missed),
              Press("Space on it", VK_SPACE),
              TabTo("focus on the restart check box", [&w] { return w.FinishPage().RestartBox().m_hWnd; }, missed),
              Press("Space on it", VK_SPACE), TabTo("focus on Finish", button(CWizardDlg::kNext), missed),
              Press("Enter on Finish", VK_RETURN)};
    case Page::kFinishFailed:
      return {TabTo("focus on Close", button(CWizardDlg::kNext), missed), Press("Enter on Close", VK_RETURN)};
    default:
      return {};
  }
}

class PageKeys : public look::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    SetCommandProcessor(&pages_);
  }
  support::PageRecorder pages_;
};

TEST_F(PageKeys, EveryPageIsCompletedWithTabSpaceAndEnter) {
  for (uint32_t i = 0; i < table_.LanguageCount(); ++i) {
    std::wstring name;
    uint32_t lcid = 0;
    table_.GetLanguageAt(static_cast<ptrdiff_t>(i), name, lcid);
    const std::string language = look::Utf8(name);
    std::string missed;
    bool restartChecked = false;
    auto look = [&](Page page, CInstallWizard& w) {
      if (page == Page::kFinish) restartChecked = w.FinishPage().RestartBox().GetCheck() == BST_CHECKED;
    };
    auto keys = [&](Page page, CInstallWizard& w) { return KeysFor(page, w, &missed); };
    look::CPageWalk walk(table_);
    walk.SetLicence(licence_);
    pages_.opened.clear();
    const look::SWalkResult done = walk.Complete(lcid, look, keys);
    EXPECT_EQ(done.stuck, "") << language;
    EXPECT_EQ(missed, "") << language;
    EXPECT_TRUE(done.finished && done.scriptDone) << language;
    // Space turned participation off and detection on; the restart option,
    // shown checked, was turned off: Finish restarted nothing.
    EXPECT_TRUE(done.settingsAnswered) << language;
    EXPECT_EQ(static_cast<int>(done.settings.cloudParticipation), 0) << language;
    EXPECT_EQ(static_cast<int>(done.settings.detectUnwanted), 1) << language;
    EXPECT_TRUE(restartChecked) << language;
    EXPECT_EQ(walk.Restarts(), 0) << language;
    // Enter on the first icon and Space on the second opened their addresses.
    EXPECT_EQ(pages_.opened, (std::vector<std::wstring>{look::TextOf(name, L"@link_1"), look::TextOf(name, L"@link_2")}))
        << language;

    missed.clear();
    const look::SWalkResult failed = walk.Failed(lcid, [](Page, CInstallWizard&) {}, keys);
    EXPECT_EQ(failed.stuck, "") << language;
    EXPECT_EQ(missed, "") << language;
    EXPECT_TRUE(failed.finished && failed.scriptDone) << language;
  }
}

}  // namespace
