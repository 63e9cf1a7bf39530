// Per-link tooltips.
#include "gui/staticlink.h"

INT_PTR CStaticLink::OnToolHitTest(POINT pt, SToolHit* hit) {
  if (m_linkTips.empty()) return -1;
  const int n = HitTestLink(pt);
  if (n < 0) return -1;
  // A non-empty first entry serves every link. Otherwise link n uses entry n + 1, so link 0 reads
  // entry 1 and link 2 reads entry 3; a missing or empty text means no tooltip.
  std::wstring text = m_linkTips[0];
  if (text.empty()) {
    const size_t i = static_cast<size_t>(n) + 1;
    if (i < m_linkTips.size()) text = m_linkTips[i];
  }
  if (text.empty()) return -1;
  if (CToolTipCtrl* tip = GetToolTipCtrl()) ::SendMessageW(tip->m_hWnd, TTM_SETMAXTIPWIDTH, 0, 0x7FFF);
  hit->hwnd = m_hWnd;
  hit->id = static_cast<UINT_PTR>(GetDlgCtrlID() + n);
  GetLinkRects(n, &hit->rect, nullptr, nullptr);
  hit->text = text;
  hit->callback = false;
  return static_cast<INT_PTR>(hit->id);
}
