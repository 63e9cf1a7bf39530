// The engine's external user-interface handler for the Windows Installer:
// turns the installer's messages into the event handler's progress, action
// and error reports, and answers cancellation.
#pragma once

#include <windows.h>

#include <cstdint>

namespace engine {

// Every message class except files-in-use.
const DWORD kInstallerMessageFilter = 0x7FDF;
// No user interface of the installer's own, except source resolution.
const DWORD kInstallerUiLevel = 0x102;

// context: the CNetInstaller. Answers 0 (carry on) or IDCANCEL (2) when the
// engine was aborted or the event handler asked to stop.
int WINAPI InstallerUiHandler(LPVOID context, UINT messageCode, LPCWSTR text);

}  // namespace engine
