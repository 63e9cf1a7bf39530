#include "wizard/page_eula.h"

#include "gui/dpi.h"
#include "gui/fonts.h"
#include "sys/handle.h"
#include "sys/latebind.h"
#include "sys/text.h"
#include "wizard/install_wizard.h"
#include "wizard/page_paint.h"
// Last: its control-id macros would rename the boxes' own enumerators.
#include "app/res/dialogs.h"

namespace {

// SF_RTF combined with 0x10 (SFF_PLAINRTF).
constexpr int kStreamFormat = SF_RTF | 0x10;
constexpr int kRectInset = 5;
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kFrame = RGB(204, 214, 228);
// In order of preference: LicenceFace takes the first one installed.
const wchar_t* const kFaces[] = {L"Segoe UI", L"Tahoma", L"Arial"};

// The control keeps calling this until a call delivers zero bytes, so the end of the file needs no
// special case. A non-zero return stops the stream and shows up in dwError, from which LoadLicence
// derives its result.
DWORD CALLBACK ReadLicence(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* read) {
  DWORD got = 0;
  HANDLE file = reinterpret_cast<HANDLE>(cookie);  // borrowed from LoadLicence
  if (!::ReadFile(file, buffer, static_cast<DWORD>(wanted), &got, nullptr)) {
    *read = 0;
    return 1;
  }
  *read = static_cast<LONG>(got);
  return 0;
}

}  // namespace

std::wstring LicenceFace() {
  for (const wchar_t* face : kFaces)
    if (IsFontInstalled(face)) return face;
  return std::wstring();
}

CPageEula::CPageEula(CInstallWizard& wizard) : CWizardPage(IDD_PAGE_EULA), m_owner(wizard) {}

// The template's rich edit 1.0 control needs its class: the library comes
// from the system folder only (a copy beside the executable in a download
// folder must never be the one loaded), once, when this page is made.
void CPageEula::OnBeforeCreate() { sys::late::Load(sys::late::riched32); }

void CPageEula::DoDataExchange() {
  BindControl(IDC_DESCRIPTION, m_caption);
  BindControl(IDC_LICENCE, m_licence);
}

BOOL CPageEula::OnInitDialog() {
  if (!CWizardPage::OnInitDialog()) return FALSE;
  if (m_licence.m_hWnd) {
    RECT r = m_licence.GetRect();
    ::InflateRect(&r, -ScalePx(kRectInset), -ScalePx(kRectInset));
    m_licence.SetRect(r);
  }
  return TRUE;
}

bool CPageEula::LoadLicence(const wchar_t* path) {
  if (!m_licence.m_hWnd || !path) return false;
  sys::FileHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(file.Get());
  stream.pfnCallback = &ReadLicence;
  m_licence.StreamIn(kStreamFormat, &stream);

  // The new format applies to the selection, so the whole text is selected first and the selection
  // is dropped at the end. With only CFM_FACE in the mask, the sizes, weights and colours from the
  // RTF stay as they are.
  m_licence.SetSel(0, -1);
  CHARFORMATW format{};
  format.cbSize = sizeof(format);
  m_licence.GetSelectionCharFormat(&format);
  const std::wstring face = LicenceFace();
  CHARFORMATW change{};
  change.cbSize = sizeof(change);
  change.dwMask = CFM_FACE;
  // When no preferred face is installed, the face the control reported is written back.
  sys::CopyText(change.szFaceName, face.empty() ? format.szFaceName : face.c_str());
  m_licence.SetSelectionCharFormat(&change);
  m_licence.Invalidate();
  m_licence.SetSel(0, 0);
  return stream.dwError == 0;
}

void CPageEula::OnSetActive() {
  m_captionText = m_owner.Text(L"@page_eula_description");
  m_acceptCaption = m_owner.Text(L"@button_accept");
  m_declineCaption = m_owner.Text(L"@button_decline");
  m_caption.SetBackColor(kWhite);
  m_caption.SetWindowText(m_captionText);
  m_owner.SetButtons(WIZB_NEXT | WIZB_BACK);
  m_owner.Button(CWizardDlg::kNext).SetWindowText(m_acceptCaption);
  m_owner.Button(CWizardDlg::kNext).SetFocus();
  m_owner.Button(CWizardDlg::kBack).SetWindowText(m_declineCaption);
}

void CPageEula::OnKillActive() {
  m_owner.Button(CWizardDlg::kNext).SetWindowText(m_owner.Text(L"@button_next"));
  m_owner.Button(CWizardDlg::kBack).SetWindowText(m_owner.Text(L"@button_back"));
}

bool CPageEula::OnWizardNext() {
  // m_accepted is never reset, so pressing Next on a later visit does not answer the engine a
  // second time.
  if (!m_accepted) {
    m_accepted = true;
    m_owner.ContinueEngine();
  }
  return true;
}

bool CPageEula::OnWizardBack() {
  const std::wstring text = m_owner.Text(L"@dialog_close");
  const std::wstring caption = m_owner.Text(L"@installer_caption");
  // No is the default button, so a stray Enter does not abort the engine.
  if (::MessageBoxW(m_owner.m_hWnd, text.c_str(), caption.c_str(),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST) == IDYES)
    m_owner.AbortEngine();
  return false;
}

BOOL CPageEula::OnEraseBkgnd(HDC dc) {
  FillColor(dc, GetClientRect(), kWhite);
  if (m_licence.m_hWnd) DrawFrameAround(dc, ChildRect(m_licence.m_hWnd), kFrame);
  return TRUE;
}
