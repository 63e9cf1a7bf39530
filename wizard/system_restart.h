// Restarting Windows after an installation that asked for it. An interface,
// so that tests see the request without anything being restarted.
#pragma once

#include <windows.h>

class ISystemRestart {
 public:
  // Asks Windows to restart; false when the request was refused (the cause
  // stays in GetLastError).
  virtual bool Restart() = 0;

 protected:
  ~ISystemRestart() = default;
};

// Enables the shutdown privilege in the process token, then ExitWindowsEx
// with EWX_REBOOT.
class CSystemRestart : public ISystemRestart {
 public:
  bool Restart() override;
};
