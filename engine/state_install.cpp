// CStateInstall: the silent installation of the downloaded package.
#include <windows.h>

#include "engine/net_installer.h"
#include "engine/states.h"

bool CStateInstall::Execute(CNetInstaller* engine) {
  IEventHandler* handler = engine->Handler();
  handler->OnInstallStart();
  handler->OnPackageRun();
  switch (engine->InstallPackage()) {
    case ERROR_SUCCESS:
      break;
    case ERROR_SUCCESS_REBOOT_REQUIRED:
      handler->OnRebootRequired();
      break;
    case ERROR_INSTALL_USEREXIT:
      engine->SetResult(INST_E_CANCELLED);
      return false;
    default:
      engine->SetResult(INST_E_INSTALL);
      return false;
  }
  engine->SetState(CStateFinish::Instance());
  return true;
}

uint32_t CNetInstaller::InstallPackage() {
  // The Windows Installer run is not built yet: the run must not end as if
  // something had been installed.
  return ERROR_CALL_NOT_IMPLEMENTED;
}
