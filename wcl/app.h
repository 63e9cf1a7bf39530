// CWinApp: the application object and its registry profile.
//
// Profile values live below HKEY_CURRENT_USER "Software\<registry key>\<app
// name>\<section>"; an empty section names the application key itself.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CWinApp {
 public:
  explicit CWinApp(const wchar_t* appName);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The application object of the process (the one constructed last), or null.
  static CWinApp* Get();

  // Start-up; returning false ends the process without a message loop.
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // InitInstance, then (when it returned true) a message loop until WM_QUIT,
  // then ExitInstance. Returns the exit code.
  int Run();

  void SetRegistryKey(const wchar_t* company) { m_registryKey = company ? company : L""; }
  const std::wstring& GetRegistryKey() const { return m_registryKey; }
  const std::wstring& GetAppName() const { return m_appName; }
  // "Software\<key>\<app>[\<section>]"; empty when no registry key is set.
  std::wstring ProfilePath(const wchar_t* section) const;

  UINT GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const;
  bool WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value);
  std::wstring GetProfileString(const wchar_t* section, const wchar_t* entry,
                                const wchar_t* defaultValue = L"") const;
  bool WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value);

  HINSTANCE m_hInstance;
  CWnd* m_pMainWnd = nullptr;

 private:
  std::wstring m_appName;
  std::wstring m_registryKey;
  CWinApp* m_previous;
};
