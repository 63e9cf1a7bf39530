// The application object: start-up checks the Windows version, prepares the
// process-wide services the window relies on, runs the installer window
// modally while the engine works on its own thread, and cleans up.
#pragma once

#include <windows.h>

#include "engine/command.h"
#include "gui/theme.h"
#include "wcl/app.h"

class ISystemRestart;

class CNetInstallerApp : public CWinApp {
 public:
  CNetInstallerApp();

  // Runs the whole installer; false always (the process ends when it returns).
  BOOL InitInstance() override;

  // The exit code the process ends with: the engine's result as the window
  // saw it, or 1 when start-up failed before the window ran.
  int ExitCode() const { return m_exitCode; }

  // Only test builds replace the restart (never a real one from a test).
  void SetSystemRestart(ISystemRestart* restart) { m_restart = restart; }

 private:
  CSimpleCommandProcessoer m_commands;
  CSimpleGuiTheme m_theme;
  ISystemRestart* m_restart = nullptr;  // borrowed; null: the system's
  int m_exitCode = 1;
};

// Windows 2000 or later: major version 6 or more, or 5 with any minor.
bool IsSupportedWindowsVersion(DWORD major, DWORD minor);

// Where the system offers it, the process loads libraries only from the
// system folder from here on (a planted DLL beside the downloaded exe is
// never picked up), and the current directory leaves the search order.
void RestrictLibrarySearch();
