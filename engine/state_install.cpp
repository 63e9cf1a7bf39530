// CStateInstall: the silent installation of the downloaded package.
#include <windows.h>

#include "engine/admin_config.h"
#include "engine/install_result.h"
#include "engine/installer_ui.h"
#include "engine/net_installer.h"
#include "engine/property_line.h"
#include "engine/states.h"
#include "sys/latebind.h"

namespace engine {

InstallVerdict MapInstallerResult(uint32_t installerResult) {
  static const struct {
    uint32_t installer;
    InstallVerdict verdict;
  } kTable[] = {
      {ERROR_SUCCESS, {INST_OK, false}},
      {ERROR_SUCCESS_REBOOT_REQUIRED, {INST_OK, true}},
      {ERROR_INSTALL_USEREXIT, {INST_E_CANCELLED, false}},
  };
  for (const auto& row : kTable)
    if (row.installer == installerResult) return row.verdict;
  return {INST_E_INSTALL, false};
}

}  // namespace engine

namespace {

// The installer's user-interface settings are process-wide. Our handler's
// context is the engine, so it is taken away again when the run is over (a
// later installation in this process must not call into a gone engine); the
// internal level comes back as it was.
class InstallerUiScope {
 public:
  explicit InstallerUiScope(CNetInstaller* engine)
      : m_level(sys::late::MsiSetInternalUI(
            static_cast<INSTALLUILEVEL>(engine::kInstallerUiLevel), nullptr)) {
    sys::late::MsiSetExternalUIW(engine::InstallerUiHandler, engine::kInstallerMessageFilter,
                                 engine);
  }
  ~InstallerUiScope() {
    sys::late::MsiSetExternalUIW(nullptr, 0, nullptr);
    if (m_level != INSTALLUILEVEL_NOCHANGE) sys::late::MsiSetInternalUI(m_level, nullptr);
  }
  InstallerUiScope(const InstallerUiScope&) = delete;
  InstallerUiScope& operator=(const InstallerUiScope&) = delete;

 private:
  INSTALLUILEVEL m_level;
};

}  // namespace

bool CStateInstall::Execute(CNetInstaller* engine) {
  IEventHandler* handler = engine->Handler();
  handler->OnInstallStart();
  engine::InstallVerdict verdict = engine::MapInstallerResult(engine->InstallPackage());
  // The installer's work in this process is done: msi.dll and the libraries
  // it brought in (about 3 MiB resident under Wine) go before the finish
  // page, which would otherwise add its pictures on top of them. A later
  // call loads it again.
  sys::late::Free(sys::late::msi);
  if (verdict.reboot) handler->OnRebootRequired();
  if (verdict.result != INST_OK) {
    engine->SetResult(verdict.result);
    return false;
  }
  engine->SetState(CStateFinish::Instance());
  return true;
}

uint32_t CNetInstaller::InstallPackage() {
  InstallerUiScope ui(this);
  m_handler->OnPackageRun();

  // Without the file the product would install with its defaults, whatever
  // the user chose: the installation does not start.
  engine::AdminConfigOutcome config = engine::WriteAdminConfig(m_settings, m_tempFolder,
                                                               m_configPath);
  if (config.fault != engine::AdminConfigFault::None) {
    m_installStep = static_cast<uint32_t>(engine::InstallStep::NoConfig);
    m_installError = static_cast<uint32_t>(config.fault);
    return ERROR_INSTALL_FAILURE;
  }
  wchar_t line[engine::kPropertyLineCapacity];
  engine::PropertyLineFault fault = engine::BuildPropertyLine(
      m_settings, m_configPath, ::GetCurrentProcessId(), line, engine::kPropertyLineCapacity);
  if (fault != engine::PropertyLineFault::None) {
    m_installStep = static_cast<uint32_t>(engine::InstallStep::BadPropertyLine);
    m_installError = static_cast<uint32_t>(fault);
    return ERROR_INSTALL_FAILURE;
  }
  UINT result = sys::late::MsiInstallProductW(m_packagePath, line);
  m_installStep = static_cast<uint32_t>(engine::InstallStep::Ran);
  m_installError = result;
  return result;
}
