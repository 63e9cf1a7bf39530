/*
 * Implements the control operations that need a buffer or structure around their message. List
 * texts are read in two steps, length first and then the characters. The tooltip methods identify
 * a tool by its window and id together, and ShowTool and ForgetTool use the m_tool fields to
 * replace the previous tool rather than add to it.
 */
#include "wcl/controls.h"

std::wstring CListBox::GetText(int i) const {
  LRESULT n = SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(i));
  // A bad index and an empty item both end here, so the caller cannot tell them apart.
  if (n == LB_ERR || n <= 0) return std::wstring();
  // The reported length excludes the terminator that LB_GETTEXT also writes: "abc" needs 4
  // characters and is then cut to the 3 copied.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  LRESULT got = SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s[0]));
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

std::wstring CComboBox::GetLBText(int i) const {
  // Same two steps as CListBox::GetText, with the combo box messages.
  LRESULT n = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
  if (n == CB_ERR || n <= 0) return std::wstring();
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  LRESULT got = SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s[0]));
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

void CProgressCtrl::GetRange(int* lower, int* upper) const {
  PBRANGE r{};
  SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&r));
  if (lower) *lower = r.iLow;
  if (upper) *upper = r.iHigh;
}

void CRichEditCtrl::SetSel(long start, long end) {
  // A range of 0 to -1 selects the whole text.
  CHARRANGE cr{start, end};
  SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMATW* cf) const {
  // The control tells the structure's version by cbSize, so it must be set before the message; the
  // caller need not do so.
  cf->cbSize = sizeof(*cf);
  return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(cf)));
}

bool CRichEditCtrl::SetSelectionCharFormat(CHARFORMATW* cf) {
  // The caller's dwMask decides which attributes change; only cbSize is filled in here.
  cf->cbSize = sizeof(*cf);
  return SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(cf)) != 0;
}

RECT CRichEditCtrl::GetRect() const {
  RECT r{};
  SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

bool CToolTipCtrl::Create(HWND owner, DWORD style) {
  RECT r{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  if (!CWnd::Create(TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, r, owner, 0, WS_EX_TOPMOST)) return false;
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Activate(true);
  return true;
}

bool CToolTipCtrl::AddTool(HWND hwnd, UINT_PTR id, const RECT& r, const wchar_t* text) {
  // The flags stay 0, so id is a plain number, the rectangle is in client coordinates of hwnd, and
  // the control does not watch the mouse itself: messages must come through RelayEvent.
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = hwnd;
  ti.uId = id;
  ti.rect = r;
  ti.lpszText = const_cast<wchar_t*>(text);
  return SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
}

void CToolTipCtrl::DelTool(HWND hwnd, UINT_PTR id) {
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = hwnd;
  ti.uId = id;
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(HWND hwnd, UINT_PTR id, const wchar_t* text) {
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = hwnd;
  ti.uId = id;
  ti.lpszText = const_cast<wchar_t*>(text);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

RECT CToolTipCtrl::GetMargin() const {
  RECT r{};
  SendMessage(TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

void CToolTipCtrl::ShowTool(const SToolHit& hit) {
  // While the mouse stays on the same tool nothing is sent, so a visible tip is not taken down and
  // its delay is not restarted. The text is not compared.
  if (m_hasTool && m_toolHwnd == hit.hwnd && m_toolId == hit.id && EqualRect(&m_toolRect, &hit.rect))
    return;
  ForgetTool();
  m_toolText = hit.text;
  const wchar_t* text = hit.callback ? LPSTR_TEXTCALLBACKW : m_toolText.c_str();
  // The tool is recorded only once added; after a failure the next hit tries again.
  if (AddTool(hit.hwnd, hit.id, hit.rect, text)) {
    m_hasTool = true;
    m_toolHwnd = hit.hwnd;
    m_toolId = hit.id;
    m_toolRect = hit.rect;
  }
}

void CToolTipCtrl::ForgetTool() {
  if (!m_hasTool) return;
  Pop();
  DelTool(m_toolHwnd, m_toolId);
  // The id, rectangle and text may keep old values, as ShowTool checks this flag before comparing.
  m_hasTool = false;
  m_toolHwnd = nullptr;
}
