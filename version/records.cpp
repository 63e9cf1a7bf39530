/*
 * Prepares the two version records for a call: each is zeroed, then given its size, so whatever is
 * not filled afterwards reads as empty text or 0.
 */
#include "version/records.h"

#include <cstring>

#include "sys/text.h"
#include "version/compare.h"

void InitVersionReply(VersionReply* reply) {
  std::memset(reply, 0, sizeof(*reply));
  reply->size = sizeof(VersionReply);
}

void InitVersionRequest(VersionRequest* request, const wchar_t* productType,
                        const wchar_t* installedVersion, int32_t lcid, bool is64BitWindows,
                        const wchar_t* proxyHost, int32_t proxyPort) {
  std::memset(request, 0, sizeof(*request));
  request->size = sizeof(VersionRequest);
  sys::CopyText(request->productType, productType);
  // The capacity is counted in characters, 32 here, not in bytes.
  RequestVersionFor(installedVersion, request->version,
                    sizeof(request->version) / sizeof(request->version[0]));
  request->language = lcid;
  sys::CopyText(request->platform, is64BitWindows ? L"windows64" : L"windows32");
  request->flags = kVersionRequestFlags;
  // Without a host the port argument is ignored and both proxy fields stay zero.
  if (proxyHost && proxyHost[0]) {
    sys::CopyText(request->proxyHost, proxyHost);
    request->proxyPort = proxyPort;
  }
}
