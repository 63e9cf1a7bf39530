#include <windows.h>
#include <sddl.h>

#include <memory>
#include <string>

#include "engine/temp_folder.h"
#include "sys/text.h"

namespace engine {

namespace {

struct LocalFreeDeleter {
  void operator()(void* p) const { LocalFree(p); }
};

// Full control for SYSTEM and Administrators, inherited by files and
// folders, nothing from the parent (protected). Wine 8 on this kind of host
// keeps no DACL of its own for a file (measured: GetFileSecurityW answers
// its default, SYSTEM and the user), so only real Windows shows this one.
const wchar_t kRunFolderSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Not a secret: it only keeps names of runs apart. A taken name is skipped,
// never reused.
DWORD NextCandidate(DWORD previous) {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  DWORD mix = previous * 1103515245u + 12345u;
  mix ^= counter.LowPart ^ (counter.HighPart << 7) ^ GetTickCount() ^ (GetCurrentProcessId() << 16);
  return mix;
}

bool IsPlainDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool CreateRunFolder(wchar_t* path, size_t capacity, sys::FileHandle* lock, DWORD* error) {
  *error = ERROR_SUCCESS;
  wchar_t windows[MAX_PATH];
  UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    *error = n ? ERROR_BUFFER_OVERFLOW : GetLastError();
    return false;
  }
  std::wstring base(windows);
  if (base.back() != L'\\') base += L'\\';
  base += L"Temp";
  // The system's Temp folder belongs to the administrators; one that is a
  // link is not used.
  if (!IsPlainDirectory(GetFileAttributesW(base.c_str()))) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  base += L"\\KorvanTempDir-";

  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRunFolderSddl, SDDL_REVISION_1, &raw,
                                                            nullptr)) {
    *error = GetLastError();
    return false;
  }
  std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
  SECURITY_ATTRIBUTES sa{sizeof(sa), descriptor.get(), FALSE};

  DWORD candidate = 0;
  std::wstring folder;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 16) {
      *error = ERROR_ALREADY_EXISTS;
      return false;
    }
    candidate = NextCandidate(candidate);
    wchar_t part[9];
    swprintf(part, 9, L"%08lX", static_cast<unsigned long>(candidate));
    folder = base + part;
    if (folder.size() + 2 > capacity) {
      *error = ERROR_BUFFER_OVERFLOW;
      return false;
    }
    if (CreateDirectoryW(folder.c_str(), &sa)) break;
    DWORD err = GetLastError();
    if (err != ERROR_ALREADY_EXISTS) {
      *error = err;
      return false;
    }
  }

  // No delete sharing: the folder cannot be renamed or replaced while the
  // run holds it.
  sys::FileHandle handle(CreateFileW(folder.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle || !GetFileInformationByHandle(handle.Get(), &info) ||
      !IsPlainDirectory(info.dwFileAttributes)) {
    *error = handle ? ERROR_CANT_ACCESS_FILE : GetLastError();
    handle.Close();
    RemoveDirectoryW(folder.c_str());
    return false;
  }
  folder += L'\\';
  sys::CopyText(path, capacity, folder.c_str());
  *lock = std::move(handle);
  return true;
}

}  // namespace engine
