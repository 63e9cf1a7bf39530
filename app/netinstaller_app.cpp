#include "app/netinstaller_app.h"

#include <commctrl.h>

#include <new>

#include "engine/net_installer.h"
#include "gui/bitmapstorage.h"
#include "lang/language_table.h"
#include "net/ui/proxydlg.h"
#include "sys/handle.h"
#include "sys/latebind.h"
#include "sys/regkey.h"
#include "wizard/install_wizard.h"

namespace {

// The proxy question of the wizard, answered by the proxy dialogs: the
// window takes the dialog's own answer, 6 for Retry (also settings confirmed
// through the text's link); Abort and the close box both stop.
class CProxyQuestion : public IProxyQuestion {
 public:
  INT_PTR Ask(HWND owner, ProxySettings* proxy, const std::wstring& language,
              const std::wstring& text) override {
    return AskAboutProxy(proxy, text, language, owner) == kProxyAnswerRetry ? kProxyAnswerRetry
                                                                            : kProxyAnswerAbort;
  }
};

// What the new thread needs; it frees the record before running the body,
// so nothing is left behind whatever the body does.
struct SThreadStart {
  LPTHREAD_START_ROUTINE body;
  LPVOID argument;
};

DWORD WINAPI StartThread(LPVOID p) {
  SThreadStart* start = static_cast<SThreadStart*>(p);
  const LPTHREAD_START_ROUTINE body = start->body;
  LPVOID argument = start->argument;
  delete start;
  return body(argument);
}

sys::UniqueHandle StartBody(LPTHREAD_START_ROUTINE body, LPVOID argument) {
  SThreadStart* start = new (std::nothrow) SThreadStart{body, argument};
  if (!start) return sys::UniqueHandle();
  DWORD id = 0;
  sys::UniqueHandle thread(::CreateThread(nullptr, 0, &StartThread, start, 0, &id));
  if (!thread) delete start;
  return thread;
}

sys::UniqueHandle StartWorker(IInstallerWindow* window) { return StartBody(&EngineWorkerThread, window); }

DWORD WINAPI LoadTable(LPVOID table) {
  // The libraries the window's thread loads on its way to the first paint
  // come first (OLE's, then Uniscribe for the start page's texts and msimg32
  // for its skins): loaded here, 1-5 ms each under Wine, the window's thread
  // finds them loaded. They stay loaded as they would have.
  sys::late::Load(sys::late::ole32);
  sys::late::Load(sys::late::usp10);
  sys::late::Load(sys::late::msimg32);
  static_cast<LanguageTable*>(table)->Load();
  return 0;
}

bool SystemVersion(DWORD* major, DWORD* minor) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!::GetVersionExW(&info)) return false;
  *major = info.dwMajorVersion;
  *minor = info.dwMinorVersion;
  return true;
}

}  // namespace

bool IsSupportedWindowsVersion(DWORD major, DWORD minor) {
  (void)minor;  // every 5.x (2000, XP, Server 2003) is supported
  return major >= 5;
}

void RestrictLibrarySearch() {
  // Both calls only narrow the search; where a system lacks them, every
  // library the installer loads itself is still taken by its system path.
  sys::late::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  sys::late::SetDllDirectoryW(L"");
}

CNetInstallerApp::CNetInstallerApp() : CWinApp(L"Korvan Tessaro") {}

BOOL CNetInstallerApp::InitInstance() {
  INITCOMMONCONTROLSEX icc{sizeof(icc), 0xFF};
  ::InitCommonControlsEx(&icc);
  SetRegistryKey(L"Korvan");

  DWORD major = 0, minor = 0;
  if (!SystemVersion(&major, &minor) || !IsSupportedWindowsVersion(major, minor)) {
    ::MessageBoxW(nullptr, L"Windows NT is not supported!", nullptr, MB_OK | MB_ICONERROR);
    return FALSE;
  }

  InsertResourceModule(m_hInstance);
  // The localisation document is inflated and parsed (5-6 ms under Wine) on
  // a thread of its own while this one builds the window's objects and
  // initialises OLE; nothing reads the table before the window is made.
  LanguageTable table;
  sys::UniqueHandle tableLoad = StartBody(&LoadTable, &table);
  if (!tableLoad) table.Load();
  SetLanguageTable(&table);
  HRESULT ole = E_FAIL;
  SetCommandProcessor(&m_commands);
  SetGuiTheme(&m_theme);

  BOOL wow64 = FALSE;
  if (sys::late::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64)
    sys::SetRegistryViewDefaults(KEY_WOW64_64KEY, KEY_WOW64_32KEY);

  {
    CProxyQuestion question;
    CInstallWizard wizard(table, m_restart);
    wizard.SetProxyQuestion(&question);
    m_pMainWnd = &wizard;
    // The settings page's folder browser (new dialog style) needs OLE on
    // this thread, and a screen reader's requests are answered through it;
    // the table's thread has loaded its libraries meanwhile.
    ole = sys::late::OleInitialize(nullptr);
    if (tableLoad) ::WaitForSingleObject(tableLoad.Get(), INFINITE);
    // Without a worker the window stays on its start page until closed.
    sys::UniqueHandle worker = StartWorker(&wizard);
    const INT_PTR closed = wizard.DoModal();
    const DWORD error = ::GetLastError();
    if (worker) ::WaitForSingleObject(worker.Get(), INFINITE);
    m_pMainWnd = nullptr;
    SetWindowOutcome(closed, error);
  }
  SetGuiTheme(nullptr);
  SetCommandProcessor(nullptr);
  SetLanguageTable(nullptr);
  if (SUCCEEDED(ole)) sys::late::OleUninitialize();
  return FALSE;
}

void CNetInstallerApp::SetWindowOutcome(INT_PTR closed, DWORD error) {
  // Every way of closing the window ends the dialog with a result; -1 is the
  // frame's "never ran or never closed". Seen under Wine: without a display
  // driver (no X server, or the desktop process failing to start on a loaded
  // machine) the window cannot be created and the process used to end with
  // 0, as if the user had finished.
  m_exitCause = 0;
  if (closed != -1) {
    m_exitCode = 0;
    return;
  }
  MSG quit;
  if (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
    m_exitCode = kExitQuit;
    m_exitCause = static_cast<DWORD>(quit.wParam);
  } else {
    m_exitCode = kExitNoWindow;
    m_exitCause = error;
  }
}
