#include "net/ui/proxydlg.h"

#include <cwchar>
#include <cwctype>

#include "engine/command.h"
#include "gui/alertbox.h"
#include "gui/boxfit.h"
#include "gui/boxtext.h"
#include "net/ui/proxybox.h"

CProxyDlg::CProxyDlg(ProxySettings* proxy, const std::wstring& message,
                     const std::wstring& language, HWND parent)
    : CDialog(IDD, parent), m_message(message), m_language(language), m_proxy(proxy) {
  m_image.Load(kWarningImageId, BITMAP_FLAG_PREMULTIPLY);
}

void CProxyDlg::DoDataExchange() {
  BindControl(IDC_TEXT, m_text);
  BindControl(IDABORT, m_abort);
  BindControl(IDRETRY, m_retry);
}

BOOL CProxyDlg::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  m_text.SetWindowText(m_message);
  m_text.SetLinkStyle(0);
  m_text.SetLinkColor(kBoxLinkColor);
  m_text.SetHoverLinkColor(kBoxLinkColor);
  const std::wstring abort = BoxText(m_language, L"@button_abort");
  if (!abort.empty()) m_abort.SetWindowText(abort);
  const std::wstring retry = BoxText(m_language, L"@button_retry");
  if (!retry.empty()) m_retry.SetWindowText(retry);
  const std::wstring caption = BoxText(m_language, L"@installer_caption");
  if (!caption.empty()) SetWindowText(caption);
  FitButtonRow(m_hWnd, {IDRETRY, IDABORT});
  GrowBoxToText(m_hWnd, m_text.m_hWnd);
  return result;
}

std::wstring CProxyDlg::LinkTarget(int clicked) const {
  const SLinkInfo* chosen = nullptr;
  int counted = 0;
  for (int i = 0; i < m_text.GetLinkCount(); ++i) {
    const SLinkInfo* link = m_text.GetLink(i);
    if (_wcsnicmp(link->tag, L"<A", 2) != 0) continue;
    if (counted == clicked) {
      chosen = link;
      break;
    }
    ++counted;
  }
  if (!chosen) return std::wstring();
  std::wstring tag(chosen->tag);
  for (wchar_t& c : tag) c = static_cast<wchar_t>(std::towlower(c));
  const size_t at = tag.find(L"link=\"");
  if (at == std::wstring::npos) return std::wstring();
  const size_t from = at + 6;
  const size_t to = tag.find(L'"', from);
  return tag.substr(from, to == std::wstring::npos ? std::wstring::npos : to - from);
}

void CProxyDlg::OnLinkClick() {
  const std::wstring target = LinkTarget(m_text.GetClickedLink());
  if (target.empty()) {
    // The plain link: settings confirmed there count as Retry.
    if (ShowProxySettings(m_proxy, m_language, m_hWnd) == IDOK) EndDialog(kProxyAnswerRetry);
    return;
  }
  int n = -1;
  if (std::swscanf(target.c_str(), L"@link_%d", &n) != 1 || n < 0 || n > 8) return;
  const std::wstring address = BoxText(m_language, target.c_str());
  RunCommand(L"gui.webpage.show", address.c_str());
}

BOOL CProxyDlg::OnCommand(WPARAM wp, LPARAM lp) {
  switch (LOWORD(wp)) {
    case IDC_TEXT:
      if (HIWORD(wp) != STN_LINKCLICK) break;
      OnLinkClick();
      return TRUE;
    case IDABORT:
      EndDialog(kProxyAnswerAbort);
      return TRUE;
    case IDRETRY:
      EndDialog(kProxyAnswerRetry);
      return TRUE;
  }
  return CDialog::OnCommand(wp, lp);
}

void CProxyDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (dc) DrawWarningImage(dc, m_image);
  ::EndPaint(m_hWnd, &ps);
}

INT_PTR AskAboutProxy(ProxySettings* proxy, const std::wstring& message,
                      const std::wstring& language, HWND parent) {
  CProxyDlg dlg(proxy, message, language, parent);
  return dlg.DoModal();
}
