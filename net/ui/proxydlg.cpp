/*
 * Asks a modal question that ends in Retry, Abort or the dialog's cancel result. The buttons end
 * it directly, while the plain link opens the settings form on the same borrowed record, so that
 * confirmed changes are in place before the caller sees Retry.
 */
#include "net/ui/proxydlg.h"

#include "gui/boxtext.h"
#include "net/ui/proxybox.h"

CProxyDlg::CProxyDlg(ProxySettings* proxy, const std::wstring& message,
                     const std::wstring& language, HWND parent)
    : CWarningBox(IDD, message, language, BoxLinks::Every, parent), m_proxy(proxy) {}

void CProxyDlg::DoDataExchange() {
  CWarningBox::DoDataExchange();
  BindControl(IDABORT, m_abort);
  BindControl(IDRETRY, m_retry);
}

BOOL CProxyDlg::OnInitDialog() {
  const BOOL result = CWarningBox::OnInitDialog();
  const std::wstring abort = BoxText(Language(), L"@button_abort");
  if (!abort.empty()) m_abort.SetWindowText(abort);
  const std::wstring retry = BoxText(Language(), L"@button_retry");
  if (!retry.empty()) m_retry.SetWindowText(retry);
  const std::wstring caption = BoxText(Language(), L"@installer_caption");
  if (!caption.empty()) SetWindowText(caption);
  FitToTexts({IDRETRY, IDABORT});
  return result;
}

// Cancelling the settings form leaves this question open, and so does following a link that has a
// target.
void CProxyDlg::OnLinkClick() {
  const std::wstring target = ClickedTarget();
  if (target.empty()) {
    // The plain link: settings confirmed there count as Retry.
    if (ShowProxySettings(m_proxy, Language(), m_hWnd) == IDOK) EndDialog(kProxyAnswerRetry);
    return;
  }
  OpenBoxLink(Language(), target);
}

BOOL CProxyDlg::OnCommand(WPARAM wp, LPARAM lp) {
  // The button ids are not the answers: IDRETRY is 4 but the dialog returns 6, and IDABORT is 3
  // but it returns 7. Callers must compare with the kProxyAnswer constants.
  switch (LOWORD(wp)) {
    case IDABORT:
      EndDialog(kProxyAnswerAbort);
      return TRUE;
    case IDRETRY:
      EndDialog(kProxyAnswerRetry);
      return TRUE;
  }
  return CWarningBox::OnCommand(wp, lp);
}

INT_PTR AskAboutProxy(ProxySettings* proxy, const std::wstring& message,
                      const std::wstring& language, HWND parent) {
  CProxyDlg dlg(proxy, message, language, parent);
  return dlg.DoModal();
}
