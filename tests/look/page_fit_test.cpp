// Every text of every language that the installer's pages show, laid out in
// the control that shows it on the live page: the executable's own page
// templates, images and language document, the prefix's fonts, the texts as
// the pages compose them (megabytes, time left, the action, the folder).
// A markup text is measured by the markup control's own layout query, a
// check box caption and a skinned button caption in the control's own font.
// A text that does not fit fails with the language, the page, the control
// id, the text's id and the overflow in pixels; so do controls that leave
// their page or run into one another. The same test runs in the plain test
// prefix, in the prefix with the fonts that show Thai and the East Asian
// languages, and at 144 DPI.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/command.h"
#include "gui/skinbutton.h"
#include "lang/language_table.h"
#include "tests/look/drive.h"
#include "tests/look/measure.h"
#include "tests/look/pages.h"
#include "wizard/format_text.h"

namespace {

using look::Page;
using look::SFit;

using look::NoBrowser;
using look::FaceShows;

// A skinned button draws its caption on one line, centred in its text
// rectangle, and its focus rectangle 5 pixels inside its edges: the caption
// fits when it stays inside the focus rectangle.
SFit SkinButtonFit(CSkinButton& button) {
  const RECT text = button.TextRect(button.GetClientRect(), CSkinButton::kNormal);
  SFit f = look::CaptionFit(button.m_hWnd, 0, 0);
  f.have = {text.right - text.left - 2 * 5, text.bottom - text.top};
  return f;
}

enum class Kind {
  kMarkup,  // a markup text control of the page
  kCheck,   // a check box of the page
  kButton,  // one of the frame's skinned buttons, by its index
  kList,    // the language list: every name shown whole in its field
};

struct SControlRow {
  Page page;
  Kind kind;
  int id;               // control id on the page, or the frame's button index
  const wchar_t* key;   // the text it shows
  // The installation page composes its description with the action and up
  // to three dots: measured as it reads at its longest.
  bool composed;
};

// What each page shows and where. The installation page's description is
// also measured with the text that replaces it while the run is cancelled.
const SControlRow kRows[] = {
    {Page::kStart, Kind::kMarkup, 1001, L"@page_start_description", false},
    {Page::kStart, Kind::kMarkup, 1002, L"@page_start_language", false},
    {Page::kStart, Kind::kList, 1012, L"language names", false},
    {Page::kStart, Kind::kButton, CWizardDlg::kNext, L"@button_start", false},
    {Page::kDownload, Kind::kMarkup, 1018, L"@page_progress_caption", false},
    {Page::kDownload, Kind::kMarkup, 1001, L"@page_progress_description", false},
    {Page::kDownload, Kind::kButton, CWizardDlg::kBack, L"@button_cancel", false},
    {Page::kLicence, Kind::kMarkup, 1001, L"@page_eula_description", false},
    {Page::kLicence, Kind::kButton, CWizardDlg::kNext, L"@button_accept", false},
    {Page::kLicence, Kind::kButton, CWizardDlg::kBack, L"@button_decline", false},
    {Page::kSettings, Kind::kMarkup, 1013, L"@page_settings_caption_a", false},
    {Page::kSettings, Kind::kMarkup, 1014, L"@page_settings_caption_b", false},
    {Page::kSettings, Kind::kMarkup, 1015, L"@page_settings_participation", false},
    {Page::kSettings, Kind::kMarkup, 1016, L"@page_settings_detection", false},
    {Page::kSettings, Kind::kMarkup, 1017, L"@page_settings_folder_template", false},
    {Page::kSettings, Kind::kCheck, 1021, L"@page_settings_participation_check", false},
    {Page::kSettings, Kind::kCheck, 1022, L"@page_settings_detection_check", false},
    {Page::kSettings, Kind::kButton, CWizardDlg::kNext, L"@button_next", false},
    {Page::kSettings, Kind::kButton, CWizardDlg::kBack, L"@button_back", false},
    {Page::kInstall, Kind::kMarkup, 1018, L"@page_install_caption", false},
    {Page::kInstall, Kind::kMarkup, 1001, L"@page_install_description", true},
    {Page::kInstall, Kind::kMarkup, 1001, L"@page_install_description_abort", true},
    {Page::kInstall, Kind::kButton, CWizardDlg::kBack, L"@button_cancel", false},
    {Page::kFinish, Kind::kMarkup, 1001, L"@page_finish_description", false},
    {Page::kFinish, Kind::kMarkup, 1002, L"@page_finish_link", false},
    {Page::kFinish, Kind::kCheck, 1023, L"@page_finish_need_restart", false},
    {Page::kFinish, Kind::kButton, CWizardDlg::kNext, L"@button_finish", false},
    {Page::kFinishFailed, Kind::kMarkup, 1001, L"@page_finish_description_error", false},
    {Page::kFinishFailed, Kind::kButton, CWizardDlg::kNext, L"@button_close", false},
};

RECT ScreenRect(HWND hwnd) {
  RECT r = {};
  ::GetWindowRect(hwnd, &r);
  return r;
}

std::string Narrow(const wchar_t* s) { return look::Utf8(s ? s : L""); }

class PageFit : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the shipped executable's manifest says: the pages lay out at the
    // display's resolution, the system does not scale them as bitmaps.
    ::SetProcessDPIAware();
    InsertResourceModule(::GetModuleHandleW(nullptr));
    table_.Load();
    SetLanguageTable(&table_);
    SetCommandProcessor(&browser_);
    const char* full = std::getenv("NI_FULL_FONTS");
    const bool fullFonts = full && std::string(full) == "1";
    for (uint32_t i = 0; i < table_.LanguageCount(); ++i) {
      std::wstring name;
      uint32_t lcid = 0;
      table_.GetLanguageAt(static_cast<ptrdiff_t>(i), name, lcid);
      // The test prefix's faces have no Thai or East Asian letters: there
      // such a language draws boxes whose size says nothing, and only the
      // prefix with the full fonts measures it.
      if (fullFonts || FaceShows(name))
        languages_.push_back({name, lcid});
      else
        std::printf("not measured here (no font for it): %s\n", look::Utf8(name).c_str());
    }
    HDC screen = ::GetDC(nullptr);
    std::printf("display: %d dpi, %zu languages\n", ::GetDeviceCaps(screen, LOGPIXELSY), languages_.size());
    ::ReleaseDC(nullptr, screen);
    licence_ = look::WriteLicence();
  }
  void TearDown() override {
    ::DeleteFileW(licence_.c_str());
    SetCommandProcessor(nullptr);
    SetLanguageTable(nullptr);
  }

  void Fail(const std::wstring& language, Page page, int id, const wchar_t* key, const std::string& what) {
    ADD_FAILURE() << look::Utf8(language) << ", " << look::PageName(page) << " page, control " << id << " ("
                  << Narrow(key) << "): " << what;
  }
  void Expect(const SFit& f, const std::wstring& language, Page page, int id, const wchar_t* key) {
    ++checked_;
    if (f.Fits()) return;
    const long wider = f.need.cx - f.have.cx, taller = f.need.cy - f.have.cy;
    Fail(language, page, id, key,
         "overflows by " + std::to_string(wider > 0 ? wider : 0) + " px across and " +
             std::to_string(taller > 0 ? taller : 0) + " px down (needs " + std::to_string(f.need.cx) + "x" +
             std::to_string(f.need.cy) + ", has " + std::to_string(f.have.cx) + "x" + std::to_string(f.have.cy) +
             ")");
  }

  // The rows of `page`, then the page's layout: every shown control inside
  // the page, no two running into one another, the buttons inside the frame.
  void Measure(const std::wstring& language, Page page, CInstallWizard& w) {
    HWND pageWnd = w.GetActivePage()->m_hWnd;
    for (const SControlRow& row : kRows) {
      if (row.page != page) continue;
      if (row.kind == Kind::kButton) {
        CSkinButton& b = w.Button(row.id);
        ++checked_;
        if (!b.IsWindowVisible()) {
          Fail(language, page, CWizardDlg::ButtonId(row.id), row.key, "button not shown");
          continue;
        }
        Expect(SkinButtonFit(b), language, page, CWizardDlg::ButtonId(row.id), row.key);
        ++checked_;
        if (!look::InsideClient(b.m_hWnd, w.m_hWnd))
          Fail(language, page, CWizardDlg::ButtonId(row.id), row.key, "button outside the window");
        continue;
      }
      HWND control = ::GetDlgItem(pageWnd, row.id);
      ++checked_;
      if (!control || !::IsWindowVisible(control)) {
        Fail(language, page, row.id, row.key, "control not shown");
        continue;
      }
      if (row.kind == Kind::kList) {
        ListFit(control, language, page, row);
      } else if (row.kind == Kind::kCheck) {
        Expect(look::CheckFit(control), language, page, row.id, row.key);
      } else if (row.composed) {
        // The text as the window composes it, in the same control; then the
        // shown one again.
        auto* link = dynamic_cast<CStaticLink*>(CWnd::FromHandle(control));
        ASSERT_NE(link, nullptr);
        const std::wstring shown = link->GetMarkup();
        ::SetWindowTextW(control, FormatText(look::TextOf(language, row.key), {look::kActionText, L"..."}).c_str());
        Expect(look::MarkupFit(control), language, page, row.id, row.key);
        ::SetWindowTextW(control, shown.c_str());
      } else {
        Expect(look::MarkupFit(control), language, page, row.id, row.key);
      }
    }
    // Every shown button is one the table measures.
    for (int i = 0; i < CWizardDlg::kButtonCount; ++i) {
      if (!w.Button(i).IsWindowVisible()) continue;
      bool listed = false;
      for (const SControlRow& row : kRows)
        listed = listed || (row.page == page && row.kind == Kind::kButton && row.id == i);
      ++checked_;
      if (!listed) Fail(language, page, CWizardDlg::ButtonId(i), L"", "button shown that no row measures");
    }
    Layout(language, page, w, pageWnd);
  }

  // The closed list shows the chosen name in its field, beside the drop
  // button: each name, in the list's font, fits there.
  void ListFit(HWND list, const std::wstring& language, Page page, const SControlRow& row) {
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    ++checked_;
    if (!::GetComboBoxInfo(list, &info)) {
      Fail(language, page, row.id, row.key, "no combo box information");
      return;
    }
    HDC dc = ::GetDC(list);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
    const int count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      const int n = static_cast<int>(::SendMessageW(list, CB_GETLBTEXTLEN, i, 0));
      std::wstring name(static_cast<size_t>(n) + 1, L'\0');
      ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&name[0]));
      name.resize(static_cast<size_t>(n));
      RECT r = {0, 0, 0, 0};
      ::DrawTextW(dc, name.c_str(), n, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      // The field draws its text inset by a frame-wide margin each side.
      SFit f = {{r.right + 2 * ::GetSystemMetrics(SM_CXEDGE), r.bottom},
                {info.rcItem.right - info.rcItem.left, info.rcItem.bottom - info.rcItem.top}};
      Expect(f, language, page, row.id, (L"language name " + name).c_str());
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
  }

  void Layout(const std::wstring& language, Page page, CInstallWizard& w, HWND pageWnd) {
    std::vector<HWND> shown;
    for (HWND c = ::GetWindow(pageWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(c)) continue;
      shown.push_back(c);
      ++checked_;
      if (!look::InsideClient(c, pageWnd))
        Fail(language, page, ::GetDlgCtrlID(c), L"", "control leaves the page");
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      for (size_t k = i + 1; k < shown.size(); ++k) {
        const RECT a = ScreenRect(shown[i]), b = ScreenRect(shown[k]);
        RECT both = {};
        ++checked_;
        if (::IntersectRect(&both, &a, &b))
          Fail(language, page, ::GetDlgCtrlID(shown[i]), L"",
               "runs into control " + std::to_string(::GetDlgCtrlID(shown[k])) + " by " +
                   std::to_string(both.right - both.left) + "x" + std::to_string(both.bottom - both.top) + " px");
      }
    }
    if (page == Page::kFinish) {
      // The link icons follow the links text on its line.
      const RECT client = w.FinishPage().GetClientRect();
      for (size_t i = 0; i < w.FinishPage().ShownIcons().size(); ++i) {
        const RECT icon = w.FinishPage().IconRect(i);
        ++checked_;
        if (icon.right > client.right)
          Fail(language, page, 1002, L"@page_finish_link",
               "link icon " + std::to_string(i) + " leaves the page by " + std::to_string(icon.right - client.right) +
                   " px");
      }
    }
    const int buttons[] = {CWizardDlg::kBack, CWizardDlg::kNext, CWizardDlg::kCancel, CWizardDlg::kFinish};
    for (int i : buttons) {
      for (int k : buttons) {
        if (k <= i || !w.Button(i).IsWindowVisible() || !w.Button(k).IsWindowVisible()) continue;
        const RECT a = ScreenRect(w.Button(i).m_hWnd), b = ScreenRect(w.Button(k).m_hWnd);
        RECT both = {};
        ++checked_;
        if (::IntersectRect(&both, &a, &b))
          Fail(language, page, CWizardDlg::ButtonId(i), L"",
               "button runs into button " + std::to_string(CWizardDlg::ButtonId(k)));
      }
    }
  }

  struct SLanguage {
    std::wstring name;
    uint32_t lcid;
  };
  LanguageTable table_;
  NoBrowser browser_;
  std::vector<SLanguage> languages_;
  std::wstring licence_;
  int checked_ = 0;
};

TEST_F(PageFit, EveryPageShowsEveryTextWhole) {
  for (const SLanguage& language : languages_) {
    std::vector<Page> seen;
    auto look = [&](Page page, CInstallWizard& w) {
      seen.push_back(page);
      Measure(language.name, page, w);
    };
    look::CPageWalk walk(table_);
    walk.SetLicence(licence_);
    const look::SWalkResult done = walk.Complete(language.lcid, look, &look::ClickNext);
    EXPECT_EQ(done.stuck, "") << look::Utf8(language.name);
    EXPECT_TRUE(done.finished && done.scriptDone) << look::Utf8(language.name);
    const look::SWalkResult failed = walk.Failed(language.lcid, look, &look::ClickNext);
    EXPECT_EQ(failed.stuck, "") << look::Utf8(language.name);
    EXPECT_TRUE(failed.finished && failed.scriptDone) << look::Utf8(language.name);
    EXPECT_EQ(seen, (std::vector<Page>{Page::kStart, Page::kDownload, Page::kLicence, Page::kSettings, Page::kInstall,
                                       Page::kFinish, Page::kFinishFailed}))
        << look::Utf8(language.name);
  }
  std::printf("%d checks\n", checked_);
}

}  // namespace
