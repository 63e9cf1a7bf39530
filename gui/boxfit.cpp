/*
 * Measures what the current texts need and enlarges windows in place, taking the layout from the
 * windows themselves and keeping no state between calls. A markup control is asked for its height,
 * and the difference goes to it, to the siblings below it and to the box. A button row is placed
 * again from right to left, but only when a caption does not fit. Texts and fonts must therefore
 * be set before either function is called.
 */
#include "gui/boxfit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gui/installerlink.h"
#include "wcl/gdi.h"

namespace {

// The two corners are mapped as points from the screen to parent's client area, the coordinates
// SetWindowPos expects for a child.
RECT RectInParent(HWND child, HWND parent) {
  RECT r = {};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int CaptionWidth(HWND button) {
  const int n = ::GetWindowTextLengthW(button);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  ::GetWindowTextW(button, &text[0], n + 1);
  text.resize(static_cast<size_t>(n));
  CClientDC dc(button);
  // Zero lets the caller's max keep the button's present width.
  if (!dc) return 0;
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0));  // borrowed
  // A control that answers WM_GETFONT with null draws in the system font, so that one is measured.
  CSelectObject selected(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
  RECT r = {0, 0, 0, 0};
  // DT_CALCRECT drops the mnemonic's "&" as the button does when it draws.
  ::DrawTextW(dc, text.c_str(), n, &r, DT_CALCRECT | DT_SINGLELINE);
  // The button's edge and the focus rectangle's inset on each side.
  return r.right + 2 * (::GetSystemMetrics(SM_CXEDGE) + 2);
}

}  // namespace

int GrowBoxToText(HWND box, HWND text) {
  if (!box || !text) return 0;
  RECT client = {};
  ::GetClientRect(text, &client);
  SIZE need = {};
  ::SendMessageW(text, WM_INSTALLERLINK_CALCSIZE, reinterpret_cast<WPARAM>(&client),
                 reinterpret_cast<LPARAM>(&need));
  // The client rectangle starts at 0, so bottom is the height: 52 needed in 39 gives 13. A text
  // that fits gives zero or less, and nothing ever shrinks.
  const int grow = need.cy - client.bottom;
  if (grow <= 0) return 0;
  const RECT t = RectInParent(text, box);
  // Children starting below the text's old bottom move; collect first,
  // moving while walking the z-order would be fine but reads worse.
  std::vector<HWND> below;
  for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    if (c != text && RectInParent(c, box).top >= t.bottom) below.push_back(c);
  ::SetWindowPos(text, nullptr, 0, 0, t.right - t.left, t.bottom - t.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND c : below) {
    const RECT r = RectInParent(c, box);
    ::SetWindowPos(c, nullptr, r.left, r.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT w = {};
  ::GetWindowRect(box, &w);
  ::SetWindowPos(box, nullptr, 0, 0, w.right - w.left, w.bottom - w.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return grow;
}

void FitButtonRow(HWND box, std::initializer_list<int> ids) {
  struct Item {
    HWND hwnd;
    RECT rect;
    int width;
  };
  std::vector<Item> row;
  for (int id : ids)
    if (HWND b = ::GetDlgItem(box, id)) {
      const RECT r = RectInParent(b, box);
      // The present width is the minimum, so a short caption never narrows its button.
      row.push_back({b, r, std::max<int>(r.right - r.left, CaptionWidth(b))});
    }
  if (row.empty()) return;
  // The order of ids does not matter: the gap and the right edge below rely on neighbours being
  // adjacent.
  std::sort(row.begin(), row.end(), [](const Item& a, const Item& b) { return a.rect.left < b.rect.left; });
  bool widened = false;
  for (const Item& item : row) widened |= item.width > item.rect.right - item.rect.left;
  if (!widened) return;
  // A lone button has no gap, and overlapping buttons count as gap 0.
  const int gap = row.size() > 1 ? std::max<int>(0, row[1].rect.left - row[0].rect.right) : 0;
  int right = row.back().rect.right;
  // With buttons at 100-175 and 185-260 that both need 95, the gap is 10: the right one goes to
  // 165-260, the left one to 60-155.
  for (auto it = row.rbegin(); it != row.rend(); ++it) {
    ::SetWindowPos(it->hwnd, nullptr, right - it->width, it->rect.top, it->width,
                   it->rect.bottom - it->rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    right -= it->width + gap;
  }
  // A row that would start left of the box's margin (its leftmost child)
  // moves right, and the box grows by as much.
  int margin = row.front().rect.left;
  for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    margin = std::min<int>(margin, RectInParent(c, box).left);
  const int shift = margin - (right + gap);
  if (shift <= 0) return;
  for (const Item& item : row) {
    const RECT r = RectInParent(item.hwnd, box);
    ::SetWindowPos(item.hwnd, nullptr, r.left + shift, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT w = {};
  ::GetWindowRect(box, &w);
  ::SetWindowPos(box, nullptr, 0, 0, w.right - w.left + shift, w.bottom - w.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
