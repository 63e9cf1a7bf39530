// A download link taken apart: scheme, host, port, path and query. Platform-
// free. The scheme decides TLS and an explicit port is kept; a link without a
// port uses the scheme's (80 for http, 443 for https).
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct DownloadLink {
  std::wstring host;
  uint32_t port = 80;
  bool secure = false;
  std::wstring path;   // after the host's "/", without query or fragment
  std::wstring query;  // after "?", without fragment; empty when none
};

// False for a link without "://", a scheme other than http or https, no "/"
// after the host, an empty host, user information ("@") in the host, or a
// port that is not a decimal number from 1 to 65535.
bool ParseDownloadLink(const wchar_t* address, DownloadLink* out);

}  // namespace engine
