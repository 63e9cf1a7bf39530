// The installation state with the real Windows Installer of Wine and the
// signed test packages: the property line and the administrator
// configuration reach the package (it records [APPDIR] and [ADMINCFG] in the
// registry and installs the file ADMINCFG names beside itself as admin.cfg),
// a package asking for a restart, a failing package, and the refusals that
// keep the installer from running at all. Each installed package is removed
// again.
//
// Wine's installer ignores the handler's cancel answer and completes, so the
// user's end of an installation (1602) comes here from a package whose
// custom action returns it; the handler's cancel answer itself is shown in
// engine_install_parsing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/admin_config.h"
#include "engine/install_result.h"
#include "engine/property_line.h"
#include "engine/net_installer.h"
#include "engine/states.h"
#include "sys/latebind.h"
#include "sys/regkey.h"
#include "sys/text.h"
#include "tests/engine/test_support.h"
#include "tests/engine_install/recorder.h"

namespace {

using installtest::Narrow;
using installtest::PackagesDir;
using installtest::ReadAll;
using installtest::Recorder;

const wchar_t kRecordKey[] = L"Software\\Korvan\\NiTestPackage";

// What the package wrote, from the 32-bit view it installs into.
std::wstring Recorded(const wchar_t* name) {
  sys::RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRecordKey, 0, KEY_READ | KEY_WOW64_32KEY,
                    key.Receive()) != 0)
    return L"<no key>";
  wchar_t value[1024] = {};
  DWORD size = sizeof(value) - sizeof(wchar_t);
  DWORD type = 0;
  LONG rc =
      RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  return rc == 0 && type == REG_SZ ? value : L"<no value>";
}

UINT Remove(const std::wstring& package) {
  sys::late::MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  return sys::late::MsiInstallProductW(package.c_str(), L"REMOVE=ALL");
}

class InstallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = enginetest::UseTestTemp();
    folder_ = base_ + L"KorvanTempDir\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    engine_.SetEventHandler(&handler_);
    sys::CopyText(engine_.TempFolder(), 260, folder_.c_str());
  }
  void TearDown() override {
    lock_.Close();
    if (!installed_.empty()) {
      UINT removed = Remove(installed_);
      EXPECT_TRUE(removed == 0 || removed == 3010) << "removing the package: " << removed;
    }
    EXPECT_EQ(Recorded(L"Variant"), L"<no key>") << "nothing left in the registry";
    engine_.TempFolder()[0] = 0;  // the test's folder: kept for its log
  }
  // The package as the download leaves it, held open by the signature check
  // with write and delete sharing denied.
  void Place(const wchar_t* variant, std::wstring from = std::wstring()) {
    if (from.empty()) from = PackagesDir() + variant + L".msi";
    std::wstring to = folder_ + L"ko_" + variant + L".msi";
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE));
    lock_.Reset(CreateFileW(to.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr));
    ASSERT_TRUE(lock_.IsValid());
    sys::CopyText(engine_.PackagePath(), 260, to.c_str());
  }
  bool Execute() {
    bool ok = CStateInstall::Instance()->Execute(&engine_);
    if (engine_.InstallFailStep() == 0 && engine_.InstallError() != 1602 &&
        engine_.InstallError() != 1603 && engine_.InstallError() != 1619)
      installed_ = engine_.PackagePath();
    return ok;
  }

  CNetInstaller engine_;
  Recorder handler_;
  std::wstring base_, folder_, installed_;
  sys::FileHandle lock_;
};

TEST_F(InstallRun, PropertyLineAndConfigurationReachThePackage) {
  Place(L"valid");
  InstallSettings* s = engine_.Settings();
  s->cloudParticipation = 0;
  s->detectUnwanted = 1;
  const std::wstring appDir = L"C:\\ni-install-test\\Korvan Tessaro";
  sys::CopyText(s->destinationFolder, 260, appDir.c_str());

  ASSERT_TRUE(Execute()) << "installer result " << engine_.InstallError();
  EXPECT_EQ(engine_.GetState()->GetId(), STATE_FINISH);
  EXPECT_EQ(engine_.InstallFailStep(), 0u);
  EXPECT_EQ(engine_.InstallError(), 0u);
  EXPECT_EQ(engine_.GetResult(), INST_OK);

  // The configuration file: the template with the two answers.
  const std::wstring cfg = engine_.ConfigPath();
  EXPECT_EQ(cfg.compare(0, folder_.size() + 3, folder_ + L"cfg"), 0) << Narrow(cfg.c_str());
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Korvan>\n"
      " <SECTION ID=\"1000103\">\n"
      "  <SETTINGS>\n"
      "   <PLUGINS>\n"
      "    <PLUGIN ID=\"1000600\">\n"
      "     <PROFILES>\n"
      "      <NODE NAME=\"@My profile\" TYPE=\"SUBNODE\">\n"
      "       <NODE NAME=\"CloudEnabled\" TYPE=\"DWORD\" VALUE=\"0\" />\n"
      "       <NODE NAME=\"ScanUnwantedApp\" TYPE=\"DWORD\" VALUE=\"1\" />\n"
      "      </NODE>\n"
      "     </PROFILES>\n"
      "    </PLUGIN>\n"
      "   </PLUGINS>\n"
      "  </SETTINGS>\n"
      " </SECTION>\n"
      "</Korvan>\n";
  EXPECT_EQ(ReadAll(cfg), expected);

  // What the package received and did with it.
  EXPECT_EQ(Narrow(Recorded(L"AppDir").c_str()), Narrow((appDir + L"\\").c_str()));
  EXPECT_EQ(Narrow(Recorded(L"AdminCfg").c_str()), Narrow(cfg.c_str()));
  EXPECT_EQ(Narrow(Recorded(L"Variant").c_str()), "valid");
  EXPECT_EQ(ReadAll(appDir + L"\\admin.cfg"), expected);
  EXPECT_TRUE(enginetest::Exists(appDir + L"\\readme.txt"));

  // The reports, in the order the state makes them.
  ASSERT_GE(handler_.events.size(), 3u);
  EXPECT_EQ(handler_.events[0], "start");
  EXPECT_EQ(handler_.events[1], "run");
  EXPECT_GT(handler_.messages, 10);
  EXPECT_TRUE(handler_.Has("total ")) << "a progress reset";
  EXPECT_TRUE(handler_.Has("progress ")) << "progress reports";
  EXPECT_TRUE(handler_.Has("action [")) << "action starts";
  EXPECT_EQ(handler_.reboots, 0);
  EXPECT_TRUE(handler_.errors.empty());
  bool files = false;
  for (const auto& e : handler_.events)
    files = files || (e.find("][InstallFiles.][") != std::string::npos);
  EXPECT_TRUE(files) << "the InstallFiles action was reported with its parts";

  // The process-wide installer settings are back as they were.
  EXPECT_EQ(sys::late::MsiSetExternalUIW(nullptr, 0, nullptr), nullptr);
}

TEST_F(InstallRun, RestartRequestedStillFinishes) {
  Place(L"reboot");
  ASSERT_TRUE(Execute()) << "installer result " << engine_.InstallError();
  EXPECT_EQ(engine_.InstallError(), 3010u);
  EXPECT_EQ(handler_.reboots, 1);
  EXPECT_EQ(engine_.GetState()->GetId(), STATE_FINISH);
  EXPECT_EQ(engine_.GetResult(), INST_OK);
  EXPECT_EQ(Narrow(Recorded(L"Variant").c_str()), "reboot");
  EXPECT_EQ(Narrow(Recorded(L"AppDir").c_str()).find("Korvan Tessaro\\") != std::string::npos,
            true)
      << "without a folder the package picks its own";
}

// The package's DLL custom action sends its error message to the installer
// and fails the installation (a type-19 action would not do: Wine shows its
// text only in a message box of its own, never to the external handler).
TEST_F(InstallRun, FailingPackageEndsWithTen) {
  Place(L"fail");
  EXPECT_FALSE(Execute());
  EXPECT_EQ(engine_.GetResult(), INST_E_INSTALL);
  EXPECT_EQ(engine_.InstallFailStep(), static_cast<uint32_t>(engine::InstallStep::Ran));
  EXPECT_EQ(engine_.InstallError(), 1603u);
  EXPECT_EQ(engine_.GetState()->GetId(), STATE_PREPARE) << "no transition";
  EXPECT_NE(handler_.log.find("Action ended"), std::string::npos) << "the installer ran";
  EXPECT_NE(handler_.log.find("NiFailOnPurpose"), std::string::npos) << handler_.log;
  ASSERT_EQ(handler_.errors.size(), 1u) << handler_.log;
  EXPECT_NE(handler_.errors[0].find("this installation fails on purpose"), std::string::npos)
      << handler_.errors[0];
  EXPECT_EQ(handler_.reboots, 0);
  EXPECT_EQ(Recorded(L"Variant"), L"<no key>") << "rolled back";
}

TEST_F(InstallRun, UserExitEndsWithCancelled) {
  Place(L"userexit", installtest::WinPath(std::getenv("NI_BUILD_DIR")) +
                         L"\\tests\\engine_install\\userexit.msi");
  EXPECT_FALSE(Execute());
  EXPECT_EQ(engine_.InstallFailStep(), static_cast<uint32_t>(engine::InstallStep::Ran));
  EXPECT_EQ(engine_.InstallError(), 1602u) << handler_.log;
  EXPECT_EQ(engine_.GetResult(), INST_E_CANCELLED);
  EXPECT_EQ(engine_.GetState()->GetId(), STATE_PREPARE) << "no transition";
  EXPECT_NE(handler_.log.find("NiUserExit"), std::string::npos) << "the installer ran";
  EXPECT_EQ(handler_.reboots, 0);
}

TEST_F(InstallRun, RefusalsKeepTheInstallerFromRunning) {
  Place(L"valid");
  // A folder that would end its quoted value early and set another property.
  InstallSettings* s = engine_.Settings();
  sys::CopyText(s->destinationFolder, 260, L"C:\\ni-install-test\" REBOOT=\"Force");
  EXPECT_FALSE(Execute());
  EXPECT_EQ(engine_.GetResult(), INST_E_INSTALL);
  EXPECT_EQ(engine_.InstallFailStep(), static_cast<uint32_t>(engine::InstallStep::BadPropertyLine));
  EXPECT_EQ(engine_.InstallError(),
            static_cast<uint32_t>(engine::PropertyLineFault::QuoteInValue));
  EXPECT_EQ(handler_.messages, 0) << "the installer did not run";
  EXPECT_EQ(Recorded(L"Variant"), L"<no key>");

  // No folder to write the configuration into: the user's answers would be
  // lost, so nothing is installed.
  s->destinationFolder[0] = 0;
  sys::CopyText(engine_.TempFolder(), 260, (base_ + L"gone\\").c_str());
  engine_.SetResult(INST_OK);
  EXPECT_FALSE(Execute());
  EXPECT_EQ(engine_.GetResult(), INST_E_INSTALL);
  EXPECT_EQ(engine_.InstallFailStep(), static_cast<uint32_t>(engine::InstallStep::NoConfig));
  EXPECT_EQ(engine_.InstallError(), static_cast<uint32_t>(engine::AdminConfigFault::NoFileName));
  EXPECT_EQ(handler_.messages, 0);
  EXPECT_EQ(Recorded(L"Variant"), L"<no key>");
}

}  // namespace
