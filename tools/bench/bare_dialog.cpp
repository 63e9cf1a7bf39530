// The start-up reference: a bare dialog built the way the installer is
// (i686, static, stripped, GUI subsystem, common controls initialised), one
// in-memory template with a caption, a text and a button. Time from process
// start to its window shown is the floor the installer's start-up is
// measured against (tools/bench/startup.py).
#include <windows.h>
#include <commctrl.h>

#include <cstring>

namespace {

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

// A DLGTEMPLATE with its trailing arrays, then two items, each DWORD-aligned.
struct Builder {
  alignas(4) unsigned char bytes[1024] = {};
  size_t at = 0;
  void Align() { at = (at + 3) & ~size_t(3); }
  void Word(WORD w) { std::memcpy(bytes + at, &w, 2); at += 2; }
  void Text(const wchar_t* s) { do Word(static_cast<WORD>(*s)); while (*s++); }
  template <class T> T* Put() { Align(); T* p = reinterpret_cast<T*>(bytes + at); at += sizeof(T); return p; }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), 0xFF};
  ::InitCommonControlsEx(&icc);
  Builder b;
  DLGTEMPLATE* t = b.Put<DLGTEMPLATE>();
  t->style = DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  t->cdit = 2;
  t->cx = 310;
  t->cy = 160;
  b.Word(0);  // menu
  b.Word(0);  // class
  b.Text(L"Bare dialog");
  b.Word(8);
  b.Text(L"MS Shell Dlg");
  DLGITEMTEMPLATE* text = b.Put<DLGITEMTEMPLATE>();
  text->style = WS_CHILD | WS_VISIBLE | SS_LEFT;
  text->x = 10; text->y = 10; text->cx = 290; text->cy = 40; text->id = 100;
  b.Word(0xFFFF); b.Word(0x0082);  // static
  b.Text(L"The start-up reference of the benchmark.");
  b.Word(0);
  DLGITEMTEMPLATE* ok = b.Put<DLGITEMTEMPLATE>();
  ok->style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
  ok->x = 250; ok->y = 140; ok->cx = 50; ok->cy = 14; ok->id = IDOK;
  b.Word(0xFFFF); b.Word(0x0080);  // button
  b.Text(L"OK");
  b.Word(0);
  return static_cast<int>(::DialogBoxIndirectParamW(instance, t, nullptr, Proc, 0));
}
