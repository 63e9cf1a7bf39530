// CInstallWizard: the installer's window. A CWizardDlg with the six pages;
// it receives the engine's events (message 1025 from the bridge), turns
// results into messages, answers the engine when the user acts, and holds
// the current language.
//
// Start-up constructs it with the language table (owned by start-up, it
// outlives the window), starts the engine's worker thread with the window as
// its IInstallerWindow, and runs it with DoModal; the worker delivers the
// engine and the bridge with EVT_SET_ENGINE and EVT_SET_BRIDGE.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/installer_window.h"
#include "engine/records.h"
#include "gui/bitmapstorage.h"
#include "gui/conflictbox.h"
#include "sys/handle.h"
#include "wcl/gdi.h"
#include "wizard/banner_download.h"
#include "wizard/banner_frames.h"
#include "wizard/page_eula.h"
#include "wizard/page_finish.h"
#include "wizard/page_progress.h"
#include "wizard/page_settings.h"
#include "wizard/page_start.h"
#include "wizard/system_restart.h"
#include "wizard/wizard_dlg.h"

class CGuiInstaller;
class INetInstaller;
class LanguageTable;

// The proxy question after a failed version check (the proxy dialogs):
// answers 6 for Retry, anything else stops.
class IProxyQuestion {
 public:
  virtual INT_PTR Ask(HWND owner, ProxySettings* proxy, const std::wstring& language,
                      const std::wstring& text) = 0;

 protected:
  ~IProxyQuestion() = default;
};

class CInstallWizard : public CWizardDlg, public IInstallerWindow, public IConflictRecheck {
 public:
  enum PageIndex { kStart = 0, kProgress = 1, kEula = 2, kSettings = 3, kInstall = 4, kFinish = 5 };
  static constexpr UINT kAnimationTimer = 4096;
  static constexpr UINT kAnimationMs = 1000;
  static constexpr int kButtonWidthDu = 90;
  // How long Install waits for an earlier banner thread to end.
  static constexpr DWORD kBannerStopWaitMs = 2000;

  // `restart` (borrowed) restarts Windows; null uses the system's. The
  // window also takes the engine and bridge from its events.
  CInstallWizard(const LanguageTable& table, ISystemRestart* restart = nullptr);
  ~CInstallWizard() override;

  INT_PTR DoModal() override;

  // ----- IInstallerWindow (any thread) -----
  HWND GetEngineWindow() const override { return m_engineWindow.load(); }
  bool IsRunAgainRequested() const override { return m_runAgain.load(); }
  bool HasEnded() const override { return m_ended.load(); }

  // ----- answers to the engine (user-interface thread) -----
  void ContinueEngine();
  void AbortEngine();
  bool AnswerSettings(bool first, bool second, const wchar_t* folder);
  int32_t CommitLanguage(uint32_t lcid);
  int StartBannerDownload();
  void RecheckConflicts() override;
  void ShowAlert(const std::wstring& markup);
  // Pauses the engine at its run gate while the user is asked whether to
  // cancel; true when the user answered Yes (the engine is then aborted).
  bool AskCancel(const std::wstring& caption);

  void SetProxyQuestion(IProxyQuestion* question) { m_proxyQuestion = question; }

  // ----- texts -----
  std::wstring Text(const wchar_t* id) const;
  std::wstring TextIn(const std::wstring& language, const wchar_t* id) const;
  const LanguageTable& Languages() const { return m_table; }
  const std::wstring& CurrentLanguage() const { return m_languageName; }
  uint32_t CurrentLcid() const { return m_lcid; }
  void SetCurrentLanguage(const std::wstring& name, uint32_t lcid) {
    m_languageName = name;
    m_lcid = lcid;
  }
  uint32_t SavedLcid() const { return m_savedLcid; }
  uint32_t ReportedLcid() const { return m_reportedLcid; }
  bool Is64BitWindows() const { return m_is64Bit; }

  // ----- state the pages read -----
  bool IsReady() const { return m_ready; }
  bool HasConflicts() const { return m_hasConflicts; }
  const ProductNameList* ConflictList() const { return m_conflicts; }
  void SetOpenConflictBox(CConflictBox* box);
  bool IsCloseConfirmed() const { return m_closeConfirmed; }
  void ConfirmClose() { m_closeConfirmed = true; }
  // The engine waits for no further answer (its run ended or was released
  // for the last time).
  void MarkRunEnded() { m_runEnded = true; }
  bool IsCancelling() const { return m_cancelling; }
  CGuiInstaller* Bridge() const { return m_bridge; }
  INetInstaller* Engine() const { return m_engine; }
  // The banner the progress pages show: a downloaded one once it arrived
  // (null while it is a picture of the wrong size: nothing shows then),
  // else the built-in strip; null before LoadBuiltInBanners.
  CBannerFrames* Banner();
  bool HasDownloadedBanner() const { return m_downloadedBannerOffered; }
  HBITMAP Image(UINT id) const;
  // Takes the built-in banner strip from the resources unless done.
  void LoadBuiltInBanners();
  HFONT ButtonFont() const { return m_buttonFont; }
  bool HasSettingsRecord() const { return m_settings != nullptr; }
  const std::wstring& InstallerErrorText() const { return m_installerError; }
  const std::wstring& ActionDataText() const { return m_actionData; }
  uint32_t DownloadTotal() const { return m_downloadTotal; }
  uint32_t Downloaded() const { return m_downloaded; }
  void StartAnimation() { SetTimer(kAnimationTimer, kAnimationMs); }
  ISystemRestart& Restarter() { return *m_restart; }

  // The big form of the Next button (start and finish pages) and back.
  void EnlargeNext(const std::wstring& caption, int moveUp, CFont& bigFont);
  void RestoreNext(CFont& bigFont);

  // Each page with its window made (once the frame has one): pages are made
  // after the first paint, and whatever reaches one earlier finds it made.
  CPageStart& StartPage() { return Made(kStart, m_pageStart); }
  CPageProgress& ProgressPage() { return Made(kProgress, m_pageProgress); }
  CPageEula& EulaPage() { return Made(kEula, m_pageEula); }
  CPageSettings& SettingsPage() { return Made(kSettings, m_pageSettings); }
  CPageInstall& InstallPage() { return Made(kInstall, m_pageInstall); }
  CPageFinish& FinishPage() { return Made(kFinish, m_pageFinish); }

  void OnLogoClicked() override;

 protected:
  BOOL OnInitDialog() override;
  void GetButtonLook(int index, SButtonLook* look) override;
  void OnButtonsCreated() override;
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnClose() override;
  void OnCancel() override { OnClose(); }
  void OnTimer(UINT_PTR id) override;
  void OnGetMinMaxInfo(MINMAXINFO* mmi) override;
  void OnDestroy() override;
  void PostNcDestroy() override;

 private:
  struct SEventRoute;
  static const SEventRoute kEventRoutes[];

  LRESULT OnEngineEvent(WPARAM code, LPARAM payload);
  void OnSetBridge(LPARAM p);
  void OnSetEngine(LPARAM p);
  void OnReady(LPARAM p);
  void OnDownloadTotal(LPARAM p);
  void OnDownloadProgress(LPARAM p);
  void OnSettingsRequest(LPARAM p);
  void OnLicenceReady(LPARAM p);
  void OnConflicts(LPARAM p);
  void OnNoConflicts(LPARAM p);
  void OnInstallTotal(LPARAM p);
  void OnInstallProgress(LPARAM p);
  void OnInstallAction(LPARAM p);
  void OnProductText(LPARAM p);
  void OnNextPage(LPARAM p);
  void OnResult(LPARAM p);
  void OnLocale(LPARAM p);
  void OnNoDiskSpace(LPARAM p);
  void OnBannerReady(LPARAM p);
  void OnDefaultFolder(LPARAM p);
  void OnDownloadTimeLeft(LPARAM p);
  void OnInstallTimeLeft(LPARAM p) {}
  void OnInstallTick(LPARAM p);
  void OnInstallErrorText(LPARAM p);
  void OnRestartNeeded(LPARAM p);
  void OnProxyInfo(LPARAM p);

  template <class Page>
  Page& Made(int index, Page& page) {
    EnsurePage(index);
    return page;
  }
  static std::wstring SplitCaption(const std::wstring& captions, int index);
  void ErrorPath(const std::wstring& message);
  void ShowFailedPage();
  void SetInstallText();
  void EnableClose(bool enable);
  void ForwardToConflictBox(WPARAM code, LPARAM payload);

  const LanguageTable& m_table;
  CSystemRestart m_systemRestart;
  ISystemRestart* m_restart;  // borrowed, or m_systemRestart
  IProxyQuestion* m_proxyQuestion = nullptr;  // borrowed

  CPageStart m_pageStart;
  CPageEula m_pageEula;
  CPageSettings m_pageSettings;
  CPageProgress m_pageProgress;
  CPageInstall m_pageInstall;
  CPageFinish m_pageFinish;

  CSharedBitmap m_imgButton, m_imgBig, m_imgNext, m_imgTrack, m_imgFill;
  CFont m_buttonFont;

  std::wstring m_languageName;
  uint32_t m_lcid = 0;
  uint32_t m_reportedLcid = 0;
  uint32_t m_savedLcid = 0;
  bool m_is64Bit = false;
  bool m_hasConflicts = false;
  const ProductNameList* m_conflicts = nullptr;  // the bridge's list, borrowed
  CConflictBox* m_openConflictBox = nullptr;     // guarded by m_lock
  bool m_closeConfirmed = false;
  CGuiInstaller* m_bridge = nullptr;  // borrowed from the worker
  INetInstaller* m_engine = nullptr;  // borrowed from the worker
  uint32_t m_downloadTotal = 0, m_downloaded = 0;
  InstallSettings* m_settings = nullptr;  // the engine's record, borrowed
  uint32_t m_installTotal = 0, m_installPosition = 0;
  const ActionTexts* m_action = nullptr;  // the bridge's record, borrowed
  std::wstring m_actionText, m_actionData;
  CBannerDownload m_banner;
  CBannerFrames m_builtInBanner;
  CBannerFrames m_downloadedBanner;
  bool m_downloadedBannerOffered = false;  // a decodable picture arrived
  std::wstring m_dots;
  bool m_tickPending = false;
  bool m_cancelling = false;
  bool m_ready = false;
  bool m_closeEnabled = false;
  bool m_runEnded = false;  // the engine waits for no answer any more
  std::wstring m_installerError;
  ProxySettings* m_proxy = nullptr;  // the bridge's copy, borrowed
  std::atomic<HWND> m_engineWindow{nullptr};
  std::atomic<bool> m_runAgain{false};
  std::atomic<bool> m_ended{false};
  CRITICAL_SECTION m_lock;
};
