/* The failing test package's custom action: sends its error text through
 * the installer's message protocol (so it reaches the external UI handler as
 * INSTALLMESSAGE_ERROR) and fails the installation. Wine's msi.dll shows the
 * text of an error custom action (type 19) only in a message box and never
 * to the external handler (measured), hence a DLL action. */
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

__declspec(dllexport) UINT __stdcall NiFailOnPurpose(MSIHANDLE install) {
  MSIHANDLE record = MsiCreateRecord(1);
  if (record) {
    MsiRecordSetStringW(record, 0, L"NI test package: this installation fails on purpose.");
    MsiProcessMessage(install, INSTALLMESSAGE_ERROR, record);
    MsiCloseHandle(record);
  }
  return ERROR_INSTALL_FAILURE;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
