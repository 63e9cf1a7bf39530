#include "net/proxy_config.h"

#include <windows.h>

#include <cwchar>

#include "sys/handle.h"
#include "sys/regkey.h"
#include "sys/text.h"

namespace net {
namespace {

const wchar_t kIniPath[] = L"%DaContents%\\system\\net\\cnetcfg\\cnetcfg.ini";
const wchar_t kIeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

bool StartsWithHttpNoCase(const wchar_t* s) {
  const wchar_t prefix[] = L"http://";
  // The loop ends at the first mismatch, and the terminator of a shorter s is one, so nothing
  // behind it is read.
  for (size_t i = 0; prefix[i]; ++i) {
    wchar_t c = s[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

const wchar_t* SkipHttp(const wchar_t* s) { return StartsWithHttpNoCase(s) ? s + 7 : s; }

// The variable is the user's: only a path on a local drive letter is read.
// A UNC path (\\host\share) would make the elevated process authenticate to
// that host, and device paths (\\?\, \\.\) reach anything.
bool IsDriveLetterPath(const wchar_t* p) {
  // The checks run left to right and stop at the first failure, so a short string is not read past
  // its terminator. "C:\x" passes; "C:\\x" with a doubled separator does not.
  const wchar_t c = p[0];
  return ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/') &&
         p[3] != L'\\' && p[3] != L'/';
}

}  // namespace

bool ReadProxyIni(int* enabled, uint32_t* port, wchar_t* host) {
  if (!enabled || !port || !host) return false;
  *enabled = 0;
  *port = 0;
  host[0] = 0;

  wchar_t path[MAX_PATH * 2];
  DWORD n = ::ExpandEnvironmentStringsW(kIniPath, path, static_cast<DWORD>(sizeof(path) / sizeof(path[0])));
  // A count above the buffer size means the path did not fit. An undefined variable stays in the
  // text as "%DaContents%", so the path begins with '%' and is refused here.
  if (n == 0 || n > sizeof(path) / sizeof(path[0]) || !IsDriveLetterPath(path)) return false;
  {
    // The open only tests that the file is there. The profile functions would answer a missing
    // file with their defaults, and EnableProxy 0 would then pass for a deliberate "off" and hide
    // the Internet Explorer settings.
    sys::FileHandle f(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
      DWORD e = ::GetLastError();
      // A file that exists but is locked still counts: the profile functions
      // below read it their own way.
      if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) return false;
    }
  }
  int enable = static_cast<int>(::GetPrivateProfileIntW(L"PROXY", L"EnableProxy", 0, path));
  // A file without the EnableProxy key also ends here, as an answer that turns the proxy off.
  if (enable == 0) return true;
  wchar_t server[129] = L"";
  ::GetPrivateProfileStringW(L"PROXY", L"Http_Proxy_Server", L"", server, 129, path);
  sys::CopyText(host, kProxyHostChars, SkipHttp(server));
  *port = static_cast<uint32_t>(::GetPrivateProfileIntW(L"PROXY", L"Http_Proxy_Port", 0, path));
  *enabled = enable;
  return host[0] != 0 && *port != 0;
}

void ParseIeProxyServer(const wchar_t* text, wchar_t* host, uint32_t* port) {
  wchar_t buf[1026];
  sys::CopyText(buf, text);
  wchar_t* s = buf;
  if (wchar_t* h = std::wcsstr(buf, L"http=")) {
    s = h + 5;
    if (wchar_t* end = std::wcschr(s, L';')) *end = 0;
  }
  s = const_cast<wchar_t*>(SkipHttp(s));
  if (wchar_t* colon = std::wcschr(s, L':')) {
    *colon = 0;
    // Parsing stops at the first non-digit, so "8080/" gives 8080. Text without a number, or a
    // number outside 1 to 65535, gives port 0.
    long v = std::wcstol(colon + 1, nullptr, 10);
    *port = v > 0 && v <= 65535 ? static_cast<uint32_t>(v) : 0;
  }
  sys::CopyText(host, kProxyHostChars, s);
}

bool ReadIeProxy(wchar_t* host, uint32_t* port) {
  if (!host || !port) return false;
  sys::RegKey key = sys::OpenRegKey(HKEY_CURRENT_USER, kIeKey, KEY_READ);
  if (!key) return false;
  DWORD enable = 0;
  if (!sys::ReadRegDword(key.Get(), L"ProxyEnable", &enable) || !enable) return false;
  wchar_t server[1026];
  if (!sys::ReadRegString(key.Get(), L"ProxyServer", server, 1026)) return false;
  ParseIeProxyServer(server, host, port);
  return true;
}

void ReadProxySources(int* enabled, uint32_t* port, wchar_t* host) {
  *enabled = 0;
  if (ReadProxyIni(enabled, port, host)) return;
  wchar_t ieHost[kProxyHostChars] = L"";
  // Starts at 0 because the parser leaves the port alone when the text has no colon; the port the
  // file left is then replaced by 0, not kept beside a foreign host.
  uint32_t iePort = 0;
  if (ReadIeProxy(ieHost, &iePort)) {
    *enabled = 1;
    sys::CopyText(host, kProxyHostChars, ieHost);
    *port = iePort;
  }
}

}  // namespace net
