// The records exchanged with the version web service: what the engine asks
// (VersionRequest) and what the service answers (VersionReply). Texts are
// fixed wide buffers; every copy into them is bounded and cuts long text.
//
// Platform-free: natively wchar_t is 32-bit, so the byte sizes asserted below
// hold on Windows only; everything else takes sizes from the records.
#pragma once

#include <cstddef>
#include <cstdint>

struct VersionRequest {
  uint32_t size;             // sizeof(VersionRequest): 792 on Windows
  wchar_t productType[32];   // "kvt"
  wchar_t version[32];       // installed version, see RequestVersionFor
  int32_t language;          // LCID, sent as hexadecimal
  wchar_t platform[64];      // "windows32" or "windows64"
  int32_t flags;             // always kVersionRequestFlags
  wchar_t proxyHost[260];    // empty: direct connection
  int32_t proxyPort;
};

struct VersionReply {
  uint32_t size;              // sizeof(VersionReply): 1636 on Windows; set by the caller
  wchar_t version[32];
  wchar_t downloadLink[260];
  wchar_t downloadLinkAlt[260];
  wchar_t detailsLink[260];
  uint32_t packageSize;       // bytes
  uint32_t changeLogLength;   // always set to 0
};

const int32_t kVersionRequestFlags = 9;

#ifdef _WIN32
static_assert(sizeof(VersionRequest) == 792, "version request layout");
static_assert(sizeof(VersionReply) == 1636, "version reply layout");
static_assert(offsetof(VersionReply, packageSize) == 1628, "version reply layout");
#endif

// Result codes of the version call and of the document steps below it; the
// HTTP exchange adds the network codes (200xx) unchanged.
enum : int32_t {
  VERSION_OK = 0,
  VERSION_E_DOCUMENT = 5000,  // request not built, reply not parsed or mapped, reply too large
  VERSION_E_NO_MEMORY = 7002,  // request text or response buffer
  VERSION_E_ARGUMENTS = 7011,  // a record missing, or capacity below the reply record
};

// Zeroes the reply and sets its size: what a caller does before the call.
void InitVersionReply(VersionReply* reply);

// Fills a request: size, product type, the version to send for the installed
// one (RequestVersionFor), LCID, platform from is64BitWindows, flags 9, and the
// proxy (null or empty host: direct). Texts are cut to their buffers.
void InitVersionRequest(VersionRequest* request, const wchar_t* productType,
                        const wchar_t* installedVersion, int32_t lcid, bool is64BitWindows,
                        const wchar_t* proxyHost, int32_t proxyPort);
