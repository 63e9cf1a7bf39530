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
//          dialog than before is the visible page, no visible window of the
//          whole window tree has an update region left, and the window's
//          thread has come back to its message loop once more (a WM_NULL sent
//          afterwards is answered).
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
#include <vector>

namespace {

std::wstring Widen(const std::string& s) {
  if (s.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

bool IsDialog(HWND hwnd) {
  wchar_t name[16] = {};
  ::GetClassNameW(hwnd, name, 16);
  return std::wstring(name) == L"#32770";
}

struct FindTop {
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK ByCaption(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<FindTop*>(lp);
  if (!::IsWindowVisible(hwnd)) return TRUE;
  wchar_t text[256] = {};
  DWORD_PTR got = 0;
  if (!::SendMessageTimeoutW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 2000, &got))
    return TRUE;
  if (f->caption == text) {
    f->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The visible child dialog directly below the top-level window: the page.
struct FindPage {
  HWND top;
  HWND found = nullptr;
};

BOOL CALLBACK VisiblePage(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<FindPage*>(lp);
  if (::GetParent(hwnd) == f->top && ::IsWindowVisible(hwnd) && IsDialog(hwnd)) {
    f->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND PageOf(HWND top) {
  FindPage f{top};
  ::EnumChildWindows(top, VisiblePage, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

struct FindControl {
  int id;
  HWND found = nullptr;
};

BOOL CALLBACK VisibleControl(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<FindControl*>(lp);
  if (::GetDlgCtrlID(hwnd) == f->id && ::IsWindowVisible(hwnd)) {
    f->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Counts the visible windows of the tree and those still waiting for paint.
struct PaintScan {
  int visible = 0;
  int pending = 0;
};

BOOL CALLBACK ScanPaint(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<PaintScan*>(lp);
  // IsWindowVisible looks at the ancestors too: children of a hidden page
  // keep whatever region they were given and are never painted.
  if (!::IsWindowVisible(hwnd)) return TRUE;
  ++s->visible;
  if (::GetUpdateRect(hwnd, nullptr, FALSE)) ++s->pending;
  return TRUE;
}

PaintScan Scan(HWND top) {
  PaintScan s;
  ScanPaint(top, reinterpret_cast<LPARAM>(&s));
  ::EnumChildWindows(top, ScanPaint, reinterpret_cast<LPARAM>(&s));
  return s;
}

double Ms(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER freq) {
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

std::string Press(int ms, int id, const std::wstring& caption) {
  FindTop top;
  top.caption = caption;
  ::EnumWindows(ByCaption, reinterpret_cast<LPARAM>(&top));
  if (!top.found) return "error no window";
  const HWND oldPage = PageOf(top.found);
  FindControl control{id};
  ::EnumChildWindows(top.found, VisibleControl, reinterpret_cast<LPARAM>(&control));
  if (!control.found) return "error no control";
  if (!::IsWindowEnabled(control.found)) return "error control disabled";

  LARGE_INTEGER freq, start, now;
  ::QueryPerformanceFrequency(&freq);
  ::QueryPerformanceCounter(&start);
  DWORD_PTR ignored = 0;
  if (!::SendMessageTimeoutW(control.found, BM_CLICK, 0, 0, SMTO_NORMAL, static_cast<UINT>(ms),
                             &ignored))
    return "error click not handled in time (a box may be open)";
  const DWORD deadline = ::GetTickCount() + static_cast<DWORD>(ms);
  // The handler may hand the switch on to a message of its own; wait for
  // the page to change within the time allowed.
  HWND page = PageOf(top.found);
  while (page == oldPage || !page) {
    if (static_cast<LONG>(::GetTickCount() - deadline) >= 0) return "error the page did not change";
    ::Sleep(1);
    page = PageOf(top.found);
  }
  for (;;) {
    const PaintScan s = Scan(top.found);
    if (s.pending == 0) {
      if (!::SendMessageTimeoutW(top.found, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(ms),
                                 &ignored))
        return "error the window stopped answering";
      ::QueryPerformanceCounter(&now);
      char buf[96];
      std::snprintf(buf, sizeof buf, "switch %.2f %d", Ms(start, now, freq), s.visible);
      return buf;
    }
    if (static_cast<LONG>(::GetTickCount() - deadline) >= 0) return "error not painted in time";
    // Every probe call is a request to the one wineserver that the measured
    // program needs too: a spinning probe would slow what it measures. One
    // millisecond apart, the end is seen within about one scan (1-2 ms here),
    // the same for the reference.
    ::Sleep(1);
  }
}

std::vector<std::string> Split(const std::string& line, int parts) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (static_cast<int>(out.size()) < parts - 1 && pos < line.size()) {
    size_t sp = line.find(' ', pos);
    if (sp == std::string::npos) sp = line.size();
    out.push_back(line.substr(pos, sp - pos));
    pos = sp + 1;
  }
  if (pos < line.size()) out.push_back(line.substr(pos));
  return out;
}

void Answer(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
  char buf[1024];
  Answer("READY");
  while (std::fgets(buf, sizeof buf, stdin)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line == "quit") break;
    const std::vector<std::string> w = Split(line, 4);
    if (w.size() == 4 && w[0] == "press")
      Answer(Press(std::atoi(w[1].c_str()), std::atoi(w[2].c_str()), Widen(w[3])));
    else
      Answer("error usage");
  }
  return 0;
}
