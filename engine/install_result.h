// What the installation run's outcome means to the engine.
#pragma once

#include <cstdint>

namespace engine {

// Where InstallPackage stopped; the code beside it is the installer's result
// (Ran) or the failing step's own.
enum class InstallStep : uint32_t {
  Ran = 0,          // the Windows Installer ran; its result is the code
  NoConfig,         // the administrator configuration file was not written
  BadPropertyLine,  // the property line would not fit, or a value holds a quote
};

struct InstallVerdict {
  int32_t result;  // engine result code: INST_OK, INST_E_CANCELLED, INST_E_INSTALL
  bool reboot;     // the installer asked for a restart
};

// 0 -> success; 3010 -> success with restart; 1602 (the user ended it) ->
// cancelled; anything else (1641 included) -> installation error.
InstallVerdict MapInstallerResult(uint32_t installerResult);

}  // namespace engine
