// paint_probe: times a page switch from the press of a button to the new
// page painted, from a separate process in the same Wine session (so the
// program measured carries no timing code of its own). Reads one command a
// line on stdin and answers one line on stdout:
//
//   press <ms> <button id> <caption>
//       -> "switch <milliseconds> <painted windows>" | "error <cause>"
//   quit
//
// What is timed, on one QueryPerformanceCounter clock:
//   start  just before BM_CLICK is sent to the visible control with the id in
//          the visible top-level window with the caption;
//   end    the click has been handled (the send returned: the old page is
//          hidden, the new one shown and every text set), another child
//          dialog than before is shown, no shown window of the whole window
//          tree has an update region left, and the window's thread has come
//          back to its message loop once more (a WM_NULL sent afterwards is
//          answered).
// The last step matters: BeginPaint validates a window before its WM_PAINT
// handler draws, so an empty update region alone would stop the clock before
// the last window's painting. A sent message is only taken when the thread
// next asks for a message, that is after that handler returned; a thread
// asks for WM_PAINT only once its queue is empty, so no other paint can
// overtake it.
//
// "Painted" is the program's painting done (every WM_PAINT handled and the
// pixels in the window's surface); when Wine then copies the surface to the
// X server is Wine's own schedule and not part of the figure.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/line_commands.h"
#include "tests/support/window_search.h"

namespace {

// Counts the shown windows of the tree and those still waiting for paint,
// and finds the page shown: a child dialog of the top window other than the
// one shown before the press.
struct PaintScan {
  int visible = 0;
  int pending = 0;
  HWND page = nullptr;
};

// The top window's children, found before the clock starts, and which of
// them are dialogs. A window made during the switch is not among them and is
// recognised by its class.
struct Pages {
  std::vector<std::pair<HWND, bool>> children;
  HWND before = nullptr;  // the page shown when the button was pressed
  bool IsNewPage(HWND child) const {
    if (child == before) return false;
    for (const auto& [h, dialog] : children)
      if (h == child) return dialog;
    return support::IsDialogWindow(child);
  }
};

// Only the shown part of the tree is walked: under Wine every question about
// another process's window is a request to the wineserver (IsWindowVisible
// one for each ancestor), and the hidden pages hold most of the installer's
// windows. Walking all of them took 7-11 ms a scan, longer than the paints
// it waited for, and every request of the scan competes with the program
// measured. A window is shown when it and all its ancestors have WS_VISIBLE:
// descending only into shown windows finds exactly those.
// Counts a shown window; false when it is hidden.
bool Visit(HWND hwnd, PaintScan* s) {
  if ((::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) == 0) return false;
  ++s->visible;
  if (::GetUpdateRect(hwnd, nullptr, FALSE)) ++s->pending;
  return true;
}

bool ScanShown(HWND hwnd, PaintScan* s) {
  if (!Visit(hwnd, s)) return false;
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ScanShown(child, s);
  return true;
}

// The top window's own children are walked here, to find the page among them.
PaintScan Scan(HWND top, const Pages& pages) {
  PaintScan s;
  if (!Visit(top, &s)) return s;
  for (HWND child = ::GetWindow(top, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (ScanShown(child, &s) && !s.page && pages.IsNewPage(child)) s.page = child;
  return s;
}

Pages FindPages(HWND top) {
  Pages p;
  for (HWND child = ::GetWindow(top, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const bool dialog = support::IsDialogWindow(child);
    p.children.emplace_back(child, dialog);
    if (dialog && !p.before && (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) p.before = child;
  }
  return p;
}

double Ms(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER freq) {
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

std::string Press(int ms, int id, const std::wstring& caption) {
  const HWND top = support::FindByCaption(caption, [](HWND) { return true; });
  if (!top) return "error no window";
  const HWND control = support::ControlById(top, id, false);
  if (!control) return "error no control";
  if (!::IsWindowEnabled(control)) return "error control disabled";
  // Before the clock: the search of the whole tree for the page shown was
  // ~90 requests, half the probe's share of a switch.
  const Pages pages = FindPages(top);

  LARGE_INTEGER freq, start, now;
  ::QueryPerformanceFrequency(&freq);
  ::QueryPerformanceCounter(&start);
  DWORD_PTR ignored = 0;
  if (!::SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_NORMAL, static_cast<UINT>(ms),
                             &ignored))
    return "error click not handled in time (a box may be open)";
  const DWORD deadline = ::GetTickCount() + static_cast<DWORD>(ms);
  // The handler may hand the switch on to a message of its own: the page
  // may change after the send returned.
  for (;;) {
    const PaintScan s = Scan(top, pages);
    if (s.page && s.pending == 0) {
      if (!::SendMessageTimeoutW(top, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(ms),
                                 &ignored))
        return "error the window stopped answering";
      ::QueryPerformanceCounter(&now);
      char buf[96];
      std::snprintf(buf, sizeof buf, "switch %.2f %d", Ms(start, now, freq), s.visible);
      return buf;
    }
    if (static_cast<LONG>(::GetTickCount() - deadline) >= 0)
      return s.page ? "error not painted in time" : "error the page did not change";
    // Every probe call is a request to the one wineserver that the measured
    // program needs too: a spinning probe would slow what it measures. One
    // millisecond apart, the end is seen within about one scan (1-2 ms here),
    // the same for the reference.
    ::Sleep(1);
  }
}

}  // namespace

int main() {
  return support::ServeLines([](const std::string& line) -> std::string {
    const std::vector<std::string> w = support::SplitWords(line, 4);
    if (w.size() == 4 && w[0] == "press")
      return Press(std::atoi(w[1].c_str()), std::atoi(w[2].c_str()), support::Widen(w[3]));
    return "error usage";
  });
}
