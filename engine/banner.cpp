// The banner image for the progress pages, fetched from the banner service
// into the run's folder.
#include <cwchar>

#include "engine/net_installer.h"
#include "sys/handle.h"
#include "sys/text.h"
#include "engine/installed_product.h"

int32_t CNetInstaller::DownloadBanner(wchar_t* path, uint32_t capacity) {
  if (!m_tempFolder[0]) return INST_E_NOT_NOW;
  // The system names the file inside the run's own folder.
  if (!m_bannerPath[0]) {
    wchar_t unique[MAX_PATH];
    if (!GetTempFileNameW(m_tempFolder, L"ban", 0, unique)) return INST_OK;
    sys::CopyText(m_bannerPath, unique);
  }
  sys::FileHandle file(CreateFileW(m_bannerPath, GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return INST_OK;

  wchar_t address[257];
  std::swprintf(address, 257, L"http://%ls/banner?product=%ls&version=%d&lng=%d",
                m_engineSettings.bannerServiceHost, m_productCode,
                engine::LeadingVersionNumber(m_version.version), m_locale.lcid);
  // The banner runs on the window's thread beside the download: its outcome
  // is its own and never becomes the run's result code.
  EngineCause cause;
  int32_t rc = RunDownload(address, file.Get(), false, 0, &cause);
  file.Close();
  if (rc != INST_OK) return rc;
  if (path && capacity) sys::CopyText(path, capacity, m_bannerPath);
  return INST_OK;
}
