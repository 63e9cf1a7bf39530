// Removal of the engine's temporary folder. What Windows still holds open is
// scheduled for deletion at the next system start, so nothing stays behind.
#pragma once

#include <windows.h>

#include <cstddef>

#include "sys/handle.h"

namespace engine {

// Makes this run's own folder: "KorvanTempDir-" and a random part below the
// system's Temp folder (%SystemRoot%\Temp), created anew (an existing name,
// link or junction is never reused) with a protected DACL that grants only
// SYSTEM and Administrators. A standard user can neither write into it nor
// rename it, so neither a planted link nor a reboot-time deletion below it
// reaches anything else. The folder is opened without delete sharing and
// without following a reparse point; `lock` keeps it so until the folder is
// removed. `path` ends in a backslash. False with the Win32 error in *error.
bool CreateRunFolder(wchar_t* path, size_t capacity, sys::FileHandle* lock, DWORD* error);

// Deletes the files directly inside `folder` (subdirectories are left alone)
// and then the folder; locked items are scheduled instead. False only when
// something could be neither deleted nor scheduled.
bool RemoveTempFolder(const wchar_t* folder);

// Arranges that a file or directory is deleted at the next system start.
bool ScheduleDelete(const wchar_t* path);

}  // namespace engine
