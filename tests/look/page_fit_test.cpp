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

class NoBrowser : public CCommandProcessor {
 public:
  bool Execute(const wchar_t*, const wchar_t*) override { return true; }
};

// Whether the dialogs' face has a glyph for every letter of `text`.
bool FaceShows(const std::wstring& text) {
  HDC dc = ::GetDC(nullptr);
  LOGFONTW lf = {};
  lf.lfHeight = -11;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy(lf.lfFaceName, L"MS Shell Dlg");
  HFONT font = ::CreateFontIndirectW(&lf);
  HGDIOBJ old = ::SelectObject(dc, font);
  std::vector<WORD> glyphs(text.size());
  ::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, dc);
  for (WORD g : glyphs)
    if (g == 0xFFFF) return false;
  return true;
}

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
};

struct SControlRow {
  Page page;
  Kind kind;
  int id;               // control id on the page, or the frame's button index
  const wchar_t* key;   // the text it shows
  const wchar_t* also;  // another text the page shows in the same control, or null
};

// What each page shows and where. The installation page's description is
// also measured with the text that replaces it while the run is cancelled.
const SControlRow kRows[] = {
    {Page::kStart, Kind::kMarkup, 1001, L"@page_start_description", nullptr},
    {Page::kStart, Kind::kMarkup, 1002, L"@page_start_language", nullptr},
    {Page::kStart, Kind::kButton, CWizardDlg::kNext, L"@button_start", nullptr},
    {Page::kDownload, Kind::kMarkup, 1018, L"@page_progress_caption", nullptr},
    {Page::kDownload, Kind::kMarkup, 1001, L"@page_progress_description", nullptr},
    {Page::kDownload, Kind::kButton, CWizardDlg::kBack, L"@button_cancel", nullptr},
    {Page::kLicence, Kind::kMarkup, 1001, L"@page_eula_description", nullptr},
    {Page::kLicence, Kind::kButton, CWizardDlg::kNext, L"@button_accept", nullptr},
    {Page::kLicence, Kind::kButton, CWizardDlg::kBack, L"@button_decline", nullptr},
    {Page::kSettings, Kind::kMarkup, 1013, L"@page_settings_caption_a", nullptr},
    {Page::kSettings, Kind::kMarkup, 1014, L"@page_settings_caption_b", nullptr},
    {Page::kSettings, Kind::kMarkup, 1015, L"@page_settings_participation", nullptr},
    {Page::kSettings, Kind::kMarkup, 1016, L"@page_settings_detection", nullptr},
    {Page::kSettings, Kind::kMarkup, 1017, L"@page_settings_folder_template", nullptr},
    {Page::kSettings, Kind::kCheck, 1021, L"@page_settings_participation_check", nullptr},
    {Page::kSettings, Kind::kCheck, 1022, L"@page_settings_detection_check", nullptr},
    {Page::kSettings, Kind::kButton, CWizardDlg::kNext, L"@button_next", nullptr},
    {Page::kSettings, Kind::kButton, CWizardDlg::kBack, L"@button_back", nullptr},
    {Page::kInstall, Kind::kMarkup, 1018, L"@page_install_caption", nullptr},
    {Page::kInstall, Kind::kMarkup, 1001, L"@page_install_description", L"@page_install_description_abort"},
    {Page::kInstall, Kind::kButton, CWizardDlg::kBack, L"@button_cancel", nullptr},
    {Page::kFinish, Kind::kMarkup, 1001, L"@page_finish_description", nullptr},
    {Page::kFinish, Kind::kMarkup, 1002, L"@page_finish_link", nullptr},
    {Page::kFinish, Kind::kCheck, 1023, L"@page_finish_need_restart", nullptr},
    {Page::kFinish, Kind::kButton, CWizardDlg::kNext, L"@button_finish", nullptr},
    {Page::kFinishFailed, Kind::kMarkup, 1001, L"@page_finish_description_error", nullptr},
    {Page::kFinishFailed, Kind::kButton, CWizardDlg::kNext, L"@button_close", nullptr},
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
      Expect(row.kind == Kind::kCheck ? look::CheckFit(control) : look::MarkupFit(control), language, page, row.id,
             row.key);
      if (row.also) {
        // The other text, in the form the page composes it, in the same
        // control; then the shown one again.
        auto* link = dynamic_cast<CStaticLink*>(CWnd::FromHandle(control));
        ASSERT_NE(link, nullptr);
        const std::wstring shown = link->GetMarkup();
        ::SetWindowTextW(control, FormatText(look::TextOf(language, row.also), {look::kActionText, L"..."}).c_str());
        Expect(look::MarkupFit(control), language, page, row.id, row.also);
        ::SetWindowTextW(control, shown.c_str());
      }
    }
    Layout(language, page, w, pageWnd);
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
