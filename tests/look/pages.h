// Walks the installer window through every page in one language, as a user
// completes an installation, while a scripted engine on a worker thread
// sends the real bridge's events (CGuiInstaller) and waits for its answers:
// start, download, licence, settings, installation, and the finish page in
// its success form with the restart option (the package reported 3010).
// A second, shorter walk ends in the failed form of the finish page (a
// cancelled run). The scripted engine stands in for the engine's states
// only; the window, its pages, the bridge and the language table are the
// real ones.
//
// At each page the walk calls `look` once the page shows its texts, then
// runs the page's `advance` steps one per driver tick (a click, or keys as a
// user types them); a step's condition is polled until it holds.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_installer.h"
#include "engine/net_installer.h"
#include "engine/result.h"
#include "lang/language_table.h"
#include "tests/look/access_names.h"
#include "sys/handle.h"
#include "tests/wizard/driver.h"
#include "wcl/app.h"
#include "wizard/install_wizard.h"

namespace look {

enum class Page { kStart, kDownload, kLicence, kSettings, kInstall, kFinish, kFinishFailed };

inline const char* PageName(Page p) {
  static const char* const names[] = {"start", "download", "licence", "settings", "installation", "finish",
                                      "finish (failed)"};
  return names[static_cast<int>(p)];
}

// The installation folder the settings page shows: the engine's default for
// a 64-bit product.
constexpr const wchar_t* kDefaultFolder = L"C:\\Program Files\\Korvan\\Tessaro";
// The longest time left the engine reports (the bridge's unit markers).
constexpr const wchar_t* kLongTimeLeft = L"23 H, 59 M, 59 S";
// A large package: four-digit megabytes.
constexpr uint32_t kLargePackage = 4000u * 1048576u;
// The action text of a long-named installer action.
constexpr const wchar_t* kActionText = L"Registering modules and updating the configuration";

struct SStep {
  std::string name;
  std::function<bool()> condition;
  std::function<void()> action;
};
using Advance = std::function<std::vector<SStep>(Page, CInstallWizard&)>;
using Look = std::function<void(Page, CInstallWizard&)>;

// A click on the frame's Next button: how the flow tests move on.
inline std::vector<SStep> ClickNext(Page, CInstallWizard& w) {
  return {{"click Next", [] { return true; }, [&w] { ::SendMessageW(w.Button(CWizardDlg::kNext).m_hWnd, BM_CLICK, 0, 0); }}};
}

class CScriptEngine : public INetInstaller {
 public:
  int32_t Run(CRITICAL_SECTION*) override { return 0; }
  int32_t Abort() override { return 0; }
  int32_t ChangeLanguage(int32_t) override { return 0; }
  int32_t GetBanner(wchar_t*, uint32_t) override { return 1; }
  int32_t DetectConflicts() override { return 0; }
  int32_t SetEventHandler(IEventHandler*) override { return 0; }
};

// A point the script stops at until the driver lets it go.
class CGate {
 public:
  CGate() : m_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  bool Wait() { return ::WaitForSingleObject(m_event.Get(), 30000) == WAIT_OBJECT_0; }
  void Open() { ::SetEvent(m_event.Get()); }

 private:
  sys::UniqueHandle m_event;
};

struct SWalkResult {
  std::string stuck;          // the step that never came, empty when none
  bool finished = false;      // every step ran
  bool scriptDone = false;    // the scripted engine reached its end
  InstallSettings settings{};  // what the settings page answered
  bool settingsAnswered = false;
};

class CPageWalk {
 public:
  // The profile key the window saves the language in; cleared before and
  // after each walk so that a walk's saved language never picks the next
  // walk's.
  static constexpr const wchar_t* kProfileRoot = L"Software\\KorvanLookTest";

  explicit CPageWalk(const LanguageTable& table) : m_table(table) { m_app.SetRegistryKey(L"KorvanLookTest"); }
  ~CPageWalk() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kProfileRoot); }

  // The full installation in the language of `lcid`.
  SWalkResult Complete(uint32_t lcid, const Look& look, const Advance& advance) {
    CGate downloadSeen, installSeen;
    SWalkResult out;
    auto script = [&](CGuiInstaller& bridge) {
      LocaleInfo locale{static_cast<int32_t>(lcid), 0};
      VersionInfo version{L"http://127.0.0.151/package.msi", L"5.0.1", 100u * 1048576u};
      bridge.OnLocale(&locale);
      bridge.OnPrepared();
      bridge.OnVersionReply(&version);
      if (!bridge.WaitForStart()) return false;
      for (int i = 0; i < 25; ++i)
        if (!bridge.OnDownloadProgress(1048576u / 2)) return false;
      if (!downloadSeen.Wait()) return false;
      if (!bridge.ShowLicence(m_licence.c_str())) return false;
      bridge.SetDefaultFolder(kDefaultFolder);
      out.settingsAnswered = bridge.GetSettings(&out.settings);
      if (!out.settingsAnswered) return false;
      bridge.OnPackageRun();
      bridge.OnInstallTotal(1000);
      bridge.OnActionStart(L"10:00:00", L"RegisterModules", kActionText);
      bridge.OnInstallerMessage(0, L"");
      bridge.OnInstallProgress(500);
      if (!installSeen.Wait()) return false;
      bridge.OnRebootRequired();
      bridge.ShowFinish();
      bridge.OnRunEnd(INST_OK);
      return true;
    };
    Begin();
    WaitStart(lcid, look, advance);
    Then("download page", [this] {
      return Active(CInstallWizard::kProgress) && W().ProgressPage().Description().GetMarkup().find(L"12") != std::wstring::npos;
    }, [&, look] {
      // The page's text at its longest: a package of thousands of
      // megabytes, nearly done, and a day's time left.
      W().ProgressPage().UpdateDownload(kLargePackage, kLongTimeLeft, kLargePackage - kLargePackage / 4000);
      Shown(look, Page::kDownload, W());
      downloadSeen.Open();
    });
    Then("licence page", [this] {
      return Active(CInstallWizard::kEula) && W().EulaPage().Licence().GetWindowText().size() > 10;
    }, [look, this] { Shown(look, Page::kLicence, W()); });
    Steps(Page::kLicence, advance);
    Then("settings page", [this] {
      return Active(CInstallWizard::kSettings) && W().Button(CWizardDlg::kNext).IsWindowEnabled();
    }, [look, this] { Shown(look, Page::kSettings, W()); });
    Steps(Page::kSettings, advance);
    Then("installation page", [this] {
      return Active(CInstallWizard::kInstall) && W().InstallPage().Bar().GetPos() == 50;
    }, [&, look] {
      Shown(look, Page::kInstall, W());
      installSeen.Open();
    });
    Then("finish page", [this] {
      return Active(CInstallWizard::kFinish) && W().FinishPage().RestartBox().IsWindowVisible();
    }, [look, this] { Shown(look, Page::kFinish, W()); });
    Steps(Page::kFinish, advance);
    Run(script, out);
    // A gate left shut would keep the script waiting its full time.
    downloadSeen.Open();
    installSeen.Open();
    return out;
  }

  // Install pressed, then the run is cancelled: the failed finish page.
  SWalkResult Failed(uint32_t lcid, const Look& look, const Advance& advance) {
    SWalkResult out;
    auto script = [&](CGuiInstaller& bridge) {
      LocaleInfo locale{static_cast<int32_t>(lcid), 0};
      VersionInfo version{L"http://127.0.0.151/package.msi", L"5.0.1", 1048576u};
      bridge.OnLocale(&locale);
      bridge.OnPrepared();
      bridge.OnVersionReply(&version);
      if (!bridge.WaitForStart()) return false;
      bridge.OnRunEnd(INST_E_CANCELLED);
      return true;
    };
    Begin();
    WaitStart(lcid, [](Page, CInstallWizard&) {}, &ClickNext);
    Then("failed finish page", [this] { return Active(CInstallWizard::kFinish) && W().FinishPage().IsFailed(); },
         [look, this] { Shown(look, Page::kFinishFailed, W()); });
    Steps(Page::kFinishFailed, advance);
    Run(script, out);
    return out;
  }

  void SetLicence(const std::wstring& path) { m_licence = path; }
  // The page as the user sees it: painted first, as the box tests' driver
  // does.
  void Shown(const Look& look, Page page, CInstallWizard& w) {
    ::RedrawWindow(w.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    look(page, w);
  }
  // Restarts of Windows asked for over the walks so far.
  int Restarts() const { return m_restart.requests; }

 private:
  CInstallWizard& W() { return *m_wizard; }
  bool Active(int page) {
    return W().IsWindow() && W().GetActiveIndex() == page && W().GetActivePage()->IsWindowVisible();
  }
  void Then(const char* name, std::function<bool()> c, std::function<void()> a) {
    m_driver->Then(name, std::move(c), std::move(a));
  }
  void Steps(Page page, const Advance& advance) {
    // Built before the walk starts: a step reads the page's state in its
    // condition and action, when it runs.
    for (SStep& s : advance(page, W())) m_driver->Then(s.name.c_str(), std::move(s.condition), std::move(s.action));
  }

  void Begin() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kProfileRoot);
    m_driver.reset(new CDriver());
    m_engine.reset(new CScriptEngine());
    m_bridge.reset(new CGuiInstaller());
    m_wizard.reset(new CInstallWizard(m_table, &m_restart));
  }

  void WaitStart(uint32_t lcid, const Look& look, const Advance& advance) {
    Then("start page ready", [this, lcid] {
      return Active(CInstallWizard::kStart) && W().IsReady() && W().CurrentLcid() == lcid &&
             W().Button(CWizardDlg::kNext).IsWindowEnabled();
    }, [look, this] { Shown(look, Page::kStart, W()); });
    Steps(Page::kStart, advance);
  }

  void Run(const std::function<bool(CGuiInstaller&)>& script, SWalkResult& out) {
    CInstallWizard& w = *m_wizard;
    m_bridge->SetWindow(&w);
    std::atomic<bool> done{false};
    std::thread worker([&] {
      HWND hwnd = nullptr;
      while (!(hwnd = w.GetEngineWindow()) && !w.HasEnded()) ::Sleep(10);
      if (!hwnd) return;
      ::SendMessageW(hwnd, kEngineEventMessage, EVT_SET_ENGINE,
                     reinterpret_cast<LPARAM>(static_cast<INetInstaller*>(m_engine.get())));
      ::SendMessageW(hwnd, kEngineEventMessage, EVT_SET_BRIDGE, reinterpret_cast<LPARAM>(m_bridge.get()));
      done = script(*m_bridge);
    });
    m_driver->Start(nullptr);
    w.DoModal();
    m_driver->Stop();
    worker.join();
    out.stuck = m_driver->Stuck();
    out.finished = m_driver->Finished();
    out.scriptDone = done;
  }

  // Restarting Windows cannot be allowed in a test: the request is counted.
  class CCountedRestart : public ISystemRestart {
   public:
    int requests = 0;
    bool Restart() override {
      ++requests;
      return true;
    }
  };

  const LanguageTable& m_table;
  CWinApp m_app{L"LookTest"};
  CCountedRestart m_restart;
  std::unique_ptr<CDriver> m_driver;
  std::unique_ptr<CScriptEngine> m_engine;
  std::unique_ptr<CGuiInstaller> m_bridge;
  std::unique_ptr<CInstallWizard> m_wizard;
  std::wstring m_licence;
};

// A short licence in rich text, written to the temporary folder.
inline std::wstring WriteLicence() {
  wchar_t dir[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, dir);
  const std::wstring path = std::wstring(dir) + L"look_licence.rtf";
  const char rtf[] =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Tahoma;}}\\f0\\fs20 {\\b LICENCE AGREEMENT}\\par "
      "Use it well.\\par}";
  sys::FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  ::WriteFile(file.Get(), rtf, sizeof(rtf) - 1, &written, nullptr);
  return path;
}

// What every page test sets up: the executable's resources and language
// table published, links opening nothing, a licence file for the licence
// page (removed afterwards).
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InsertResourceModule(::GetModuleHandleW(nullptr));
    table_.Load();
    SetLanguageTable(&table_);
    SetCommandProcessor(&browser_);
    licence_ = WriteLicence();
  }
  void TearDown() override {
    ::DeleteFileW(licence_.c_str());
    SetCommandProcessor(nullptr);
    SetLanguageTable(nullptr);
  }
  LanguageTable table_;
  NoBrowser browser_;
  std::wstring licence_;
};

}  // namespace look
