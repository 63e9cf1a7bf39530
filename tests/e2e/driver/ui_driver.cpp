// ui_driver: acts on the installer's windows from a separate process, the way
// a user's input reaches them. Runs under Wine in the installer's prefix and
// reads one command per line on stdin, answering one line on stdout:
//
//   owner <path>            from now on, wait takes only windows of a process
//                           run from this exe (a Windows path) -> "ok"
//   wait <ms> <caption>     a visible top-level window with this caption
//                           (of the owner's process, when one is set)
//                           -> "ok <hwnd> <pid>" | "timeout"
//   box <ms>                another visible top-level window of the same
//                           process (message box, conflict box, proxy dialog)
//                           -> "ok <hwnd> <caption>" | "timeout"
//   box <ms> new            the same, other than the current box (a form it opened)
//   boxgone <ms>            the box window is gone -> "ok" | "timeout"
//   gone <ms>               the wizard window is gone -> "ok" | "timeout"
//   page                    -> "page start|eula|settings|progress|finish|none"
//   text W|B <id>           -> "text <escaped>" | "nocontrol"
//   texts W|B               every visible control: "texts <id>=<escaped>;..."
//   state W|B <id>          -> "state visible=0|1 enabled=0|1 checked=0|1"
//   click W|B <id>          BM_CLICK posted to the control -> "ok" | "nocontrol"
//   command W|B <id>        WM_COMMAND(id, BN_CLICKED) posted to its parent
//   notify W|B <id> <code>  WM_COMMAND(id, code) posted to its parent
//   select W|B <id> <index> combo box selection, then CBN_SELCHANGE/SELENDOK
//   cursel W|B <id>         -> "cursel <index> <escaped item text>"
//   find W|B <id> <text>    combo box item index of text -> "index <n>"
//   type W|B <id> <text>    WM_CHAR per character, each handled before the next
//   settext W|B <id> <text> WM_SETTEXT
//   rect W|B                -> "rect <left> <top> <width> <height>"
//   memory                  the wizard's process: "memory peak=<bytes> now=<bytes>"
//   watch <path>            note the end-session broadcast in the file <path>
//   list                    visible top-level windows "pid:class:caption;..."
//   quit
//
// Texts are UTF-8; "\n", "\r", "\\" and ";" are escaped in answers. Posting,
// not sending: a click that opens a modal box must not block the driver.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/support/line_commands.h"
#include "tests/support/window_search.h"

namespace {

using support::Answer;
using support::ClassOf;
using support::Narrow;
using support::SplitWords;
using support::Widen;
using support::WindowText;

HWND g_wizard = nullptr;
HWND g_box = nullptr;
wchar_t g_markPath[MAX_PATH];
// The installer's exe: a window of the caption asked for that another
// process shows (another run's installer, a copy started by hand) is not
// the one this driver was started to act on.
std::wstring g_owner;

// The end-session watcher: a hidden top-level window on its own thread that
// notes the system's end-session broadcast (a restart or shut-down asked for
// by any process of the session) in a marker file, then lets it go on.
LRESULT CALLBACK WatchProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_QUERYENDSESSION || msg == WM_ENDSESSION) {
    HANDLE f = ::CreateFileW(g_markPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      const char* line = msg == WM_QUERYENDSESSION ? "WM_QUERYENDSESSION\r\n" : "WM_ENDSESSION\r\n";
      DWORD written = 0;
      ::WriteFile(f, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
      ::CloseHandle(f);
    }
    return msg == WM_QUERYENDSESSION ? TRUE : 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD WINAPI WatchThread(LPVOID ready) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = WatchProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"NiEndSessionWatch";
  ::RegisterClassW(&wc);
  ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                    wc.hInstance, nullptr);
  ::SetEvent(static_cast<HANDLE>(ready));
  MSG m;
  while (::GetMessageW(&m, nullptr, 0, 0) > 0) ::DispatchMessageW(&m);
  return 0;
}

std::string Escape(const std::wstring& w) {
  std::string out;
  for (char c : Narrow(w)) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case ';': out += "\\;"; break;
      default: out += c;
    }
  }
  return out;
}


// Whether the window's process was run from the owner exe (always, when no
// owner is set).
bool OfOwner(HWND hwnd) {
  if (g_owner.empty()) return true;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return false;
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD n = ::GetModuleFileNameExW(process, nullptr, path, MAX_PATH * 2);
  ::CloseHandle(process);
  return n > 0 && ::lstrcmpiW(path, g_owner.c_str()) == 0;
}

// Another visible dialog of the wizard's process than the ones skipped (the
// box); tooltips and menus are top-level too, a box is a dialog.
HWND OtherDialogOfProcess(DWORD pid, HWND skip, HWND skip2) {
  return support::FirstTopWindow([&](HWND hwnd) {
    if (hwnd == skip || hwnd == skip2 || !::IsWindowVisible(hwnd)) return false;
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    return owner == pid && support::IsDialogWindow(hwnd);
  });
}

HWND Control(HWND top, int id) {
  if (!top || !::IsWindow(top)) return nullptr;
  return support::ControlById(top, id, true);
}

struct Collect {
  std::string out;
};

BOOL CALLBACK CollectTexts(HWND hwnd, LPARAM lp) {
  auto* c = reinterpret_cast<Collect*>(lp);
  if (!::IsWindowVisible(hwnd)) return TRUE;
  const int id = ::GetDlgCtrlID(hwnd);
  const std::wstring cls = ClassOf(hwnd);
  if (cls == L"#32770") return TRUE;
  c->out += std::to_string(id) + "=" + Escape(WindowText(hwnd)) + ";";
  return TRUE;
}

BOOL CALLBACK ListTop(HWND hwnd, LPARAM lp) {
  auto* c = reinterpret_cast<Collect*>(lp);
  if (!::IsWindowVisible(hwnd)) return TRUE;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  c->out += std::to_string(pid) + ":" + Escape(ClassOf(hwnd)) + ":" + Escape(WindowText(hwnd)) + ";";
  return TRUE;
}

// Pages are child dialogs; the visible one is named by the controls it holds.
std::string PageName() {
  if (!g_wizard || !::IsWindow(g_wizard)) return "none";
  const HWND page = support::VisiblePage(g_wizard);
  if (!page) return "none";
  struct Row {
    int id;
    const char* name;
  };
  // Control ids of app/res/dialogs.h that only one page holds.
  static const Row kRows[] = {{1012, "start"},    {1004, "eula"},   {1021, "settings"},
                              {1011, "progress"}, {1023, "finish"}};
  for (const Row& r : kRows)
    if (::GetDlgItem(page, r.id)) return r.name;
  return "unknown";
}

HWND Scope(const std::string& s) { return s == "B" ? g_box : g_wizard; }

bool WaitFor(int ms, bool (*done)()) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (done()) return true;
    if (static_cast<int>(::GetTickCount() - start) >= ms) return false;
    ::Sleep(10);
  }
}

std::string Handle(const std::string& line) {
  std::vector<std::string> w = SplitWords(line, 2);
  const std::string cmd = w.empty() ? std::string() : w[0];
  if (cmd == "wait") {
    std::vector<std::string> a = SplitWords(line, 3);
    if (a.size() < 3) return "error usage";
    static std::wstring s_caption;
    static HWND s_found;
    s_caption = Widen(a[2]);
    const bool ok = WaitFor(std::atoi(a[1].c_str()), [] {
      s_found = support::FindByCaption(s_caption, OfOwner);
      return s_found != nullptr;
    });
    if (!ok) return "timeout";
    g_wizard = s_found;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(g_wizard, &pid);
    char buf[64];
    std::snprintf(buf, sizeof buf, "ok %p %lu", static_cast<void*>(g_wizard), pid);
    return buf;
  }
  if (cmd == "owner") {
    std::vector<std::string> a = SplitWords(line, 2);
    if (a.size() < 2 || a[1].empty()) return "error usage";
    g_owner = Widen(a[1]);
    return "ok";
  }
  if (cmd == "box") {
    std::vector<std::string> a = SplitWords(line, 3);
    if (a.size() < 2 || !g_wizard) return "error usage";
    // "box <ms> new": a box other than the current one (a form it opened).
    static HWND s_skip;
    s_skip = a.size() > 2 && a[2] == "new" ? g_box : nullptr;
    const bool ok = WaitFor(std::atoi(a[1].c_str()), [] {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(g_wizard, &pid);
      g_box = OtherDialogOfProcess(pid, g_wizard, s_skip);
      return g_box != nullptr;
    });
    if (!ok) return "timeout";
    char buf[32];
    std::snprintf(buf, sizeof buf, "ok %p ", static_cast<void*>(g_box));
    return buf + Escape(WindowText(g_box));
  }
  if (cmd == "boxgone") {
    std::vector<std::string> a = SplitWords(line, 2);
    if (a.size() < 2) return "error usage";
    return WaitFor(std::atoi(a[1].c_str()),
                   [] { return !g_box || !::IsWindow(g_box) || !::IsWindowVisible(g_box); })
               ? "ok"
               : "timeout";
  }
  if (cmd == "gone") {
    std::vector<std::string> a = SplitWords(line, 2);
    if (a.size() < 2) return "error usage";
    return WaitFor(std::atoi(a[1].c_str()), [] { return !g_wizard || !::IsWindow(g_wizard); })
               ? "ok"
               : "timeout";
  }
  if (cmd == "page") return "page " + PageName();
  if (cmd == "watch") {
    std::vector<std::string> a = SplitWords(line, 2);
    if (a.size() < 2 || a[1].empty()) return "error usage";
    const std::wstring path = Widen(a[1]);
    if (path.size() >= MAX_PATH) return "error path";
    std::wcscpy(g_markPath, path.c_str());
    HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = ::CreateThread(nullptr, 0, WatchThread, ready, 0, nullptr);
    if (!t) return "error thread";
    ::WaitForSingleObject(ready, 5000);
    ::CloseHandle(ready);
    ::CloseHandle(t);
    return "ok";
  }
  if (cmd == "memory") {
    DWORD pid = 0;
    if (!g_wizard || !::GetWindowThreadProcessId(g_wizard, &pid)) return "nowindow";
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return "error OpenProcess";
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    const BOOL ok = ::GetProcessMemoryInfo(process, &pmc, sizeof(pmc));
    ::CloseHandle(process);
    if (!ok) return "error GetProcessMemoryInfo";
    char buf[96];
    std::snprintf(buf, sizeof buf, "memory peak=%lu now=%lu",
                  static_cast<unsigned long>(pmc.PeakWorkingSetSize),
                  static_cast<unsigned long>(pmc.WorkingSetSize));
    return buf;
  }
  if (cmd == "list") {
    Collect c;
    ::EnumWindows(ListTop, reinterpret_cast<LPARAM>(&c));
    return "list " + c.out;
  }
  if (cmd == "texts" || cmd == "rect") {
    std::vector<std::string> a = SplitWords(line, 2);
    HWND top = a.size() > 1 ? Scope(a[1]) : nullptr;
    if (!top || !::IsWindow(top)) return "nowindow";
    if (cmd == "rect") {
      RECT r{};
      ::GetWindowRect(top, &r);
      char buf[96];
      std::snprintf(buf, sizeof buf, "rect %ld %ld %ld %ld", r.left, r.top, r.right - r.left,
                    r.bottom - r.top);
      return buf;
    }
    Collect c;
    ::EnumChildWindows(top, CollectTexts, reinterpret_cast<LPARAM>(&c));
    return "texts " + c.out;
  }
  std::vector<std::string> a = SplitWords(line, 4);
  if (a.size() < 3) return "error usage";
  HWND top = Scope(a[1]);
  HWND ctl = Control(top, std::atoi(a[2].c_str()));
  if (!ctl) return "nocontrol";
  const std::string arg = a.size() > 3 ? a[3] : std::string();
  if (cmd == "text") return "text " + Escape(WindowText(ctl));
  if (cmd == "state") {
    const LRESULT checked = ClassOf(ctl) == L"Button" ? ::SendMessageW(ctl, BM_GETCHECK, 0, 0) : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "state visible=%d enabled=%d checked=%d",
                  ::IsWindowVisible(ctl) ? 1 : 0, ::IsWindowEnabled(ctl) ? 1 : 0,
                  checked == BST_CHECKED ? 1 : 0);
    return buf;
  }
  if (cmd == "click") {
    ::PostMessageW(ctl, BM_CLICK, 0, 0);
    return "ok";
  }
  if (cmd == "command") {
    ::PostMessageW(::GetParent(ctl), WM_COMMAND,
                   MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(ctl)), BN_CLICKED),
                   reinterpret_cast<LPARAM>(ctl));
    return "ok";
  }
  if (cmd == "notify") {
    const WORD code = static_cast<WORD>(std::strtoul(arg.c_str(), nullptr, 0));
    ::PostMessageW(::GetParent(ctl), WM_COMMAND,
                   MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(ctl)), code),
                   reinterpret_cast<LPARAM>(ctl));
    return "ok";
  }
  if (cmd == "select") {
    const WPARAM index = static_cast<WPARAM>(std::atoi(arg.c_str()));
    ::SendMessageW(ctl, CB_SETCURSEL, index, 0);
    const WORD id = static_cast<WORD>(::GetDlgCtrlID(ctl));
    HWND parent = ::GetParent(ctl);
    ::PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(ctl));
    ::PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(ctl));
    return "ok";
  }
  if (cmd == "cursel" || cmd == "find") {
    if (cmd == "find") {
      const std::wstring want = Widen(arg);
      const LRESULT n = ::SendMessageW(ctl, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < n; ++i) {
        const LRESULT len = ::SendMessageW(ctl, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (len < 0) continue;
        std::vector<wchar_t> buf(static_cast<size_t>(len) + 1, L'\0');
        ::SendMessageW(ctl, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
        if (want == buf.data()) return "index " + std::to_string(i);
      }
      return "index -1";
    }
    const LRESULT sel = ::SendMessageW(ctl, CB_GETCURSEL, 0, 0);
    std::wstring item;
    if (sel >= 0) {
      const LRESULT len = ::SendMessageW(ctl, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
      if (len >= 0) {
        std::vector<wchar_t> buf(static_cast<size_t>(len) + 1, L'\0');
        ::SendMessageW(ctl, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf.data()));
        item = buf.data();
      }
    }
    return "cursel " + std::to_string(sel) + " " + Escape(item);
  }
  if (cmd == "type") {
    // One character at a time, each taken before the next, as a keyboard
    // paces them (a burst of characters overtakes a filter that rewrites the
    // text on EN_CHANGE). Sent, not posted: a sent message is handled ahead
    // of the posted queue, so a posted character followed by any sent probe
    // (or the next command's WM_GETTEXT) can still be waiting when the probe
    // returns. The control's procedure, its subclass and the EN_CHANGE it
    // sends run exactly as for a typed character.
    for (wchar_t c : Widen(arg)) {
      DWORD_PTR ignored = 0;
      ::SendMessageTimeoutW(ctl, WM_CHAR, c, 1, SMTO_ABORTIFHUNG, 3000, &ignored);
    }
    return "ok";
  }
  if (cmd == "settext") {
    const std::wstring text = Widen(arg);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(ctl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                          SMTO_ABORTIFHUNG, 3000, &ignored);
    return "ok";
  }
  return "error unknown command";
}

}  // namespace

int main() { return support::ServeLines(Handle); }
