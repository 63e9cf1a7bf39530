// A real hidden window on a thread of its own, standing in for the installer
// window: it records every engine event it receives and answers through the
// bridge the way the wizard does.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/events.h"
#include "engine/gui_installer.h"
#include "engine/installer_window.h"

namespace enginetest {

// Runs a hidden window on its own thread and keeps a copy of each engine event sent to it, so that
// a test can script replies and check the sequence afterwards. Start waits for Loop to create the
// window; engine messages then reach Proc, and OnEvent copies them, stores them under the mutex
// and hands them to react. Answers go the other way as posted messages, which Proc turns into
// calls on the bridge delivered by EVT_SET_BRIDGE. The flags, the window handle and the bridge are
// atomics because several threads use them.
class TestWindow : public IInstallerWindow {
 public:
  struct Event {
    unsigned code = 0;
    LPARAM payload = 0;
    std::wstring text;      // text payloads, copied while they are valid
    size_t listSize = 0;    // conflict lists
    ActionTexts actions;    // action texts
    bool onWindowThread = false;
  };

  // Runs on the window's thread while the worker waits in SendMessage.
  std::function<void(TestWindow&, const Event&)> react = [](TestWindow&, const Event&) {};
  std::atomic<bool> runAgain{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> resumed{false};
  std::atomic<CGuiInstaller*> bridge{nullptr};

  HWND GetEngineWindow() const override { return hwnd_.load(); }
  bool IsRunAgainRequested() const override { return runAgain.load(); }
  bool HasEnded() const override { return ended.load(); }

  // A std::thread destroyed while still joinable ends the program, so the thread has to be joined
  // before the members go.
  ~TestWindow() { Stop(); }

  void Start() {
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, created] { Loop(created); });
    // Loop signals after threadId_ and hwnd_ are set, so both can be read once this wait succeeds.
    // It also signals after a failed creation, with hwnd_ still null.
    WaitForSingleObject(created, 30000);
    CloseHandle(created);
  }
  void Stop() {
    // Covers a window that was never started and a second Stop, such as an explicit one before the
    // destructor's.
    if (!thread_.joinable()) return;
    HWND h = hwnd_.load();
    // Posted, because DestroyWindow works only on the thread that created the window. WM_CLOSE
    // leads through WM_DESTROY to PostQuitMessage, which ends Loop and lets the join return.
    if (h) PostMessageW(h, WM_CLOSE, 0, 0);
    else PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

  // Answers given later, from the window's own message loop, as a user would.
  void PostContinue() { PostMessageW(hwnd_.load(), WM_APP + 1, 0, 0); }
  void PostAbort() { PostMessageW(hwnd_.load(), WM_APP + 2, 0, 0); }
  void PostResume() { PostMessageW(hwnd_.load(), WM_APP + 3, 0, 0); }

  std::vector<Event> Events() {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
  }
  std::vector<unsigned> Codes() {
    std::vector<unsigned> codes;
    for (const auto& e : Events()) codes.push_back(e.code);
    return codes;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.clear();
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages sent during CreateWindowExW arrive before Loop has stored the pointer and get the
    // default handling.
    if (self) {
      switch (msg) {
        case kEngineEventMessage:
          self->OnEvent(static_cast<unsigned>(wp), lp);
          return 0;
        case WM_APP + 1:
          if (CGuiInstaller* b = self->bridge.load()) b->AnswerContinue();
          return 0;
        case WM_APP + 2:
          if (CGuiInstaller* b = self->bridge.load()) b->AnswerAbort();
          return 0;
        case WM_APP + 3:
          // Set before ResumeRun, and even without a bridge, so the flag is already up for
          // whatever that call starts.
          self->resumed = true;
          if (CGuiInstaller* b = self->bridge.load()) b->ResumeRun();
          return 0;
        case WM_CLOSE:
          DestroyWindow(hwnd);
          return 0;
        case WM_DESTROY:
          self->hwnd_ = nullptr;
          PostQuitMessage(0);
          return 0;
      }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  void OnEvent(unsigned code, LPARAM lp) {
    Event e;
    e.code = code;
    e.payload = lp;
    e.onWindowThread = GetCurrentThreadId() == threadId_;
    switch (code) {
      case EVT_LICENCE_READY: case EVT_PRODUCT_TEXT: case EVT_DEFAULT_FOLDER:
      case EVT_DOWNLOAD_TIME_LEFT: case EVT_INSTALL_TIME_LEFT: case EVT_INSTALL_ERROR_TEXT:
        e.text = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
        break;
      case EVT_CONFLICTS: case EVT_NO_CONFLICTS:
        e.listSize = reinterpret_cast<ProductNameList*>(lp)->size();
        break;
      case EVT_INSTALL_ACTION: case EVT_NEXT_PAGE:
        e.actions = *reinterpret_cast<ActionTexts*>(lp);
        break;
      case EVT_SET_BRIDGE:
        // Stored before react runs, so a reaction to this same event can already use the bridge.
        bridge = reinterpret_cast<CGuiInstaller*>(lp);
        break;
    }
    {
      // The lock ends before react is called, since react may call Events, Codes or Clear, which
      // take the same non-recursive mutex.
      std::lock_guard<std::mutex> hold(mutex_);
      events_.push_back(e);
    }
    react(*this, e);
  }

  void Loop(HANDLE created) {
    threadId_ = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"EngineTestWindow";
    // For a later TestWindow in the same process this fails, as the class is already registered,
    // and the window is made from the existing class.
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                             nullptr, nullptr, wc.hInstance, nullptr);
    if (h) {
      SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      // Published after the pointer is in place; an event sent earlier would go to DefWindowProcW
      // and not be recorded.
      hwnd_ = h;
    }
    SetEvent(created);
    if (!h) return;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  std::thread thread_;
  DWORD threadId_ = 0;
  std::atomic<HWND> hwnd_{nullptr};
  std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace enginetest
