// The proxy question and the proxy settings form with the executable's own
// templates and texts, driven on the test display as a user would: typed
// characters, clicks on buttons and on the question's links. Nested modal
// runs (the form opened from the question) are driven step by step: each
// step waits for the dialog it expects to be the enabled one.
#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/command.h"
#include "lang/language_table.h"
#include "net/ui/proxybox.h"
#include "net/ui/proxydlg.h"
#include "tests/support/boxes.h"

namespace {

// Each test scripts a modal dialog: Drive queues steps and starts a thread timer, then the test
// calls ShowProxySettings or AskAboutProxy, which blocks while its message loop delivers Tick.
// Tick hands the front step the dialog it was waiting for. The steps read controls, type and
// click, storing what they see in the test's locals, and the expectations mostly run once the call
// has returned.
enum class Kind { Question, Form };
struct Step {
  Kind kind;
  std::function<void(HWND)> act;
};
std::deque<Step> g_steps;  // test-only: the timer callback has no context
int g_ticks = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
  // A script that never finds its dialog must not hang the test: after ~10 s
  // every dialog of the thread is cancelled.
  if (++g_ticks > 500) {
    // The steps go first so that none can act on a dialog that is being cancelled. EndDialog only
    // tells the modal loop to finish, so the window is destroyed as well and the search moves on
    // to the next dialog.
    g_steps.clear();
    while (HWND box = support::FindThreadBox(true)) {
      ::EndDialog(box, -2);
      ::DestroyWindow(box);
    }
  }
  // Drive does not keep the timer's id, so the timer is stopped from its own callback, on the
  // first tick that finds no step left.
  if (g_steps.empty()) {
    ::KillTimer(nullptr, id);
    return;
  }
  HWND box = support::FindThreadBox(true);
  if (!box) return;
  // Control 1024, the server field, exists only in the form, so its presence tells the two dialogs
  // apart.
  const bool isForm = ::GetDlgItem(box, 1024) != nullptr;
  // The wrong dialog is no failure: the step stays queued and the next tick looks again.
  if (isForm != (g_steps.front().kind == Kind::Form)) return;
  // The step leaves the queue before it runs, because its action may open a nested dialog whose
  // loop calls Tick again. Were it still in front, that inner call would wait for the question
  // while the form is the enabled dialog.
  Step step = std::move(g_steps.front());
  g_steps.pop_front();
  step.act(box);
}

// Call this just before the blocking dialog call, in the same scope: the steps capture the test's
// locals by reference.
void Drive(std::vector<Step> steps) {
  g_steps.assign(steps.begin(), steps.end());
  g_ticks = 0;
  ::SetTimer(nullptr, 0, 20, &Tick);
}

// The zeroed buffer makes a missing control read as an empty string; text beyond 511 characters is
// cut.
std::wstring Text(HWND hwnd) {
  wchar_t buf[512] = {};
  ::GetWindowTextW(hwnd, buf, 512);
  return buf;
}
std::wstring Item(HWND box, int id) { return Text(::GetDlgItem(box, id)); }
// SendMessage returns only after the button's handler has run, so the next line of a step sees the
// result.
void Click(HWND box, int id) { ::SendMessageW(::GetDlgItem(box, id), BM_CLICK, 0, 0); }
// Characters as the keyboard would deliver them to the focused edit.
void Type(HWND box, int id, const std::wstring& chars) {
  HWND edit = ::GetDlgItem(box, id);
  ::SetFocus(edit);
  // Sending characters one by one, rather than setting the text, runs the edit's own input
  // handling, which the port's letter filter depends on.
  for (wchar_t c : chars) ::SendMessageW(edit, WM_CHAR, c, 1);
}
// The first typed character replaces the selected text. With an empty text nothing is typed, so
// the old content stays.
void Replace(HWND box, int id, const std::wstring& text) {
  HWND edit = ::GetDlgItem(box, id);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  Type(box, id, text);
}
void ClickLink(HWND box, int index) {
  // The cast succeeds only if control 1018 is attached to a CStaticLink object. On failure the
  // assertion leaves just this helper, and the dialog remains open for later steps or the tick
  // limit.
  auto* link = dynamic_cast<CStaticLink*>(CWnd::FromHandle(::GetDlgItem(box, 1018)));
  ASSERT_NE(link, nullptr);
  // The index counts from 0 and the accessibility child from 1: index 0 is the settings link,
  // passed as 1, and index 1 the download link, passed as 2.
  link->AccDoDefaultAction(index + 1);
}

ProxySettings Record(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password) {
  ProxySettings p{};
  // Starting at 0 lets a test tell a confirmed form, which sets 1, from a cancelled one.
  p.enabled = 0;
  wcsncpy(p.host, host, 255);
  p.port = port;
  wcsncpy(p.user, user, 255);
  wcsncpy(p.password, password, 63);
  return p;
}

class ProxyDialogs : public support::BoxFixture<support::PageRecorder> {
 protected:
  void SetUp() override {
    BoxFixture::SetUp();
    GetLanguageText(L"English", L"@question_check_version", question_);
  }
  std::wstring question_;
};

TEST_F(ProxyDialogs, FormShowsTheRecordWithoutItsPassword) {
  ProxySettings p = Record(L"proxy.example", 3128, L"alice", L"secret");
  std::wstring server, port, user, password, labels[5];
  bool ticked = false, userEnabled = false;
  // Everything is read before the click on Cancel, since the controls are gone once the call
  // returns.
  Drive({{Kind::Form, [&](HWND box) {
            server = Item(box, 1024);
            port = Item(box, 1025);
            user = Item(box, 1026);
            password = Item(box, 1027);
            ticked = ::SendMessageW(::GetDlgItem(box, 1031), BM_GETCHECK, 0, 0) == BST_CHECKED;
            userEnabled = ::IsWindowEnabled(::GetDlgItem(box, 1026)) != 0;
            // The order follows the expected labels below, not the numbers: 1033 is the user
            // name's label and 1032 the password's.
            const int ids[] = {1028, 1029, 1031, 1033, 1032};
            for (int i = 0; i < 5; ++i) labels[i] = Item(box, ids[i]);
            Click(box, IDCANCEL);
          }}});
  EXPECT_EQ(ShowProxySettings(&p, L"English", nullptr), IDCANCEL);
  EXPECT_EQ(server, L"proxy.example");
  EXPECT_EQ(port, L"3128");
  EXPECT_EQ(user, L"alice");
  EXPECT_EQ(password, L"");
  // The box starts ticked because the record has a user name; FormTable relies on the same rule.
  EXPECT_TRUE(ticked);
  EXPECT_TRUE(userEnabled);
  EXPECT_EQ(labels[0], L"Proxy server:");
  EXPECT_EQ(labels[1], L"Port:");
  EXPECT_EQ(labels[2], L"Proxy server requires authentication");
  EXPECT_EQ(labels[3], L"Username:");
  EXPECT_EQ(labels[4], L"Password:");
  // Cancel changes nothing.
  EXPECT_EQ(p.enabled, 0);
  EXPECT_STREQ(p.password, L"secret");
}

// What the user types and presses, and the record after it.
struct FormCase {
  const char* name;
  // A non-empty user means the box starts ticked, so the same click clears it for "alice" and sets
  // it for an empty name.
  const wchar_t* startUser;
  // An empty user or password leaves that field untouched; an empty port clears its field.
  std::wstring server, port, user, password;
  bool tick;  // click the authentication box before typing (toggles it)
  // Selects the button to press and is also the result expected from the call.
  INT_PTR answer;
  std::wstring host, recUser, recPassword;
  int recPort, enabled;
};

TEST_F(ProxyDialogs, FormTable) {
  // Both inputs exceed what the record keeps: 300 characters come back as 255 and 80 as 63.
  const std::wstring longHost(300, L'h');
  const std::wstring longPassword(80, L'p');
  const FormCase cases[] = {
      {"letters in the port are dropped as typed", L"", L"p1", L"80x8y0", L"", L"", false, IDOK,
       L"p1", L"", L"", 8080, 1},
      {"empty port gives 0", L"", L"p2", L"", L"", L"", false, IDOK, L"p2", L"", L"", 0, 1},
      {"credentials when the box is ticked", L"", L"p3", L"3128", L"bob", L"pw", true, IDOK, L"p3",
       L"bob", L"pw", 3128, 1},
      {"clearing the box empties user and password", L"alice", L"p4", L"1", L"", L"", true, IDOK,
       L"p4", L"", L"", 1, 1},
      {"the record's capacities cut long input", L"", longHost, L"99", L"u", longPassword, true,
       IDOK, std::wstring(255, L'h'), L"u", std::wstring(63, L'p'), 99, 1},
      {"cancel keeps the record", L"alice", L"other", L"1", L"", L"", false, IDCANCEL, L"old",
       L"alice", L"secret", 7, 0},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProxySettings p = Record(L"old", 7, c.startUser, L"secret");
    std::wstring portShown;
    Drive({{Kind::Form, [&](HWND box) {
              Replace(box, 1024, c.server);
              // The port is cleared explicitly because Replace with an empty text would leave the
              // record's 7 in place, and the empty-port row expects 0.
              HWND port = ::GetDlgItem(box, 1025);
              ::SendMessageW(port, EM_SETSEL, 0, -1);
              ::SendMessageW(port, WM_CLEAR, 0, 0);
              Type(box, 1025, c.port);
              portShown = Item(box, 1025);
              if (c.tick) Click(box, 1031);
              if (!c.user.empty()) Replace(box, 1026, c.user);
              if (!c.password.empty()) Replace(box, 1027, c.password);
              Click(box, c.answer == IDOK ? IDOK : IDCANCEL);
            }}});
    EXPECT_EQ(ShowProxySettings(&p, L"English", nullptr), c.answer);
    // The field should hold just the typed digits: "80x8y0" must show as "8080" even before OK is
    // pressed.
    std::wstring digits;
    for (wchar_t ch : c.port)
      if (ch >= L'0' && ch <= L'9') digits += ch;
    EXPECT_EQ(portShown, digits);
    EXPECT_EQ(std::wstring(p.host), c.host);
    EXPECT_EQ(p.port, c.recPort);
    EXPECT_EQ(std::wstring(p.user), c.recUser);
    EXPECT_EQ(std::wstring(p.password), c.recPassword);
    EXPECT_EQ(p.enabled, c.enabled);
  }
}

TEST_F(ProxyDialogs, QuestionButtonsAndTexts) {
  struct Row {
    const char* name;
    std::function<void(HWND)> press;
    INT_PTR answer;
  };
  // Escape is sent as the IDCANCEL command that a dialog receives for that key.
  const Row rows[] = {
      {"Retry", [](HWND b) { Click(b, IDRETRY); }, kProxyAnswerRetry},
      {"Abort", [](HWND b) { Click(b, IDABORT); }, kProxyAnswerAbort},
      {"Escape", [](HWND b) { ::SendMessageW(b, WM_COMMAND, IDCANCEL, 0); }, IDCANCEL},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ProxySettings p = Record(L"h", 1, L"", L"");
    std::wstring retry, abort, caption, message;
    Drive({{Kind::Question, [&](HWND box) {
              retry = Item(box, IDRETRY);
              abort = Item(box, IDABORT);
              caption = Text(box);
              message = Item(box, 1018);
              r.press(box);
            }}});
    EXPECT_EQ(AskAboutProxy(&p, question_, L"English", nullptr), r.answer);
    EXPECT_EQ(retry, L"&Retry");
    EXPECT_EQ(abort, L"&Abort");
    std::wstring expected;
    GetLanguageText(L"English", L"@installer_caption", expected);
    EXPECT_EQ(caption, expected);
    EXPECT_EQ(message.find(L'<'), std::wstring::npos) << "markup is not shown as text";
  }
}

TEST_F(ProxyDialogs, DownloadLinkOpensItsPageAndTheQuestionStays) {
  ProxySettings p = Record(L"h", 1, L"", L"");
  bool stillOpen = false;
  // The second step also waits for a question, so it can run only if the link left the dialog
  // open.
  Drive({{Kind::Question, [&](HWND box) { ClickLink(box, 1); }},
         {Kind::Question, [&](HWND box) {
            stillOpen = ::IsWindowVisible(box) != 0;
            Click(box, IDABORT);
          }}});
  EXPECT_EQ(AskAboutProxy(&p, question_, L"English", nullptr), kProxyAnswerAbort);
  EXPECT_TRUE(stillOpen);
  std::wstring link7;
  GetLanguageText(L"English", L"@link_7", link7);
  // Comparing the whole list also proves that the page was opened exactly once.
  EXPECT_EQ(processor_.opened, std::vector<std::wstring>{link7});
}

TEST_F(ProxyDialogs, SettingsLinkConfirmedCountsAsRetry) {
  ProxySettings p = Record(L"old", 1, L"", L"");
  // There is no third step: OK in the form must end the question too, with the retry answer.
  Drive({{Kind::Question, [&](HWND box) { ClickLink(box, 0); }},
         {Kind::Form, [&](HWND box) {
            Replace(box, 1024, L"127.0.0.9");
            Replace(box, 1025, L"3128");
            Click(box, IDOK);
          }}});
  EXPECT_EQ(AskAboutProxy(&p, question_, L"English", nullptr), kProxyAnswerRetry);
  EXPECT_STREQ(p.host, L"127.0.0.9");
  EXPECT_EQ(p.port, 3128);
  EXPECT_EQ(p.enabled, 1);
  EXPECT_TRUE(processor_.opened.empty());
}

TEST_F(ProxyDialogs, SettingsCancelledKeepTheQuestionOpen) {
  ProxySettings p = Record(L"old", 1, L"", L"");
  bool backOnQuestion = false;
  Drive({{Kind::Question, [&](HWND box) { ClickLink(box, 0); }},
         {Kind::Form, [&](HWND box) {
            Replace(box, 1024, L"changed");
            Click(box, IDCANCEL);
          }},
         {Kind::Question, [&](HWND box) {
            // Reached only when the question is enabled again after the form has closed.
            backOnQuestion = true;
            Click(box, IDABORT);
          }}});
  EXPECT_EQ(AskAboutProxy(&p, question_, L"English", nullptr), kProxyAnswerAbort);
  EXPECT_TRUE(backOnQuestion);
  EXPECT_STREQ(p.host, L"old");
  EXPECT_EQ(p.enabled, 0);
}

}  // namespace
