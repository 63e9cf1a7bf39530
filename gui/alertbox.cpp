#include "gui/alertbox.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "engine/command.h"
#include "gui/boxfit.h"
#include "gui/boxtext.h"
#include "sys/latebind.h"
#include "wcl/gdi.h"

void DrawWarningImage(HDC dc, const CSharedBitmap& image) {
  if (image.IsEmpty()) return;
  const SIZE size = image.GetSize();
  CMemDC src(dc);
  if (!src) return;
  CSelectObject selected(src, image.GetHandle());
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  sys::late::AlphaBlend(dc, 25, 25, size.cx, size.cy, src, 0, 0, size.cx, size.cy, bf);
}

CAlertBox::CAlertBox(const std::wstring& message, const std::wstring& language, HWND parent)
    : CDialog(IDD, parent), m_message(message), m_language(language) {
  m_image.Load(kWarningImageId, BITMAP_FLAG_PREMULTIPLY);
}

void CAlertBox::DoDataExchange() {
  BindControl(IDC_TEXT, m_text);
  BindControl(IDOK, m_ok);
}

BOOL CAlertBox::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  m_text.SetWindowText(m_message);
  m_text.SetLinkStyle(0);
  m_text.SetLinkColor(kBoxLinkColor);
  m_text.SetHoverLinkColor(kBoxLinkColor);
  m_ok.SetWindowText(BoxText(m_language, L"@button_ok"));
  SetWindowText(BoxText(m_language, L"@installer_caption"));
  FitButtonRow(m_hWnd, {IDOK});
  GrowBoxToText(m_hWnd, m_text.m_hWnd);
  return result;
}

std::wstring CAlertBox::LinkTarget(int clicked) const {
  const SLinkInfo* chosen = nullptr;
  int counted = 0;
  for (int i = 0; i < m_text.GetLinkCount(); ++i) {
    const SLinkInfo* link = m_text.GetLink(i);
    if (_wcsnicmp(link->tag, L"<A ", 3) != 0) continue;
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

void CAlertBox::OnLinkClick() {
  const std::wstring target = LinkTarget(m_text.GetClickedLink());
  int n = -1;
  if (std::swscanf(target.c_str(), L"@link_%d", &n) != 1 || n < 0 || n > 8) return;
  const std::wstring address = BoxText(m_language, target.c_str());
  RunCommand(L"gui.webpage.show", address.c_str());
}

BOOL CAlertBox::OnCommand(WPARAM wp, LPARAM lp) {
  if (LOWORD(wp) == IDC_TEXT && HIWORD(wp) == STN_LINKCLICK) {
    OnLinkClick();
    return TRUE;
  }
  return CDialog::OnCommand(wp, lp);
}

void CAlertBox::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (dc) DrawWarningImage(dc, m_image);
  ::EndPaint(m_hWnd, &ps);
}

INT_PTR ShowAlertBox(const std::wstring& message, const std::wstring& language, HWND parent) {
  CAlertBox box(message, language, parent);
  return box.DoModal();
}
