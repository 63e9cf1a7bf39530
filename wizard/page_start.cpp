#include "wizard/page_start.h"

#include <algorithm>

#include "app/res/images.h"
#include "gui/conflictbox.h"
#include "gui/dpi.h"
#include "lang/language_table.h"
#include "wizard/format_text.h"
#include "wizard/install_wizard.h"
#include "wizard/page_paint.h"
// Last: its control-id macros would rename the boxes' own enumerators.
#include "app/res/dialogs.h"

namespace {

constexpr int kMoveUp = 20;
constexpr int32_t kSameLanguage = 15;  // the engine's answer for a language it already uses
constexpr INT_PTR kBoxClosedItself = 2;
constexpr INT_PTR kBoxAbort = 3;
constexpr INT_PTR kNothingFound = 6;
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kLabelLink = RGB(84, 150, 212);
const COLORREF kRule = RGB(228, 234, 244);
// The mascot's artwork is opaque: the owl stands on a pale background that
// fills the whole picture. Anchored in the corner, at 96 DPI its left wing lay
// under the description's white box (cut off straight) and the rule ran into
// it. The picture moves right (its spare background past the page's edge)
// until the owl, its pixels darker than kInk, keeps CPageStart::kMascotGap
// from the texts and the list, as long as the whole owl stays on the page.
constexpr int kInk = 128;

}  // namespace

CPageStart::CPageStart(CInstallWizard& wizard) : CWizardPage(IDD_PAGE_START), m_owner(wizard) {
  m_picture.Load(IDB_MASCOT, ScreenBitmapFlags(true));
}

void CPageStart::DoDataExchange() {
  BindControl(IDC_DESCRIPTION, m_description);
  BindControl(IDC_SECOND_TEXT, m_label);
  BindControl(IDC_LANGUAGES, m_list);
}

void CPageStart::UpdateTexts(const std::wstring& language) {
  if (!m_hWnd) return;
  m_installCaption = m_owner.TextIn(language, L"@button_start");
  m_descriptionText = m_owner.TextIn(language, L"@page_start_description");
  m_description.SetWindowText(m_descriptionText);
  m_labelText = m_owner.TextIn(language, L"@page_start_language");
  m_label.SetWindowText(m_labelText);
  m_owner.SetWindowText(m_owner.TextIn(language, L"@installer_caption"));
  m_owner.Button(CWizardDlg::kNext).SetWindowText(m_installCaption);
  m_owner.Button(CWizardDlg::kCancel).SetWindowText(m_owner.TextIn(language, L"@button_cancel"));
  RECT client = GetClientRect();
  SIZE size{};
  if (m_label.CalcTextSize(&client, &size))
    m_label.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_owner.SetLogoToolTip(m_owner.TextIn(language, L"@installer_logo_tooltip"));
}

void CPageStart::Fill(bool whole) {
  if (!m_hWnd) return;
  const LanguageTable& table = m_owner.Languages();
  std::vector<std::wstring> names(table.LanguageCount());
  std::vector<uint32_t> lcids(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    table.GetLanguageAt(static_cast<ptrdiff_t>(i), names[i], lcids[i]);
  if (names.empty()) return;

  std::wstring defaultName;
  uint32_t defaultLcid = 0;
  table.GetDefaultLanguage(defaultName, defaultLcid);
  const uint32_t saved = m_owner.SavedLcid();
  const uint32_t reported = m_owner.ReportedLcid();
  bool foundSaved = false, foundReported = false;
  size_t selection = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    // An LCID of 0 is "not known" and matches nothing.
    if (saved != 0 && lcids[i] == saved) {
      selection = i;
      foundSaved = true;
    } else if (reported != 0 && lcids[i] == reported && !foundSaved) {
      selection = i;
      foundReported = true;
    } else if (names[i] == defaultName && !foundSaved && !foundReported) {
      selection = i;
    }
  }
  // A locale without its own entry reads the closest language (de-AT:
  // Deutsch, es-MX: Espanol latinoamericano, zh-HK: traditional Chinese)
  // before the default one.
  if (!foundSaved && !foundReported && reported != 0) {
    const ptrdiff_t closest = table.ClosestLanguage(reported);
    if (closest >= 0) {
      selection = static_cast<size_t>(closest);
      foundReported = true;
    }
  }

  // Each item added costs a fifth of a millisecond under Wine: the whole
  // list is filled once (the table does not change).
  if (!whole) {
    if (m_names.size() != 1 || m_names[0] != names[selection] || m_list.GetCount() != 1) {
      m_list.ResetContent();
      m_names.assign(1, names[selection]);
      m_lcids.assign(1, lcids[selection]);
      m_list.AddString(m_names[0].c_str());
    }
    m_list.SetCurSel(0);
  } else {
    if (m_names != names || m_list.GetCount() != static_cast<int>(names.size())) {
      m_list.ResetContent();
      for (const std::wstring& name : names) m_list.AddString(name.c_str());
      m_names = std::move(names);
      m_lcids = std::move(lcids);
    }
    m_list.SetCurSel(static_cast<int>(selection));
  }
  if (foundSaved || foundReported) OnLanguageSelected();
}

bool CPageStart::HoldsEveryLanguage() const {
  return !m_names.empty() && m_names.size() == m_owner.Languages().LanguageCount();
}

void CPageStart::OnLanguageSelected() {
  const int sel = m_list.GetCurSel();
  if (sel < 0 || sel >= static_cast<int>(m_names.size())) return;
  UpdateTexts(m_names[static_cast<size_t>(sel)]);
  m_owner.Button(CWizardDlg::kNext).EnableWindow(false);
  m_commitPending = true;
  SetTimer(kCommitTimer, kCommitDelayMs);
}

void CPageStart::CommitSelection() {
  const int sel = m_list.GetCurSel();
  if (sel < 0 || sel >= static_cast<int>(m_names.size())) return;
  const size_t i = static_cast<size_t>(sel);
  m_owner.SetCurrentLanguage(m_names[i], m_lcids[i]);
  m_languageError = m_owner.CommitLanguage(m_lcids[i]);
  KillTimer(kCommitTimer);
  m_commitPending = false;
  // Install stays disabled until the engine waits for it.
  if (m_owner.IsReady()) m_owner.Button(CWizardDlg::kNext).EnableWindow(true);
  if (m_languageError != 0 && m_languageError != kSameLanguage)
    m_owner.ShowAlert(m_owner.Text(L"@error_lang"));
}

void CPageStart::OnTimer(UINT_PTR id) {
  if (id == kCommitTimer) {
    CommitSelection();
    return;
  }
  CWizardPage::OnTimer(id);
}

BOOL CPageStart::OnCommand(WPARAM wp, LPARAM lp) {
  if (LOWORD(wp) == IDC_LANGUAGES && HIWORD(wp) == CBN_SELENDOK) {
    OnLanguageSelected();
    return TRUE;
  }
  if (LOWORD(wp) == IDC_SECOND_TEXT && HIWORD(wp) == STN_LINKCLICK) return TRUE;
  return CWizardPage::OnCommand(wp, lp);
}

void CPageStart::OnSetActive() {
  // Decoded again on a return to this page (OnKillActive handed it back).
  if (m_picture.IsEmpty()) m_picture.Load(IDB_MASCOT, ScreenBitmapFlags(true));
  m_description.SetBackColor(kWhite);
  m_label.SetBackColor(kWhite);
  m_label.SetLinkColor(kLabelLink);
  m_label.SetHoverLinkColor(kLabelLink);
  // Shown first with the chosen name alone, the list is completed when the
  // engine is ready, well after the window's first paint.
  ChooseLanguage();
  UpdateTexts(m_owner.CurrentLanguage());
  if (!m_enlarged) {
    m_owner.SetButtons(WIZB_NEXT_DISABLED);
    m_owner.EnlargeNext(m_installCaption, ScalePx(kMoveUp), m_bigFont);
    m_enlarged = true;
  }
  // Ready already (a return to this page): Install is usable at once.
  if (m_owner.IsReady() && !m_commitPending) m_owner.Button(CWizardDlg::kNext).EnableWindow(true);
  m_owner.Button(CWizardDlg::kNext).SetFocus();
}

void CPageStart::OnKillActive() {
  // The decoded mascot (about 0.5 MiB at 96 DPI) is not kept through the
  // download and the installation, where the process is at its largest; the
  // finish page decodes its own when it is shown.
  m_picture.Release();
  // The button row is the next page's: each page sets its own when shown.
  m_owner.RestoreNext(m_bigFont);
  m_enlarged = false;
}

INT_PTR CPageStart::CheckConflicts() {
  if (!m_owner.HasConflicts() || !m_owner.ConflictList()) return kNothingFound;
  const std::wstring caption = m_owner.Text(L"@av_alert_caption");
  const std::wstring description = m_owner.Text(L"@av_alert_description");
  std::wstring joined;
  for (const std::wstring& name : *m_owner.ConflictList()) {
    if (!joined.empty()) joined += L'\n';
    joined += name;
  }
  CConflictBox box(m_owner.CurrentLanguage(), caption, FormatText(description, {joined}), joined,
                   m_hWnd, &m_owner);
  m_owner.SetOpenConflictBox(&box);
  const INT_PTR result = box.DoModal();
  m_owner.SetOpenConflictBox(nullptr);
  return result;
}

bool CPageStart::OnWizardNext() {
  if (m_languageError != 0) {
    m_owner.ShowAlert(m_owner.Text(L"@error_lang"));
    return false;
  }
  const INT_PTR r = CheckConflicts();
  if (r == kBoxClosedItself) return false;
  if (r == kBoxAbort) {
    m_owner.AbortEngine();
    EndDialog(IDCANCEL);
    return false;
  }
  m_owner.ContinueEngine();
  m_owner.StartBannerDownload();
  return true;
}

int CPageStart::MascotLeft(const RECT& client) {
  const int width = m_picture.GetWidth();
  const int anchored = client.right - width;
  // Measured once per picture (a picture decoded later, or another one,
  // is measured again).
  if (m_inkOf != m_picture.GetHandle()) {
    m_inkOf = m_picture.GetHandle();
    m_hasInk = InkColumns(m_inkOf, kInk, &m_inkLeft, &m_inkRight);
  }
  if (!m_hasInk) return anchored;
  int textsRight = client.left;
  for (HWND h : {m_description.m_hWnd, m_label.m_hWnd, m_list.m_hWnd})
    if (h) textsRight = std::max(textsRight, static_cast<int>(ChildRect(h).right));
  const int clear = textsRight + kMascotGap - m_inkLeft;
  const int lastWhole = client.right - 1 - m_inkRight;
  return std::max(anchored, std::min(clear, lastWhole));
}

BOOL CPageStart::OnEraseBkgnd(HDC dc) {
  const RECT client = GetClientRect();
  FillColor(dc, client, kWhite);
  if (HBITMAP picture = m_picture.GetHandle())
    DrawAlphaImage(dc, picture, MascotLeft(client), client.bottom - m_picture.GetHeight());
  if (m_label.m_hWnd && m_description.m_hWnd) {
    const RECT label = ChildRect(m_label.m_hWnd);
    const RECT description = ChildRect(m_description.m_hWnd);
    DrawHLine(dc, label.left, description.right, label.top - ScalePx(10), kRule);
  }
  return TRUE;
}
