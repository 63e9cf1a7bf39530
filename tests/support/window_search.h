// Finding the installer's windows from another process: a top-level window
// by its caption, the wizard's visible page, a control by its id. Texts are
// read with a bounded wait, so that a hung window cannot hang the caller.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace support {

inline std::wstring WindowText(HWND hwnd) {
  DWORD_PTR len = 0;
  if (!::SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 3000, &len))
    return std::wstring();
  std::vector<wchar_t> buf(len + 2, L'\0');
  DWORD_PTR got = 0;
  ::SendMessageTimeoutW(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                        SMTO_ABORTIFHUNG, 3000, &got);
  return std::wstring(buf.data());
}

inline std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  ::GetClassNameW(hwnd, name, 64);
  return name;
}

inline bool IsDialogWindow(HWND hwnd) { return ClassOf(hwnd) == L"#32770"; }

namespace detail {
template <typename Accept>
struct SFirst {
  Accept* accept;
  HWND found;
};
template <typename Accept>
BOOL CALLBACK TakeFirst(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<SFirst<Accept>*>(lp);
  if (!(*f->accept)(hwnd)) return TRUE;
  f->found = hwnd;
  return FALSE;
}
}  // namespace detail

// The first top-level window that `accept` takes, or null.
template <typename Accept>
HWND FirstTopWindow(Accept accept) {
  detail::SFirst<Accept> f{&accept, nullptr};
  ::EnumWindows(detail::TakeFirst<Accept>, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// The first descendant of `top` that `accept` takes, or null.
template <typename Accept>
HWND FirstChildWindow(HWND top, Accept accept) {
  detail::SFirst<Accept> f{&accept, nullptr};
  ::EnumChildWindows(top, detail::TakeFirst<Accept>, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// A visible top-level window with this caption that `accept` also takes.
template <typename Accept>
HWND FindByCaption(const std::wstring& caption, Accept accept) {
  return FirstTopWindow([&](HWND hwnd) {
    return ::IsWindowVisible(hwnd) && WindowText(hwnd) == caption && accept(hwnd);
  });
}

// The wizard's pages are child dialogs right below it; one is visible.
inline HWND VisiblePage(HWND wizard) {
  return FirstChildWindow(wizard, [wizard](HWND hwnd) {
    return ::GetParent(hwnd) == wizard && ::IsWindowVisible(hwnd) && IsDialogWindow(hwnd);
  });
}

// The visible descendant with this id (ids repeat between the hidden pages
// and the visible one); with orHidden, a hidden one when none is visible.
inline HWND ControlById(HWND top, int id, bool orHidden) {
  HWND hidden = nullptr;
  HWND shown = FirstChildWindow(top, [&](HWND hwnd) {
    if (::GetDlgCtrlID(hwnd) != id) return false;
    if (::IsWindowVisible(hwnd)) return true;
    if (!hidden) hidden = hwnd;
    return false;
  });
  return shown ? shown : orHidden ? hidden : nullptr;
}

}  // namespace support
