// Opening a web address from a process that may run elevated. A browser
// started by an elevated process runs elevated too, with every page it
// shows; so an elevated installer asks the user's own shell (the desktop,
// which runs with the user's normal rights) to open the address instead.
#pragma once

#include <string>

// True when the process token is elevated (UAC); false on systems without
// elevation and when the token cannot be read.
bool IsProcessElevated();

// Asks the desktop shell to open the address (IShellDispatch2::ShellExecute
// of the desktop's folder view, which runs in the shell's process). False
// when there is no desktop shell to ask.
bool OpenThroughUserShell(const std::wstring& address);

// The shell's "open" verb in this process.
bool OpenInThisProcess(const std::wstring& address);
