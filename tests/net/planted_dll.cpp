// A library planted beside the test program under the name of a system
// library the installer late-binds (crypt32.dll). It only records, in its
// process's environment, that it was loaded.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"NI_PLANTED_DLL_LOADED", L"1");
  return TRUE;
}
