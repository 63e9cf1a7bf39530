// The background download of the banner image: one thread that asks the
// engine for the banner and, when it arrives, posts EVT_BANNER_READY with
// the file path to the window.
//
// The thread is never killed: a thread ended inside the heap or a socket
// call leaves their locks held for the rest of the process. Stop() asks it
// to post nothing more and waits for it; the engine's download is bounded by
// its socket time-outs.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "sys/handle.h"

class INetInstaller;

class CBannerDownload {
 public:
  static constexpr uint32_t kPathCapacity = 260;

  CBannerDownload();
  ~CBannerDownload();
  CBannerDownload(const CBannerDownload&) = delete;
  CBannerDownload& operator=(const CBannerDownload&) = delete;

  // Starts the thread (engine and window are borrowed; both outlive it).
  // 0 when it started; 1 when an earlier thread did not end within
  // `waitMs` or the thread could not be created.
  int Start(INetInstaller* engine, HWND window, DWORD waitMs);
  // Asks the running thread to post nothing and waits up to `waitMs`; true
  // when no thread runs any more.
  bool Stop(DWORD waitMs);
  bool IsRunning() const;

  // The buffer the thread's message points to, and a copy of what it holds
  // (the thread writes it under the same lock).
  const wchar_t* Path() const { return m_path; }
  std::wstring CopyPath() const;

 private:
  static DWORD WINAPI ThreadMain(LPVOID self);

  INetInstaller* m_engine = nullptr;  // borrowed
  HWND m_window = nullptr;            // borrowed
  std::atomic<bool> m_stop{false};
  sys::UniqueHandle m_thread;
  mutable std::mutex m_pathLock;
  wchar_t m_path[kPathCapacity] = {};  // guarded by m_pathLock
};
