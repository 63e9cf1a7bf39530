/*
 * Opens an address in one of two ways: by COM calls into the desktop's shell, or with
 * ShellExecuteExW in this process. The elevation query gives a caller the fact to choose by;
 * neither open function asks it or falls back to the other. The COM route walks from the shell's
 * window list to the desktop's view and on to its application object, and returns false at the
 * first link that is missing.
 */
#include "engine/shell_open.h"

#include <windows.h>
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "sys/com_ref.h"
#include "sys/handle.h"
#include "sys/latebind.h"

namespace {

// A BSTR it owns.
class Bstr {
 public:
  explicit Bstr(const wchar_t* text) : b_(sys::late::SysAllocString(text)) {}
  ~Bstr() { sys::late::SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return b_; }

 private:
  BSTR b_;
};

// Keeps COM initialised on this thread for the scope, when it was not yet.
class ComScope {
 public:
  ComScope() : hr_(sys::late::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  // S_FALSE (COM was already initialised here) counts as success and must be balanced too;
  // RPC_E_CHANGED_MODE added no reference, so nothing is undone for it.
  ~ComScope() {
    if (SUCCEEDED(hr_)) sys::late::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // A thread already in the multithreaded apartment can still make calls.
  bool Usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT hr_;
};

}  // namespace

bool IsProcessElevated() {
  sys::UniqueHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  // Before Vista the information class does not exist: no elevation there.
  const BOOL ok =
      ::GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size);
  return ok && elevation.TokenIsElevated != 0;
}

bool OpenThroughUserShell(const std::wstring& address) {
  // Declared before the COM references, so it is destroyed after them and COM outlives the
  // pointers.
  ComScope com;
  if (!com.Usable()) return false;
  sys::ComRef<IShellWindows> windows;
  if (FAILED(sys::late::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                IID_IShellWindows, windows.ReceiveVoid())))
    return false;
  VARIANT desktop;
  sys::late::VariantInit(&desktop);
  desktop.vt = VT_I4;
  desktop.lVal = CSIDL_DESKTOP;
  VARIANT empty;
  sys::late::VariantInit(&empty);
  long hwnd = 0;
  sys::ComRef<IDispatch> found;
  // Compared with S_OK because S_FALSE, a success code, means that no window was found.
  // SWFO_NEEDDISPATCH is what makes the call fill `found`.
  if (windows->FindWindowSW(&desktop, &empty, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH,
                            found.Receive()) != S_OK || !found)
    return false;
  sys::ComRef<IServiceProvider> services;
  if (FAILED(found->QueryInterface(IID_IServiceProvider, services.ReceiveVoid()))) return false;
  sys::ComRef<IShellBrowser> browser;
  if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                    browser.ReceiveVoid())))
    return false;
  sys::ComRef<IShellView> view;
  if (FAILED(browser->QueryActiveShellView(view.Receive())) || !view) return false;
  sys::ComRef<IDispatch> background;
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.ReceiveVoid())))
    return false;
  sys::ComRef<IShellFolderViewDual> folderView;
  if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.ReceiveVoid())))
    return false;
  // A shell object created here with CoCreateInstance would launch from this process; the one
  // reached through the desktop's view belongs to the shell.
  sys::ComRef<IDispatch> application;
  if (FAILED(folderView->get_Application(application.Receive())) || !application) return false;
  sys::ComRef<IShellDispatch2> shell;
  if (FAILED(application->QueryInterface(IID_IShellDispatch2, shell.ReceiveVoid()))) return false;

  Bstr file(address.c_str());
  // args and dir stay VT_EMPTY, which the shell takes as omitted arguments.
  VARIANT args, dir, verb, show;
  sys::late::VariantInit(&args);
  sys::late::VariantInit(&dir);
  sys::late::VariantInit(&verb);
  sys::late::VariantInit(&show);
  Bstr open(L"open");
  // The variant only borrows the string that `open` frees; a VariantClear on it would free it
  // twice.
  verb.vt = VT_BSTR;
  verb.bstrVal = open.Get();
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  return SUCCEEDED(shell->ShellExecute(file.Get(), args, dir, verb, show));
}

bool OpenInThisProcess(const std::wstring& address) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // A failure shows no error box and reaches the caller only as false.
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = address.c_str();
  info.nShow = SW_SHOWNORMAL;
  return sys::late::ShellExecuteExW(&info) != FALSE;
}
