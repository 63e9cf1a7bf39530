// Every text of every language that the installer's boxes show (the alert
// box's messages as the window composes them, the conflict box's texts, the
// proxy question and the proxy settings form), laid out in the control that
// shows it, with the executable's own dialog templates, images and language
// document and the prefix's fonts: a text taller or wider than its control,
// a caption wider than its button, or a text running into the buttons fails
// with the language, the text and both sizes. The same test runs in the
// plain test prefix, in the prefix with the fonts that show Thai and the
// East Asian languages, and at 144 DPI.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/command.h"
#include "engine/result.h"
#include "gui/alertbox.h"
#include "gui/conflictbox.h"
#include "lang/language_table.h"
#include "net/ui/proxybox.h"
#include "net/ui/proxydlg.h"
#include "tests/look/drive.h"
#include "tests/look/measure.h"
#include "tests/support/boxes.h"
#include "wizard/format_text.h"
#include "wizard/result_text.h"

namespace {

using look::SFit;

class NoBrowser : public CCommandProcessor {
 public:
  bool Execute(const wchar_t*, const wchar_t*) override { return true; }
};

// The etched line above a box's buttons.
HWND FindRule(HWND box) {
  for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    ::GetClassNameW(c, cls, 16);
    if (_wcsicmp(cls, L"Static") == 0 && (::GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ETCHEDHORZ)
      return c;
  }
  return nullptr;
}

using look::FaceShows;

RECT ScreenRect(HWND hwnd) {
  RECT r = {};
  ::GetWindowRect(hwnd, &r);
  return r;
}

class Fit : public support::BoxFixture<NoBrowser> {
 protected:
  void SetUp() override {
    // As the shipped executable's manifest says: the system does not scale
    // the boxes as bitmaps, they lay out at the display's resolution.
    ::SetProcessDPIAware();
    BoxFixture::SetUp();
    const char* full = std::getenv("NI_FULL_FONTS");
    const bool fullFonts = full && std::string(full) == "1";
    for (const std::wstring& name : Languages()) {
      // The test prefix's faces have no Thai or East Asian letters: there
      // such a language draws boxes whose size says nothing, and only the
      // prefix with the full fonts measures it.
      if (fullFonts || FaceShows(name))
        languages_.push_back(name);
      else
        std::printf("not measured here (no font for it): %s\n", look::Utf8(name).c_str());
    }
    HDC screen = ::GetDC(nullptr);
    std::printf("display: %d dpi, %zu languages\n", ::GetDeviceCaps(screen, LOGPIXELSY), languages_.size());
    ::ReleaseDC(nullptr, screen);
  }

  void Expect(const SFit& f, const std::wstring& language, const std::wstring& what) {
    ++checked_;
    if (f.Fits()) return;
    ADD_FAILURE() << look::Utf8(language) << " " << look::Utf8(what) << ": needs " << f.need.cx << "x"
                  << f.need.cy << ", has " << f.have.cx << "x" << f.have.cy;
  }
  void ExpectTrue(bool ok, const std::wstring& language, const std::wstring& what) {
    ++checked_;
    if (!ok) ADD_FAILURE() << look::Utf8(language) << " " << look::Utf8(what);
  }
  // Buttons and the rule stay inside the box, below the text.
  void ExpectFooter(HWND box, HWND text, std::initializer_list<int> buttons, const std::wstring& language,
                    const std::wstring& what) {
    const RECT t = ScreenRect(text);
    if (HWND rule = FindRule(box))
      ExpectTrue(ScreenRect(rule).top >= t.bottom, language, what + L": text runs into the rule");
    for (int id : buttons) {
      HWND b = ::GetDlgItem(box, id);
      ExpectTrue(b && look::InsideClient(b, box), language, what + L": button " + std::to_wstring(id) + L" outside the box");
      if (b) ExpectTrue(ScreenRect(b).top >= t.bottom, language, what + L": text runs into the buttons");
    }
  }

  std::vector<std::wstring> languages_;
  int checked_ = 0;
};

// Every message the installer window puts in the alert box: each result
// code's text as the window composes it, and the two it shows itself.
std::vector<std::pair<std::wstring, std::wstring>> AlertMessages(const std::wstring& language) {
  auto lookup = [&](const wchar_t* id) { return look::TextOf(language, id); };
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (int32_t code = INST_E_NO_HANDLER; code <= INST_E_SAME_VERSION + 1; ++code) {
    const SResultRule& rule = FindResultRule(code);
    const std::wstring text = ResultAlertText(rule, code, std::wstring(), lookup);
    if (!text.empty()) out.emplace_back(L"result " + std::to_wstring(code), text);
  }
  out.emplace_back(L"@error_nospace", lookup(L"@error_nospace"));
  out.emplace_back(L"@error_lang", lookup(L"@error_lang"));
  return out;
}

TEST_F(Fit, AlertBoxShowsEveryMessageWhole) {
  for (const std::wstring& language : languages_) {
    for (const auto& message : AlertMessages(language)) {
      bool ran = false;
      look::Drive([&](HWND box) {
        ran = true;
        HWND text = ::GetDlgItem(box, CAlertBox::IDC_TEXT);
        Expect(look::MarkupFit(text), language, message.first);
        Expect(look::ButtonFit(::GetDlgItem(box, IDOK)), language, message.first + L" OK button");
        ExpectFooter(box, text, {IDOK}, language, message.first);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      });
      EXPECT_EQ(ShowAlertBox(message.second, language, nullptr), 1);
      ASSERT_TRUE(ran);
      EXPECT_FALSE(look::WatchdogFired()) << look::Utf8(language);
    }
  }
  std::printf("%d checks\n", checked_);
}

TEST_F(Fit, ConflictBoxShowsEveryTextWhole) {
  for (const std::wstring& language : languages_) {
    bool ran = false;
    look::Drive([&](HWND box) {
      ran = true;
      Expect(look::MarkupFit(::GetDlgItem(box, CConflictBox::IDC_CAPTION)), language, L"@av_alert_caption");
      Expect(look::MarkupFit(::GetDlgItem(box, CConflictBox::IDC_DESCRIPTION)), language, L"@av_alert_description");
      Expect(look::MarkupFit(::GetDlgItem(box, CConflictBox::IDC_UNINSTALL)), language, L"@av_alert_link");
      for (int id : {CConflictBox::ID_ABORT, CConflictBox::ID_RETRY, CConflictBox::ID_IGNORE})
        Expect(look::ButtonFit(::GetDlgItem(box, id)), language, L"button " + std::to_wstring(id));
      ExpectFooter(box, ::GetDlgItem(box, CConflictBox::IDC_UNINSTALL),
                   {CConflictBox::ID_ABORT, CConflictBox::ID_RETRY, CConflictBox::ID_IGNORE}, language, L"conflict box");
      ::PostMessageW(box, WM_COMMAND, CConflictBox::ID_ABORT, 0);
    });
    const std::wstring names = L"Example Internet Security 2026\nOther Antivirus Pro";
    CConflictBox box(language, look::TextOf(language, L"@av_alert_caption"),
                     FormatText(look::TextOf(language, L"@av_alert_description"), {names}), names, nullptr, nullptr);
    EXPECT_EQ(box.DoModal(), CConflictBox::ID_ABORT);
    ASSERT_TRUE(ran);
      EXPECT_FALSE(look::WatchdogFired()) << look::Utf8(language);
  }
  std::printf("%d checks\n", checked_);
}

TEST_F(Fit, ProxyQuestionShowsItsMessageWhole) {
  for (const std::wstring& language : languages_) {
    bool ran = false;
    look::Drive([&](HWND box) {
      ran = true;
      HWND text = ::GetDlgItem(box, CProxyDlg::IDC_TEXT);
      Expect(look::MarkupFit(text), language, L"@question_check_version");
      for (int id : {IDRETRY, IDABORT})
        Expect(look::ButtonFit(::GetDlgItem(box, id)), language, L"button " + std::to_wstring(id));
      ExpectFooter(box, text, {IDRETRY, IDABORT}, language, L"proxy question");
      ::PostMessageW(box, WM_COMMAND, IDABORT, 0);
    });
    ProxySettings proxy = {};
    EXPECT_EQ(AskAboutProxy(&proxy, look::TextOf(language, L"@question_check_version"), language, nullptr),
              kProxyAnswerAbort);
    ASSERT_TRUE(ran);
      EXPECT_FALSE(look::WatchdogFired()) << look::Utf8(language);
  }
  std::printf("%d checks\n", checked_);
}

TEST_F(Fit, ProxySettingsShowEveryLabelWhole) {
  // The labels are plain one-line statics; the check box one line as well.
  const int labels[] = {1028, 1029, 1033, 1032};
  for (const std::wstring& language : languages_) {
    bool ran = false;
    look::Drive([&](HWND box) {
      ran = true;
      for (int id : labels)
        Expect(look::CaptionFit(::GetDlgItem(box, id), 0, 0), language, L"@dialog_proxy label " + std::to_wstring(id));
      Expect(look::CheckFit(::GetDlgItem(box, 1031)), language, L"@dialog_proxy check box");
      for (int id : {IDOK, IDCANCEL})
        Expect(look::ButtonFit(::GetDlgItem(box, id)), language, L"button " + std::to_wstring(id));
      ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    ProxySettings proxy = {};
    EXPECT_EQ(ShowProxySettings(&proxy, language, nullptr), IDCANCEL);
    ASSERT_TRUE(ran);
      EXPECT_FALSE(look::WatchdogFired()) << look::Utf8(language);
  }
  std::printf("%d checks\n", checked_);
}

}  // namespace
