// CStatePrepare: learns what the run needs before the user starts it.
#include <cwchar>

#include "engine/installed_product.h"
#include "engine/net_installer.h"
#include "engine/states.h"
#include "engine/temp_folder.h"
#include "net/proxy_config.h"
#include "sys/latebind.h"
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
  m_locale.lcid = QueryUserLcid();
  m_handler->SetLanguage(m_locale.lcid);
  sys::CopyText(m_productCode, L"kvt");
  BOOL wow64 = FALSE;
  m_locale.is64BitWindows =
      sys::late::IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? 1 : 0;
  engine::ReadEngineSettings(&m_engineSettings);

  bool goOn = true;
  if (engine::ReadInstalledVersion(m_installedVersion, sizeof(m_installedVersion) / sizeof(wchar_t))) {
    int32_t major = engine::LeadingVersionNumber(m_installedVersion);
    // Products from major 6 on are not upgraded by this installer; the
    // handler decides, and nothing has gone over the network yet.
    if (major >= 6) {
      goOn = m_handler->AcceptInstalledVersion(major);
      m_result = INST_E_UNSUPPORTED_INSTALLED;
    }
  } else {
    std::swprintf(m_installedVersion, 32, L"%d.0.0.0", 5);
  }
  m_handler->OnLocale(&m_locale);
  return goOn;
}

bool CNetInstaller::CreateTempFolder() {
  // Each run gets a folder of its own; whatever an earlier run or anyone
  // else left at another name is not touched.
  DWORD error = 0;
  sys::FileHandle lock;
  if (!engine::CreateRunFolder(m_tempFolder, sizeof(m_tempFolder) / sizeof(wchar_t), &lock,
                               &error)) {
    m_tempFolder[0] = 0;
    SetCause(EngineStep::TempFolder, static_cast<int32_t>(error));
    return false;
  }
  m_tempFolderLock = std::move(lock);
  m_packagePath[0] = 0;
  m_configPath[0] = 0;
  m_bannerPath[0] = 0;
  return true;
}

void CNetInstaller::ReadProxySettings() {
  int enabled = 0;
  uint32_t port = 0;
  wchar_t host[net::kProxyHostChars] = {};
  net::ReadProxySources(&enabled, &port, host);
  m_proxy.enabled = enabled;
  m_proxy.port = static_cast<int32_t>(port);
  sys::CopyText(m_proxy.host, host);
}

bool CNetInstaller::CheckDiskSpace() {
  uint64_t freeBytes = 0;
  if (!QueryFreeDiskBytes(&freeBytes)) return true;
  // Four times the package must be free, counted in 64 bits: in 32 bits a
  // package of 1 GiB or more would wrap the product and always pass.
  if (freeBytes >= 4ull * m_version.packageSize) return true;
  return m_handler->OnNoDiskSpace();
}
