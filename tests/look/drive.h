// Runs a script inside a modal box's own loop: a thread timer finds the
// box once it is visible and hands it to the script, which reads what it
// needs and ends the box.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "lang/language_table.h"
#include "tests/support/boxes.h"

namespace look {

// Test-only: a thread timer's callback has no context of its own.
inline std::function<void(HWND)>& PendingScript() {
  static std::function<void(HWND)> script;
  return script;
}

inline HWND FindBox() { return support::FindThreadBox(); }

// Test-only: how the running script's box ended when it did not end by
// itself (the watchdog), and the ticks waited for the box to be active.
inline bool& WatchdogFired() {
  static bool fired = false;
  return fired;
}
inline int& WaitedTicks() {
  static int ticks = 0;
  return ticks;
}

// A box still open this long after its script started was left waiting
// for input that never came: it is closed, and the test sees the flag.
constexpr UINT kWatchdogMs = 8000;

inline void CALLBACK WatchdogTick(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (HWND box = FindBox()) {
    WatchdogFired() = true;
    ::PostMessageW(box, WM_CLOSE, 0, 0);
  }
}

inline UINT_PTR& WatchdogTimer() {
  static UINT_PTR id = 0;
  return id;
}

inline bool& WaitForActivation() {
  static bool wait = false;
  return wait;
}

inline void CALLBACK DriveTick(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindBox();
  if (!box || !PendingScript()) return;
  // Keys reach the box the same way whether or not the display has
  // activated it yet, but its focus moves once activation arrives: wait for
  // it (bounded) so that activation does not move the focus mid-script.
  if (WaitForActivation() && ::GetForegroundWindow() != box && ++WaitedTicks() < 100) return;
  WaitedTicks() = 0;
  ::KillTimer(nullptr, id);
  if (WatchdogTimer()) ::KillTimer(nullptr, WatchdogTimer());
  WatchdogTimer() = ::SetTimer(nullptr, 0, kWatchdogMs, &WatchdogTick);
  ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  auto script = std::move(PendingScript());
  PendingScript() = nullptr;
  script(box);
}

// The next modal box this thread shows runs `script`; a script that types
// waits for the box to be activated first.
inline void Drive(std::function<void(HWND)> script, bool typing = false) {
  WaitForActivation() = typing;
  WaitedTicks() = 0;
  WatchdogFired() = false;
  if (WatchdogTimer()) ::KillTimer(nullptr, WatchdogTimer());
  WatchdogTimer() = 0;
  PendingScript() = std::move(script);
  ::SetTimer(nullptr, 0, 10, &DriveTick);
}

inline std::string Utf8(const std::wstring& w) {
  if (w.empty()) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

inline std::wstring TextOf(const std::wstring& language, const wchar_t* id) {
  std::wstring out;
  GetLanguageText(language, id, out);
  return out;
}

}  // namespace look
