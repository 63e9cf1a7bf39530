// The licence extraction from the package's "lang.cab" is not built yet.
// Until it is, no licence can be shown, and the installation step fails
// (ERROR_CALL_NOT_IMPLEMENTED), so no run ends as a success.
#include "engine/net_installer.h"

bool CNetInstaller::ExtractLicence(wchar_t* path, size_t capacity) {
  if (path && capacity) path[0] = 0;
  return false;
}
