// What the engine's worker thread and the bridge need from the installer
// window. The wizard implements it; tests stand in a plain hidden window.
#pragma once

#include <windows.h>

class IInstallerWindow {
 public:
  // The window that receives the engine's events; null until it exists.
  virtual HWND GetEngineWindow() const = 0;
  // Set by the window when the user asked to run the engine once more (retry
  // after a failed version check); cleared when the engine is ready again.
  virtual bool IsRunAgainRequested() const = 0;
  // True once the window has ended (or could not be created) and will never
  // get a handle: the worker then stops waiting for it.
  virtual bool HasEnded() const = 0;

 protected:
  ~IInstallerWindow() = default;
};
