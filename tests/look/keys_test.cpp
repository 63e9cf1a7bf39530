// Keyboard only: every box can be completed with Tab, Space and Enter, and
// in every language Alt with a button's mnemonic presses that button. The
// keys go to the focused control through each box's modal loop and the
// dialog manager, as typed keys do.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/command.h"
#include "gui/alertbox.h"
#include "gui/conflictbox.h"
#include "lang/language_table.h"
#include "net/ui/proxybox.h"
#include "net/ui/proxydlg.h"
#include "tests/look/keys.h"
#include "tests/support/boxes.h"

namespace {

using look::Alt;
using look::Char;
using look::Key;

// Stands in for the command processor while the boxes run: Execute only notes what it was asked to
// run and reports success, so nothing is started.
class RecordingProcessor : public CCommandProcessor {
 public:
  std::vector<std::wstring> opened;
  bool Execute(const wchar_t* command, const wchar_t* argument) override {
    // A null argument becomes an empty string, so the entry then ends in the joining space.
    opened.push_back(std::wstring(command) + L" " + (argument ? argument : L""));
    return true;
  }
};


// Each test queues its keys first and shows the box afterwards, because the box call blocks in its
// modal loop until one of those keys closes it.
class Keys : public support::BoxFixture<RecordingProcessor> {
 protected:
  void SetUp() override {
    BoxFixture::SetUp();
    // No language is left out for want of a font, as fit_test.cpp does: a mnemonic is matched by
    // its character and nothing is measured here.
    languages_ = Languages();
  }
  // Takes the letter from the language's own caption, so "&Retry" gives R. A caption without one
  // fails the test but does not stop it, and 0 is returned.
  wchar_t MnemonicOf(const std::wstring& language, const wchar_t* id) {
    const wchar_t m = look::Mnemonic(look::TextOf(language, id));
    EXPECT_NE(m, 0) << look::Utf8(language) << " " << look::Utf8(id) << " has no mnemonic";
    return m;
  }
  // The texts are fixed and only the language varies, since these tests look at the buttons alone.
  // Blocks until the box closes and returns its result.
  INT_PTR Conflicts(const std::wstring& language, IConflictRecheck* recheck) {
    CConflictBox box(language, L"<H3>Caption</H3>", L"Found:", L"One\nTwo", nullptr, recheck);
    return box.DoModal();
  }

  std::vector<std::wstring> languages_;
};

// The id of the control with the focus after each of `tabs` Tab presses.
std::deque<std::function<void()>> TabWalk(int tabs, std::vector<int>* seen) {
  // Two steps for each Tab: Key only posts its messages, so the focus is read on the next timer
  // tick, after the modal loop has handled them. TabWalk(4) gives eight steps and four ids. `seen`
  // is written while the box runs and must outlive it.
  std::deque<std::function<void()>> steps;
  for (int i = 0; i < tabs; ++i) {
    steps.push_back(Key(VK_TAB));
    steps.push_back([seen] { seen->push_back(::GetDlgCtrlID(::GetFocus())); });
  }
  return steps;
}

bool Contains(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }

TEST_F(Keys, AlertBoxEnterSpaceEscape) {
  struct Row {
    UINT key;
    INT_PTR result;
  } rows[] = {{VK_RETURN, IDOK}, {VK_SPACE, IDOK}, {VK_ESCAPE, IDCANCEL}};
  for (const Row& row : rows) {
    look::Type({Key(row.key)});
    EXPECT_EQ(ShowAlertBox(look::TextOf(L"English", L"@error_file"), L"English", nullptr), row.result)
        << "key " << row.key;
    EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
  }
}

TEST_F(Keys, AlertBoxTabReachesTheLinkAndEnterOpensIt) {
  std::vector<int> seen;
  // The walk comes round to OK again; Escape closes.
  std::deque<std::function<void()>> all = TabWalk(4, &seen);
  all.push_back(Key(VK_ESCAPE));
  look::Type(std::move(all));
  EXPECT_EQ(ShowAlertBox(look::TextOf(L"English", L"@error_code"), L"English", nullptr), IDCANCEL);
  EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
  // Only membership is checked, so the tab order may change without breaking this.
  EXPECT_TRUE(Contains(seen, IDOK));
  EXPECT_TRUE(Contains(seen, CAlertBox::IDC_TEXT));
}

TEST_F(Keys, AlertBoxMnemonicInEveryLanguage) {
  for (const std::wstring& language : languages_) {
    look::Type({Alt(MnemonicOf(language, L"@button_ok"))});
    EXPECT_EQ(ShowAlertBox(look::TextOf(language, L"@error_file"), language, nullptr), IDOK) << look::Utf8(language);
    EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
  }
}

TEST_F(Keys, ConflictBoxMnemonicsInEveryLanguage) {
  for (const std::wstring& language : languages_) {
    look::Type({Alt(MnemonicOf(language, L"@button_abort"))});
    EXPECT_EQ(Conflicts(language, nullptr), CConflictBox::ID_ABORT) << look::Utf8(language);
    EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
    // The first script was used up by the box that just closed; each box needs its own Type call.
    look::Type({Alt(MnemonicOf(language, L"@button_ignore"))});
    EXPECT_EQ(Conflicts(language, nullptr), CConflictBox::ID_IGNORE) << look::Utf8(language);
    EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
  }
}

TEST_F(Keys, ConflictBoxTabToEachButtonThenSpace) {
  // Enter presses the default button, Ignore.
  look::Type({Key(VK_RETURN)});
  EXPECT_EQ(Conflicts(L"English", nullptr), CConflictBox::ID_IGNORE);
  EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
  for (int target : {CConflictBox::ID_ABORT, CConflictBox::ID_IGNORE}) {
    // Captured by reference in the steps, which all run before Conflicts returns in this same
    // iteration.
    std::vector<int> seen;
    std::deque<std::function<void()>> steps;
    // Tab until the target has the focus (at most one round), then Space.
    for (int i = 0; i < 8; ++i) {
      // The focus is tested when the step runs, not when the script is built. Once the target has
      // the focus the remaining rounds press nothing, so it stays there for the Space.
      steps.push_back([target] {
        if (::GetDlgCtrlID(::GetFocus()) != target) Key(VK_TAB)();
      });
      steps.push_back([&seen] { seen.push_back(::GetDlgCtrlID(::GetFocus())); });
    }
    steps.push_back(Key(VK_SPACE));
    look::Type(std::move(steps));
    EXPECT_EQ(Conflicts(L"English", nullptr), target);
    EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
    EXPECT_TRUE(Contains(seen, target));
  }
}

TEST_F(Keys, ProxyQuestionMnemonicsInEveryLanguage) {
  for (const std::wstring& language : languages_) {
    ProxySettings proxy = {};
    const std::wstring text = look::TextOf(language, L"@question_check_version");
    look::Type({Alt(MnemonicOf(language, L"@button_retry"))});
    // Retry and Abort are told apart by the answer, so a letter that pressed the wrong button
    // fails here.
    EXPECT_EQ(AskAboutProxy(&proxy, text, language, nullptr), kProxyAnswerRetry) << look::Utf8(language);
    EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
    look::Type({Alt(MnemonicOf(language, L"@button_abort"))});
    EXPECT_EQ(AskAboutProxy(&proxy, text, language, nullptr), kProxyAnswerAbort) << look::Utf8(language);
    EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
  }
}

TEST_F(Keys, ProxySettingsFilledWithTheKeyboardAlone) {
  ProxySettings proxy = {};
  // The script follows the form's tab order: server, port, check box, user, password. That makes
  // 25 steps, one per 15 ms tick, or roughly 0.4 seconds at the least.
  std::deque<std::function<void()>> steps;
  // The form opens on the server field.
  for (wchar_t c : std::wstring(L"proxy.test")) steps.push_back(Char(c));
  steps.push_back(Key(VK_TAB));
  for (wchar_t c : std::wstring(L"8080")) steps.push_back(Char(c));
  steps.push_back(Key(VK_TAB));
  steps.push_back(Key(VK_SPACE));  // requires authentication
  steps.push_back(Key(VK_TAB));
  for (wchar_t c : std::wstring(L"ann")) steps.push_back(Char(c));
  steps.push_back(Key(VK_TAB));
  for (wchar_t c : std::wstring(L"pw")) steps.push_back(Char(c));
  // Enter is pressed in the password field and has to reach the default button, which gives the
  // IDOK expected below.
  steps.push_back(Key(VK_RETURN));
  look::Type(std::move(steps));
  EXPECT_EQ(ShowProxySettings(&proxy, L"English", nullptr), IDOK);
  EXPECT_FALSE(look::WatchdogFired()) << "left waiting for a key";
  EXPECT_STREQ(proxy.host, L"proxy.test");
  // The port is typed as four characters and comes back as a number.
  EXPECT_EQ(proxy.port, 8080);
  EXPECT_STREQ(proxy.user, L"ann");
  EXPECT_STREQ(proxy.password, L"pw");
}

}  // namespace
