#include "net/ui/proxydlg.h"

#include "gui/alertbox.h"
#include "gui/boxlinks.h"
#include "gui/boxfit.h"
#include "gui/boxtext.h"
#include "net/ui/proxybox.h"

CProxyDlg::CProxyDlg(ProxySettings* proxy, const std::wstring& message,
                     const std::wstring& language, HWND parent)
    : CDialog(IDD, parent), m_message(message), m_language(language), m_proxy(proxy) {
  m_image.Load(kWarningImageId, kWarningImageFlags);
}

void CProxyDlg::DoDataExchange() {
  BindControl(IDC_TEXT, m_text);
  BindControl(IDABORT, m_abort);
  BindControl(IDRETRY, m_retry);
}

BOOL CProxyDlg::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  StyleBoxMessage(m_text, m_message);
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
  return BoxLinkTarget(m_text, clicked, BoxLinks::Every);
}

void CProxyDlg::OnLinkClick() {
  const std::wstring target = LinkTarget(m_text.GetClickedLink());
  if (target.empty()) {
    // The plain link: settings confirmed there count as Retry.
    if (ShowProxySettings(m_proxy, m_language, m_hWnd) == IDOK) EndDialog(kProxyAnswerRetry);
    return;
  }
  OpenBoxLink(m_language, target);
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

void CProxyDlg::OnPaint() { PaintBoxWarning(m_hWnd, m_image); }

INT_PTR AskAboutProxy(ProxySettings* proxy, const std::wstring& message,
                      const std::wstring& language, HWND parent) {
  CProxyDlg dlg(proxy, message, language, parent);
  return dlg.DoModal();
}
