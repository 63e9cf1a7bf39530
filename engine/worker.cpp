// The engine's worker thread: the one thread on which every state runs.
#include <new>

#include "engine/events.h"
#include "engine/gui_installer.h"
#include "engine/installer_window.h"
#include "engine/net_installer.h"

DWORD WINAPI EngineWorkerThread(LPVOID param) {
  IInstallerWindow* window = static_cast<IInstallerWindow*>(param);
  CNetInstaller* engine = CNetInstaller::GetInstance();
  CGuiInstaller* bridge = new (std::nothrow) CGuiInstaller();
  if (!window || !engine || !bridge) {
    delete bridge;
    CNetInstaller::DestroyInstance();
    return 1;
  }
  engine->SetEventHandler(bridge);
  bridge->SetWindow(window);

  // The window is created by the main thread after this thread started.
  // A window that ended without ever getting a handle releases the worker,
  // so that the main thread's wait for it ends.
  HWND hwnd = nullptr;
  while (!(hwnd = window->GetEngineWindow()) && !window->HasEnded()) Sleep(100);

  if (hwnd) {
    SendMessageW(hwnd, kEngineEventMessage, EVT_SET_ENGINE,
                 reinterpret_cast<LPARAM>(static_cast<INetInstaller*>(engine)));
    SendMessageW(hwnd, kEngineEventMessage, EVT_SET_BRIDGE, reinterpret_cast<LPARAM>(bridge));
    engine->Run(nullptr);
    // The retry after a failed version check: Abort makes the restart state
    // current, so each further run cleans up and prepares anew.
    while (window->IsRunAgainRequested()) {
      engine->Abort();
      engine->Run(nullptr);
    }
  }

  CNetInstaller::DestroyInstance();
  delete bridge;
  return 1;
}
