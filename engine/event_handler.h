// The only way the engine reaches the user interface. Called on the engine's
// worker thread; every operation has a harmless default so that a handler
// overrides only what it cares about. Booleans mean go on (true) or stop.
#pragma once

#include <cstdint>

#include "engine/records.h"

class IEventHandler {
 public:
  virtual ~IEventHandler() = 0;

  virtual void OnRunStart() {}
  virtual void OnRestart() {}
  virtual void SetLanguage(int32_t lcid) {}
  // An installed product of this major version (6 or higher) was found.
  virtual bool AcceptInstalledVersion(int32_t major) { return false; }
  virtual void OnLocale(LocaleInfo* info) {}
  virtual void ExchangeProxySettings(ProxySettings* settings) {}
  virtual bool OnNoDiskSpace() { return false; }
  virtual void AddConflict(const wchar_t* productName) {}
  virtual bool OnPrepared() { return true; }
  virtual void OnVersionCheck() {}
  virtual void OnVersionReply(VersionInfo* info) {}
  virtual bool WaitForStart() { return true; }
  virtual void OnDownloadStart() {}
  virtual bool OnDownloadProgress(uint32_t bytes) { return true; }
  virtual bool ShowLicence(const wchar_t* path) { return true; }
  virtual void SetDefaultFolder(const wchar_t* folder) {}
  virtual bool GetSettings(InstallSettings* settings) { return true; }
  virtual void OnInstallStart() {}
  virtual void OnPackageRun() {}
  // type: the installer's message code with its lower 24 bits cleared.
  virtual bool OnInstallerMessage(uint32_t type, const wchar_t* text) { return true; }
  virtual void OnInstallTotal(uint32_t ticks) {}
  virtual void OnInstallProgress(uint32_t ticks) {}
  virtual void OnActionStart(const wchar_t* time, const wchar_t* action,
                             const wchar_t* description) {}
  virtual void OnActionData(const wchar_t* text) {}
  virtual void OnInstallerError(const wchar_t* text) {}
  virtual void OnRebootRequired() {}
  virtual bool ShowFinish() { return false; }
  virtual void OnRunEnd(int32_t result) {}
};

inline IEventHandler::~IEventHandler() = default;
