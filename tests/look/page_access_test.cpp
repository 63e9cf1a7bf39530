// The installer's pages for assistive technology and the keyboard, in every
// language: on each page the frame's shown buttons and the page's check
// boxes are named by their captions without the mnemonic marker (oleacc's
// AccessibleObjectFromWindow and get_accName, as a screen reader asks), the
// finish page's link by its own words and each of its link icons, a link
// control of its own, by the icon's address; no two of a page's buttons and
// check boxes share a mnemonic.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/command.h"
#include "gui/msaa.h"
#include "lang/language_table.h"
#include "tests/look/access_names.h"
#include "tests/look/drive.h"
#include "tests/look/keys.h"
#include "tests/look/measure.h"
#include "tests/look/pages.h"

namespace {

using look::Page;

using look::AccName;
using look::FirstLinkWords;
using look::WithoutMarker;

// The check boxes each page shows.
struct SCheckRow {
  Page page;
  int id;
  const wchar_t* key;
};
const SCheckRow kChecks[] = {
    {Page::kSettings, 1021, L"@page_settings_participation_check"},
    {Page::kSettings, 1022, L"@page_settings_detection_check"},
    {Page::kFinish, 1023, L"@page_finish_need_restart"},
};

class PageAccess : public look::PageTest {
 protected:
  void SetUp() override {
    ::CoInitialize(nullptr);
    PageTest::SetUp();
  }
  void TearDown() override {
    PageTest::TearDown();
    ::CoUninitialize();
  }

  void Check(const std::wstring& language, Page page, CInstallWizard& w) {
    const std::string where = look::Utf8(language) + ", " + look::PageName(page) + " page";
    // Caption and control of every shown button and check box.
    std::vector<std::pair<std::wstring, HWND>> captions;
    for (int i = 0; i < CWizardDlg::kButtonCount; ++i) {
      if (!w.Button(i).IsWindowVisible()) continue;
      captions.emplace_back(look::WindowText(w.Button(i).m_hWnd), w.Button(i).m_hWnd);
    }
    for (const SCheckRow& row : kChecks) {
      if (row.page != page) continue;
      HWND box = ::GetDlgItem(w.GetActivePage()->m_hWnd, row.id);
      ASSERT_TRUE(box && ::IsWindowVisible(box)) << where << ": check box " << row.id;
      EXPECT_EQ(look::WindowText(box), look::TextOf(language, row.key)) << where << ": check box " << row.id;
      captions.emplace_back(look::WindowText(box), box);
    }
    std::vector<wchar_t> letters;
    for (const auto& c : captions) {
      ++checked_;
      EXPECT_EQ(AccName(c.second, CHILDID_SELF), WithoutMarker(c.first))
          << where << ": control " << ::GetDlgCtrlID(c.second);
      const wchar_t m = look::Mnemonic(c.first);
      if (!m) continue;
      const wchar_t upper = static_cast<wchar_t>(reinterpret_cast<uintptr_t>(
          ::CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(m)))));
      for (wchar_t seen : letters)
        EXPECT_NE(seen, upper) << where << ": mnemonic " << look::Utf8(std::wstring(1, m)) << " twice";
      letters.push_back(upper);
    }
    if (page == Page::kFinish) {
      HWND links = ::GetDlgItem(w.FinishPage().m_hWnd, 1002);
      ++checked_;
      EXPECT_EQ(AccName(links, 1), FirstLinkWords(look::TextOf(language, L"@page_finish_link"))) << where;
      CheckIcons(where, w.FinishPage());
    }
    if (page == Page::kFinishFailed) {
      for (size_t i = 0; i < CPageFinish::kLinkCount; ++i) {
        HWND icon = w.FinishPage().IconLink(i);
        EXPECT_FALSE(icon && ::IsWindowVisible(icon)) << where << ": icon link " << i << " shown";
      }
    }
  }

  // Each icon is a link of its own under the icon: a Tab stop whose link is
  // named by the icon's address and located on the icon.
  void CheckIcons(const std::string& where, CPageFinish& finish) {
    struct SIconRow {
      int shown;
      const wchar_t* name;
    };
    const SIconRow kIcons[] = {
        {0, L"go.korvan.com/ni-twitter"},
        {1, L"go.korvan.com/ni-facebook"},
        {2, L"go.korvan.com/ni-youtube"},
    };
    ASSERT_EQ(finish.ShownIcons().size(), std::size(kIcons)) << where;
    for (const SIconRow& row : kIcons) {
      ++checked_;
      const std::string at = where + ": icon " + std::to_string(row.shown);
      HWND icon = finish.IconLink(static_cast<size_t>(row.shown));
      ASSERT_TRUE(icon && ::IsWindowVisible(icon)) << at;
      EXPECT_TRUE(::GetWindowLongPtrW(icon, GWL_STYLE) & WS_TABSTOP) << at;
      const RECT drawn = finish.IconRect(static_cast<size_t>(row.shown));
      const POINT middle{(drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2};
      EXPECT_EQ(::ChildWindowFromPointEx(finish.m_hWnd, middle, CWP_SKIPINVISIBLE), icon) << at;
      EXPECT_EQ(AccName(icon, 1), row.name) << at;
      EXPECT_EQ(AccName(icon, CHILDID_SELF), row.name) << at;
      EXPECT_EQ(look::AccRole(icon, 1), ROLE_SYSTEM_LINK) << at;
      RECT screen = drawn;
      ::MapWindowPoints(finish.m_hWnd, nullptr, reinterpret_cast<POINT*>(&screen), 2);
      const RECT located = look::AccLocation(icon, 1);
      EXPECT_TRUE(::EqualRect(&screen, &located)) << at;
    }
  }

  int checked_ = 0;
};

TEST_F(PageAccess, ButtonsCheckBoxesAndLinksAreNamedByTheirCaptions) {
  for (uint32_t i = 0; i < table_.LanguageCount(); ++i) {
    std::wstring name;
    uint32_t lcid = 0;
    table_.GetLanguageAt(static_cast<ptrdiff_t>(i), name, lcid);
    std::vector<Page> seen;
    auto look = [&](Page page, CInstallWizard& w) {
      seen.push_back(page);
      Check(name, page, w);
    };
    look::CPageWalk walk(table_);
    walk.SetLicence(licence_);
    EXPECT_EQ(walk.Complete(lcid, look, &look::ClickNext).stuck, "") << look::Utf8(name);
    EXPECT_EQ(walk.Failed(lcid, look, &look::ClickNext).stuck, "") << look::Utf8(name);
    EXPECT_EQ(seen.size(), 7u) << look::Utf8(name);
  }
  std::printf("%d checks\n", checked_);
}

}  // namespace
