// The engine's version check: asks the version service which package fits
// and compares its version with the installed one.
#include "engine/net_installer.h"
#include "version/call.h"
#include "version/compare.h"

bool CNetInstaller::CheckVersion() {
  m_handler->OnVersionCheck();
  bool useProxy = m_proxy.enabled == 1 && m_proxy.host[0];
  VersionRequest request;
  InitVersionRequest(&request, m_productCode, m_installedVersion, m_locale.lcid,
                     m_locale.is64BitWindows != 0, useProxy ? m_proxy.host : nullptr,
                     useProxy ? m_proxy.port : 0);
  net::HttpCredentials credentials;
  if (useProxy) {
    credentials.proxyUser = m_proxy.user;
    credentials.proxyPassword = m_proxy.password;
  }
  VersionReply reply;
  InitVersionReply(&reply);
  uint32_t capacity = sizeof(reply);
  m_versionCause = VersionCallCause{};
  int32_t rc = VersionCall(m_engineSettings.versionServiceHost, &capacity, &request,
                           &credentials, &reply, &m_versionCause);
  if (rc != 0) {
    SetCause(EngineStep::VersionCall, rc);
    m_result = INST_E_VERSION_REQUEST;
    return false;
  }
  int order = CompareVersions(request.version, reply.version);
  if (order > 0) {
    SetCause(EngineStep::VersionNewer, 0);
    m_result = INST_E_NEWER_INSTALLED;
    return false;
  }
  if (order == 0) {
    SetCause(EngineStep::VersionSame, 0);
    m_result = INST_E_SAME_VERSION;
    return false;
  }
  if (!SetVersionReply(reply.downloadLink, reply.version, reply.packageSize)) {
    // Without memory for the link the download has nothing to fetch.
    SetVersionReply(nullptr, nullptr, 0);
  }
  m_handler->OnVersionReply(&m_version);
  return true;
}
