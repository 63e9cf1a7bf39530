// CStateDownload fetches and checks the package; CStateUI shows the licence
// and asks for the settings.
#include <cwchar>
#include <string>

#include "engine/download_link.h"
#include "engine/download_writer.h"
#include "engine/net_installer.h"
#include "engine/package_signature.h"
#include "engine/states.h"
#include "net/httpops.h"
#include "sys/latebind.h"
#include "sys/regkey.h"
#include "sys/text.h"

// A false return needs no result set here: each failing path of DownloadPackage and CheckPackage
// has already stored one.
bool CStateDownload::Execute(CNetInstaller* engine) {
  if (!engine->DownloadPackage()) return false;
  engine->SetState(CStateUI::Instance());
  return true;
}

// The default folder is handed over before GetSettings, so the handler knows it when it asks the
// user. Each refusal or failure sets its own result before the run stops.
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
    engine->SetCause(EngineStep::ProgramFiles, 0);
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

// Reserves a file name in the run folder, downloads into it and ends with CheckPackage, so true
// means the package is complete, verified and locked.
bool CNetInstaller::DownloadPackage() {
  if (!m_version.downloadLink || !m_version.downloadLink[0]) {
    SetCause(EngineStep::NoLink, 0);
    m_result = INST_E_LINK;
    return false;
  }
  // The system names the file inside the run's own folder; only the
  // extension is changed, so the path cannot leave the folder.
  wchar_t unique[MAX_PATH];
  // With 0 as the unique number the call also creates the empty file, which reserves the name; the
  // overflow path below must therefore delete it.
  if (!GetTempFileNameW(m_tempFolder, L"ko_", 0, unique)) {
    SetCause(EngineStep::PackageFile, static_cast<int32_t>(GetLastError()));
    m_result = INST_E_DOWNLOAD;
    return false;
  }
  std::wstring package(unique);
  // The last dot counts as an extension only after the last backslash: C:\T.1\ko_1A.tmp becomes
  // C:\T.1\ko_1A.msi, while for C:\T.1\ko_1A the dot in the folder name is left alone and .msi is
  // appended.
  size_t dot = package.rfind(L'.');
  size_t slash = package.rfind(L'\\');
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
    package.resize(dot);
  package += L".msi";
  // Equality is refused too, as the terminating null needs a place: an array of 260 characters
  // holds a path of at most 259.
  if (package.size() >= sizeof(m_packagePath) / sizeof(wchar_t)) {
    DeleteFileW(unique);
    SetCause(EngineStep::PackageFile, ERROR_BUFFER_OVERFLOW);
    m_result = INST_E_DOWNLOAD;
    return false;
  }
  // MoveFileW does not replace an existing file. If the rename fails, the download goes on under
  // the name already reserved.
  if (!MoveFileW(unique, package.c_str())) package = unique;
  sys::CopyText(m_packagePath, package.c_str());

  // Normally opens the empty file reserved above. Others may read it during the download but not
  // write to it.
  sys::FileHandle file(CreateFileW(m_packagePath, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    SetCause(EngineStep::PackageFile, static_cast<int32_t>(GetLastError()));
    m_result = INST_E_DOWNLOAD;
    return false;
  }
  // A body longer than the reply announced ends the download: a hostile
  // server cannot fill the disk.
  int32_t rc =
      RunDownload(m_version.downloadLink, file.Get(), true, m_version.packageSize, &m_cause);
  // Closed before CheckPackage, because an open that does not share writing is refused while this
  // write handle exists.
  file.Close();
  if (rc != INST_OK) {
    m_result = rc;
    return false;
  }
  return CheckPackage();
}

// On success m_packageLock stays held for the installation; the failures after locking close it
// again.
bool CNetInstaller::CheckPackage() {
  // Locked before the check and kept to the end of the installation, so the
  // file that was checked is the file that is installed.
  DWORD error = 0;
  m_packageLock = engine::LockPackage(m_packagePath, &error);
  if (!m_packageLock) {
    SetCause(EngineStep::PackageLock, static_cast<int32_t>(error));
    m_result = INST_E_PACKAGE;
    return false;
  }
  engine::SignatureCheck check{};
  if (!engine::VerifyPackageSignature(m_packagePath, m_engineSettings.trustedPublisher, &check)) {
    SetCause(EngineStep::PackageSignature, static_cast<int32_t>(check.cause));
    m_result = INST_E_PACKAGE;
    m_packageLock.Close();
    return false;
  }
  MSIHANDLE database = 0;
  // Opening the database read-only shows that Windows Installer can read the package before the
  // user is asked anything; the handle serves no further purpose and is closed at once.
  UINT opened = sys::late::MsiOpenDatabaseW(m_packagePath, MSIDBOPEN_READONLY, &database);
  if (opened != ERROR_SUCCESS) {
    SetCause(EngineStep::PackageDatabase, static_cast<int32_t>(opened));
    m_result = INST_E_PACKAGE;
    m_packageLock.Close();
    return false;
  }
  sys::late::MsiCloseHandle(database);
  return true;
}

int32_t CNetInstaller::RunDownload(const wchar_t* address, HANDLE file, bool progress,
                                   uint32_t sizeLimit, EngineCause* cause) {
  engine::DownloadLink link;
  if (!engine::ParseDownloadLink(address, &link)) {
    *cause = EngineCause{EngineStep::BadLink, 0};
    return INST_E_LINK;
  }
  net::HttpEndpoint endpoint;
  endpoint.host = link.host.c_str();
  endpoint.port = link.port;
  endpoint.path = link.path.c_str();
  endpoint.secure = link.secure ? 1 : 0;
  endpoint.tlsReuse = &m_tlsReuse;
  net::HttpCredentials credentials;
  if (m_proxy.enabled == 1 && m_proxy.host[0]) {
    endpoint.proxyHost = m_proxy.host;
    endpoint.proxyPort = static_cast<uint32_t>(m_proxy.port);
    credentials.proxyUser = m_proxy.user;
    credentials.proxyPassword = m_proxy.password;
  }
  net::HttpRequestData data;
  if (!link.query.empty()) data.query = link.query.c_str();

  net::HttpStream* stream = nullptr;
  int rc = net::HttpOpen(&endpoint, &credentials, &data, &stream);
  if (rc != 0 || !stream) {
    *cause = EngineCause{EngineStep::DownloadOpen, rc};
    if (stream) net::HttpClose(stream);
    return INST_E_DOWNLOAD;
  }
  if (progress) m_handler->OnDownloadStart();

  // The handler sees every piece (progress and cancellation); the abort flag
  // is read after each.
  class CPieces : public engine::IDownloadPieces {
   public:
    CPieces(CNetInstaller* engine, bool progress) : engine_(engine), progress_(progress) {}
    bool OnPiece(uint32_t bytes) override {
      return !progress_ || engine_->Handler()->OnDownloadProgress(bytes);
    }
    bool Aborted() override { return engine_->IsAborted(); }

   private:
    CNetInstaller* engine_;
    bool progress_;
  } pieces(this, progress);
  const int32_t result = engine::ReceiveToFile(stream, file, engine::DownloadWriteBlock(link.secure),
                                                sizeLimit, &pieces, cause);
  net::HttpClose(stream);
  return result;
}

// The shared opener uses the 64-bit view, so a 32-bit process on 64-bit Windows gets the native
// folder: C:\Program Files gives C:\Program Files\Korvan\Korvan Tessaro.
bool CNetInstaller::ReadDefaultFolder(wchar_t* folder, size_t capacity) {
  sys::RegKey key = sys::OpenRegKey(HKEY_LOCAL_MACHINE,
                                    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", KEY_READ);
  if (!key || !sys::ReadRegString(key.Get(), L"ProgramFilesDir", folder, capacity)) return false;
  sys::AppendText(folder, capacity, L"\\Korvan\\");
  sys::AppendText(folder, capacity, L"Korvan Tessaro");
  return true;
}
