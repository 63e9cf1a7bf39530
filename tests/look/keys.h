// Keyboard input as a user types it, one key per step: each step goes to
// the window that has the focus at that moment, through the box's own modal
// loop and so through the dialog manager (IsDialogMessage), which moves the
// focus on Tab, presses the default button on Enter and a button on its
// mnemonic.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "tests/look/drive.h"

namespace look {

// Test-only: the steps of the running script (the timer has no context).
inline std::deque<std::function<void()>>& Steps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}

inline void CALLBACK StepTick(HWND, UINT, UINT_PTR id, DWORD) {
  if (Steps().empty()) {
    ::KillTimer(nullptr, id);
    return;
  }
  auto step = std::move(Steps().front());
  Steps().pop_front();
  step();
}

// Runs `steps` one per timer tick once the next box is up.
inline void Type(std::deque<std::function<void()>> steps) {
  Drive([steps = std::move(steps)](HWND) mutable {
    Steps() = std::move(steps);
    ::SetTimer(nullptr, 0, 15, &StepTick);
  }, true);
}

inline HWND Focus() {
  HWND f = ::GetFocus();
  return f ? f : FindBox();
}

inline std::function<void()> Key(UINT vk) {
  return [vk] {
    HWND f = Focus();
    const UINT scan = ::MapVirtualKeyW(vk, 0);
    ::PostMessageW(f, WM_KEYDOWN, vk, 1 | (scan << 16));
    ::PostMessageW(f, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
  };
}

inline std::function<void()> Char(wchar_t c) {
  return [c] { ::PostMessageW(Focus(), WM_CHAR, c, 1); };
}

// Alt+letter: the dialog manager looks the letter up among the mnemonics.
inline std::function<void()> Alt(wchar_t c) {
  return [c] {
    HWND f = Focus();
    ::PostMessageW(f, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    ::PostMessageW(f, WM_SYSCHAR, c, 0x20000001);
    ::PostMessageW(f, WM_SYSKEYUP, VK_MENU, 0xC0000001u);
  };
}

inline std::function<void()> Do(std::function<void()> f) { return f; }

// The letter after the single "&" of a caption; 0 when it has none.
inline wchar_t Mnemonic(const std::wstring& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != L'&') continue;
    if (caption[i + 1] == L'&') {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return 0;
}

}  // namespace look
