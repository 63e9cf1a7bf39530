/*
 * Keeps track of the current application object, runs its message loop and stores its settings in
 * the registry. The profile methods build a path with ProfilePath and open it through
 * OpenProfileKey, read-only for reading and creating it for writing. Until SetRegistryKey has
 * supplied a name the path is empty and no key opens, so reads give the default and writes return
 * false.
 */
#include "wcl/app.h"

#include "sys/handle.h"

namespace {
// The process's application object; the product has exactly one.
CWinApp* g_app = nullptr;

// Failure is reported only through the returned key, which callers test before use.
sys::RegKey OpenProfileKey(const std::wstring& path, bool write) {
  sys::RegKey key;
  if (path.empty()) return key;
  // HKCU\Software is shared by both registry views; no view flag is needed.
  if (write) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, key.Receive(), nullptr);
  } else {
    ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Receive());
  }
  return key;
}
}  // namespace

// m_previous takes the old g_app before the body replaces it, which lets the destructor restore
// it.
CWinApp::CWinApp(const wchar_t* appName)
    : m_hInstance(::GetModuleHandleW(nullptr)), m_appName(appName ? appName : L""), m_previous(g_app) {
  g_app = this;
}

CWinApp::~CWinApp() {
  // Only the newest object hands the place back, so nested objects should be destroyed in reverse
  // order of construction.
  if (g_app == this) g_app = m_previous;
}

CWinApp* CWinApp::Get() { return g_app; }

int CWinApp::Run() {
  // Here the exit code is the result of ExitInstance; after a message loop it is the WM_QUIT
  // parameter instead.
  if (!InitInstance()) return ExitInstance();
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT but -1 on an error, which a plain truth test would take for
  // a message.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  ExitInstance();
  return static_cast<int>(msg.wParam);
}

// With key "Key", application "App" and section "Main" this gives "Software\Key\App\Main".
std::wstring CWinApp::ProfilePath(const wchar_t* section) const {
  if (m_registryKey.empty() || m_appName.empty()) return std::wstring();
  std::wstring p = L"Software\\" + m_registryKey + L"\\" + m_appName;
  if (section && *section) {
    p += L'\\';
    p += section;
  }
  return p;
}

UINT CWinApp::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const {
  sys::RegKey key = OpenProfileKey(ProfilePath(section), false);
  if (!key || !entry) return static_cast<UINT>(defaultValue);
  DWORD type = 0, value = 0, size = sizeof(value);
  // Only a REG_DWORD of exactly four bytes counts; a number stored as text gives the default. A
  // written -1 comes back as 4294967295, which the caller must cast to int.
  if (::RegQueryValueExW(key.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value))
    return static_cast<UINT>(defaultValue);
  return value;
}

bool CWinApp::WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value) {
  sys::RegKey key = OpenProfileKey(ProfilePath(section), true);
  if (!key || !entry) return false;
  DWORD v = static_cast<DWORD>(value);
  return ::RegSetValueExW(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v)) ==
         ERROR_SUCCESS;
}

std::wstring CWinApp::GetProfileString(const wchar_t* section, const wchar_t* entry,
                                       const wchar_t* defaultValue) const {
  std::wstring def = defaultValue ? defaultValue : L"";
  sys::RegKey key = OpenProfileKey(ProfilePath(section), false);
  if (!key || !entry) return def;
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(key.Get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return def;
  // Registry text may lack its terminator, so one character is added and the result is cut at the
  // first NUL. "abc" stored with its NUL takes 8 bytes, giving 5 characters here and 3 after the
  // cut.
  std::wstring s(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(s.size() * sizeof(wchar_t));
  if (::RegQueryValueExW(key.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(&s[0]), &size) !=
      ERROR_SUCCESS)
    return def;
  s.resize(wcsnlen(s.c_str(), s.size()));
  return s;
}

bool CWinApp::WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value) {
  sys::RegKey key = OpenProfileKey(ProfilePath(section), true);
  if (!key || !entry) return false;
  // A null value deletes the entry; the result is false when there was none.
  if (!value) return ::RegDeleteValueW(key.Get(), entry) == ERROR_SUCCESS;
  DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(key.Get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) ==
         ERROR_SUCCESS;
}
