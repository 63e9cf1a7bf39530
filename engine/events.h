// Event codes the bridge sends to the installer window as message 1025
// (WM_USER + 1): wParam carries the code, lParam the payload.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr unsigned kEngineEventMessage = 0x0400 + 1;  // WM_USER + 1

enum EngineEvent : unsigned {
  EVT_SET_BRIDGE = 1,          // CGuiInstaller*
  EVT_SET_ENGINE = 2,          // INetInstaller*
  EVT_READY = 3,               // 0
  EVT_DOWNLOAD_TOTAL = 4,      // package size in bytes
  EVT_DOWNLOAD_PROGRESS = 5,   // bytes in this piece
  // 6 is not used.
  EVT_SETTINGS_REQUEST = 7,    // the engine's InstallSettings*
  EVT_LICENCE_READY = 8,       // const wchar_t* licence file path
  EVT_CONFLICTS = 9,           // ProductNameList* (not empty)
  EVT_NO_CONFLICTS = 10,       // ProductNameList* (empty)
  EVT_INSTALL_TOTAL = 11,      // total ticks
  EVT_INSTALL_PROGRESS = 12,   // ticks in this step
  EVT_INSTALL_ACTION = 13,     // ActionTexts*
  EVT_PRODUCT_TEXT = 14,       // const wchar_t* action data
  EVT_NEXT_PAGE = 15,          // ActionTexts*
  EVT_RESULT = 16,             // result code (never 0)
  EVT_LOCALE = 17,             // the engine's LocaleInfo*
  EVT_NO_DISK_SPACE = 18,      // 0
  EVT_BANNER_READY = 19,       // const wchar_t* banner path (window's own thread)
  EVT_DEFAULT_FOLDER = 20,     // const wchar_t* folder
  EVT_DOWNLOAD_TIME_LEFT = 21, // const wchar_t* time-left text
  EVT_INSTALL_TIME_LEFT = 22,  // const wchar_t* time-left text
  EVT_INSTALL_TICK = 23,       // 0
  EVT_INSTALL_ERROR_TEXT = 24, // const wchar_t* error text
  EVT_RESTART_NEEDED = 25,     // 0
  EVT_PROXY_INFO = 26,         // the bridge's ProxySettings copy
};

// Payload types of the events that carry the bridge's own arrays.
using ProductNameList = std::vector<std::wstring>;
// Time, action name, action description.
using ActionTexts = std::array<std::wstring, 3>;
