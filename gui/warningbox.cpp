/*
 * Gives the warning dialogs their common behaviour: the constructor loads the image and keeps the
 * texts, OnInitDialog puts the message into the bound control, and OnCommand turns link clicks
 * into the derived class's OnLinkClick. A derived class calls FitToTexts after setting its
 * captions.
 */
#include "gui/warningbox.h"

#include "gui/boxfit.h"
#include "gui/dpi.h"
#include "sys/latebind.h"
#include "wcl/gdi.h"

void DrawWarningImage(HDC dc, const CSharedBitmap& image) {
  if (image.IsEmpty()) return;
  const SIZE size = image.GetSize();
  CMemDC src(dc);
  if (!src) return;
  CSelectObject selected(src, image.GetHandle());
  // 255 adds no overall fading, so the image's own alpha alone decides; AC_SRC_ALPHA expects
  // colours already multiplied by it.
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const int at = ScalePx(kWarningImageAt);
  sys::late::AlphaBlend(dc, at, at, size.cx, size.cy, src, 0, 0, size.cx, size.cy, bf);
}

CWarningBox::CWarningBox(UINT idd, const std::wstring& message, const std::wstring& language,
                         BoxLinks links, HWND parent)
    : CDialog(idd, parent), m_message(message), m_language(language), m_links(links) {
  m_image.Load(kWarningImageId, kWarningImageFlags);
}

void CWarningBox::DoDataExchange() { BindControl(IDC_MESSAGE, m_text); }

BOOL CWarningBox::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  StyleBoxMessage(m_text, m_message);
  return result;
}

std::wstring CWarningBox::LinkTarget(int clicked) const {
  return BoxLinkTarget(m_text, clicked, m_links);
}

BOOL CWarningBox::OnCommand(WPARAM wp, LPARAM lp) {
  // The low word names the control and the high word the notification; other commands go on to
  // CDialog.
  if (LOWORD(wp) == IDC_MESSAGE && HIWORD(wp) == STN_LINKCLICK) {
    OnLinkClick();
    return TRUE;
  }
  return CDialog::OnCommand(wp, lp);
}

void CWarningBox::OnPaint() { PaintBoxWarning(m_hWnd, m_image); }

void CWarningBox::FitToTexts(std::initializer_list<int> buttonRow) {
  FitButtonRow(m_hWnd, buttonRow);
  GrowBoxToText(m_hWnd, m_text.m_hWnd);
}
