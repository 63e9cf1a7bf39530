// Accessible names, as a screen reader asks for them (oleacc's
// AccessibleObjectFromWindow on each control): in every language a box's
// buttons are named by their captions without the mnemonic marker, and each
// link of a markup text by the link's own words.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "engine/command.h"
#include "gui/alertbox.h"
#include "gui/conflictbox.h"
#include "gui/msaa.h"
#include "lang/language_table.h"
#include "tests/look/access_names.h"
#include "tests/look/drive.h"
#include "tests/support/boxes.h"

namespace {

using look::AccName;
using look::FirstLinkWords;
using look::NoBrowser;
using look::WithoutMarker;

class Access : public support::BoxFixture<NoBrowser> {
 protected:
  // Test bodies loop over languages_, so it is filled once the base fixture is set up.
  void SetUp() override {
    BoxFixture::SetUp();
    languages_ = Languages();
  }
  std::vector<std::wstring> languages_;
};

TEST_F(Access, ConflictBoxButtonsAndLinkInEveryLanguage) {
  for (const std::wstring& language : languages_) {
    std::vector<std::wstring> names;
    std::wstring link;
    // Drive only starts a timer; the script runs later, inside DoModal's message loop. It must
    // therefore come before DoModal, and capturing locals by reference works because they outlive
    // that call.
    look::Drive([&](HWND box) {
      for (int id : {CConflictBox::ID_ABORT, CConflictBox::ID_RETRY, CConflictBox::ID_IGNORE})
        names.push_back(AccName(::GetDlgItem(box, id), CHILDID_SELF));
      // Child 1 is the first link of the markup text, while CHILDID_SELF above asks for the button
      // itself.
      link = AccName(::GetDlgItem(box, CConflictBox::IDC_UNINSTALL), 1);
      ::PostMessageW(box, WM_COMMAND, CConflictBox::ID_ABORT, 0);
    });
    CConflictBox box(language, L"<H3>Caption</H3>", L"Found:", L"One", nullptr, nullptr);
    EXPECT_EQ(box.DoModal(), CConflictBox::ID_ABORT);
    // True would mean that the box stayed open for 8 seconds after its script started and was
    // closed from outside.
    EXPECT_FALSE(look::WatchdogFired());
    const std::vector<std::wstring> expected = {WithoutMarker(look::TextOf(language, L"@button_abort")),
                                                WithoutMarker(look::TextOf(language, L"@button_retry")),
                                                WithoutMarker(look::TextOf(language, L"@button_ignore"))};
    // AccName returns "(no object)" or "(no name)" when it fails, so a failed query shows up here
    // as a mismatch.
    EXPECT_EQ(names, expected) << look::Utf8(language);
    EXPECT_EQ(link, FirstLinkWords(look::TextOf(language, L"@av_alert_link"))) << look::Utf8(language);
  }
}

TEST_F(Access, AlertBoxButtonAndLinkInEveryLanguage) {
  for (const std::wstring& language : languages_) {
    // Used twice: as the text the box shows and as the source of the expected link words.
    const std::wstring message = look::TextOf(language, L"@error_check_version");
    std::wstring ok, link;
    look::Drive([&](HWND box) {
      ok = AccName(::GetDlgItem(box, IDOK), CHILDID_SELF);
      link = AccName(::GetDlgItem(box, CAlertBox::IDC_TEXT), 1);
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(ShowAlertBox(message, language, nullptr), IDOK);
    EXPECT_FALSE(look::WatchdogFired());
    EXPECT_EQ(ok, WithoutMarker(look::TextOf(language, L"@button_ok"))) << look::Utf8(language);
    const std::wstring words = FirstLinkWords(message);
    // A message without a link gives no words to compare, so for that language only the button's
    // name is checked.
    if (!words.empty()) {
      EXPECT_EQ(link, words) << look::Utf8(language);
    }
  }
}

}  // namespace
