// The alert and conflict boxes run modally on the test display. Each test
// scripts the box from inside its own modal loop (a message posted at
// initialisation), with a real language table and a command processor that
// records what it was asked to open instead of starting a browser.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/command.h"
#include "gui/alertbox.h"
#include "gui/conflictbox.h"
#include "lang/language_table.h"
#include "wcl/dialog.h"

namespace {

// Runs each box in a real modal loop and checks its texts, return value and the pages it asks to
// open. The fixture installs a language table and a recording processor as process-wide objects,
// then builds a template in memory and calls DoModal. OnInitDialog posts a message, WindowProc
// answers it by running the test's script, and the script ends the box so that DoModal returns.
// Scripts copy what they read into captured locals, since the window is gone when the later checks
// run.
const char kDocument[] =
    "<NETINSTALLER_CONFIG><LANGUAGES DEFAULT=\"English\">"
    "<LANGUAGE NAME=\"English\" LCID=\"0409\">"
    "<TEXT ID=\"@button_ok\" VALUE=\"&amp;OK\" />"
    "<TEXT ID=\"@button_abort\" VALUE=\"&amp;Abort\" />"
    "<TEXT ID=\"@button_retry\" VALUE=\"&amp;Retry\" />"
    "<TEXT ID=\"@button_ignore\" VALUE=\"&amp;Ignore\" />"
    "<TEXT ID=\"@installer_caption\" VALUE=\"Install Test\" />"
    "<TEXT ID=\"@av_alert_link\" VALUE=\"<H3><A>How to uninstall</A></H3>\" />"
    "<TEXT ID=\"@uninstall_link\" VALUE=\"https://example.test/uninstall\" />"
    "<TEXT ID=\"@link_3\" VALUE=\"https://example.test/three\" />"
    "<TEXT ID=\"@link_5\" VALUE=\"https://example.test/five\" />"
    "<TEXT ID=\"@link_7\" VALUE=\"https://example.test/seven\" />"
    "<TEXT ID=\"@link_9\" VALUE=\"https://example.test/nine\" />"
    "</LANGUAGE></LANGUAGES></NETINSTALLER_CONFIG>";

class RecordingProcessor : public CCommandProcessor {
 public:
  std::vector<std::pair<std::wstring, std::wstring>> calls;
  // A null argument is recorded as an empty string, so a check against L"" accepts either.
  bool Execute(const wchar_t* command, const wchar_t* argument) override {
    calls.emplace_back(command, argument ? argument : L"");
    return true;
  }
};

// The templates as the resource script lays them out (dialog units).
const DLGTEMPLATE* AlertTemplate(CDialogTemplate& t) {
  t.SetFont(8, L"MS Shell Dlg");
  // 0x80 and 0x82 are the dialog template atoms for the button and static classes. The ids have to
  // match those the box looks up: IDOK for the button and 1018 for the message.
  t.AddItem(0x80, L"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 234, 93, 60, 14);
  t.AddItem(0x82, L"Message", 1018, WS_CHILD | WS_VISIBLE | SS_LEFT, 57, 21, 231, 58);
  t.AddItem(0x82, L"", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 7, 85, 287, 1);
  return t.Get();
}

const DLGTEMPLATE* ConflictTemplate(CDialogTemplate& t) {
  t.SetFont(8, L"MS Shell Dlg");
  // Ids 3, 4 and 5 are the Windows values IDABORT, IDRETRY and IDIGNORE, and the tests expect 3
  // and 5 back from DoModal for Abort and Ignore.
  t.AddItem(0x80, L"Retry", 4, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 176, 165, 60, 14);
  t.AddItem(0x80, L"Ignore", 5, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 242, 165, 60, 14);
  t.AddItem(0x80, L"Abort", 3, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 110, 165, 60, 14);
  // 0x83 is the list box atom. LBS_SORT makes the control order its lines, so tests see them
  // alphabetically and not in the order given.
  t.AddItem(0x83, L"", 1020,
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_SORT | LBS_NOTIFY |
                LBS_NOINTEGRALHEIGHT,
            17, 101, 275, 34);
  t.AddItem(0x82, L"Description", 1001, WS_CHILD | WS_VISIBLE | SS_LEFT, 17, 48, 272, 53);
  t.AddItem(0x82, L"Caption", 1018, WS_CHILD | WS_VISIBLE | SS_LEFT, 57, 21, 231, 28);
  t.AddItem(0x82, L"", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 7, 157, 295, 1);
  t.AddItem(0x82, L"Uninstall", 1019, WS_CHILD | WS_VISIBLE | SS_LEFT, 17, 139, 231, 16);
  return t.Get();
}

// WindowProc takes this value before the box sees it, so the box classes must not use the same
// number for a message of their own.
constexpr UINT WM_SCRIPT = WM_APP + 7;

// A box whose modal loop runs `script` once the box is up.
template <typename Box>
class Scripted : public Box {
 public:
  // The script comes first and the remaining arguments go to the box's constructor. The base is
  // built before script_ is set, which is fine because the script only runs from a message handled
  // later.
  template <typename... Args>
  explicit Scripted(std::function<void(Scripted&)> script, Args&&... args)
      : Box(std::forward<Args>(args)...), script_(std::move(script)) {}
  using Box::GetDlgItem;
  // Gives null when the control is not wrapped by a CStaticLink object, so a test can detect a
  // control that was never bound.
  CStaticLink* Link(int id) {
    return dynamic_cast<CStaticLink*>(CWnd::FromHandle(this->GetDlgItem(id)));
  }
  // Text beyond 255 characters is cut, and a control that does not exist reads as an empty string.
  std::wstring ItemText(int id) {
    wchar_t buf[256] = {};
    ::GetWindowTextW(this->GetDlgItem(id), buf, 256);
    return buf;
  }
  void Paint() { ::RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }

 protected:
  BOOL OnInitDialog() override {
    // The box fills in its controls first. The message is posted, not sent, so the script starts
    // only after initialisation has returned and the modal loop is running.
    const BOOL r = Box::OnInitDialog();
    this->PostMessage(WM_SCRIPT);
    return r;
  }
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_SCRIPT) {
      // Painting is forced before the script, because a posted message is otherwise retrieved
      // ahead of WM_PAINT and the controls would not have been drawn yet.
      Paint();
      script_(*this);
      return 0;
    }
    return Box::WindowProc(msg, wp, lp);
  }

 private:
  std::function<void(Scripted&)> script_;
};

class Boxes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size leaves out the literal's terminating zero.
    table_.LoadFromText(kDocument, sizeof(kDocument) - 1);
    SetLanguageTable(&table_);
    SetCommandProcessor(&processor_);
  }
  void TearDown() override {
    // Both globals are cleared before the fixture's members are destroyed, so neither keeps
    // pointing at a dead object.
    SetCommandProcessor(nullptr);
    SetLanguageTable(nullptr);
  }
  INT_PTR RunAlert(const std::wstring& message, std::function<void(Scripted<CAlertBox>&)> script) {
    // The template object is declared before the box and so outlives it, including the whole modal
    // loop.
    CDialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 301,
                      114, L"placeholder");
    Scripted<CAlertBox> box(std::move(script), message, std::wstring(L"English"), nullptr);
    box.InitModalIndirect(AlertTemplate(t), nullptr);
    return box.DoModal();
  }

  LanguageTable table_;
  RecordingProcessor processor_;
};

using Alert = Scripted<CAlertBox>;
using Conflict = Scripted<CConflictBox>;

TEST_F(Boxes, AlertTakesItsTextsFromTheTableAndEndsWithOk) {
  std::wstring ok, caption, shown;
  const INT_PTR r = RunAlert(L"<B>Disk full.</B>", [&](Alert& box) {
    ok = box.ItemText(IDOK);
    caption = box.GetWindowText();
    shown = box.TextControl().GetWindowText();
    EXPECT_EQ(box.TextControl().GetLinkStyle(), 0u);
    EXPECT_EQ(box.TextControl().GetLinkColor(), RGB(0x00, 0x55, 0x99));
    // The hover colour equals the normal one, so pointing at a link does not recolour it.
    EXPECT_EQ(box.TextControl().GetHoverLinkColor(), RGB(0x00, 0x55, 0x99));
    ::SendMessageW(box.GetDlgItem(IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(ok, L"&OK");
  EXPECT_EQ(caption, L"Install Test");
  EXPECT_EQ(shown, L"Disk full.");
}

TEST_F(Boxes, AlertEscapeGivesTwo) {
  const INT_PTR r = RunAlert(L"text", [&](Alert& box) {
    // This is the command the dialog manager issues for Escape; IDCANCEL is 2, the value expected
    // from DoModal.
    box.PostMessage(WM_COMMAND, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
}

TEST_F(Boxes, AlertWithoutTableStillWorks) {
  // Undoes part of SetUp; TearDown clears the table again without harm.
  SetLanguageTable(nullptr);
  std::wstring ok = L"unset";
  const INT_PTR r = RunAlert(L"<A LINK=\"@link_7\">x</A>", [&](Alert& box) {
    ok = box.ItemText(IDOK);
    // Accessible children count from 1, so this activates the first link.
    box.TextControl().AccDoDefaultAction(1);
    ::SendMessageW(box.GetDlgItem(IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(r, 1);
  // The template's own "OK" is gone too: the box writes the looked-up text even when the lookup
  // finds nothing.
  EXPECT_EQ(ok, L"");
  // The address text is empty then, and the processor still decides.
  ASSERT_EQ(processor_.calls.size(), 1u);
  EXPECT_EQ(processor_.calls[0].second, L"");
}

TEST_F(Boxes, AlertLinksCountOnlyLinksWithAttributes) {
  struct Case {
    const wchar_t* message;
    // Zero-based position among all links in the message, including those without attributes.
    int clicked;
    const wchar_t* opened;  // null: nothing opened
  } cases[] = {
      {L"Download from <A LINK=\"@link_7\">our site</A>.", 0, L"https://example.test/seven"},
      {L"<A>plain</A> then <A LINK=\"@link_3\">target</A>", 0, L"https://example.test/three"},
      {L"<A>plain</A> then <A LINK=\"@link_3\">target</A>", 1, nullptr},
      {L"<a link=\"@LINK_5\">upper</a>", 0, L"https://example.test/five"},
      {L"<A LINK=\"@link_9\">nine is out of range</A>", 0, nullptr},
      {L"<A LINK=\"@other\">not a link id</A>", 0, nullptr},
      {L"<A HREF=\"@link_7\">no LINK attribute</A>", 0, nullptr},
  };
  // The clicked position indexes a list that holds only links with attributes. For a plain link
  // followed by @link_3 that list has one entry, so clicking position 0 opens page three and
  // position 1 finds nothing. @link_9 does have a text in the table, so its null result comes from
  // the id being refused, not from a failed lookup.
  for (const Case& c : cases) {
    // The processor is shared by all cases, so earlier calls have to go before the count is
    // checked.
    processor_.calls.clear();
    RunAlert(c.message, [&](Alert& box) {
      ASSERT_GT(box.TextControl().GetLinkCount(), c.clicked);
      box.TextControl().AccDoDefaultAction(c.clicked + 1);
      box.EndDialog(IDOK);
    });
    const std::string what(c.message, c.message + wcslen(c.message));
    if (!c.opened) {
      EXPECT_TRUE(processor_.calls.empty()) << what;
      continue;
    }
    ASSERT_EQ(processor_.calls.size(), 1u) << what;
    EXPECT_EQ(processor_.calls[0].first, L"gui.webpage.show");
    EXPECT_EQ(processor_.calls[0].second, c.opened) << what;
  }
}

TEST_F(Boxes, AlertLinkByMouse) {
  RunAlert(L"See <A LINK=\"@link_7\">the page</A>.", [&](Alert& box) {
    CStaticLink& link = box.TextControl();
    RECT first;
    link.GetLinkRects(0, &first, nullptr, nullptr);
    // The middle of the link's first rectangle, in the control's client coordinates, which is also
    // what the mouse messages carry.
    const POINT pt = {(first.left + first.right) / 2, (first.top + first.bottom) / 2};
    // The real cursor is moved as well, because sent messages do not change what GetCursorPos
    // reports.
    POINT screen = pt;
    ::ClientToScreen(link.m_hWnd, &screen);
    ::SetCursorPos(screen.x, screen.y);
    const LPARAM at = MAKELPARAM(pt.x, pt.y);
    ::SendMessageW(link.m_hWnd, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(link.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(link.m_hWnd, WM_LBUTTONUP, 0, at);
    box.EndDialog(IDOK);
  });
  ASSERT_EQ(processor_.calls.size(), 1u);
  EXPECT_EQ(processor_.calls[0].second, L"https://example.test/seven");
}

// The wizard side: answers a re-check by sending the box the new state.
class Owner : public IConflictRecheck {
 public:
  // Has to be set from inside the script, before Retry is clicked, since the window does not exist
  // earlier.
  HWND box = nullptr;
  std::vector<std::vector<std::wstring>> answers;  // consumed in order; empty = none left
  int rechecks = 0;
  void RecheckConflicts() override {
    ++rechecks;
    // The names are copied into a local whose address travels in the message. SendMessage returns
    // only after the box has handled it, so the pointer stays valid; a posted message would
    // outlive the vector.
    std::vector<std::wstring> names = answers.empty() ? std::vector<std::wstring>() : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    if (names.empty())
      ::SendMessageW(box, WM_CONFLICTBOX_ANSWER, CONFLICTS_NONE, 0);
    else
      ::SendMessageW(box, WM_CONFLICTBOX_ANSWER, CONFLICTS_FOUND, reinterpret_cast<LPARAM>(&names));
  }
};

class ConflictBoxes : public Boxes {
 protected:
  INT_PTR Run(const std::wstring& products, IConflictRecheck* owner,
              std::function<void(Conflict&)> script) {
    CDialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 309,
                      186, L"placeholder");
    // The products go in twice: within the description markup and as the newline-separated string
    // that fills the list.
    Conflict box(std::move(script), std::wstring(L"English"), std::wstring(L"<H3>Found</H3>"),
                 std::wstring(L"Other products: <B>") + products + L"</B>", products, nullptr, owner);
    box.InitModalIndirect(ConflictTemplate(t), nullptr);
    return box.DoModal();
  }
  static std::vector<std::wstring> Lines(Conflict& box) {
    std::vector<std::wstring> lines;
    HWND list = box.GetDlgItem(1020);
    const int n = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      wchar_t buf[256] = {};
      ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
      lines.push_back(buf);
    }
    return lines;
  }
};

TEST_F(ConflictBoxes, ShowsTheProductsAndTextsAndAbortGivesThree) {
  std::vector<std::wstring> lines;
  std::wstring abort, retry, ignore, caption, link;
  const INT_PTR r = Run(L"Zeta Antivirus\nAlpha Security", nullptr, [&](Conflict& box) {
    lines = Lines(box);
    abort = box.ItemText(3);
    retry = box.ItemText(4);
    ignore = box.ItemText(5);
    caption = box.GetWindowText();
    link = box.ItemText(1019);
    EXPECT_EQ(box.ItemText(1018), L"Found");
    EXPECT_EQ(box.Link(1019)->GetLinkStyle(), 0u);
    EXPECT_EQ(box.Link(1019)->GetLinkColor(), RGB(0x00, 0x55, 0x99));
    ::SendMessageW(box.GetDlgItem(3), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(r, 3);
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"Alpha Security", L"Zeta Antivirus"}));  // sorted
  EXPECT_EQ(abort, L"&Abort");
  EXPECT_EQ(retry, L"&Retry");
  EXPECT_EQ(ignore, L"&Ignore");
  EXPECT_EQ(caption, L"Install Test");
  EXPECT_EQ(link, L"How to uninstall");
}

TEST_F(ConflictBoxes, IgnoreGivesFiveAndEscapeTwo) {
  EXPECT_EQ(Run(L"A", nullptr, [](Conflict& box) { ::SendMessageW(box.GetDlgItem(5), BM_CLICK, 0, 0); }), 5);
  EXPECT_EQ(Run(L"A", nullptr, [](Conflict& box) { box.PostMessage(WM_COMMAND, IDCANCEL); }), 2);
}

// Splitting an empty string still yields one piece, so the list holds one blank line and not zero
// lines.
TEST_F(ConflictBoxes, EmptyProductListGivesOneEmptyLine) {
  std::vector<std::wstring> lines;
  Run(L"", nullptr, [&](Conflict& box) {
    lines = Lines(box);
    box.EndDialog(5);
  });
  EXPECT_EQ(lines, std::vector<std::wstring>{L""});
}

TEST_F(ConflictBoxes, RetryRefreshesTheListWhileConflictsRemainAndClosesWhenGone) {
  Owner owner;
  // The first Retry takes the one-name answer and refreshes the list; the second takes the empty
  // one, which is sent as CONFLICTS_NONE and closes the box with 2, the same value as Escape.
  owner.answers = {{L"Only One Left"}, {}};
  std::vector<std::wstring> after;
  bool stillOpen = false;
  const INT_PTR r = Run(L"First\nSecond", &owner, [&](Conflict& box) {
    owner.box = box.m_hWnd;
    ::SendMessageW(box.GetDlgItem(4), BM_CLICK, 0, 0);
    // The click, the re-check and the answer are all synchronous, so the list is already refreshed
    // here.
    after = Lines(box);
    stillOpen = ::IsWindowVisible(box.m_hWnd) != 0;
    ::SendMessageW(box.GetDlgItem(4), BM_CLICK, 0, 0);  // now nothing is left
  });
  EXPECT_EQ(r, 2);
  EXPECT_EQ(owner.rechecks, 2);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(after, std::vector<std::wstring>{L"Only One Left"});
}

TEST_F(ConflictBoxes, AnswerWithoutNamesEmptiesTheList) {
  std::vector<std::wstring> after = {L"unset"};
  LRESULT answer = -1;
  Run(L"First\nSecond", nullptr, [&](Conflict& box) {
    ::SendMessageW(box.GetDlgItem(4), BM_CLICK, 0, 0);  // no owner: nothing happens
    EXPECT_EQ(Lines(box).size(), 2u);
    // A zero LPARAM means no name list. The old lines are removed, none is added, and the box
    // stays open until the script ends it.
    answer = ::SendMessageW(box.m_hWnd, WM_CONFLICTBOX_ANSWER, CONFLICTS_FOUND, 0);
    after = Lines(box);
    box.EndDialog(5);
  });
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(after.empty());
}

// The table's link text is an A tag without attributes, which opens nothing in the alert box. Here
// the address comes from @uninstall_link instead.
TEST_F(ConflictBoxes, UninstallLinkOpensTheUninstallPage) {
  Run(L"A", nullptr, [&](Conflict& box) {
    CStaticLink* link = box.Link(1019);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->GetLinkCount(), 1);
    link->AccDoDefaultAction(1);
    box.EndDialog(5);
  });
  ASSERT_EQ(processor_.calls.size(), 1u);
  EXPECT_EQ(processor_.calls[0].first, L"gui.webpage.show");
  EXPECT_EQ(processor_.calls[0].second, L"https://example.test/uninstall");
}

}  // namespace
