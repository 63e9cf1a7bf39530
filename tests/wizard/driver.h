// Drives windows of the test's own thread like a user would: a list of
// steps, each waiting for its condition and then acting, run from a thread
// timer that every modal loop of the thread dispatches (the wizard's, a
// message box's). A step is taken off the list before it acts, so the next
// step can run inside a box that the action opened.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>

class CDriver {
 public:
  using Condition = std::function<bool()>;
  using Action = std::function<void()>;

  // A step that does not come within this many milliseconds ends the run:
  // the driven window is destroyed and the step's name is kept.
  static constexpr DWORD kStepTimeoutMs = 20000;

  void Then(const char* name, Condition condition, Action action);
  void Start(HWND root);
  void Stop();
  bool Finished() const { return m_steps.empty(); }
  const std::string& Stuck() const { return m_stuck; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD);
  void Step();

  struct SStep {
    std::string name;
    Condition condition;
    Action action;
  };
  std::deque<SStep> m_steps;
  HWND m_root = nullptr;
  UINT_PTR m_timer = 0;
  DWORD m_since = 0;
  std::string m_stuck;
};

// A visible top-level dialog of this thread other than `except`.
HWND FindBox(HWND except);
std::wstring WindowText(HWND hwnd);
void Click(HWND button);
// Saves the window as a BMP in the folder NI_WIZARD_SHOTS names (Windows
// path); nothing when it is not set.
void SaveShot(HWND hwnd, const wchar_t* name);
