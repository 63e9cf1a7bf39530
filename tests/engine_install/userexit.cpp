// A custom action that ends the installation the way a user's cancel does:
// Wine's installer ignores a cancel answer of the user-interface handler, but
// honours this return value of a DLL custom action and ends with 1602.
#include <windows.h>
#include <msi.h>

extern "C" __declspec(dllexport) UINT __stdcall UserExit(MSIHANDLE) {
  return ERROR_INSTALL_USEREXIT;
}
