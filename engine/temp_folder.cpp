/*
 * Empties a temporary folder and removes it, leaving what Windows refuses to delete for the next
 * system start. RemoveTempFolder goes file by file, turning to ScheduleDelete for locked items,
 * and then treats the folder the same way. Files are scheduled before their folder, because a
 * restart deletion removes a directory only once it is empty.
 */
#include "engine/temp_folder.h"

#include <windows.h>

#include <string>

#include "sys/handle.h"

namespace engine {

namespace {

bool IsNtPlatform() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&info)) return true;
#pragma GCC diagnostic pop
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Systems without the NT platform take their restart deletions from the
// "rename" section of wininit.ini, one "NUL=" or "DIRNUL=" line per item.
bool ScheduleInWininit(const wchar_t* path, bool directory) {
  // The entries need short 8.3 names, because wininit.ini is processed before long names are
  // available. A result of MAX_PATH or more is the size needed, not a copied path.
  wchar_t shortPath[MAX_PATH];
  DWORD n = GetShortPathNameW(path, shortPath, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  wchar_t ini[MAX_PATH];
  n = GetWindowsDirectoryW(ini, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  std::wstring iniPath(ini);
  if (iniPath.back() != L'\\') iniPath += L'\\';
  iniPath += L"wininit.ini";

  // The section comes back as NUL-separated lines ending in a double NUL.
  std::wstring section(32767, L'\0');
  DWORD got = GetPrivateProfileSectionW(L"rename", &section[0],
                                        static_cast<DWORD>(section.size()), iniPath.c_str());
  section.resize(got);
  // Each line needs its own NUL before the next entry is appended; an empty section needs none.
  if (!section.empty() && section.back() != L'\0') section += L'\0';
  section += directory ? L"DIRNUL=" : L"NUL=";
  section += shortPath;
  section += L'\0';
  section += L'\0';
  BOOL ok = WritePrivateProfileSectionW(L"rename", section.c_str(), iniPath.c_str());
  // Three null arguments flush the cached copy of the file, so this has to follow the write.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, iniPath.c_str());
  return ok != FALSE;
}

}  // namespace

bool ScheduleDelete(const wchar_t* path) {
  if (!path || !*path) return false;
  DWORD attrs = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before a flag is tested.
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(path, attrs & ~FILE_ATTRIBUTE_READONLY);
  if (IsNtPlatform())
    return MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) !=
           FALSE;
  bool directory = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
  return ScheduleInWininit(path, directory);
}

bool RemoveTempFolder(const wchar_t* folder) {
  if (!folder || !*folder) return false;
  std::wstring dir(folder);
  if (dir.back() != L'\\') dir += L'\\';

  // Every file is tried even after one failed; the outcome is that of the
  // last file.
  bool ok = true;
  WIN32_FIND_DATAW found;
  sys::FindHandle find(FindFirstFileW((dir + L"*.*").c_str(), &found));
  if (find) {
    do {
      // In a do-while, continue still evaluates FindNextFileW, so skipping moves on to the next
      // entry. This also passes over "." and "..".
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::wstring file = dir + found.cFileName;
      if (DeleteFileW(file.c_str())) {
        ok = true;
        continue;
      }
      DWORD err = GetLastError();
      // A file that vanished after it was listed counts as deleted.
      if (err == ERROR_FILE_NOT_FOUND)
        ok = true;
      else if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION)
        ok = ScheduleDelete(file.c_str());
      else
        ok = false;
    } while (FindNextFileW(find.Get(), &found));
  }
  if (!ok) return false;

  dir.pop_back();
  if (RemoveDirectoryW(dir.c_str())) return true;
  DWORD err = GetLastError();
  if (err == ERROR_ACCESS_DENIED || err == ERROR_DIR_NOT_EMPTY || err == ERROR_SHARING_VIOLATION)
    return ScheduleDelete(dir.c_str());
  return false;
}

}  // namespace engine
