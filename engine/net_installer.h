// The installer engine: one object that holds what an installation run learns
// and decides, driving the six states on the worker thread.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>

#include "engine/cause.h"
#include "engine/event_handler.h"
#include "engine/records.h"
#include "engine/result.h"
#include "engine/settings.h"
#include "net/tls_reuse.h"
#include "sys/handle.h"
#include "version/call.h"

class IState;
class IInstallerWindow;

class INetInstaller {
 public:
  virtual ~INetInstaller() = default;
  virtual int32_t Run(CRITICAL_SECTION* lock) = 0;
  virtual int32_t Abort() = 0;
  virtual int32_t ChangeLanguage(int32_t lcid) = 0;
  virtual int32_t GetBanner(wchar_t* path, uint32_t capacity) = 0;
  virtual int32_t DetectConflicts() = 0;
  virtual int32_t SetEventHandler(IEventHandler* handler) = 0;
};

class CNetInstaller : public INetInstaller {
 public:
  CNetInstaller();
  ~CNetInstaller() override;
  CNetInstaller(const CNetInstaller&) = delete;
  CNetInstaller& operator=(const CNetInstaller&) = delete;

  // The process's engine, created on first call; null when out of memory.
  static CNetInstaller* GetInstance();
  // Destroys the process's engine (removing its temporary folder).
  static void DestroyInstance();

  int32_t Run(CRITICAL_SECTION* lock) override;
  int32_t Abort() override;
  int32_t ChangeLanguage(int32_t lcid) override;
  int32_t GetBanner(wchar_t* path, uint32_t capacity) override;
  int32_t DetectConflicts() override;
  int32_t SetEventHandler(IEventHandler* handler) override;

  // Every transition goes through here: refused once Abort has been called,
  // so the restart state Abort installed stays current.
  void SetState(IState* state);
  IState* GetState() const;

  IEventHandler* Handler() const { return m_handler; }
  CRITICAL_SECTION* Lock() const { return m_lock; }
  bool IsAborted() const;
  void ClearAbort();

  int32_t GetResult() const { return m_result; }
  void SetResult(int32_t code) { m_result = code; }

  VersionInfo* Version() { return &m_version; }
  // Keeps copies of the offered package's link and version.
  bool SetVersionReply(const wchar_t* link, const wchar_t* version, uint32_t size);
  InstallSettings* Settings() { return &m_settings; }
  LocaleInfo* Locale() { return &m_locale; }
  ProxySettings* Proxy() { return &m_proxy; }
  // Empties the proxy record, password included.
  void ClearProxy();

  wchar_t* ProductCode() { return m_productCode; }
  wchar_t* InstalledVersion() { return m_installedVersion; }
  wchar_t* TempFolder() { return m_tempFolder; }
  wchar_t* PackagePath() { return m_packagePath; }
  wchar_t* ConfigPath() { return m_configPath; }
  wchar_t* BannerPath() { return m_bannerPath; }
  uint32_t& TicksPerActionData() { return m_ticksPerActionData; }

  // Removes the temporary folder (scheduling what is locked); on success the
  // paths of the files inside it are emptied. The folder path itself stays.
  bool RemoveTempFiles();

  // Work of the states. Each lives with its state.
  // False when an installed product of major 6 or more was not accepted
  // (result code 14 is set either way).
  bool PrepareLocale();
  bool CreateTempFolder();
  void ReadProxySettings();
  // Version service check: true when a newer package is offered; otherwise
  // the result code is set (3, 4 or 15).
  bool CheckVersion();
  // False when the handler refused to go on for lack of disk space.
  bool CheckDiskSpace();
  // Fetches, locks and checks the package; false with the result code set.
  bool DownloadPackage();
  bool ExtractLicence(wchar_t* path, size_t capacity);
  bool ReadDefaultFolder(wchar_t* folder, size_t capacity);
  // Runs the Windows Installer; answers the installer's result.
  uint32_t InstallPackage();
  // Fetches the banner image into the temporary folder; a result code.
  int32_t DownloadBanner(wchar_t* path, uint32_t capacity);

  // ---- preparation, download and package check ----
  const engine::EngineSettings& EngineConfig() const { return m_engineSettings; }
  const EngineCause& Cause() const { return m_cause; }
  const VersionCallCause& VersionCause() const { return m_versionCause; }
  // The checked package, opened with write and delete sharing denied from
  // the signature check on; the installation keeps it until it ends.
  sys::FileHandle& PackageLock() { return m_packageLock; }
  // Runs the download routine for `address` into `file`: scheme, host, port,
  // path and query from the link, the proxy when enabled, progress to the
  // handler when `progress`; a body longer than `sizeLimit` (when not 0)
  // fails. 0 or the result code (5, 8, 9), with its cause in *cause (the
  // banner thread keeps its own).
  int32_t RunDownload(const wchar_t* address, HANDLE file, bool progress, uint32_t sizeLimit,
                      EngineCause* cause);
  void SetCause(EngineStep step, int32_t code) { m_cause = EngineCause{step, code}; }

 protected:
  // Free bytes on the system drive; false when the system cannot tell.
  virtual bool QueryFreeDiskBytes(uint64_t* freeBytes);
  // The user's default LCID. Wine takes it from the Unix locale once per
  // wineserver, so the engine's tests choose it here.
  virtual int32_t QueryUserLcid();

 private:
  // Fields grouped as records; the handler reads and writes them in place.
  VersionInfo m_version{};
  InstallSettings m_settings{};
  LocaleInfo m_locale{};
  wchar_t m_productCode[10]{};
  wchar_t m_installedVersion[32]{};
  ProxySettings m_proxy{};
  wchar_t m_tempFolder[260]{};
  wchar_t m_packagePath[260]{};
  wchar_t m_configPath[260]{};
  wchar_t m_bannerPath[260]{};
  uint32_t m_ticksPerActionData = 0;
  IEventHandler* m_handler = nullptr;
  IState* m_state = nullptr;
  uint8_t m_abort = 0;
  CRITICAL_SECTION* m_lock = nullptr;
  int32_t m_result = INST_OK;

  std::unique_ptr<wchar_t[]> m_linkText;
  std::unique_ptr<wchar_t[]> m_versionText;
  bool m_winsock = false;

  // ---- preparation, download and package check ----
  bool CheckPackage();
  engine::EngineSettings m_engineSettings{};
  EngineCause m_cause{};
  VersionCallCause m_versionCause{};
  sys::FileHandle m_tempFolderLock;  // the run folder, held against renaming
  sys::FileHandle m_packageLock;
  // TLS work shared by the connections of this engine's downloads: one
  // credential and the certificates that passed the check.
  net::CTlsReuse m_tlsReuse;

  // ---- Licence extraction and the installation run (licence.cpp,
  // state_install.cpp): the cause beside each boolean or installer result.
 public:
  // Where the last ExtractLicence stopped (engine::LicenceStep) and its code.
  uint32_t LicenceFailStep() const { return m_licenceStep; }
  uint32_t LicenceError() const { return m_licenceError; }
  // Where the last InstallPackage stopped (engine::InstallStep) and the code
  // beside it: the installer's result, or the failing step's fault.
  uint32_t InstallFailStep() const { return m_installStep; }
  uint32_t InstallError() const { return m_installError; }

 private:
  uint32_t m_licenceStep = 0;
  uint32_t m_licenceError = 0;
  uint32_t m_installStep = 0;
  uint32_t m_installError = 0;
};

// Body of the engine's worker thread; the argument is the installer window
// (IInstallerWindow*). Runs the engine until the window stops asking for
// another run, then destroys engine and bridge. Returns 1.
DWORD WINAPI EngineWorkerThread(LPVOID window);
