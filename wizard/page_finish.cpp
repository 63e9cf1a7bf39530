/*
 * Shows the wizard's last page in a completed and a failed form and ends the run from it.
 * Activation picks the texts by m_failed, so SetFailed has to come first; it then sizes the
 * description, the links text and the icons in that order, since each place is read from the
 * window set before it. m_shownIcons holds indexes from 0, while the text keys and OpenLink count
 * from 1. Clicks on icons and on the links text both arrive in OnCommand and lead to OpenLink.
 */
#include "wizard/page_finish.h"

#include <cwchar>

#include "app/res/images.h"
#include "engine/command.h"
#include "gui/dpi.h"
#include "gui/fonts.h"
#include "wizard/format_text.h"
#include "wizard/install_wizard.h"
#include "wizard/page_paint.h"
// Last: its control-id macros would rename the boxes' own enumerators.
#include "app/res/dialogs.h"

namespace {

// Unscaled pixels; each use goes through ScalePx.
constexpr int kMoveUp = 60;
constexpr int kLinksGap = 32;
constexpr int kIconGap = 5;
constexpr int kRestartX = 42, kRestartY = 270;
// Control ids of the icons' links, after the template's ids.
constexpr UINT kFirstIconId = 1040;
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kLink = RGB(0, 85, 153);
const COLORREF kRule = RGB(228, 234, 244);

std::wstring LinkId(int n) { return L"@link_" + std::to_wstring(n); }

SIZE ImageSize(HBITMAP image) {
  BITMAP bm{};
  if (!image || !::GetObjectW(image, sizeof(bm), &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

}  // namespace

// Pieces are compared whole, without trimming, and repeats are kept: "@link_3;x;@LINK_1" gives {2,
// 0}. An empty list is one empty piece, which matches nothing.
std::vector<int> ParseLinkList(const std::wstring& list) {
  std::vector<int> shown;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    const std::wstring piece = list.substr(start, end - start);
    for (int k = 1; k <= CPageFinish::kLinkCount; ++k) {
      if (::lstrcmpiW(piece.c_str(), LinkId(k).c_str()) == 0) {
        shown.push_back(k - 1);
        break;
      }
    }
    start = end + 1;
  }
  return shown;
}

std::wstring AddressWords(const std::wstring& address) {
  std::wstring words = address;
  const size_t scheme = words.find(L"://");
  if (scheme != std::wstring::npos) words.erase(0, scheme + 3);
  const size_t query = words.find_first_of(L"?#");
  if (query != std::wstring::npos) words.erase(query);
  while (!words.empty() && words.back() == L'/') words.pop_back();
  return words;
}

// Takes the quoted value and reads the digits after "@link_": LINK="@link_3" gives 3, while
// "@link_12" is above kLinkCount and "@link_" has no digits, so both give -1. Unlike the attribute
// name, the value's prefix is compared with regard to case.
int LinkNumberOfTag(const std::wstring& tag) {
  // The shipped texts write LINK= in capitals: the attribute name is
  // compared without regard to case.
  const std::wstring key = L"link=\"";
  size_t at = std::wstring::npos;
  for (size_t i = 0; i + key.size() <= tag.size(); ++i) {
    if (::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, tag.c_str() + i, static_cast<int>(key.size()),
                         key.c_str(), static_cast<int>(key.size())) == CSTR_EQUAL) {
      at = i;
      break;
    }
  }
  if (at == std::wstring::npos) return -1;
  const size_t start = at + key.size();
  const size_t end = tag.find(L'"', start);
  if (end == std::wstring::npos) return -1;
  const std::wstring value = tag.substr(start, end - start);
  const std::wstring prefix = L"@link_";
  if (value.compare(0, prefix.size(), prefix) != 0) return -1;
  const wchar_t* digits = value.c_str() + prefix.size();
  wchar_t* last = nullptr;
  const long n = std::wcstol(digits, &last, 10);
  if (last == digits) return -1;
  return n >= 0 && n <= CPageFinish::kLinkCount ? static_cast<int>(n) : -1;
}

CPageFinish::CPageFinish(CInstallWizard& wizard)
    : CWizardPage(IDD_PAGE_FINISH), m_owner(wizard), m_white(kWhite) {
  CreateStyleFont(&m_checkFont, 4);
}

// The link icons are decoded when the page is made, after the first paint,
// not with the wizard's objects at start-up.
void CPageFinish::OnBeforeCreate() {
  for (int i = 0; i < kLinkCount; ++i)
    if (m_icons[i].IsEmpty()) m_icons[i].Load(static_cast<UINT>(IDB_LINK_A + i), ScreenBitmapFlags(true));
}

void CPageFinish::DoDataExchange() {
  BindControl(IDC_DESCRIPTION, m_description);
  BindControl(IDC_SECOND_TEXT, m_links);
  BindControl(IDC_CHECK_RESTART, m_restart);
}

void CPageFinish::RenderDescription() {
  m_description.SetWindowText(FormatText(
      m_descriptionText, {m_options[0] ? L"1" : L"0", m_options[1] ? L"1" : L"0"}));
}

void CPageFinish::OnSetActive() {
  // Decoded only now: held from the start, the picture would be resident
  // through the installation, the run's peak.
  if (m_picture.IsEmpty()) m_picture.Load(IDB_MASCOT, ScreenBitmapFlags(true));
  m_owner.ConfirmClose();
  if (m_failed) {
    m_buttonCaption = m_owner.Text(L"@button_close");
    m_descriptionText = m_owner.Text(L"@page_finish_description_error");
    m_linksText = m_owner.Text(L"@page_finish_link_error");
  } else {
    m_buttonCaption = m_owner.Text(L"@button_finish");
    m_descriptionText = m_owner.Text(L"@page_finish_description");
    m_linksText = m_owner.Text(L"@page_finish_link");
  }
  if (m_linksText.empty()) m_linksText = L"\n";

  m_description.SetBackColor(kWhite);
  RenderDescription();
  m_links.SetBackColor(kWhite);
  m_links.SetLinkColor(kLink);
  m_links.SetHoverLinkColor(kLink);
  m_links.SetLinkStyle(0);
  m_links.SetWindowText(m_linksText);

  // The button is enlarged once per stay on the page: a repeated activation only renews its
  // caption, and OnKillActive restores it and clears the flag.
  if (!m_enlarged) {
    m_owner.SetButtons(WIZB_NEXT);
    m_owner.EnlargeNext(m_buttonCaption, ScalePx(kMoveUp), m_bigFont);
    m_enlarged = true;
  } else {
    m_owner.Button(CWizardDlg::kNext).SetWindowText(m_buttonCaption);
  }

  // Has to be known before the links text is measured, because IconsWidth sums over it.
  m_shownIcons = ParseLinkList(m_owner.Text(L"@page_finish_link_list"));
  SIZE description{};
  if (m_description.CalcTextSize(nullptr, &description))
    m_description.SetWindowPos(nullptr, 0, 0, description.cx, description.cy,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT d = ChildRect(m_description.m_hWnd);
  // The icons follow the links text on its first line: the text wraps where
  // they still fit on the page (long Thai texts pushed them off its edge).
  RECT room = GetClientRect();
  // With a client 700 wide, the text at x = 42 and two icons 24 wide at scale 1, IconsWidth gives
  // 32 - 5 + 2 * (24 + 5) = 85, so the text wraps at 700 - 42 - 85 = 573.
  room.right -= d.left + IconsWidth();
  SIZE links{};
  if (m_links.CalcTextSize(&room, &links))
    m_links.SetWindowPos(nullptr, 0, 0, links.cx, links.cy + ScalePx(6), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_links.SetWindowPos(nullptr, d.left, d.bottom + ScalePx(kLinksGap), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  ShowRestartOption();
  PlaceIconLinks();
  Invalidate();
}

// Controls are made on first use and kept; those not needed now, all of them after a failure, are
// hidden. A control belongs to a place in the row, not to an icon, so picture, name and position
// are set anew each time.
void CPageFinish::PlaceIconLinks() {
  HWND after = m_links.m_hWnd;
  for (size_t i = 0; i < static_cast<size_t>(kLinkCount); ++i) {
    CStaticLink& link = m_iconLinks[i];
    const bool show = !m_failed && i < m_shownIcons.size();
    if (!show) {
      if (link.m_hWnd) link.ShowWindow(SW_HIDE);
      continue;
    }
    const RECT r = IconRect(i);
    // An empty link with the icon as its leading picture: the picture is
    // the link's whole area, and the control takes Tab, Enter and Space.
    if (!link.m_hWnd && !link.Create(L"<A></A>", WS_CHILD | SS_NOTIFY, r, m_hWnd,
                                     kFirstIconId + static_cast<UINT>(i)))
      continue;
    const int icon = m_shownIcons[i];
    link.SetFont(m_links.GetFont());
    link.SetBackColor(kWhite);
    link.SetFocusRect(true);
    link.SetLeadingImage(0, m_icons[icon].GetHandle(), r.right - r.left, r.bottom - r.top, 0);
    link.SetLinkNames({AddressWords(m_owner.Text(LinkId(icon + 1).c_str()))});
    // Tab order: the links text, then the icons from left to right.
    link.SetWindowPos(after, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    after = link.m_hWnd;
  }
}

HWND CPageFinish::IconLink(size_t i) const {
  return i < static_cast<size_t>(kLinkCount) ? m_iconLinks[i].m_hWnd : nullptr;
}

// Does nothing until the box exists. After a failure the box is hidden but may still be checked,
// so OnWizardNext has to test m_failed as well.
void CPageFinish::ShowRestartOption() {
  if (!m_restart.m_hWnd) return;
  m_restart.SetCheck(m_restartNeeded ? BST_CHECKED : BST_UNCHECKED);
  const bool show = m_restartNeeded && !m_failed;
  m_restart.SetWindowPos(nullptr, ScalePx(kRestartX), ScalePx(kRestartY), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_restart.ShowWindow(show ? SW_SHOW : SW_HIDE);
  m_restart.SetWindowText(m_owner.Text(L"@page_finish_need_restart"));
  m_restart.SetFont(m_checkFont);
}

void CPageFinish::OnKillActive() {
  m_owner.SetButtons(WIZB_NEXT);
  m_owner.RestoreNext(m_bigFont);
  m_enlarged = false;
}

// The box's final state replaces the value set before, so the user's choice decides. The engine is
// continued only after a completed run, and the restart comes last, after the dialog was told to
// end. The result is false as the wizard ends here instead of changing pages.
bool CPageFinish::OnWizardNext() {
  m_restartNeeded = m_restart.GetCheck() == BST_CHECKED;
  if (!m_failed) m_owner.ContinueEngine();
  m_owner.MarkRunEnded();
  m_owner.EndDialog(IDCANCEL);
  if (m_restartNeeded && !m_failed) m_owner.Restarter().Restart();
  return false;
}

// Numbers outside 1 to 8 are ignored, including the 0 that LinkNumberOfTag lets through.
void CPageFinish::OpenLink(int n) {
  if (n < 1 || n > kLinkCount) return;
  RunCommand(L"gui.webpage.show", m_owner.Text(LinkId(n).c_str()).c_str());
}

int CPageFinish::IconsWidth() const {
  if (m_failed || m_shownIcons.empty()) return 0;
  // The loop adds one kIconGap per icon, one more than there are gaps between icons, so one is
  // taken off here.
  int width = ScalePx(kLinksGap) - ScalePx(kIconGap);
  for (int icon : m_shownIcons) width += ImageSize(m_icons[icon].GetHandle()).cx + ScalePx(kIconGap);
  return width;
}

// With icons 24 wide at scale 1, the second starts at links.right + 32 + 24 + 5. The loop needs no
// end test because i was checked against the size first.
RECT CPageFinish::IconRect(size_t i) const {
  if (i >= m_shownIcons.size() || !m_links.m_hWnd) return RECT{0, 0, 0, 0};
  const RECT links = ChildRect(m_links.m_hWnd);
  int x = links.right + ScalePx(kLinksGap);
  for (size_t k = 0;; ++k) {
    const SIZE s = ImageSize(m_icons[m_shownIcons[k]].GetHandle());
    if (k == i) return RECT{x, links.top, x + s.cx, links.top + s.cy};
    x += s.cx + ScalePx(kIconGap);
  }
}

// Paints from back to front, so the picture covers the rule wherever the two meet. TRUE tells
// Windows that the background is done.
BOOL CPageFinish::OnEraseBkgnd(HDC dc) {
  const RECT client = GetClientRect();
  FillColor(dc, client, kWhite);
  if (m_links.m_hWnd && m_description.m_hWnd) {
    const RECT links = ChildRect(m_links.m_hWnd);
    const RECT description = ChildRect(m_description.m_hWnd);
    DrawHLine(dc, links.left, description.right, links.top - ScalePx(10), kRule);
  }
  DrawImageBottomRight(dc, m_picture.GetHandle(), client);
  return TRUE;
}

// The click is known only as a position among the links, so the markup is walked to the tag at
// that position: with two "<A " tags, clicked = 1 opens the number in the second. A tag without a
// usable number opens nothing.
void CPageFinish::OnLinksClicked() {
  const int clicked = m_links.GetClickedLink();
  int counted = 0;
  // The opening tags of the links, in text order: only "<A " tags count.
  const std::wstring& markup = m_links.GetMarkup();
  size_t at = 0;
  while ((at = markup.find(L'<', at)) != std::wstring::npos) {
    const size_t end = markup.find(L'>', at);
    if (end == std::wstring::npos) break;
    const std::wstring tag = markup.substr(at, end - at + 1);
    if (tag.size() >= 3 && ::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, tag.c_str(), 3, L"<A ", 3) == CSTR_EQUAL) {
      if (counted == clicked) {
        const int n = LinkNumberOfTag(tag);
        if (n >= 0) OpenLink(n);
        return;
      }
      ++counted;
    }
    at = end + 1;
  }
}

BOOL CPageFinish::OnCommand(WPARAM wp, LPARAM lp) {
  if (HIWORD(wp) == STN_LINKCLICK) {
    const UINT id = LOWORD(wp);
    // Ids follow the row: with m_shownIcons {2, 0}, id 1041 is the second icon, index 0, and opens
    // link 1.
    if (id >= kFirstIconId && id < kFirstIconId + m_shownIcons.size()) {
      OpenLink(m_shownIcons[id - kFirstIconId] + 1);
      return TRUE;
    }
    if (LOWORD(wp) == IDC_SECOND_TEXT) {
      OnLinksClicked();
      return TRUE;
    }
    if (LOWORD(wp) == IDC_DESCRIPTION) {
      const int clicked = m_description.GetClickedLink();
      if (clicked == 0) m_options[0] = !m_options[0];
      if (clicked == 1) m_options[1] = !m_options[1];
      RenderDescription();
      return TRUE;
    }
  }
  return CWizardPage::OnCommand(wp, lp);
}

HBRUSH CPageFinish::OnCtlColor(HDC dc, HWND ctl, UINT ctlType) {
  if (ctl == m_restart.m_hWnd) {
    ::SetBkColor(dc, kWhite);
    // The brush is a member because Windows still paints with it after this returns.
    return m_white;
  }
  return CWizardPage::OnCtlColor(dc, ctl, ctlType);
}
