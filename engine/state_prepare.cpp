// CStatePrepare: learns what the run needs before the user starts it.
#include <cwchar>
#include <string>

#include "engine/net_installer.h"
#include "engine/states.h"
#include "engine/temp_folder.h"
#include "sys/text.h"

bool CStatePrepare::Execute(CNetInstaller* engine) {
  IEventHandler* handler = engine->Handler();
  if (!engine->PrepareLocale()) return false;
  engine->DetectConflicts();
  if (!engine->CreateTempFolder()) {
    engine->SetResult(INST_E_TEMP_FOLDER);
    return false;
  }
  if (!handler->OnPrepared()) return false;

  engine->ReadProxySettings();
  handler->ExchangeProxySettings(engine->Proxy());

  // A request that failed in another language is tried once more in
  // English; other outcomes are final.
  if (!engine->CheckVersion()) {
    if (engine->GetResult() != INST_E_VERSION_REQUEST || engine->Locale()->lcid == 1033)
      return false;
    engine->Locale()->lcid = 1033;
    if (!engine->CheckVersion()) return false;
  }

  if (!engine->CheckDiskSpace()) return false;

  if (!handler->WaitForStart()) {
    engine->SetResult(INST_E_CANCELLED);
    return false;
  }
  engine->SetState(CStateDownload::Instance());
  return true;
}

bool CNetInstaller::PrepareLocale() {
  m_locale.lcid = static_cast<int32_t>(GetUserDefaultLCID());
  m_handler->SetLanguage(m_locale.lcid);
  sys::CopyText(m_productCode, L"kvt");
  // The installed product is not looked up yet: the request then names the
  // oldest version the service knows.
  if (!m_installedVersion[0]) std::swprintf(m_installedVersion, 32, L"%d.0.0.0", 5);
  m_handler->OnLocale(&m_locale);
  return true;
}

int32_t CNetInstaller::DetectConflicts() {
  // The conflict list is not read yet: nothing to report.
  return 0;
}

bool CNetInstaller::CreateTempFolder() {
  wchar_t temp[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return false;
  std::wstring folder(temp);
  if (folder.back() != L'\\') folder += L'\\';
  folder += L"KorvanTempDir\\";
  if (folder.size() >= sizeof(m_tempFolder) / sizeof(m_tempFolder[0])) return false;
  sys::CopyText(m_tempFolder, folder.c_str());

  if (CreateDirectoryW(m_tempFolder, nullptr)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // A leftover of an earlier run: start from an empty folder.
  RemoveTempFiles();
  return CreateDirectoryW(m_tempFolder, nullptr) != FALSE;
}

void CNetInstaller::ReadProxySettings() {
  // No proxy configuration is read yet: the connection is direct unless the
  // user enters a proxy.
}

bool CNetInstaller::CheckVersion() {
  m_handler->OnVersionCheck();
  // The version service is not asked yet: the package on offer is whatever
  // the engine already holds.
  m_handler->OnVersionReply(&m_version);
  return true;
}

bool CNetInstaller::CheckDiskSpace() {
  uint64_t freeBytes = 0;
  if (!QueryFreeDiskBytes(&freeBytes)) return true;
  // Four times the package must be free, counted in 64 bits: in 32 bits a
  // package of 1 GiB or more would wrap the product and always pass.
  if (freeBytes >= 4ull * m_version.packageSize) return true;
  return m_handler->OnNoDiskSpace();
}
