#include "wizard/page_settings.h"

#include <shlobj.h>

#include "gui/fonts.h"
#include "sys/latebind.h"
#include "wizard/format_text.h"
#include "wizard/install_wizard.h"
#include "wizard/page_paint.h"
// Last: its control-id macros would rename the boxes' own enumerators.
#include "app/res/dialogs.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
constexpr UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;  // 0x51

// TRUE in wParam says that the data is a path string, not an item list. The selection can only be
// set once the dialog exists, hence the wait for BFFM_INITIALIZED.
int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

std::wstring Flag(bool value) { return value ? L"1" : L"0"; }

// A caption set is a message and a redraw in the button class, the same
// caption as well.
void SetTextIfChanged(CButton& button, const std::wstring& text) {
  if (button.GetWindowText() != text) button.SetWindowText(text);
}

}  // namespace

CPageSettings::CPageSettings(CInstallWizard& wizard)
    : CWizardPage(IDD_PAGE_SETTINGS), m_owner(wizard), m_white(kWhite) {
  CreateStyleFont(&m_checkFont, 4);
}

void CPageSettings::DoDataExchange() {
  BindControl(IDC_CAPTION_A, m_textCaptionA);
  BindControl(IDC_CAPTION_B, m_textCaptionB);
  BindControl(IDC_PARTICIPATION, m_textParticipation);
  BindControl(IDC_DETECTION, m_textDetection);
  BindControl(IDC_FOLDER, m_textFolder);
  BindControl(IDC_CHECK_PARTICIPATE, m_checkParticipate);
  BindControl(IDC_CHECK_DETECT, m_checkDetect);
}

void CPageSettings::RenderParticipation() {
  m_textParticipation.SetWindowText(FormatText(m_participationText, {Flag(m_participate)}));
}

void CPageSettings::RenderDetection() {
  // Passes the flag and its opposite, so exactly one of the two values is "1": with detection on
  // they are "1" and "0".
  m_textDetection.SetWindowText(FormatText(m_detectionText, {Flag(m_detect), Flag(!m_detect)}));
}

void CPageSettings::RenderFolder() {
  // The window check lets SetFolder run before the control exists; OnSetActive renders the stored
  // folder later.
  if (m_textFolder.m_hWnd) m_textFolder.SetWindowText(FormatText(m_folderTemplate, {m_folder}));
}

void CPageSettings::SetFolder(const wchar_t* folder) {
  m_folder = folder ? folder : L"";
  // The capacity counts a terminating null, so a path of 300 characters is cut to 259.
  if (m_folder.size() >= kFolderCapacity) m_folder.resize(kFolderCapacity - 1);
  if (m_folderTemplate.empty()) m_folderTemplate = m_owner.Text(L"@page_settings_folder_template");
  RenderFolder();
}

BOOL CPageSettings::OnInitDialog() {
  if (!CWizardPage::OnInitDialog()) return FALSE;
  // Pages are made while the wizard is idle: with the texts set now, the
  // activation's settings change nothing (under Wine each text, font and
  // colour change of a control is a round trip to the server; setting this
  // page's took about 4 ms of the switch to it, measured).
  ShowTexts();
  return TRUE;
}

void CPageSettings::OnSetActive() {
  // Again: the language may have changed since the page was made.
  ShowTexts();
  m_checkParticipate.SetCheck(m_participate ? BST_CHECKED : BST_UNCHECKED);
  m_checkDetect.SetCheck(m_detect ? BST_CHECKED : BST_UNCHECKED);

  m_nextPressed = false;
  m_owner.SetButtons(WIZB_BACK | WIZB_NEXT);
  m_owner.Button(CWizardDlg::kNext).SetFocus();
}

void CPageSettings::ShowTexts() {
  m_folderTitle = m_owner.Text(L"@page_settings_folder_dialog");
  m_captionA = m_owner.Text(L"@page_settings_caption_a");
  m_captionB = m_owner.Text(L"@page_settings_caption_b");
  m_participationText = m_owner.Text(L"@page_settings_participation");
  m_detectionText = m_owner.Text(L"@page_settings_detection");
  m_folderTemplate = m_owner.Text(L"@page_settings_folder_template");
  m_participationCaption = m_owner.Text(L"@page_settings_participation_check");
  m_detectionCaption = m_owner.Text(L"@page_settings_detection_check");

  for (CButton* check : {&m_checkParticipate, &m_checkDetect})
    if (check->GetFont() != static_cast<HFONT>(m_checkFont)) check->SetFont(m_checkFont);
  SetTextIfChanged(m_checkParticipate, m_participationCaption);
  SetTextIfChanged(m_checkDetect, m_detectionCaption);

  for (CInstallerLink* text :
       {&m_textCaptionA, &m_textCaptionB, &m_textParticipation, &m_textDetection, &m_textFolder})
    text->SetBackColor(kWhite);
  m_textFolder.SetLinkStyle(0);
  m_textFolder.SetLinkColor(kBlack);
  m_textFolder.SetHoverLinkColor(kBlack);
  m_textFolder.SetFocusRect(true);

  m_textCaptionA.SetWindowText(m_captionA);
  m_textCaptionB.SetWindowText(m_captionB);
  RenderParticipation();
  RenderDetection();
  RenderFolder();
}

void CPageSettings::OnSettingsRecord() {
  if (!m_nextPressed) return;
  m_nextPressed = false;
  m_owner.GoNext();
}

void CPageSettings::BrowseFolder() {
  BROWSEINFOW info{};
  info.lpszTitle = m_folderTitle.c_str();
  info.ulFlags = kBrowseFlags;
  info.lpfn = &BrowseCallback;
  // The callback reads this pointer while the dialog runs, so m_folder must not change until the
  // call returns; SetFolder comes after it.
  info.lParam = reinterpret_cast<LPARAM>(m_folder.c_str());
  PIDLIST_ABSOLUTE chosen = sys::late::SHBrowseForFolderW(&info);
  if (!chosen) return;
  wchar_t path[MAX_PATH] = {};
  const bool got = sys::late::SHGetPathFromIDListW(chosen, path) != FALSE;
  // The caller owns the item list. It is freed before the result is tested, so a failed conversion
  // does not leak it.
  sys::late::CoTaskMemFree(chosen);
  if (!got) return;
  SetFolder(path);
}

BOOL CPageSettings::OnCommand(WPARAM wp, LPARAM lp) {
  if (HIWORD(wp) == STN_LINKCLICK) {
    switch (LOWORD(wp)) {
      case IDC_PARTICIPATION:
        m_participate = !m_participate;
        RenderParticipation();
        return TRUE;
      case IDC_DETECTION:
        // Not a toggle: link 1 turns detection off and any other index turns it on, so a second
        // click on the same link changes nothing.
        m_detect = m_textDetection.GetClickedLink() != 1;
        RenderDetection();
        return TRUE;
      case IDC_FOLDER:
        BrowseFolder();
        return TRUE;
      default:
        break;
    }
  }
  return CWizardPage::OnCommand(wp, lp);
}

bool CPageSettings::OnWizardNext() {
  // The engine asks for the settings right after the licence is accepted,
  // the page shown by then. An answer given before the request would be
  // dropped and leave the engine waiting for good: a press that early is
  // kept and taken when the request comes. Next stays enabled meanwhile:
  // disabling it and enabling it again a few milliseconds later, with the
  // focus moved off and back, drew the buttons twice after each switch to
  // the page (~5 ms under Wine).
  if (!m_owner.HasSettingsRecord()) {
    m_nextPressed = true;
    return false;
  }
  m_participate = m_checkParticipate.GetCheck() == BST_CHECKED;
  m_detect = m_checkDetect.GetCheck() == BST_CHECKED;
  m_owner.AnswerSettings(m_participate, m_detect, m_folder.c_str());
  m_owner.StartAnimation();
  return true;
}

BOOL CPageSettings::OnEraseBkgnd(HDC dc) {
  FillColor(dc, GetClientRect(), kWhite);
  return TRUE;
}

HBRUSH CPageSettings::OnCtlColor(HDC dc, HWND ctl, UINT ctlType) {
  if (ctlType == CTLCOLOR_DLG || ctl == m_checkParticipate.m_hWnd || ctl == m_checkDetect.m_hWnd) {
    ::SetBkColor(dc, kWhite);
    // Windows paints with the returned brush after this call but does not take ownership, so the
    // brush is a member that lives as long as the page.
    return m_white;
  }
  return CWizardPage::OnCtlColor(dc, ctl, ctlType);
}
