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
#include "tests/look/drive.h"
#include "tests/support/boxes.h"

namespace {

class NoBrowser : public CCommandProcessor {
 public:
  bool Execute(const wchar_t*, const wchar_t*) override { return true; }
};

std::wstring WithoutMarker(const std::wstring& caption) {
  std::wstring out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

// The words of the first <A ...>...</A> of a markup text, tags left out.
std::wstring FirstLinkWords(const std::wstring& markup) {
  size_t at = 0;
  for (;;) {
    at = markup.find(L"<A", at);
    if (at == std::wstring::npos) return std::wstring();
    if (markup[at + 2] == L'>' || markup[at + 2] == L' ') break;
    at += 2;
  }
  const size_t open = markup.find(L'>', at);
  const size_t close = markup.find(L"</A>", open);
  std::wstring out;
  bool inTag = false;
  for (size_t i = open + 1; i < close; ++i) {
    if (markup[i] == L'<') inTag = true;
    else if (markup[i] == L'>') inTag = false;
    else if (!inTag) out += markup[i];
  }
  return out;
}

// The accessible name of `child` of the window's client object.
std::wstring AccName(HWND hwnd, long child) {
  IAccessible* acc = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), kAccessibleIid,
                                          reinterpret_cast<void**>(&acc))) || !acc)
    return L"(no object)";
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = child;
  BSTR name = nullptr;
  const HRESULT hr = acc->get_accName(v, &name);
  acc->Release();
  if (FAILED(hr) || !name) return L"(no name)";
  std::wstring out(name, ::SysStringLen(name));
  ::SysFreeString(name);
  return out;
}

class Access : public support::BoxFixture<NoBrowser> {
 protected:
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
    look::Drive([&](HWND box) {
      for (int id : {CConflictBox::ID_ABORT, CConflictBox::ID_RETRY, CConflictBox::ID_IGNORE})
        names.push_back(AccName(::GetDlgItem(box, id), CHILDID_SELF));
      link = AccName(::GetDlgItem(box, CConflictBox::IDC_UNINSTALL), 1);
      ::PostMessageW(box, WM_COMMAND, CConflictBox::ID_ABORT, 0);
    });
    CConflictBox box(language, L"<H3>Caption</H3>", L"Found:", L"One", nullptr, nullptr);
    EXPECT_EQ(box.DoModal(), CConflictBox::ID_ABORT);
    EXPECT_FALSE(look::WatchdogFired());
    const std::vector<std::wstring> expected = {WithoutMarker(look::TextOf(language, L"@button_abort")),
                                                WithoutMarker(look::TextOf(language, L"@button_retry")),
                                                WithoutMarker(look::TextOf(language, L"@button_ignore"))};
    EXPECT_EQ(names, expected) << look::Utf8(language);
    EXPECT_EQ(link, FirstLinkWords(look::TextOf(language, L"@av_alert_link"))) << look::Utf8(language);
  }
}

TEST_F(Access, AlertBoxButtonAndLinkInEveryLanguage) {
  for (const std::wstring& language : languages_) {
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
    if (!words.empty()) EXPECT_EQ(link, words) << look::Utf8(language);
  }
}

}  // namespace
