// The bridge between the engine's worker thread and the installer window:
// every event becomes a synchronous message 1025 to the window, and every
// question blocks the worker until the window answers through the operations
// at the end of the class.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/event_handler.h"
#include "engine/events.h"
#include "engine/records.h"
#include "sys/handle.h"

class IInstallerWindow;

// Running estimate of the time left: the remaining amount divided by the
// mean of every rate measured since the start tick.
struct TimeEstimate {
  DWORD startTick = 0;
  int32_t samples = 1;
  float rateSum = 0.0f;
  wchar_t text[255] = {};

  void Reset(DWORD now) {
    startTick = now;
    Restart();
  }
  // New mean from now on; the start tick stays.
  void Restart() {
    samples = 1;
    rateSum = 0.0f;
  }
  // Adds one measurement and formats `text` ("1 H, 2 M, 5 S", "2 M, 5 S",
  // "59 S"); H, M and S are unit markers the window puts words for.
  void Update(uint32_t done, uint32_t total, DWORD elapsedMs);
};

class CGuiInstaller : public IEventHandler {
 public:
  CGuiInstaller();
  ~CGuiInstaller() override;
  CGuiInstaller(const CGuiInstaller&) = delete;
  CGuiInstaller& operator=(const CGuiInstaller&) = delete;

  void SetWindow(IInstallerWindow* window) { m_window = window; }

  void OnRestart() override;
  void SetLanguage(int32_t lcid) override;
  void OnLocale(LocaleInfo* info) override;
  void ExchangeProxySettings(ProxySettings* settings) override;
  bool OnNoDiskSpace() override;
  void AddConflict(const wchar_t* productName) override;
  bool OnPrepared() override;
  void OnVersionReply(VersionInfo* info) override;
  bool WaitForStart() override;
  bool OnDownloadProgress(uint32_t bytes) override;
  bool ShowLicence(const wchar_t* path) override;
  void SetDefaultFolder(const wchar_t* folder) override;
  bool GetSettings(InstallSettings* settings) override;
  void OnPackageRun() override;
  bool OnInstallerMessage(uint32_t type, const wchar_t* text) override;
  void OnInstallTotal(uint32_t ticks) override;
  void OnInstallProgress(uint32_t ticks) override;
  void OnActionStart(const wchar_t* time, const wchar_t* action,
                     const wchar_t* description) override;
  void OnActionData(const wchar_t* text) override;
  void OnInstallerError(const wchar_t* text) override;
  void OnRebootRequired() override;
  bool ShowFinish() override;
  void OnRunEnd(int32_t result) override;

  // --- The window's side (user-interface thread). ---
  // Continue: clear the cancel flag, release the worker. The settings answer
  // is this too, after the window wrote the engine's InstallSettings record.
  void AnswerContinue();
  // Abort: set the cancel flag, release the worker.
  void AnswerAbort();
  // Pause and resume the download and installation at their next progress
  // report, while the user is asked whether to cancel.
  void PauseRun();
  void ResumeRun();
  bool IsCancelled() const;
  // Names collected by AddConflict; the window's conflict re-check empties
  // it while the worker waits to start.
  ProductNameList& Conflicts() { return m_conflicts; }
  // The copy the proxy dialog edits.
  ProxySettings* ProxyCopy() { return &m_proxy; }
  int32_t Language() const { return m_lcid; }

 private:
  LRESULT Send(unsigned code, LPARAM payload);
  // False when the event is missing or the wait failed.
  bool Wait(HANDLE event);
  void SetCancel(bool cancel);

  IInstallerWindow* m_window = nullptr;
  VersionInfo* m_versionReply = nullptr;
  int32_t m_lcid = 0;
  uint32_t m_downloaded = 0;
  uint32_t m_installTotal = 0;
  uint32_t m_installDone = 0;
  ActionTexts m_actionTexts;
  TimeEstimate m_estimate;
  sys::UniqueHandle m_answer;  // auto-reset
  sys::UniqueHandle m_runGate;  // manual-reset
  mutable CRITICAL_SECTION m_lock;
  uint8_t m_cancel = 0;  // guarded by m_lock
  ProductNameList m_conflicts;
  ProxySettings m_proxy{};
};
