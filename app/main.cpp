// The installer's entry point. The library search is narrowed before
// anything else can load a library.
#include <windows.h>

#include "app/netinstaller_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  RestrictLibrarySearch();
  CNetInstallerApp app;
  app.m_hInstance = instance;
  app.Run();
  return app.ExitCode();
}
