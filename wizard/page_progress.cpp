/*
 * Runs the pages that show a caption, a status text and a progress bar under a changing banner.
 * While a page is active, a timer advances m_frame and invalidates the banner's area, and
 * OnEraseBkgnd draws that frame. The base class does all of this and calls LoadTexts on activation
 * for what a derived page needs. Progress comes in from outside through UpdateDownload and
 * SetPosition, which do nothing while their window does not exist.
 */
#include "wizard/page_progress.h"

#include "app/res/images.h"
#include "gui/dpi.h"
#include "lang/language_table.h"
#include "wcl/gdi.h"
#include "wizard/format_text.h"
#include "wizard/install_wizard.h"
#include "wizard/page_paint.h"
#include "wizard/progress_text.h"
// Last: its control-id macros would rename the boxes' own enumerators.
#include "app/res/dialogs.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

SIZE ImageSize(HBITMAP image) {
  BITMAP bm{};
  if (!image || !::GetObjectW(image, sizeof(bm), &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

}  // namespace

// Only the pointer captionId is kept, and ShowCaption reads it again on each activation, so it
// must outlive the page; the derived pages pass string literals.
CPageBanner::CPageBanner(CInstallWizard& wizard, const wchar_t* captionId)
    : CWizardPage(IDD_PAGE_PROGRESS), m_owner(wizard), m_captionId(captionId) {}

void CPageBanner::DoDataExchange() {
  BindControl(IDC_DESCRIPTION, m_description);
  BindControl(IDC_MESSAGE, m_caption);
  BindControl(IDC_PROGRESS, m_bar);
}

BOOL CPageBanner::OnInitDialog() {
  if (!CWizardPage::OnInitDialog()) return FALSE;
  m_bar.m_backColor = kWhite;
  m_bar.SetRange32(0, 100);
  // Pages are made while the wizard is idle: what is set now the
  // activation finds in place, and the first frame is decoded outside the
  // switch.
  ShowCaption();
  if (CBannerFrames* banner = m_owner.Banner()) banner->Frame(0);
  return TRUE;
}

// Set again on each activation, where it changes nothing unless the
// language changed since.
void CPageBanner::ShowCaption() {
  m_captionText = m_owner.Text(m_captionId);
  m_description.SetBackColor(kWhite);
  m_caption.SetBackColor(kWhite);
  m_caption.SetWindowText(m_captionText);
}

// The built-in strip (700 x 540 at 96 DPI) is taken up when the first banner
// page is made, not at start-up.
void CPageBanner::OnBeforeCreate() { m_owner.LoadBuiltInBanners(); }

void CPageBanner::OnSetActive() {
  ShowCaption();
  LoadTexts();
  std::wstring speed;
  m_owner.Languages().GetText(m_owner.CurrentLanguage(), L"#banner_speed", speed);
  // The :: is needed: inside the class the plain name finds the accessor without parameters, not
  // the free function.
  m_period = ::BannerPeriod(speed);
  // Clears what an earlier activation may have left until new progress arrives.
  m_description.SetWindowText(L"");
  SetTimer(kBannerTimer, m_period);
  m_bar.m_textColor = kBlack;
  // Back is the only button left and serves as Cancel; OnKillActive gives it its usual caption
  // again.
  m_owner.SetButtons(WIZB_BACK);
  m_owner.Button(CWizardDlg::kBack).SetWindowText(m_owner.Text(L"@button_cancel"));
  m_bar.SetSkin(m_owner.Image(IDB_PROGRESS_FILL), m_owner.Image(IDB_PROGRESS_TRACK));
  if (CBannerFrames* banner = m_owner.Banner()) {
    m_frameCount = banner->Count();
    m_frame = 0;
  }
}

void CPageBanner::OnKillActive() {
  KillTimer(kBannerTimer);
  m_owner.Button(CWizardDlg::kBack).SetWindowText(m_owner.Text(L"@button_back"));
}

void CPageBanner::OnTimer(UINT_PTR id) {
  if (id != kBannerTimer) {
    CWizardPage::OnTimer(id);
    return;
  }
  // Setting the same id again replaces the running timer, so the next period counts from this
  // moment.
  SetTimer(kBannerTimer, m_period);
  if (m_frame == -1 || m_frameCount == 0) return;
  ++m_frame;
  // With 5 frames, index 4 goes to 5 and wraps to 0.
  if (static_cast<unsigned>(m_frame) >= m_frameCount) m_frame = 0;
  const RECT banner{0, 0, ScalePx(kBannerWidth), ScalePx(kBannerHeight)};
  InvalidateRect(&banner);
}

// White fills only the part below the frame, so the banner is not painted twice and does not
// flicker; without a frame the whole client is filled. The index is checked again here because a
// paint can come before activation, with m_frame still -1.
BOOL CPageBanner::OnEraseBkgnd(HDC dc) {
  RECT rest = GetClientRect();
  if (CBannerFrames* banner = m_owner.Banner()) {
    m_frameCount = banner->Count();
    if (m_frame < 0 || static_cast<unsigned>(m_frame) >= m_frameCount) m_frame = 0;
    if (HBITMAP frame = banner->Frame(static_cast<unsigned>(m_frame))) {
      const SIZE s = ImageSize(frame);
      CMemDC mem(dc);
      CSelectObject select(mem, frame);
      ::BitBlt(dc, 0, 0, s.cx, s.cy, mem, 0, 0, SRCCOPY);
      rest.top = s.cy;
    }
  }
  FillColor(dc, rest, kWhite);
  return TRUE;
}

bool CPageBanner::OnWizardBack() {
  m_owner.AskCancel(m_owner.Text(L"@dialog_close_caption"));
  return false;
}

CPageProgress::CPageProgress(CInstallWizard& wizard) : CPageBanner(wizard, L"@page_progress_caption") {}

void CPageProgress::LoadTexts() {
  m_descriptionText = m_owner.Text(L"@page_progress_description");
  m_unitWords = m_owner.Text(L"@time");
}

// The template and unit words date from the last activation. A null timeLeft counts as empty, and
// the template receives the downloaded amount, the total and the time, in that order.
void CPageProgress::UpdateDownload(uint32_t total, const wchar_t* timeLeft, uint32_t downloaded) {
  if (!m_hWnd) return;
  m_bar.SetPos(ProgressPercent(downloaded, total));
  const std::wstring time = ReplaceTimeUnits(timeLeft ? timeLeft : L"", m_unitWords);
  // The decimal separator of the language the page is shown in.
  wchar_t separator[4] = L".";
  // Only the first character of the locale's separator is used; a failed or empty answer falls
  // back to a point.
  if (!::GetLocaleInfoW(m_owner.CurrentLcid(), LOCALE_SDECIMAL, separator, 4) || !separator[0])
    separator[0] = L'.';
  m_description.SetWindowText(FormatText(
      m_descriptionText,
      {FormatMegabytes(downloaded, separator[0]), FormatMegabytes(total, separator[0]), time}));
}

CPageInstall::CPageInstall(CInstallWizard& wizard) : CPageBanner(wizard, L"@page_install_caption") {}

void CPageInstall::SetPosition(uint32_t position, uint32_t total) {
  if (m_bar.m_hWnd) m_bar.SetPos(ProgressPercent(position, total));
}
