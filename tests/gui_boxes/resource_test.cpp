// The boxes with the executable's own dialog templates and images: the
// control ids bind, the warning sign is drawn at (25, 25), and the boxes run
// through their public entry points. Each box is driven from a thread timer
// that its modal loop dispatches.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/command.h"
#include "gui/alertbox.h"
#include "gui/conflictbox.h"
#include "lang/language_table.h"
#include "tests/support/boxes.h"

namespace {

// Opens the boxes from the executable's resources and operates them from outside, through their
// window handles. Drive stores a script and starts a thread timer, and must be called before the
// box opens because DoModal blocks. The modal loop dispatches Tick, which finds the box and runs
// the script once; the script has to click a closing button.
std::function<void(HWND)> g_script;  // test-only: the timer callback has no context

void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = support::FindThreadBox();
  // Returns with the timer still running, so the search repeats on each tick until the box is up.
  if (!box || !g_script) return;
  ::KillTimer(nullptr, id);
  ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The script is taken out of the global before it runs, so a further tick finds nothing to run.
  // The explicit null matters because a moved-from std::function has no specified state.
  auto script = std::move(g_script);
  g_script = nullptr;
  script(box);
}

void Drive(std::function<void(HWND)> script) {
  g_script = std::move(script);
  ::SetTimer(nullptr, 0, 20, &Tick);
}

std::wstring Text(HWND hwnd) {
  wchar_t buf[512] = {};
  ::GetWindowTextW(hwnd, buf, 512);
  return buf;
}

CStaticLink* Link(HWND box, int id) {
  return dynamic_cast<CStaticLink*>(CWnd::FromHandle(::GetDlgItem(box, id)));
}

// Whether the warning sign was drawn: its middle is neither the dialog's
// background nor empty.
bool WarningDrawn(HWND box) {
  HDC dc = ::GetDC(box);
  // The sign is drawn at (25, 25), so this samples client point (47, 53). If both reads fail they
  // return the same CLR_INVALID, and the result is false.
  const COLORREF middle = ::GetPixel(dc, 25 + 22, 25 + 28);
  const COLORREF back = ::GetPixel(dc, 3, 3);
  ::ReleaseDC(box, dc);
  return middle != back;
}

using ResourceBoxes = support::BoxFixture<support::PageRecorder>;

TEST_F(ResourceBoxes, AlertFromItsTemplate) {
  ASSERT_NE(::FindResourceW(nullptr, MAKEINTRESOURCEW(CAlertBox::IDD), RT_DIALOG), nullptr);
  std::wstring ok, caption, message;
  bool drawn = false;
  int links = 0;
  Drive([&](HWND box) {
    ok = Text(::GetDlgItem(box, IDOK));
    caption = Text(box);
    message = Text(::GetDlgItem(box, 1018));
    drawn = WarningDrawn(box);
    CStaticLink* text = Link(box, 1018);
    if (text) {
      links = text->GetLinkCount();
      text->AccDoDefaultAction(1);
    }
    ::SendMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  });
  std::wstring markup;
  GetLanguageText(L"English", L"@error_code", markup);
  // The clicked link and the expected page both depend on this id being in the table's text, so it
  // is checked before the box opens.
  ASSERT_NE(markup.find(L"@link_7"), std::wstring::npos);
  EXPECT_EQ(ShowAlertBox(markup, L"English", nullptr), 1);
  EXPECT_EQ(ok, L"&OK");
  std::wstring expectedCaption;
  GetLanguageText(L"English", L"@installer_caption", expectedCaption);
  EXPECT_EQ(caption, expectedCaption);
  EXPECT_EQ(message.find(L'<'), std::wstring::npos);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(links, 1);
  // The expected address is read from the same table, so changing it there does not break the
  // test.
  std::wstring link7;
  GetLanguageText(L"English", L"@link_7", link7);
  EXPECT_EQ(processor_.opened, std::vector<std::wstring>{link7});
}

TEST_F(ResourceBoxes, ConflictBoxFromItsTemplate) {
  ASSERT_NE(::FindResourceW(nullptr, MAKEINTRESOURCEW(CConflictBox::IDD), RT_DIALOG), nullptr);
  std::vector<std::wstring> buttons;
  int listed = -1;
  bool drawn = false;
  Drive([&](HWND box) {
    for (int id : {3, 4, 5}) buttons.push_back(Text(::GetDlgItem(box, id)));
    listed = static_cast<int>(::SendMessageW(::GetDlgItem(box, 1020), LB_GETCOUNT, 0, 0));
    drawn = WarningDrawn(box);
    if (CStaticLink* link = Link(box, 1019)) link->AccDoDefaultAction(1);
    ::SendMessageW(::GetDlgItem(box, 5), BM_CLICK, 0, 0);
  });
  CConflictBox box(L"English", L"<H3>Caption</H3>", L"Found:", L"One\nTwo\nThree", nullptr, nullptr);
  EXPECT_EQ(box.DoModal(), 5);
  EXPECT_EQ(buttons, (std::vector<std::wstring>{L"&Abort", L"&Retry", L"&Ignore"}));
  // Two newlines separate three products, giving three lines.
  EXPECT_EQ(listed, 3);
  EXPECT_TRUE(drawn);
  std::wstring uninstall;
  GetLanguageText(L"English", L"@uninstall_link", uninstall);
  EXPECT_EQ(processor_.opened, std::vector<std::wstring>{uninstall});
}

}  // namespace
