/*
 * Splits an http or https address by position into host, port, path and query, decoding nothing.
 * The authority ends at the first slash and is checked before its port is cut off. Parts gather in
 * a local result that is copied out only at the end, so a refused link leaves the caller's record
 * untouched.
 */
#include "engine/download_link.h"

#include <cwctype>

namespace engine {

namespace {

bool EqualsAsciiNoCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

bool ParsePort(const std::wstring& text, uint32_t* port) {
  // Five digits at most keep n below 100000, so it cannot overflow before the range check.
  if (text.empty() || text.size() > 5) return false;
  uint32_t n = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    n = n * 10 + static_cast<uint32_t>(c - L'0');
  }
  if (n == 0 || n > 65535) return false;
  *port = n;
  return true;
}

}  // namespace

bool ParseDownloadLink(const wchar_t* address, DownloadLink* out) {
  if (!address || !out) return false;
  std::wstring link(address);
  size_t sep = link.find(L"://");
  if (sep == std::wstring::npos) return false;
  std::wstring scheme = link.substr(0, sep);
  DownloadLink result;
  if (EqualsAsciiNoCase(scheme, L"http")) {
    result.port = 80;
  } else if (EqualsAsciiNoCase(scheme, L"https")) {
    result.port = 443;
    result.secure = true;
  } else {
    return false;
  }
  size_t hostStart = sep + 3;
  size_t slash = link.find(L'/', hostStart);
  if (slash == std::wstring::npos) return false;
  std::wstring authority = link.substr(hostStart, slash - hostStart);
  if (authority.empty() || authority.find(L'@') != std::wstring::npos ||
      authority.find(L'?') != std::wstring::npos || authority.find(L'#') != std::wstring::npos)
    return false;
  size_t colon = authority.rfind(L':');
  size_t bracket = authority.rfind(L']');
  // Colons inside brackets belong to an IPv6 host: "[::1]:8080" gives port 8080, while "[::1]"
  // keeps the scheme's port.
  if (colon != std::wstring::npos && (bracket == std::wstring::npos || colon > bracket)) {
    if (!ParsePort(authority.substr(colon + 1), &result.port)) return false;
    authority.resize(colon);
  }
  if (authority.empty()) return false;
  result.host = authority;

  std::wstring rest = link.substr(slash + 1);
  // The fragment is cut first because it may hold a question mark: "a?b#c?d" gives path "a" and
  // query "b".
  size_t hash = rest.find(L'#');
  if (hash != std::wstring::npos) rest.resize(hash);
  size_t question = rest.find(L'?');
  if (question != std::wstring::npos) {
    result.query = rest.substr(question + 1);
    rest.resize(question);
  }
  result.path = rest;
  *out = result;
  return true;
}

}  // namespace engine
