// The bridge against a real hidden window on another thread: message codes
// and payloads, the answer event, the run gate and the cancel flag; the time
// estimate; and the worker thread driving the engine through the bridge.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/gui_installer.h"
#include "engine/net_installer.h"
#include "engine/states.h"
#include "tests/engine/test_support.h"
#include "tests/engine/test_window.h"

namespace {

using enginetest::TestWindow;
using Event = TestWindow::Event;

// ---- Time left ----

struct TimeCase {
  const char* name;
  std::vector<uint32_t> done, elapsed;  // one entry per measurement
  uint32_t total;
  const wchar_t* text;
};

class TimeLeftTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeLeftTest, Text) {
  const TimeCase& c = GetParam();
  TimeEstimate est;
  est.Reset(0);
  for (size_t i = 0; i < c.done.size(); ++i) est.Update(c.done[i], c.total, c.elapsed[i]);
  EXPECT_EQ(std::wstring(est.text), c.text) << c.name;
}

// At 1000 units per second the remainder in units is 1000 x the seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLeftTest,
    ::testing::Values(
        TimeCase{"hour", {1000}, {1000}, 1000 + 3725 * 1000, L"1 H, 2 M, 5 S"},
        TimeCase{"minutes", {1000}, {1000}, 1000 + 125 * 1000, L"2 M, 5 S"},
        TimeCase{"seconds", {1000}, {1000}, 1000 + 59 * 1000, L"59 S"},
        TimeCase{"exact hour", {1000}, {1000}, 1000 + 3600 * 1000, L"1 H, 0 M, 0 S"},
        TimeCase{"more than announced", {5000}, {1000}, 1000, L"0 S"},
        TimeCase{"far more than announced", {5000000}, {1000}, 1000, L"0 S"},
        TimeCase{"done", {1000}, {1000}, 1000, L"0 S"},
        // Rates 1000 and 1500: mean 1250, 125 s left.
        TimeCase{"mean of rates", {1000, 3000}, {1000, 2000}, 3000 + 125 * 1250, L"2 M, 5 S"},
        // A measurement within the tick resolution adds no rate.
        TimeCase{"zero elapsed", {1000, 1000}, {0, 1000}, 1000 + 59 * 1000, L"59 S"},
        TimeCase{"nothing yet", {0}, {500}, 1000, L""},
        TimeCase{"huge remainder", {1}, {1000}, 0xFFFFFFFFu, L"596523 H, 14 M, 7 S"}),
    [](const ::testing::TestParamInfo<TimeCase>& info) {
      std::string n = info.param.name;
      for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(TimeLeft, RestartForgetsEarlierRates) {
  TimeEstimate est;
  est.Reset(0);
  est.Update(100, 1000000, 1000);  // 100 per second
  est.Restart();
  est.Update(2000, 2000 + 59 * 2000, 1000);  // 2000 per second only
  EXPECT_EQ(std::wstring(est.text), L"59 S");
}

// ---- Bridge and window ----

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.Start();
    ASSERT_NE(window_.GetEngineWindow(), nullptr) << "no window (is a display set?)";
    bridge_.SetWindow(&window_);
    window_.bridge = &bridge_;
  }
  void TearDown() override { window_.Stop(); }

  Event Last() {
    auto events = window_.Events();
    return events.empty() ? Event{} : events.back();
  }

  TestWindow window_;
  CGuiInstaller bridge_;
};

TEST_F(BridgeTest, ReportsReachTheWindowThreadWithTheirCodes) {
  LocaleInfo locale{1049, 1};
  bridge_.OnLocale(&locale);
  EXPECT_FALSE(bridge_.OnNoDiskSpace());
  bridge_.SetDefaultFolder(L"C:\\Program Files\\Korvan\\Korvan Tessaro");
  bridge_.OnActionData(L"data");
  bridge_.OnInstallerError(L"error 1603");
  bridge_.OnRebootRequired();
  bridge_.OnRunEnd(INST_E_INSTALL);

  auto ev = window_.Events();
  ASSERT_EQ(window_.Codes(), (std::vector<unsigned>{EVT_LOCALE, EVT_NO_DISK_SPACE,
                                                    EVT_DEFAULT_FOLDER, EVT_PRODUCT_TEXT,
                                                    EVT_INSTALL_ERROR_TEXT, EVT_RESTART_NEEDED,
                                                    EVT_RESULT}));
  for (const auto& e : ev) EXPECT_TRUE(e.onWindowThread) << e.code;
  EXPECT_EQ(ev[0].payload, reinterpret_cast<LPARAM>(&locale));
  EXPECT_EQ(ev[1].payload, 0);
  EXPECT_EQ(ev[2].text, L"C:\\Program Files\\Korvan\\Korvan Tessaro");
  EXPECT_EQ(ev[3].text, L"data");
  EXPECT_EQ(ev[4].text, L"error 1603");
  EXPECT_EQ(ev[5].payload, 0);
  EXPECT_EQ(ev[6].payload, INST_E_INSTALL);
}

TEST_F(BridgeTest, RunEndZeroAndSilentOperationsSendNothing) {
  bridge_.OnRunEnd(INST_OK);
  bridge_.OnRunStart();
  bridge_.OnVersionCheck();
  bridge_.OnDownloadStart();
  bridge_.OnInstallStart();
  bridge_.SetLanguage(1031);
  bridge_.AddConflict(L"Other AV");
  VersionInfo info{};
  bridge_.OnVersionReply(&info);
  EXPECT_TRUE(window_.Codes().empty());
  EXPECT_EQ(bridge_.Language(), 1031);
  EXPECT_FALSE(bridge_.AcceptInstalledVersion(6));
}

TEST_F(BridgeTest, ConflictListGoesWithNineOrTen) {
  EXPECT_TRUE(bridge_.OnPrepared());
  bridge_.AddConflict(L"AVAST Antivirus");
  bridge_.AddConflict(L"McAfee Software");
  EXPECT_TRUE(bridge_.OnPrepared());
  bridge_.OnRestart();
  EXPECT_TRUE(bridge_.OnPrepared());

  auto ev = window_.Events();
  ASSERT_EQ(window_.Codes(),
            (std::vector<unsigned>{EVT_NO_CONFLICTS, EVT_CONFLICTS, EVT_NO_CONFLICTS}));
  EXPECT_EQ(ev[0].listSize, 0u);
  EXPECT_EQ(ev[1].listSize, 2u);
  EXPECT_EQ(ev[2].listSize, 0u);
  for (const auto& e : ev) EXPECT_EQ(e.payload, reinterpret_cast<LPARAM>(&bridge_.Conflicts()));
}

TEST_F(BridgeTest, UserProxyReplacesTheFreshlyReadOne) {
  ProxySettings read{};
  read.enabled = 1;
  wcscpy(read.host, L"cfg.proxy");
  read.port = 8080;
  // The window's proxy dialog edits the bridge's copy.
  window_.react = [](TestWindow&, const Event& e) {
    if (e.code != EVT_PROXY_INFO) return;
    auto* copy = reinterpret_cast<ProxySettings*>(e.payload);
    wcscpy(copy->host, L"user.proxy");
    copy->port = 3128;
    wcscpy(copy->user, L"bob");
    wcscpy(copy->password, L"pw");
  };
  bridge_.ExchangeProxySettings(&read);
  ASSERT_EQ(window_.Codes(), std::vector<unsigned>{EVT_PROXY_INFO});
  EXPECT_EQ(Last().payload, reinterpret_cast<LPARAM>(bridge_.ProxyCopy()));
  EXPECT_EQ(std::wstring(read.host), L"cfg.proxy") << "the first exchange keeps what was read";

  ProxySettings again{};
  wcscpy(again.host, L"cfg.proxy");
  again.port = 8080;
  bridge_.ExchangeProxySettings(&again);
  EXPECT_EQ(window_.Codes().size(), 1u) << "nothing is sent the second time";
  EXPECT_EQ(std::wstring(again.host), L"user.proxy");
  EXPECT_EQ(again.port, 3128);
  EXPECT_EQ(again.enabled, 1);
  EXPECT_EQ(std::wstring(again.user), L"bob");
  EXPECT_EQ(std::wstring(again.password), L"pw");
}

TEST_F(BridgeTest, WaitForStartBlocksUntilTheWindowAnswers) {
  VersionInfo info{nullptr, nullptr, 30u << 20};
  bridge_.OnVersionReply(&info);
  bridge_.OnPrepared();
  window_.react = [](TestWindow& w, const Event& e) {
    if (e.code == EVT_READY) w.PostContinue();
  };
  EXPECT_TRUE(bridge_.WaitForStart());
  ASSERT_EQ(window_.Codes(), (std::vector<unsigned>{EVT_NO_CONFLICTS, EVT_READY,
                                                    EVT_DOWNLOAD_TOTAL}));
  EXPECT_EQ(Last().payload, static_cast<LPARAM>(30u << 20));

  window_.Clear();
  window_.react = [](TestWindow& w, const Event& e) {
    if (e.code == EVT_READY) w.PostAbort();
  };
  EXPECT_FALSE(bridge_.WaitForStart());
  EXPECT_EQ(window_.Codes(), std::vector<unsigned>{EVT_READY}) << "no total after a cancel";
  EXPECT_TRUE(bridge_.IsCancelled());

  // The cancel flag stays until the window continues.
  window_.Clear();
  window_.react = [](TestWindow& w, const Event& e) {
    if (e.code == EVT_READY) w.PostContinue();
  };
  EXPECT_TRUE(bridge_.WaitForStart());
  EXPECT_FALSE(bridge_.IsCancelled());
}

TEST_F(BridgeTest, DownloadProgressReportsPausesAndCancels) {
  VersionInfo info{nullptr, nullptr, 100000};
  bridge_.OnVersionReply(&info);
  bridge_.OnPrepared();
  window_.react = [](TestWindow& w, const Event& e) {
    if (e.code == EVT_READY) w.PostContinue();
  };
  ASSERT_TRUE(bridge_.WaitForStart());
  window_.Clear();

  EXPECT_TRUE(bridge_.OnDownloadProgress(32768));
  auto ev = window_.Events();
  ASSERT_EQ(window_.Codes(),
            (std::vector<unsigned>{EVT_DOWNLOAD_PROGRESS, EVT_DOWNLOAD_TIME_LEFT}));
  EXPECT_EQ(ev[0].payload, 32768);

  // The window pauses at the time-left report and resumes from its own loop:
  // the worker must not return before that.
  window_.Clear();
  window_.react = [](TestWindow& w, const Event& e) {
    if (e.code == EVT_DOWNLOAD_TIME_LEFT) {
      w.bridge.load()->PauseRun();
      w.PostResume();
    }
  };
  EXPECT_TRUE(bridge_.OnDownloadProgress(100));
  EXPECT_TRUE(window_.resumed.load());

  // A cancellation confirmed during the reports (the close question) is
  // read before the gate: this report already answers stop, and so does the
  // next until the window continues.
  window_.resumed = false;
  window_.react = [](TestWindow& w, const Event& e) {
    if (e.code == EVT_DOWNLOAD_TIME_LEFT) {
      w.bridge.load()->PauseRun();
      w.bridge.load()->AnswerAbort();
      w.PostResume();
    }
  };
  EXPECT_FALSE(bridge_.OnDownloadProgress(100));
  EXPECT_TRUE(window_.resumed.load());
  window_.react = [](TestWindow&, const Event&) {};
  EXPECT_FALSE(bridge_.OnDownloadProgress(0));
  bridge_.AnswerContinue();
  EXPECT_TRUE(bridge_.OnDownloadProgress(0));
}

TEST_F(BridgeTest, LicenceSettingsAndFinishWaitForTheirAnswers) {
  bridge_.OnPrepared();
  window_.react = [](TestWindow& w, const Event& e) {
    if (e.code == EVT_LICENCE_READY) w.PostContinue();
    if (e.code == EVT_SETTINGS_REQUEST) {
      // The settings answer, given while the message is handled.
      auto* s = reinterpret_cast<InstallSettings*>(e.payload);
      s->cloudParticipation = 1;
      s->detectUnwanted = 0;
      wcscpy(s->destinationFolder, L"D:\\Target");
      w.bridge.load()->AnswerContinue();
    }
    if (e.code == EVT_NEXT_PAGE) w.PostContinue();
  };
  EXPECT_TRUE(bridge_.ShowLicence(L"C:\\tmp\\eula.rtf"));
  InstallSettings settings{};
  EXPECT_TRUE(bridge_.GetSettings(&settings));
  EXPECT_EQ(settings.cloudParticipation, 1);
  EXPECT_EQ(std::wstring(settings.destinationFolder), L"D:\\Target");
  bridge_.OnActionStart(L"12:00:01:", L"InstallFiles.", L"Copying new files");
  EXPECT_TRUE(bridge_.ShowFinish());

  auto ev = window_.Events();
  ASSERT_EQ(window_.Codes(), (std::vector<unsigned>{EVT_NO_CONFLICTS, EVT_LICENCE_READY,
                                                    EVT_SETTINGS_REQUEST, EVT_INSTALL_ACTION,
                                                    EVT_NEXT_PAGE}));
  EXPECT_EQ(ev[1].text, L"C:\\tmp\\eula.rtf");
  EXPECT_EQ(ev[2].payload, reinterpret_cast<LPARAM>(&settings));
  EXPECT_EQ(ev[4].actions[2], L"Copying new files");

  // Declined licence and cancelled settings answer false; ShowFinish is
  // always true once the window answers.
  window_.Clear();
  window_.react = [](TestWindow& w, const Event& e) {
    if (e.code == EVT_LICENCE_READY || e.code == EVT_SETTINGS_REQUEST ||
        e.code == EVT_NEXT_PAGE)
      w.PostAbort();
  };
  EXPECT_FALSE(bridge_.ShowLicence(L"x"));
  EXPECT_FALSE(bridge_.GetSettings(&settings));
  EXPECT_TRUE(bridge_.ShowFinish());
}

TEST_F(BridgeTest, InstallationProgressAndActions) {
  bridge_.OnPrepared();
  bridge_.OnPackageRun();  // opens the gate
  EXPECT_TRUE(bridge_.OnInstallerMessage(0x0A000000u, L"1: 2 2: 5"));
  // Ticks before any total are counted but not sent.
  bridge_.OnInstallProgress(7);
  bridge_.OnInstallTotal(100);
  bridge_.OnInstallProgress(10);
  // An action without a description is not shown.
  bridge_.OnActionStart(L"12:00:01:", L"CostInitialize.", L"");
  bridge_.OnActionStart(L"12:00:02:", L"InstallFiles.", L"Copying new files");

  auto ev = window_.Events();
  ASSERT_EQ(window_.Codes(),
            (std::vector<unsigned>{EVT_NO_CONFLICTS, EVT_INSTALL_TICK, EVT_INSTALL_TOTAL,
                                   EVT_INSTALL_TIME_LEFT, EVT_INSTALL_PROGRESS,
                                   EVT_INSTALL_ACTION}));
  EXPECT_EQ(ev[1].payload, 0);
  EXPECT_EQ(ev[2].payload, 100);
  EXPECT_EQ(ev[4].payload, 10);
  EXPECT_EQ(ev[5].actions, (ActionTexts{L"12:00:02:", L"InstallFiles.", L"Copying new files"}));

  // A cancel read before the gate turns the installer's message down.
  bridge_.AnswerAbort();
  EXPECT_FALSE(bridge_.OnInstallerMessage(0x08000000u, L"Action"));
  bridge_.AnswerContinue();
  EXPECT_TRUE(bridge_.OnInstallerMessage(0x08000000u, L"Action"));
}

// A bridge whose events do not exist (OnPrepared never ran, or could not
// make them) cannot wait for an answer: every question says stop instead of
// answering itself, and the preparation ends the run.
TEST(BridgeWithoutEvents, QuestionsDoNotAnswerThemselves) {
  CGuiInstaller bridge;
  InstallSettings settings{};
  EXPECT_FALSE(bridge.WaitForStart());
  EXPECT_FALSE(bridge.ShowLicence(L"C:\\eula.rtf")) << "a licence nobody saw is not accepted";
  EXPECT_FALSE(bridge.GetSettings(&settings));
  EXPECT_FALSE(bridge.OnDownloadProgress(1));
  EXPECT_FALSE(bridge.OnInstallerMessage(0x08000000u, L"Action"));
  EXPECT_FALSE(bridge.ShowFinish());
}

// ---- Worker thread ----

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = enginetest::UsePrivateTemp(L"worker_tmp") + L"KorvanTempDir\\";
  }
  // Runs the worker thread body to its end; the window comes up after the
  // worker started, so the worker has to wait for its handle.
  DWORD RunWorker(TestWindow& window, bool createWindow = true) {
    HANDLE thread = CreateThread(nullptr, 0, EngineWorkerThread, &window, 0, nullptr);
    if (!thread) return 0;
    if (createWindow) window.Start();
    DWORD code = 0;
    if (WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0) GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
  }
  std::wstring folder_;
};

// Answers like a user who starts, accepts the default settings and leaves
// the finish page.
void AnswerLikeAUser(TestWindow& w, const Event& e) {
  switch (e.code) {
    case EVT_READY:
      w.runAgain = false;
      w.PostContinue();
      break;
    case EVT_SETTINGS_REQUEST:
    case EVT_NEXT_PAGE:
      w.PostContinue();
      break;
  }
}

// The codes of a run without the per-piece reports of download and
// installation (their number depends on the package and the installer).
std::vector<unsigned> MainCodes(const std::vector<unsigned>& codes) {
  std::vector<unsigned> out;
  for (unsigned c : codes)
    if (c != EVT_DOWNLOAD_PROGRESS && c != EVT_DOWNLOAD_TIME_LEFT && c != EVT_INSTALL_TOTAL &&
        c != EVT_INSTALL_PROGRESS && c != EVT_INSTALL_TIME_LEFT && c != EVT_INSTALL_TICK &&
        c != EVT_INSTALL_ACTION && c != EVT_PRODUCT_TEXT)
      out.push_back(c);
  return out;
}

TEST_F(WorkerTest, CompleteRunThroughTheBridge) {
  TestWindow window;
  CNetInstaller* engine = CNetInstaller::GetInstance();  // the one the worker will use
  ASSERT_NE(engine, nullptr);
  bool folderDuringRun = false;
  std::wstring runFolder;
  window.react = [&](TestWindow& w, const Event& e) {
    if (e.code == EVT_SETTINGS_REQUEST) {
      runFolder = engine->TempFolder();
      folderDuringRun = enginetest::Exists(runFolder);
    }
    if (e.code == EVT_LICENCE_READY) w.PostContinue();
    AnswerLikeAUser(w, e);
  };
  EXPECT_EQ(RunWorker(window), 1u);

  auto ev = window.Events();
  const std::vector<unsigned> expected = {EVT_SET_ENGINE,   EVT_SET_BRIDGE,     EVT_LOCALE,
                                          EVT_NO_CONFLICTS, EVT_PROXY_INFO,     EVT_READY,
                                          EVT_DOWNLOAD_TOTAL, EVT_LICENCE_READY, EVT_DEFAULT_FOLDER,
                                          EVT_SETTINGS_REQUEST, EVT_NEXT_PAGE};
  EXPECT_EQ(MainCodes(window.Codes()), expected);
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[0].payload, reinterpret_cast<LPARAM>(static_cast<INetInstaller*>(engine)));
  EXPECT_NE(ev[1].payload, 0);
  for (const auto& e : ev) EXPECT_TRUE(e.onWindowThread);
  EXPECT_TRUE(folderDuringRun);
  // The worker's end destroyed the engine and with it the temporary folder.
  EXPECT_FALSE(runFolder.empty());
  EXPECT_FALSE(enginetest::Exists(runFolder));
  CNetInstaller* fresh = CNetInstaller::GetInstance();
  EXPECT_EQ(fresh->GetState()->GetId(), 0);
  CNetInstaller::DestroyInstance();
}

TEST_F(WorkerTest, RunAgainStartsOverWithTheRestartState) {
  TestWindow window;
  int readies = 0;
  window.react = [&](TestWindow& w, const Event& e) {
    if (e.code == EVT_READY) {
      ++readies;
      w.runAgain = false;
      w.PostAbort();  // the user cancels at the start ...
      return;
    }
    if (e.code == EVT_RESULT && readies == 1) {
      // ... and the window asks for another run, as after a retry.
      w.bridge.load()->AnswerContinue();
      w.runAgain = true;
      return;
    }
    AnswerLikeAUser(w, e);
  };
  EXPECT_EQ(RunWorker(window), 1u);

  auto ev = window.Events();
  const std::vector<unsigned> expected = {
      EVT_SET_ENGINE, EVT_SET_BRIDGE, EVT_LOCALE, EVT_NO_CONFLICTS, EVT_PROXY_INFO, EVT_READY,
      EVT_RESULT,
      // second run: restart, then a new preparation
      EVT_LOCALE, EVT_NO_CONFLICTS, EVT_PROXY_INFO, EVT_READY, EVT_RESULT};
  EXPECT_EQ(window.Codes(), expected);
  ASSERT_EQ(ev.size(), expected.size());
  EXPECT_EQ(ev[6].payload, INST_E_CANCELLED);
  EXPECT_EQ(ev[11].payload, INST_E_CANCELLED);
  EXPECT_FALSE(window.runAgain.load());
}

TEST_F(WorkerTest, WindowThatNeverAppearsReleasesTheWorker) {
  TestWindow window;
  window.ended = true;
  EXPECT_EQ(RunWorker(window, false), 1u);
  EXPECT_TRUE(window.Codes().empty());
}

}  // namespace
