// The engine's run loop, transitions, abort rule and language change, driven
// by a scripted event handler on the test's own thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/net_installer.h"
#include "engine/states.h"
#include "tests/engine/test_support.h"

namespace {

using enginetest::Exists;

// Logs every call as "Name@state" and answers as scripted.
class ScriptedHandler : public IEventHandler {
 public:
  explicit ScriptedHandler(CNetInstaller* engine) : engine_(engine) {}

  std::vector<std::string> calls;
  std::vector<int32_t> runEnds;
  int showFinishCount = 0;
  bool finishAnswer = true;
  bool noDiskSpaceAnswer = false;
  uint32_t offeredSize = 0;
  std::function<bool()> waitForStart = [] { return true; };
  std::function<void()> onSettings = [] {};
  std::function<void()> beforePrepared = [] {};
  std::function<void()> onSetLanguage = [] {};
  std::function<void(ProxySettings*)> onProxy = [](ProxySettings*) {};

  bool Called(const std::string& entry) const {
    for (const auto& c : calls)
      if (c == entry) return true;
    return false;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls)
      if (c.compare(0, name.size() + 1, name + "@") == 0) ++n;
    return n;
  }

  void OnRunStart() override { Log("OnRunStart"); }
  void OnRestart() override { Log("OnRestart"); }
  void SetLanguage(int32_t) override {
    Log("SetLanguage");
    onSetLanguage();
  }
  void OnLocale(LocaleInfo*) override { Log("OnLocale"); }
  void ExchangeProxySettings(ProxySettings* proxy) override {
    Log("ExchangeProxySettings");
    onProxy(proxy);
  }
  bool OnNoDiskSpace() override {
    Log("OnNoDiskSpace");
    return noDiskSpaceAnswer;
  }
  bool OnPrepared() override {
    beforePrepared();
    Log("OnPrepared");
    return true;
  }
  void OnVersionCheck() override { Log("OnVersionCheck"); }
  // Stands in for the version service's answer: the size of the package.
  void OnVersionReply(VersionInfo* info) override {
    Log("OnVersionReply");
    info->packageSize = offeredSize;
  }
  bool WaitForStart() override {
    Log("WaitForStart");
    return waitForStart();
  }
  void SetDefaultFolder(const wchar_t* folder) override {
    Log("SetDefaultFolder");
    defaultFolder = folder;
  }
  bool GetSettings(InstallSettings*) override {
    Log("GetSettings");
    onSettings();
    return true;
  }
  void OnInstallStart() override { Log("OnInstallStart"); }
  void OnPackageRun() override { Log("OnPackageRun"); }
  bool ShowFinish() override {
    Log("ShowFinish");
    ++showFinishCount;
    return finishAnswer;
  }
  void OnRunEnd(int32_t result) override {
    Log("OnRunEnd");
    runEnds.push_back(result);
  }

  std::wstring defaultFolder;

 private:
  void Log(const char* name) {
    IState* state = engine_->GetState();
    calls.push_back(std::string(name) + "@" + (state ? std::to_string(state->GetId()) : "-"));
  }
  CNetInstaller* engine_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tempRoot_ = enginetest::UsePrivateTemp(L"engine_tmp");
    folder_ = tempRoot_ + L"KorvanTempDir\\";
  }
  std::wstring tempRoot_;
  std::wstring folder_;
};

// A full disk cannot be arranged here, so the free-space answer is the
// test's; everything else is the engine's own.
class FixedDiskEngine : public CNetInstaller {
 public:
  uint64_t freeBytes = 0;
  bool known = true;

 protected:
  bool QueryFreeDiskBytes(uint64_t* out) override {
    *out = freeBytes;
    return known;
  }
};

TEST_F(EngineTest, RunWithoutHandlerReturnsTwoAndCallsNothing) {
  CNetInstaller engine;
  EXPECT_EQ(engine.Run(nullptr), INST_E_NO_HANDLER);
  EXPECT_EQ(engine.GetResult(), INST_E_NO_HANDLER);
  ASSERT_NE(engine.GetState(), nullptr);
  EXPECT_EQ(engine.GetState()->GetId(), STATE_PREPARE);
  EXPECT_FALSE(Exists(folder_)) << "the preparation must not have run";
}

TEST_F(EngineTest, NullHandlerIsRefusedAndChangesNothing) {
  CNetInstaller engine;
  ScriptedHandler handler(&engine);
  ASSERT_EQ(engine.SetEventHandler(&handler), 0);
  EXPECT_EQ(engine.SetEventHandler(nullptr), INST_E_NO_HANDLER);
  handler.waitForStart = [] { return false; };
  EXPECT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
  EXPECT_EQ(handler.Count("OnRunStart"), 1);
}

TEST_F(EngineTest, CompleteRunEndsWithZeroAndShowsFinishOnce) {
  {
    CNetInstaller engine;
    ScriptedHandler handler(&engine);
    engine.SetEventHandler(&handler);
    engine.SetResult(INST_E_DOWNLOAD);  // left from an earlier run
    bool folderDuringRun = false;
    handler.onSettings = [&] { folderDuringRun = Exists(folder_); };

    EXPECT_EQ(engine.Run(nullptr), INST_OK);
    EXPECT_EQ(handler.showFinishCount, 1);
    EXPECT_EQ(handler.runEnds, std::vector<int32_t>{INST_OK});
    const std::vector<std::string> expected = {
        "OnRunStart@0",     "SetLanguage@0",    "OnLocale@0",       "OnPrepared@0",
        "ExchangeProxySettings@0", "OnVersionCheck@0", "OnVersionReply@0", "WaitForStart@0",
        "SetDefaultFolder@2", "GetSettings@2",  "OnInstallStart@3", "OnPackageRun@3",
        "ShowFinish@4",     "OnRunEnd@4"};
    EXPECT_EQ(handler.calls, expected);
    EXPECT_TRUE(folderDuringRun);
    EXPECT_EQ(std::wstring(engine.TempFolder()), folder_);
    EXPECT_NE(handler.defaultFolder.find(L"\\Korvan\\Korvan Tessaro"), std::wstring::npos)
        << "default folder was: " << std::string(handler.defaultFolder.begin(),
                                                 handler.defaultFolder.end());
  }
  // The engine's end removes its temporary folder.
  EXPECT_FALSE(Exists(folder_));
}

TEST_F(EngineTest, FinishAnsweredFalseKeepsTheCode) {
  // A handler that overrides nothing lets every question go on, but its
  // ShowFinish answers false: the run passes all states without setting 0.
  struct Defaults : IEventHandler {};
  Defaults defaults;
  CNetInstaller engine;
  engine.SetEventHandler(&defaults);
  engine.SetResult(INST_E_PACKAGE);
  EXPECT_EQ(engine.Run(nullptr), INST_E_PACKAGE);
  ASSERT_NE(engine.GetState(), nullptr);
  EXPECT_EQ(engine.GetState()->GetId(), STATE_FINISH);
}

TEST_F(EngineTest, AbortBetweenRunsStartsWithRestartThenPreparation) {
  CNetInstaller engine;
  ScriptedHandler handler(&engine);
  engine.SetEventHandler(&handler);
  handler.waitForStart = [] { return false; };
  handler.onProxy = [](ProxySettings* p) {
    if (!p->host[0]) {
      p->enabled = 1;
      wcscpy(p->host, L"proxy.test");
      p->port = 3128;
      wcscpy(p->password, L"secret");
    }
  };
  ASSERT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
  // A leftover from the first run's package.
  ASSERT_TRUE(enginetest::WriteFile(folder_ + L"ko_1.msi", "x"));
  wcscpy(engine.PackagePath(), (folder_ + L"ko_1.msi").c_str());

  EXPECT_EQ(engine.Abort(), 0);
  ASSERT_NE(engine.GetState(), nullptr);
  EXPECT_EQ(engine.GetState()->GetId(), STATE_RESTART);

  handler.calls.clear();
  handler.waitForStart = [] { return true; };
  // SetLanguage is the preparation's first call, before it makes the folder.
  bool folderGoneBeforePreparation = false;
  handler.onSetLanguage = [&] { folderGoneBeforePreparation = !Exists(folder_); };
  ProxySettings seen{};
  handler.onProxy = [&](ProxySettings* p) { seen = *p; };

  EXPECT_EQ(engine.Run(nullptr), INST_OK);
  ASSERT_GE(handler.calls.size(), 3u);
  EXPECT_EQ(handler.calls[0], "OnRunStart@5");
  EXPECT_EQ(handler.calls[1], "OnRestart@5");
  EXPECT_EQ(handler.calls[2], "SetLanguage@0");
  EXPECT_EQ(handler.Count("OnRestart"), 1);
  EXPECT_TRUE(folderGoneBeforePreparation);
  EXPECT_EQ(engine.PackagePath()[0], L'\0');
  EXPECT_FALSE(engine.IsAborted());
  // The proxy record was emptied, password included.
  EXPECT_EQ(seen.enabled, 0);
  EXPECT_EQ(seen.host[0], L'\0');
  EXPECT_EQ(seen.port, 0);
  EXPECT_EQ(seen.password[0], L'\0');
}

TEST_F(EngineTest, SuccessorCannotBeInstalledAfterAbort) {
  CNetInstaller engine;
  engine.Abort();
  engine.SetState(CStateDownload::Instance());
  ASSERT_NE(engine.GetState(), nullptr);
  EXPECT_EQ(engine.GetState()->GetId(), STATE_RESTART);
}

TEST_F(EngineTest, AbortDuringAStepWinsOverItsTransition) {
  CNetInstaller engine;
  ScriptedHandler handler(&engine);
  engine.SetEventHandler(&handler);
  int waits = 0;
  // The first wait is interrupted by an Abort and still answers "go on";
  // the preparation's transition to the download is then refused.
  handler.waitForStart = [&] {
    if (++waits == 1) {
      engine.Abort();
      return true;
    }
    return false;
  };
  EXPECT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(handler.Count("OnRestart"), 1);
  EXPECT_TRUE(handler.Called("OnRestart@5"));
  EXPECT_EQ(handler.Count("SetDefaultFolder"), 0) << "no state after the preparation ran";
  EXPECT_FALSE(engine.IsAborted());
}

TEST_F(EngineTest, AbortAndTransitionsUnderACallerLock) {
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  {
    CNetInstaller engine;
    ScriptedHandler handler(&engine);
    engine.SetEventHandler(&handler);
    EXPECT_EQ(engine.Run(&lock), INST_OK);
    EXPECT_EQ(engine.Lock(), &lock);
    EXPECT_EQ(handler.showFinishCount, 1);
  }
  DeleteCriticalSection(&lock);
}

struct DiskCase {
  uint64_t freeBytes;
  uint32_t packageSize;
  bool refused;
};

class DiskSpaceTest : public EngineTest, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(DiskSpaceTest, RefusalEndsTheRunWithTheCodeItHad) {
  const DiskCase& c = GetParam();
  FixedDiskEngine engine;
  engine.freeBytes = c.freeBytes;
  ScriptedHandler handler(&engine);
  handler.offeredSize = c.packageSize;
  engine.SetEventHandler(&handler);

  // First run: nothing set a code before.
  int32_t result = engine.Run(nullptr);
  if (c.refused) {
    EXPECT_EQ(result, INST_OK);
    EXPECT_TRUE(handler.Called("OnNoDiskSpace@0"));
    EXPECT_EQ(handler.Count("WaitForStart"), 0);
    ASSERT_GE(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[handler.calls.size() - 2], "OnNoDiskSpace@0");
    EXPECT_EQ(handler.runEnds, std::vector<int32_t>{INST_OK});
  } else {
    EXPECT_EQ(handler.Count("OnNoDiskSpace"), 0);
    EXPECT_EQ(handler.Count("WaitForStart"), 1);
    EXPECT_EQ(result, INST_OK);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskSpaceTest,
    ::testing::Values(DiskCase{100ull << 20, 30u << 20, true},    // 100 MB < 4 x 30 MB
                      DiskCase{130ull << 20, 30u << 20, false},   // 130 MB >= 120 MB
                      DiskCase{120ull << 20, 30u << 20, false},   // exactly enough
                      // 4 x 1.5 GiB does not fit 32 bits; 4 GiB free is too little.
                      DiskCase{4ull << 30, 3u << 29, true}));

TEST_F(EngineTest, DiskSpaceRefusalKeepsAnEarlierCode) {
  FixedDiskEngine engine;
  engine.freeBytes = 1 << 20;
  ScriptedHandler handler(&engine);
  handler.offeredSize = 30u << 20;
  handler.noDiskSpaceAnswer = true;  // first run: the user goes on anyway
  handler.waitForStart = [] { return false; };
  engine.SetEventHandler(&handler);
  EXPECT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
  EXPECT_EQ(handler.Count("WaitForStart"), 1);

  handler.noDiskSpaceAnswer = false;
  engine.Abort();
  EXPECT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
  EXPECT_EQ(handler.runEnds, (std::vector<int32_t>{INST_E_CANCELLED, INST_E_CANCELLED}));
  EXPECT_EQ(handler.Count("WaitForStart"), 1) << "the second run stopped before the wait";
  EXPECT_EQ(handler.Count("OnNoDiskSpace"), 2);
}

TEST_F(EngineTest, UnknownFreeSpaceGoesOn) {
  FixedDiskEngine engine;
  engine.known = false;
  ScriptedHandler handler(&engine);
  handler.offeredSize = 0xFFFFFFFFu;
  engine.SetEventHandler(&handler);
  EXPECT_EQ(engine.Run(nullptr), INST_OK);
  EXPECT_EQ(handler.Count("OnNoDiskSpace"), 0);
}

TEST_F(EngineTest, ChangeLanguageRules) {
  CNetInstaller engine;
  ScriptedHandler handler(&engine);
  engine.SetEventHandler(&handler);

  struct Seen {
    int32_t sameResult, otherResult, laterResult;
    int versionChecksSame, versionChecksOther, languagesOther;
    int32_t lcidAfterOther, lcidAfterLater;
  } seen{};

  handler.waitForStart = [&] {
    // While the preparation waits for the user: the state is 0.
    const int32_t current = engine.Locale()->lcid;
    int checks = handler.Count("OnVersionCheck");
    int langs = handler.Count("SetLanguage");
    seen.sameResult = engine.ChangeLanguage(current);
    seen.versionChecksSame = handler.Count("OnVersionCheck") - checks;
    const int32_t other = current == 1031 ? 1049 : 1031;
    seen.otherResult = engine.ChangeLanguage(other);
    seen.versionChecksOther = handler.Count("OnVersionCheck") - checks;
    seen.languagesOther = handler.Count("SetLanguage") - langs;
    seen.lcidAfterOther = engine.Locale()->lcid;
    return true;
  };
  handler.onSettings = [&] {
    const int32_t before = engine.Locale()->lcid;
    seen.laterResult = engine.ChangeLanguage(before == 1036 ? 1040 : 1036);
    seen.lcidAfterLater = engine.Locale()->lcid;
    EXPECT_EQ(seen.lcidAfterLater, before);
  };
  ASSERT_EQ(engine.Run(nullptr), INST_OK);

  EXPECT_EQ(seen.sameResult, INST_OK);
  EXPECT_EQ(seen.versionChecksSame, 0) << "the same language must not ask the service";
  EXPECT_EQ(seen.otherResult, INST_OK);
  EXPECT_EQ(seen.versionChecksOther, 1);
  EXPECT_EQ(seen.languagesOther, 1);
  EXPECT_TRUE(seen.lcidAfterOther == 1031 || seen.lcidAfterOther == 1049);
  EXPECT_EQ(seen.laterResult, INST_E_NOT_NOW);

  // The same language answers 0 in any state; after the run the state is 4.
  EXPECT_EQ(engine.ChangeLanguage(engine.Locale()->lcid), INST_OK);
  EXPECT_EQ(engine.ChangeLanguage(engine.Locale()->lcid + 1), INST_E_NOT_NOW);
}

TEST_F(EngineTest, ChangeLanguageWithoutARunIsNotPossible) {
  CNetInstaller engine;
  EXPECT_EQ(engine.ChangeLanguage(1033), INST_OK);  // the current one
  EXPECT_EQ(engine.ChangeLanguage(1031), INST_E_NOT_NOW);
  EXPECT_EQ(engine.Locale()->lcid, 1033);
}

TEST_F(EngineTest, BannerNeedsTheTemporaryFolder) {
  CNetInstaller engine;
  wchar_t path[MAX_PATH] = L"unchanged";
  EXPECT_EQ(engine.GetBanner(path, MAX_PATH), INST_E_NOT_NOW);
  EXPECT_EQ(std::wstring(path), L"unchanged");
}

TEST_F(EngineTest, LeftoverTemporaryFolderIsRenewed) {
  CreateDirectoryW(folder_.c_str(), nullptr);
  ASSERT_TRUE(enginetest::WriteFile(folder_ + L"old.msi", "old"));
  CNetInstaller engine;
  ScriptedHandler handler(&engine);
  engine.SetEventHandler(&handler);
  bool oldGone = false, folderThere = false;
  handler.waitForStart = [&] {
    oldGone = !Exists(folder_ + L"old.msi");
    folderThere = Exists(folder_);
    return false;
  };
  EXPECT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
  EXPECT_TRUE(oldGone);
  EXPECT_TRUE(folderThere);
}

TEST_F(EngineTest, UncreatableTemporaryFolderEndsWithSix) {
  SetEnvironmentVariableW(L"TMP", (tempRoot_ + L"missing\\deeper").c_str());
  SetEnvironmentVariableW(L"TEMP", (tempRoot_ + L"missing\\deeper").c_str());
  CNetInstaller engine;
  ScriptedHandler handler(&engine);
  engine.SetEventHandler(&handler);
  EXPECT_EQ(engine.Run(nullptr), INST_E_TEMP_FOLDER);
  EXPECT_EQ(handler.Count("OnPrepared"), 0);
  EXPECT_TRUE(handler.Called("OnLocale@0"));
}

TEST(EngineSingleton, AccessorReturnsOneEngineUntilDestroyed) {
  CNetInstaller* a = CNetInstaller::GetInstance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CNetInstaller::GetInstance(), a);
  EXPECT_EQ(a->GetState()->GetId(), STATE_PREPARE);
  CNetInstaller::DestroyInstance();
  CNetInstaller* b = CNetInstaller::GetInstance();
  ASSERT_NE(b, nullptr);
  CNetInstaller::DestroyInstance();
}

TEST(EngineSockets, WinsockIsStartedForTheEnginesLifetime) {
  // Before any engine exists, sockets are not available to this process.
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  {
    CNetInstaller engine;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    if (s != INVALID_SOCKET) closesocket(s);
  }
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

}  // namespace
