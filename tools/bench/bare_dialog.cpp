// The references of tools/bench/startup.py, built the way the installer is
// (i686, static, stripped, GUI subsystem, common controls initialised):
//
//   bare_dialog.exe        one in-memory dialog, captioned "Bare dialog", with
//                          a text and a button: the start-up floor.
//   bare_dialog.exe pages  "Bare pages": a frame with two child dialog pages
//                          stacked in it (a few texts, a check box and an edit
//                          each) and a Next button (id 12324) that hides one
//                          page and shows the other, as a property sheet
//                          switches pages: the page-switch floor.
//   bare_dialog.exe install <package>
//                          "Bare install": the dialog and one worker thread
//                          that installs the package silently through the
//                          Windows Installer, as the installer does ("installed
//                          <code>" in text 100), then uninstalls it when button
//                          101 is pressed ("removed <code>"): the memory floor
//                          of an installation in this process.
#include <windows.h>
#include <commctrl.h>
#include <msi.h>

#include <cstring>
#include <cwchar>

namespace {

// Shows one of two modal dialogs from a template assembled in memory and exits with the dialog's
// result. Builder appends to one buffer, so Dialog has to come first and each Item after it, in
// order. In the two-page mode BarePages owns the SPages record and passes its address through the
// creation parameter. FrameProc stores that address in the window, creates both pages on
// WM_INITDIALOG and afterwards only swaps which one is visible.
constexpr WORD kNextId = 12324;
constexpr WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082;

// A DLGTEMPLATE with its trailing arrays, then its items, each DWORD-aligned.
struct Builder {
  // The zero fill supplies each header field that is not set, such as the position and the
  // starting item count. Aligning the array makes an aligned offset an aligned address too. A
  // whole template has to fit in these 4096 bytes.
  alignas(4) unsigned char bytes[4096] = {};
  size_t at = 0;
  // Rounds up to a multiple of four: 18 becomes 20, and 20 stays 20.
  void Align() { at = (at + 3) & ~size_t(3); }
  void Word(WORD w) { std::memcpy(bytes + at, &w, 2); at += 2; }
  // The loop tests after writing, so the terminator is stored as well: "OK" takes three words and
  // an empty text one.
  void Text(const wchar_t* s) { do Word(static_cast<WORD>(*s)); while (*s++); }
  // The pointer leads into the buffer, so it is valid only as long as the Builder stays alive and
  // in place.
  template <class T> T* Put() { Align(); T* p = reinterpret_cast<T*>(bytes + at); at += sizeof(T); return p; }

  DLGTEMPLATE* Dialog(DWORD style, short cx, short cy, const wchar_t* caption) {
    DLGTEMPLATE* t = Put<DLGTEMPLATE>();
    // This style announces the point size and face name written after the caption. Without it the
    // system would take them for the first item.
    t->style = style | DS_SETFONT;
    t->cx = cx;
    t->cy = cy;
    Word(0);  // menu
    Word(0);  // class
    Text(caption);
    Word(8);
    Text(L"MS Shell Dlg");
    return t;
  }
  void Item(DLGTEMPLATE* t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
            const wchar_t* text) {
    DLGITEMTEMPLATE* item = Put<DLGITEMTEMPLATE>();
    item->style = WS_CHILD | WS_VISIBLE | style;
    item->x = x; item->y = y; item->cx = cx; item->cy = cy; item->id = id;
    // Marks the next word as a system class number instead of the start of a class name.
    Word(0xFFFF);
    Word(cls);
    Text(text);
    Word(0);  // no creation data
    // The system reads as many items as this count says, so it must rise with each one appended.
    ++t->cdit;
  }
};

// The dialogs' common end: Esc or the close box ends the dialog.
INT_PTR EndOnCancel(HWND dlg, WPARAM wp) {
  if (LOWORD(wp) != IDCANCEL) return FALSE;
  EndDialog(dlg, IDCANCEL);
  return TRUE;
}

// IDCANCEL also arrives from Esc and the close box, so every usual way out ends the dialog.
INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  // True on WM_INITDIALOG lets the system set the focus; zero for the rest leaves them to default
  // handling.
  return msg == WM_INITDIALOG;
}

int BareDialog(HINSTANCE instance) {
  Builder b;
  DLGTEMPLATE* t = b.Dialog(DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 310, 160,
                            L"Bare dialog");
  b.Item(t, SS_LEFT, 10, 10, 290, 40, 100, kStaticClass, L"The start-up reference of the benchmark.");
  b.Item(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 250, 140, 50, 14, IDOK, kButtonClass, L"OK");
  return static_cast<int>(::DialogBoxIndirectParamW(instance, t, nullptr, Proc, 0));
}

// ---- the pages ----------------------------------------------------------

struct SPages {
  HWND page[2] = {};
  int active = 0;
};

INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

HWND CreatePage(HINSTANCE instance, HWND frame, int n) {
  Builder b;
  // WS_VISIBLE is left out, so both pages start hidden. DS_CONTROL lets the Tab key move between
  // the frame's controls and the page's.
  DLGTEMPLATE* t = b.Dialog(WS_CHILD | DS_CONTROL, 310, 130, L"");
  b.Item(t, SS_LEFT, 10, 10, 290, 24, 200, kStaticClass,
         n == 0 ? L"The first page of the page-switch reference: texts, a check box and an edit."
                : L"The second page of the page-switch reference, with controls of its own.");
  b.Item(t, SS_LEFT, 10, 40, 290, 24, 201, kStaticClass,
         L"A property sheet hides the page it leaves and shows the next; nothing else.");
  b.Item(t, WS_TABSTOP | BS_AUTOCHECKBOX, 10, 70, 200, 12, 202, kButtonClass,
         n == 0 ? L"A check box of the first page" : L"A check box of the second page");
  b.Item(t, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 90, 200, 14, 203, kEditClass,
         n == 0 ? L"C:\\Program Files\\First" : L"C:\\Program Files\\Second");
  HWND page = ::CreateDialogIndirectParamW(instance, t, frame, PageProc, 0);
  ::SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return page;
}

INT_PTR CALLBACK FrameProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* pages = reinterpret_cast<SPages*>(::GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      pages = reinterpret_cast<SPages*>(lp);
      ::SetWindowLongPtrW(dlg, DWLP_USER, lp);
      const HINSTANCE instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(dlg, GWLP_HINSTANCE));
      for (int i = 0; i < 2; ++i) pages->page[i] = CreatePage(instance, dlg, i);
      ::ShowWindow(pages->page[0], SW_SHOW);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == kNextId && HIWORD(wp) == BN_CLICKED && pages) {
        ::ShowWindow(pages->page[pages->active], SW_HIDE);
        pages->active = 1 - pages->active;
        ::SetWindowPos(pages->page[pages->active], nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return TRUE;
      }
      return EndOnCancel(dlg, wp);
    default:
      return FALSE;
  }
}

int BarePages(HINSTANCE instance) {
  Builder b;
  DLGTEMPLATE* t = b.Dialog(DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 310, 160,
                            L"Bare pages");
  b.Item(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 250, 140, 50, 14, kNextId, kButtonClass, L"&Next >");
  // A local is enough, because the modal call returns only after the frame is gone.
  SPages pages;
  return static_cast<int>(
      ::DialogBoxIndirectParamW(instance, t, nullptr, FrameProc, reinterpret_cast<LPARAM>(&pages)));
}

// ---- the installation ---------------------------------------------------

constexpr WORD kStatusId = 100, kRemoveId = 101;
constexpr UINT kDoneMessage = WM_APP + 1;

struct SInstall {
  HWND dialog = nullptr;
  const wchar_t* package = nullptr;
  bool remove = false;
  HANDLE thread = nullptr;  // the run under way, or the last one; closed by Join
};

// Loaded by this mode only (from the system folder, as the installer loads
// it), and freed after each run as the installer frees it: the other modes'
// references must not carry it.
DWORD WINAPI InstallThread(LPVOID p) {
  auto* run = static_cast<SInstall*>(p);
  wchar_t path[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(path, MAX_PATH - 10);
  HMODULE msi = n && n < MAX_PATH - 10 ? ::LoadLibraryW(std::wcscat(path, L"\\msi.dll")) : nullptr;
  using SetUi = INSTALLUILEVEL(WINAPI*)(INSTALLUILEVEL, HWND*);
  using Install = UINT(WINAPI*)(LPCWSTR, LPCWSTR);
  auto setUi = msi ? reinterpret_cast<SetUi>(::GetProcAddress(msi, "MsiSetInternalUI")) : nullptr;
  auto install = msi ? reinterpret_cast<Install>(::GetProcAddress(msi, "MsiInstallProductW")) : nullptr;
  UINT rc = ERROR_MOD_NOT_FOUND;
  if (setUi && install) {
    setUi(INSTALLUILEVEL_NONE, nullptr);
    rc = install(run->package, run->remove ? L"REMOVE=ALL" : L"");
  }
  if (msi) ::FreeLibrary(msi);
  ::PostMessageW(run->dialog, kDoneMessage, rc, 0);
  return 0;
}

// Waits for the last run (bounded: the benchmark's own time-out ends a
// stuck process anyway) and closes its handle.
void Join(SInstall* run) {
  if (!run->thread) return;
  ::WaitForSingleObject(run->thread, 60000);
  ::CloseHandle(run->thread);
  run->thread = nullptr;
}

void StartRun(SInstall* run) {
  Join(run);
  run->thread = ::CreateThread(nullptr, 0, InstallThread, run, 0, nullptr);
  if (!run->thread) ::SetDlgItemTextW(run->dialog, kStatusId, L"failed to start");
}

INT_PTR CALLBACK InstallProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* run = reinterpret_cast<SInstall*>(::GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      run = reinterpret_cast<SInstall*>(lp);
      ::SetWindowLongPtrW(dlg, DWLP_USER, lp);
      run->dialog = dlg;
      StartRun(run);
      return TRUE;
    case kDoneMessage: {
      Join(run);
      wchar_t text[64];
      ::wsprintfW(text, L"%s %u", run->remove ? L"removed" : L"installed", static_cast<UINT>(wp));
      ::SetDlgItemTextW(dlg, kStatusId, text);
      return TRUE;
    }
    case WM_COMMAND:
      // Removal once the installation has ended, never beside it.
      if (LOWORD(wp) == kRemoveId && run && !run->remove && !run->thread) {
        run->remove = true;
        ::SetDlgItemTextW(dlg, kStatusId, L"removing");
        StartRun(run);
        return TRUE;
      }
      return EndOnCancel(dlg, wp);
    default:
      return FALSE;
  }
}

int BareInstall(HINSTANCE instance, const wchar_t* package) {
  Builder b;
  DLGTEMPLATE* t = b.Dialog(DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 310, 160,
                            L"Bare install");
  b.Item(t, SS_LEFT, 10, 10, 290, 40, kStatusId, kStaticClass, L"installing");
  b.Item(t, WS_TABSTOP | BS_PUSHBUTTON, 250, 140, 50, 14, kRemoveId, kButtonClass, L"Remove");
  SInstall run;
  run.package = package;
  const INT_PTR result =
      ::DialogBoxIndirectParamW(instance, t, nullptr, InstallProc, reinterpret_cast<LPARAM>(&run));
  // A run still under way uses `run`: it ends before `run` does.
  Join(&run);
  return static_cast<int>(result);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command, int) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), 0xFF};
  ::InitCommonControlsEx(&icc);
  if (command && std::wcscmp(command, L"pages") == 0) return BarePages(instance);
  if (command && std::wcsncmp(command, L"install ", 8) == 0) return BareInstall(instance, command + 8);
  return BareDialog(instance);
}
