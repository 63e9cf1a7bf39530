#include "wizard/wizard_page.h"

namespace {

bool IsComboBox(HWND hwnd) {
  wchar_t cls[16] = {};
  ::GetClassNameW(hwnd, cls, 16);
  return ::lstrcmpiW(cls, L"ComboBox") == 0;
}

}  // namespace

BOOL CWizardPage::OnInitDialog() {
  if (!CDialog::OnInitDialog()) return FALSE;
  // WS_CLIPSIBLINGS keeps the page's own painting off the frame's buttons,
  // which overlap the page's lower edge. The installer's page templates
  // carry these styles already (beside DS_SETFONT and the DS_3DLOOK the
  // dialog manager adds, both read only while the window is made):
  // restyling them cost ~1 ms a page under Wine.
  const DWORD style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
  const DWORD creationOnly = DS_SETFONT | DS_3DLOOK;
  if ((GetStyle() & ~creationOnly) != style || GetExStyle() != WS_EX_CONTROLPARENT) {
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

BOOL CWizardPage::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN) return FALSE;
  if (msg->wParam == VK_ESCAPE) return TRUE;
  if (msg->wParam != VK_RETURN && msg->wParam != VK_SPACE) return FALSE;
  // Enter and Space open and close a drop-down list; on every other control
  // they keep their own meaning (Space toggles a check box, Enter follows a
  // link), so only the list's keys are taken here.
  HWND focus = ::GetFocus();
  if (!focus || !::IsWindowVisible(focus)) return FALSE;
  HWND combo = IsComboBox(focus) ? focus : (IsComboBox(::GetParent(focus)) ? ::GetParent(focus) : nullptr);
  if (!combo) return FALSE;
  const bool open = ::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
  ::SendMessageW(combo, CB_SHOWDROPDOWN, open ? FALSE : TRUE, 0);
  if (open)
    ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(combo), CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(combo));
  return TRUE;
}
