/*
 * Edits a proxy record through a modal form and writes it back only when the form ends with OK.
 * ShowProxySettings loads the public text members, OnInitDialog puts them into the edits, OnOK
 * reads the edits back, and the record is filled from the members after the window is gone. The
 * credential edits follow the check box, and the port edit is cleaned whenever it changes.
 */
#include "net/ui/proxybox.h"

#include <cwchar>
#include <cwctype>

#include "gui/boxtext.h"
#include "sys/text.h"

namespace {

constexpr int kServerEdit = 1024, kPortEdit = 1025, kUserEdit = 1026, kPasswordEdit = 1027;
constexpr int kAuthCheck = 1031;
// Where the five "|" pieces of "@dialog_proxy" go, in order.
constexpr int kLabelIds[] = {1028, 1029, 1031, 1033, 1032};

// Reads an edit straight into the text that keeps it, so that a password
// leaves no copy behind in a temporary buffer.
std::wstring ReadEdit(const CEdit& edit) {
  // The extra character is room for the terminator, which the resize cuts off again. An empty edit
  // or a failed call gives 0 and so an empty string.
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(edit.m_hWnd)) + 1, L'\0');
  const int n = ::GetWindowTextW(edit.m_hWnd, &text[0], static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

}  // namespace

void WipeText(std::wstring& text) {
  // Has to come before clear(), which drops the size this needs and leaves the characters in the
  // buffer.
  if (!text.empty()) SecureZeroMemory(&text[0], text.size() * sizeof(wchar_t));
  text.clear();
}

CProxyBox::CProxyBox(const std::wstring& language, HWND parent)
    : CDialog(IDD, parent), m_language(language) {}

CProxyBox::~CProxyBox() { WipeText(password); }

void CProxyBox::DoDataExchange() {
  BindControl(kServerEdit, m_server);
  BindControl(kPortEdit, m_port);
  BindControl(kUserEdit, m_user);
  BindControl(kPasswordEdit, m_password);
  BindControl(kAuthCheck, m_auth);
  BindControl(IDOK, m_ok);
  BindControl(IDCANCEL, m_cancel);
}

BOOL CProxyBox::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  m_server.LimitText(kHostChars);
  m_port.LimitText(kPortChars);
  m_user.LimitText(kUserChars);
  m_password.LimitText(kPasswordChars);

  // Without a language table the template's own texts stay.
  const std::wstring ok = BoxText(m_language, L"@button_ok");
  if (!ok.empty()) m_ok.SetWindowText(ok);
  const std::wstring cancel = BoxText(m_language, L"@button_cancel");
  if (!cancel.empty()) m_cancel.SetWindowText(cancel);
  const std::wstring pieces = BoxText(m_language, L"@dialog_proxy");
  if (!pieces.empty()) {
    size_t from = 0;
    for (int id : kLabelIds) {
      // With "A|B", A goes to 1028 and B to 1029. B has no bar after it, so substr clamps the huge
      // count to the end of the text and the loop stops; the other controls keep their texts.
      const size_t bar = pieces.find(L'|', from);
      ::SetDlgItemTextW(m_hWnd, id, pieces.substr(from, bar - from).c_str());
      if (bar == std::wstring::npos) break;
      from = bar + 1;
    }
  }

  if (!server.empty()) m_server.SetWindowText(server);
  if (!port.empty()) m_port.SetWindowText(port);
  if (!user.empty()) m_user.SetWindowText(user);
  if (!password.empty()) m_password.SetWindowText(password);
  // Setting the check from code sends no BN_CLICKED, so the edits are enabled here directly.
  if (!user.empty() || !password.empty()) {
    m_auth.SetCheck(BST_CHECKED);
    EnableCredentials(true);
  }
  const std::wstring caption = BoxText(m_language, L"@installer_caption");
  if (!caption.empty()) SetWindowText(caption);
  return result;
}

void CProxyBox::EnableCredentials(bool on) {
  m_user.EnableWindow(on);
  m_password.EnableWindow(on);
}

void CProxyBox::FilterPort() {
  std::wstring text = ReadEdit(m_port);
  std::wstring digits;
  for (wchar_t c : text)
    if (c >= L'0' && c <= L'9') digits += c;
  if (digits.size() == text.size()) return;
  // Setting the cleaned text sends EN_CHANGE again; it then finds nothing
  // to remove.
  m_port.SetWindowText(digits);
  // "80a0" has become "800" with the caret at the start; this puts it behind the last digit.
  m_port.SetSel(static_cast<int>(digits.size()), static_cast<int>(digits.size()));
}

BOOL CProxyBox::OnCommand(WPARAM wp, LPARAM lp) {
  const int id = LOWORD(wp);
  const int code = HIWORD(wp);
  if (id == kPortEdit && code == EN_CHANGE) {
    FilterPort();
    return TRUE;
  }
  if (id == kAuthCheck && code == BN_CLICKED) {
    EnableCredentials(m_auth.GetCheck() == BST_CHECKED);
    return TRUE;
  }
  return CDialog::OnCommand(wp, lp);
}

void CProxyBox::OnOK() {
  server = ReadEdit(m_server);
  port = ReadEdit(m_port);
  // Wiped first because assigning the new text may free the old buffer or overwrite only part of
  // it. With the box unticked the password stays empty, so OK clears both credentials in the
  // record.
  WipeText(password);
  if (m_auth.GetCheck() == BST_CHECKED) {
    user = ReadEdit(m_user);
    password = ReadEdit(m_password);
  } else {
    user.clear();
  }
  EndDialog(IDOK);
}

INT_PTR ShowProxySettings(ProxySettings* proxy, const std::wstring& language, HWND parent) {
  if (!proxy) return IDCANCEL;
  CProxyBox box(language, parent);
  box.server = proxy->host;
  box.port = std::to_wstring(proxy->port);
  box.user = proxy->user;
  // The stored password is never shown: the user types it again.
  const INT_PTR result = box.DoModal();
  if (result != IDOK) return IDCANCEL;
  sys::CopyText(proxy->host, box.server.c_str());
  // An emptied port edit is stored as 0.
  proxy->port = box.port.empty() ? 0 : static_cast<int32_t>(std::wcstol(box.port.c_str(), nullptr, 10));
  sys::CopyText(proxy->user, box.user.c_str());
  sys::CopyText(proxy->password, box.password.c_str());
  proxy->enabled = 1;
  return IDOK;
}
