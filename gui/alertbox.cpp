#include "gui/alertbox.h"

#include <cwchar>

#include "engine/command.h"
#include "gui/boxlinks.h"
#include "gui/boxfit.h"
#include "gui/boxtext.h"
#include "gui/dpi.h"
#include "sys/latebind.h"
#include "wcl/gdi.h"

void DrawWarningImage(HDC dc, const CSharedBitmap& image) {
  if (image.IsEmpty()) return;
  const SIZE size = image.GetSize();
  CMemDC src(dc);
  if (!src) return;
  CSelectObject selected(src, image.GetHandle());
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const int at = ScalePx(kWarningImageAt);
  sys::late::AlphaBlend(dc, at, at, size.cx, size.cy, src, 0, 0, size.cx, size.cy, bf);
}

CAlertBox::CAlertBox(const std::wstring& message, const std::wstring& language, HWND parent)
    : CDialog(IDD, parent), m_message(message), m_language(language) {
  m_image.Load(kWarningImageId, kWarningImageFlags);
}

void CAlertBox::DoDataExchange() {
  BindControl(IDC_TEXT, m_text);
  BindControl(IDOK, m_ok);
}

BOOL CAlertBox::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  StyleBoxMessage(m_text, m_message);
  m_ok.SetWindowText(BoxText(m_language, L"@button_ok"));
  SetWindowText(BoxText(m_language, L"@installer_caption"));
  FitButtonRow(m_hWnd, {IDOK});
  GrowBoxToText(m_hWnd, m_text.m_hWnd);
  return result;
}

std::wstring CAlertBox::LinkTarget(int clicked) const {
  return BoxLinkTarget(m_text, clicked, BoxLinks::WithAttributes);
}

void CAlertBox::OnLinkClick() { OpenBoxLink(m_language, LinkTarget(m_text.GetClickedLink())); }

BOOL CAlertBox::OnCommand(WPARAM wp, LPARAM lp) {
  if (LOWORD(wp) == IDC_TEXT && HIWORD(wp) == STN_LINKCLICK) {
    OnLinkClick();
    return TRUE;
  }
  return CDialog::OnCommand(wp, lp);
}

void CAlertBox::OnPaint() { PaintBoxWarning(m_hWnd, m_image); }

INT_PTR ShowAlertBox(const std::wstring& message, const std::wstring& language, HWND parent) {
  CAlertBox box(message, language, parent);
  return box.DoModal();
}
