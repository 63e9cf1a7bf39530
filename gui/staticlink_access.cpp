// The accessibility answers: child 0 is the control, 1..count the links.
#include "gui/staticlink.h"

#include <oleacc.h>

#include <cwchar>

// Answers accessibility queries from what layout and input have left in the control: the markup,
// m_links and the hovered, pressed and focused links. A child number is one above the link's
// index, so child 3 reads m_links[2]. No query here lays the text out, so links not yet placed for
// the current text need PlaceLinks first. The two actions go through NotifyParent and
// MoveLinkFocus.
std::wstring CStaticLink::GetAccName(long child) const {
  std::wstring name;
  if (child == CHILDID_SELF) {
    // The window text already holds the plain form of the markup; without a window the markup is
    // converted here.
    name = IsWindow() ? GetWindowText() : MarkupPlainText(m_markup.c_str());
    for (wchar_t& c : name)
      if (c == L'\n' || c == L'\r' || c == L'\t') c = L' ';
    // A control of picture links alone is named by its links' names.
    if (name.find_first_not_of(L' ') == std::wstring::npos) {
      // Dropping the blanks keeps a leading space out of the joined names.
      name.clear();
      for (const std::wstring& n : m_linkNames) {
        if (n.empty()) continue;
        if (!name.empty()) name += L' ';
        name += n;
      }
    }
    return name;
  }
  const SLinkInfo* link = GetLink(child - 1);
  if (!link) return name;
  const size_t open = m_markup.find(L'>', static_cast<size_t>(link->position));
  if (open == std::wstring::npos) return name;
  // For "<A>Go</A>" at position 0, open is 2, rest is "Go</A>" and close is 2, which leaves "Go".
  // Without a closing tag, all the text that follows counts as the name.
  std::wstring rest = m_markup.substr(open + 1);
  // The closing tag is found in either case, as the layout matches it.
  size_t close = std::wstring::npos;
  // Adding 4 to i, not subtracting it from the unsigned size, keeps a rest shorter than the tag
  // from wrapping round.
  for (size_t i = 0; i + 4 <= rest.size(); ++i)
    if (_wcsnicmp(rest.c_str() + i, L"</A>", 4) == 0) {
      close = i;
      break;
    }
  if (close != std::wstring::npos) rest.erase(close);
  name = MarkupPlainText(rest.c_str());
  // A picture link shows no words: it is named by the words given for it.
  if (name.find_first_not_of(L" \t\r\n") == std::wstring::npos &&
      static_cast<size_t>(child - 1) < m_linkNames.size())
    name = m_linkNames[static_cast<size_t>(child - 1)];
  return name;
}

long CStaticLink::GetAccRole(long child) const {
  if (child == CHILDID_SELF)
    return GetLinkCount() > 0 ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_STATICTEXT;
  return ROLE_SYSTEM_LINK;
}

long CStaticLink::GetAccState(long child) const {
  if (child == CHILDID_SELF) {
    if (!IsWindowVisible()) return STATE_SYSTEM_INVISIBLE;
    if (!IsWindowEnabled()) return STATE_SYSTEM_UNAVAILABLE;
    return m_hoveredLink >= 0 ? STATE_SYSTEM_HOTTRACKED : 0;
  }
  const int i = static_cast<int>(child) - 1;
  long state = IsWindowEnabled() ? STATE_SYSTEM_FOCUSABLE : STATE_SYSTEM_UNAVAILABLE;
  if (HasFocus() && i == m_focusedLink) state |= STATE_SYSTEM_FOCUSED;
  if (i == m_hoveredLink) {
    state |= STATE_SYSTEM_HOTTRACKED;
    // A press shows only on the link under the mouse, so the pressed state goes when the hover
    // does.
    if (m_pressed) state |= STATE_SYSTEM_PRESSED;
  }
  return state;
}

std::wstring CStaticLink::GetAccDescription(long child) const {
  return child == CHILDID_SELF ? m_description : std::wstring();
}

namespace {
std::wstring Indexed(const std::vector<std::wstring>& list, long child) {
  // A filled element 0 serves every child, the control included. With {"", "a", "b"} child 2 gets
  // "b", while child 0 and child 3 get nothing.
  if (!list.empty() && !list[0].empty()) return list[0];
  if (child >= 0 && static_cast<size_t>(child) < list.size()) return list[static_cast<size_t>(child)];
  return std::wstring();
}
}  // namespace

std::wstring CStaticLink::GetAccHelp(long child) const { return Indexed(m_linkTips, child); }
std::wstring CStaticLink::GetAccShortcut(long child) const {
  return Indexed(m_linkShortcuts, child);
}

long CStaticLink::GetAccFocus() const {
  return HasFocus() && m_focusedLink >= 0 ? m_focusedLink + 1 : 0;
}

bool CStaticLink::AccDoDefaultAction(long child) {
  if (child < 1 || child > GetLinkCount()) return false;
  // Stored before the synchronous notification, so that the parent can read GetClickedLink while
  // handling it.
  m_clickedLink = static_cast<int>(child) - 1;
  NotifyParent();
  return true;
}

bool CStaticLink::AccSelect(long child, long flags) {
  if (child < 1 || child > GetLinkCount()) return false;
  if (flags & SELFLAG_TAKEFOCUS) {
    const int to = static_cast<int>(child) - 1;
    if (!HasFocus()) {
      // SetFocus sends its focus message before returning, and that must already find the chosen
      // link.
      m_focusedLink = to;
      SetFocus();
    }
    MoveLinkFocus(to);
  }
  return true;
}

bool CStaticLink::AccLocation(long child, RECT* screen) const {
  RECT r;
  if (child == CHILDID_SELF) {
    r = GetClientRect();
  } else {
    if (child < 1 || child > GetLinkCount()) return false;
    // All of the link: its first line, the lines between and its last line
    // (or its picture), as far as they lie inside the control.
    RECT parts[3];
    GetLinkRects(static_cast<int>(child) - 1, &parts[0], &parts[1], &parts[2]);
    const RECT client = GetClientRect();
    // Stays empty when no part of the link lies inside the client area.
    r = RECT{0, 0, 0, 0};
    for (const RECT& part : parts) {
      RECT in;
      // UnionRect leaves out an empty rectangle, so the first visible part
      // starts the union.
      if (::IntersectRect(&in, &part, &client)) ::UnionRect(&r, &r, &in);
    }
  }
  ClientToScreen(&r);
  *screen = r;
  return true;
}

long CStaticLink::AccNavigate(long child, long dir) const {
  const long count = GetLinkCount();
  switch (dir) {
    case NAVDIR_UP:
    case NAVDIR_LEFT:
    case NAVDIR_PREVIOUS:
      // Of three links, child 3 leads to 2 and child 1 to 0; the control itself has no siblings
      // here.
      return child >= 2 && child <= count ? child - 1 : 0;
    case NAVDIR_DOWN:
    case NAVDIR_RIGHT:
    case NAVDIR_NEXT:
      return child >= 1 && child < count ? child + 1 : 0;
    case NAVDIR_FIRSTCHILD:
      return child == CHILDID_SELF && count > 0 ? 1 : 0;
    case NAVDIR_LASTCHILD:
      return child == CHILDID_SELF && count > 0 ? count : 0;
    default:
      return 0;
  }
}

long CStaticLink::AccHitTest(POINT screen) const {
  RECT w = GetWindowRect();
  if (!::PtInRect(&w, screen)) return -1;
  POINT pt = screen;
  ScreenToClient(&pt);
  // Index 0 becomes child 1, and -1 becomes 0, the control itself.
  return HitTestLink(pt) + 1;
}
