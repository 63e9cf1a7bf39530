// CStateDownload fetches the package; CStateUI shows the licence and asks for
// the settings.
#include <cwchar>

#include "engine/net_installer.h"
#include "engine/states.h"
#include "sys/regkey.h"
#include "sys/text.h"

bool CStateDownload::Execute(CNetInstaller* engine) {
  if (!engine->DownloadPackage()) return false;
  engine->SetState(CStateUI::Instance());
  return true;
}

bool CStateUI::Execute(CNetInstaller* engine) {
  IEventHandler* handler = engine->Handler();
  // Without a licence in the package the licence page is skipped.
  wchar_t licence[MAX_PATH];
  if (engine->ExtractLicence(licence, MAX_PATH) && !handler->ShowLicence(licence)) {
    engine->SetResult(INST_E_LICENCE_DECLINED);
    return false;
  }
  wchar_t folder[MAX_PATH];
  if (!engine->ReadDefaultFolder(folder, MAX_PATH)) {
    engine->SetResult(INST_E_NO_PROGRAM_FILES);
    return false;
  }
  handler->SetDefaultFolder(folder);
  if (!handler->GetSettings(engine->Settings())) {
    engine->SetResult(INST_E_CANCELLED);
    return false;
  }
  engine->SetState(CStateInstall::Instance());
  return true;
}

bool CNetInstaller::DownloadPackage() {
  // The package download is not wired in yet: the state passes straight on.
  return true;
}

bool CNetInstaller::ReadDefaultFolder(wchar_t* folder, size_t capacity) {
  sys::RegKey key = sys::OpenRegKey(HKEY_LOCAL_MACHINE,
                                    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", KEY_READ);
  if (!key || !sys::ReadRegString(key.Get(), L"ProgramFilesDir", folder, capacity)) return false;
  sys::AppendText(folder, capacity, L"\\Korvan\\");
  sys::AppendText(folder, capacity, L"Korvan Tessaro");
  return true;
}

int32_t CNetInstaller::DownloadBanner(wchar_t* path, uint32_t capacity) {
  // No banner service is asked yet; the wizard keeps its built-in strip.
  return INST_E_DOWNLOAD;
}
