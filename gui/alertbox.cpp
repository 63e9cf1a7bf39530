/*
 * Puts an OK button under the warning box's message. Each override runs the base class first, then
 * binds or labels the button in the dialog's language.
 */
#include "gui/alertbox.h"

#include "gui/boxtext.h"

CAlertBox::CAlertBox(const std::wstring& message, const std::wstring& language, HWND parent)
    : CWarningBox(IDD, message, language, BoxLinks::WithAttributes, parent) {}

void CAlertBox::DoDataExchange() {
  CWarningBox::DoDataExchange();
  BindControl(IDOK, m_ok);
}

BOOL CAlertBox::OnInitDialog() {
  const BOOL result = CWarningBox::OnInitDialog();
  m_ok.SetWindowText(BoxText(Language(), L"@button_ok"));
  SetWindowText(BoxText(Language(), L"@installer_caption"));
  // Comes after the label is set, so that the fit sees the final text.
  FitToTexts({IDOK});
  return result;
}

void CAlertBox::OnLinkClick() { OpenBoxLink(Language(), ClickedTarget()); }

INT_PTR ShowAlertBox(const std::wstring& message, const std::wstring& language, HWND parent) {
  CAlertBox box(message, language, parent);
  return box.DoModal();
}
