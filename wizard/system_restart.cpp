/*
 * Reboots Windows in two steps: the privilege is enabled in the process token first, and a failure
 * there ends the attempt before any restart is requested.
 */
#include "wizard/system_restart.h"

#include "sys/handle.h"

namespace {

// Without SE_SHUTDOWN_NAME enabled ExitWindowsEx fails with
// ERROR_PRIVILEGE_NOT_HELD for an interactive process.
bool EnableShutdownPrivilege() {
  sys::UniqueHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token.Receive()))
    return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
    return false;
  if (!::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr)) return false;
  // AdjustTokenPrivileges also returns success when the token lacks the privilege; only the last
  // error, ERROR_NOT_ALL_ASSIGNED, tells the difference, so it is read before any other call can
  // overwrite it.
  return ::GetLastError() == ERROR_SUCCESS;
}

}  // namespace

bool CSystemRestart::Restart() {
  if (!EnableShutdownPrivilege()) return false;
  return ::ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                         SHTDN_REASON_FLAG_PLANNED) != FALSE;
}
