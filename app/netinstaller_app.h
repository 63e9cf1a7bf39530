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

  // The exit code the process ends with: 0 once the installer window ran and
  // was closed, otherwise one of the codes below. An end without the window
  // is never 0: a user (or a script) must not take it for a finished run.
  int ExitCode() const { return m_exitCode; }
  // Beside the code: the system's error when the window could not be made,
  // the quit message's code when one ended the window's loop.
  DWORD ExitCause() const { return m_exitCause; }

  enum : int {
    kExitBeforeWindow = 1,   // start-up stopped before the window (too old a Windows)
    kExitNoWindow = 3,       // the window could not be created (or went away unclosed)
    kExitQuit = 4,           // a quit message ended the window's loop
  };

  // Only test builds replace the restart (never a real one from a test).
  void SetSystemRestart(ISystemRestart* restart) { m_restart = restart; }

 private:
  CSimpleCommandProcessoer m_commands;
  CSimpleGuiTheme m_theme;
  ISystemRestart* m_restart = nullptr;  // borrowed; null: the system's
  // From the window's modal run: its result and the system's last error.
  void SetWindowOutcome(INT_PTR closed, DWORD error);

  int m_exitCode = kExitBeforeWindow;
  DWORD m_exitCause = 0;
};

// Windows 2000 or later: major version 6 or more, or 5 with any minor.
bool IsSupportedWindowsVersion(DWORD major, DWORD minor);

// Where the system offers it, the process loads libraries only from the
// system folder from here on (a planted DLL beside the downloaded exe is
// never picked up), and the current directory leaves the search order.
void RestrictLibrarySearch();
