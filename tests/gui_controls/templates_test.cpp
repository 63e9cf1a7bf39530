// The executable's dialog templates: every control the pages, boxes and
// dialogs bind is there, of the right class, at its dialog-unit place and
// with the styles the code relies on; and the manifest asks for
// administrator rights and the version 6 common controls.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "app/res/dialogs.h"
#include "wcl/wcl.h"

namespace {

struct Item {
  int id;
  const wchar_t* cls;
  RECT dlu;  // x, y, cx, cy in dialog units
  DWORD styleBits;  // bits that must be set
};

struct Template {
  int id;
  SIZE dlu;
  bool child;
  std::vector<Item> items;
};

const std::vector<Template>& Templates() {
  static const std::vector<Template> t = {
      {IDD_PAGE_START, {465, 249}, true,
       {{1001, L"Static", {25, 25, 286, 149}, 0},
        {1002, L"Static", {25, 188, 163, 41}, 0},
        // The combo box hands WS_VSCROLL to its list.
        {1012, L"ComboBox", {194, 187, 110, 65}, CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED}}},
      {IDD_PAGE_EULA, {465, 249}, true,
       {{1001, L"Static", {22, 16, 286, 12}, 0},
        // Rich edit shows WS_VSCROLL only while the text needs it.
        {1004, L"RichEdit", {22, 32, 420, 179}, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL}}},
      {IDD_PAGE_SETTINGS, {465, 249}, true,
       {{1013, L"Static", {22, 16, 239, 15}, 0},
        {1021, L"Button", {30, 33, 251, 10}, BS_AUTOCHECKBOX},
        {1015, L"Static", {30, 46, 412, 59}, 0},
        {1014, L"Static", {22, 106, 415, 14}, 0},
        {1022, L"Button", {30, 123, 251, 10}, BS_AUTOCHECKBOX},
        {1016, L"Static", {30, 136, 412, 50}, 0},
        {1017, L"Static", {23, 186, 422, 34}, 0}}},
      {IDD_PAGE_PROGRESS, {465, 249}, true,
       {{1018, L"Static", {22, 135, 200, 17}, 0},
        // The progress control trades WS_BORDER for its own edge.
        {1011, L"msctls_progress32", {22, 152, 421, 14}, 0},
        {1001, L"Static", {22, 170, 421, 41}, 0}}},
      {IDD_PAGE_FINISH, {465, 249}, true,
       {{1001, L"Static", {25, 31, 250, 103}, 0},
        {1002, L"Static", {25, 152, 416, 41}, 0},
        {1023, L"Button", {25, 200, 235, 10}, BS_AUTOCHECKBOX}}},
      {IDD_CONFLICT_BOX, {309, 186}, false,
       {{4, L"Button", {176, 165, 60, 14}, 0},
        {5, L"Button", {242, 165, 60, 14}, BS_DEFPUSHBUTTON},
        {3, L"Button", {110, 165, 60, 14}, 0},
        // The list box keeps WS_VSCROLL and WS_BORDER to itself (scroll bar
        // while needed, client edge).
        {1020, L"ListBox", {17, 101, 275, 34}, LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT},
        {1001, L"Static", {17, 48, 272, 53}, 0},
        {1018, L"Static", {57, 21, 231, 28}, 0},
        {1019, L"Static", {17, 139, 231, 16}, 0}}},
      {IDD_ALERT_BOX, {301, 114}, false,
       {{1, L"Button", {234, 93, 60, 14}, BS_DEFPUSHBUTTON},
        {1018, L"Static", {57, 21, 231, 58}, 0}}},
      {IDD_PROXY_BOX, {301, 114}, false,
       {{1028, L"Static", {7, 7, 178, 12}, 0},
        {1024, L"Edit", {7, 19, 236, 14}, ES_AUTOHSCROLL},
        {1029, L"Static", {255, 7, 39, 12}, 0},
        {1025, L"Edit", {254, 19, 40, 14}, ES_AUTOHSCROLL},
        {1031, L"Button", {7, 42, 235, 10}, BS_AUTOCHECKBOX},
        {1033, L"Static", {16, 54, 131, 11}, 0},
        {1026, L"Edit", {15, 66, 130, 14}, ES_AUTOHSCROLL | WS_DISABLED},
        {1032, L"Static", {165, 54, 129, 8}, 0},
        {1027, L"Edit", {164, 66, 130, 14}, ES_PASSWORD | ES_AUTOHSCROLL | WS_DISABLED},
        // OK is the default button, so Enter confirms what was typed.
        {1, L"Button", {165, 93, 60, 14}, BS_DEFPUSHBUTTON},
        {2, L"Button", {234, 93, 60, 14}, BS_PUSHBUTTON}}},
      {IDD_PROXY_DLG, {301, 145}, false,
       {{4, L"Button", {168, 124, 60, 14}, 0},
        {3, L"Button", {234, 124, 60, 14}, 0},
        {1018, L"Static", {57, 21, 231, 93}, 0}}},
  };
  return t;
}

// Etched separator lines (id -1) of the boxes: position and size.
struct Line {
  int dialog;
  RECT dlu;
};
const Line kLines[] = {{IDD_CONFLICT_BOX, {7, 157, 295, 1}},
                       {IDD_ALERT_BOX, {7, 85, 287, 1}},
                       {IDD_PROXY_BOX, {7, 85, 287, 1}},
                       {IDD_PROXY_DLG, {7, 116, 287, 1}}};

INT_PTR CALLBACK NoProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Position and size are converted separately, as the dialog manager does.
RECT Pixels(HWND dlg, RECT dlu) {
  RECT r = dlu;  // x, y, cx, cy
  ::MapDialogRect(dlg, &r);
  return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

class Templates_ : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::LoadLibraryW(L"RICHED32.DLL"); }
};

TEST_F(Templates_, EveryControlAtItsPlace) {
  for (const Template& t : Templates()) {
    SCOPED_TRACE(t.id);
    HWND parent = nullptr;
    CDialogTemplate host(WS_POPUP, 0, 0, 0, 10, 10, L"");
    if (t.child) parent = ::CreateDialogIndirectParamW(nullptr, host.Get(), nullptr, &NoProc, 0);
    HWND dlg = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(t.id), parent, &NoProc, 0);
    ASSERT_NE(dlg, nullptr);
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(dlg, GWL_STYLE));
    if (t.child) {
      EXPECT_TRUE(style & WS_CHILD);
      EXPECT_TRUE(style & DS_CONTROL);
    } else {
      EXPECT_TRUE(style & WS_CAPTION);
      EXPECT_TRUE(style & WS_SYSMENU);
      EXPECT_TRUE(style & DS_MODALFRAME);
      wchar_t caption[64] = {};
      ::GetWindowTextW(dlg, caption, 64);
      EXPECT_STREQ(caption, L"@installer_caption");
    }
    RECT client{};
    ::GetClientRect(dlg, &client);
    const RECT size = Pixels(dlg, RECT{0, 0, t.dlu.cx, t.dlu.cy});
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    for (const Item& it : t.items) {
      SCOPED_TRACE(it.id);
      HWND c = ::GetDlgItem(dlg, it.id);
      ASSERT_NE(c, nullptr);
      wchar_t cls[64] = {};
      ::GetClassNameW(c, cls, 64);
      EXPECT_EQ(_wcsicmp(cls, it.cls), 0) << cls;
      const DWORD cs = static_cast<DWORD>(::GetWindowLongPtrW(c, GWL_STYLE));
      if (it.styleBits & 0xF) {  // a button or combo type: compare the type field
        EXPECT_EQ(cs & 0xF, it.styleBits & 0xF);
      }
      EXPECT_EQ(cs & (it.styleBits & ~0xFu), it.styleBits & ~0xFu);
      RECT wr{};
      ::GetWindowRect(c, &wr);
      ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&wr), 2);
      const RECT want = Pixels(dlg, it.dlu);
      EXPECT_EQ(wr.left, want.left);
      EXPECT_EQ(wr.top, want.top);
      EXPECT_EQ(wr.right - wr.left, want.right - want.left);
      if (it.id != 1012) {  // a combo's height is its own
        EXPECT_EQ(wr.bottom - wr.top, want.bottom - want.top);
      }
    }
    for (const Line& l : kLines) {
      if (l.dialog != t.id) continue;
      HWND line = ::GetDlgItem(dlg, -1);
      ASSERT_NE(line, nullptr);
      const DWORD ls = static_cast<DWORD>(::GetWindowLongPtrW(line, GWL_STYLE));
      EXPECT_EQ(ls & SS_TYPEMASK, static_cast<DWORD>(SS_ETCHEDHORZ));
      RECT wr{};
      ::GetWindowRect(line, &wr);
      ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&wr), 2);
      EXPECT_EQ(wr.left, Pixels(dlg, l.dlu).left);
      EXPECT_EQ(wr.top, Pixels(dlg, l.dlu).top);
    }
    ::DestroyWindow(dlg);
    if (parent) ::DestroyWindow(parent);
  }
}

TEST_F(Templates_, PlaceholderTextsAreTextIds) {
  CDialogTemplate host(WS_POPUP, 0, 0, 0, 10, 10, L"");
  HWND parent = ::CreateDialogIndirectParamW(nullptr, host.Get(), nullptr, &NoProc, 0);
  HWND dlg = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PAGE_START), parent, &NoProc, 0);
  ASSERT_NE(dlg, nullptr);
  wchar_t text[64] = {};
  ::GetDlgItemTextW(dlg, 1001, text, 64);
  EXPECT_STREQ(text, L"@start_description");
  ::GetDlgItemTextW(dlg, 1002, text, 64);
  EXPECT_STREQ(text, L"@language_description");
  ::DestroyWindow(dlg);
  dlg = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PAGE_FINISH), parent, &NoProc, 0);
  ::GetDlgItemTextW(dlg, 1023, text, 64);
  EXPECT_STREQ(text, L"@need_restart");
  ::DestroyWindow(dlg);
  ::DestroyWindow(parent);
}

TEST(Manifest, AdministratorAndCommonControls6) {
  HMODULE self = ::GetModuleHandleW(nullptr);
  HRSRC r = ::FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(r, nullptr);
  const char* data = static_cast<const char*>(::LockResource(::LoadResource(self, r)));
  const std::string text(data, ::SizeofResource(self, r));
  EXPECT_NE(text.find("level=\"requireAdministrator\""), std::string::npos);
  EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  // The running process got the version 6 controls from it: the comctl32
  // that our imports were bound to is the side-by-side version 6.
  ACTCTX_SECTION_KEYED_DATA redirect{};
  redirect.cbSize = sizeof(redirect);
  EXPECT_TRUE(::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll",
                                         &redirect));
  HMODULE cc = ::LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(cc, nullptr);
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(cc, path, MAX_PATH);
  std::wstring lower(path);
  for (wchar_t& ch : lower) ch = static_cast<wchar_t>(towlower(ch));
  EXPECT_NE(lower.find(L"common-controls"), std::wstring::npos) << path;
  // (Wine's side-by-side comctl32 still reports 5.81 from DllGetVersion, so
  // the version number proves nothing here; the redirection and path do.)
}

}  // namespace
