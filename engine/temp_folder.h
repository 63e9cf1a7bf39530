// Removal of the engine's temporary folder. What Windows still holds open is
// scheduled for deletion at the next system start, so nothing stays behind.
#pragma once

namespace engine {

// Deletes the files directly inside `folder` (subdirectories are left alone)
// and then the folder; locked items are scheduled instead. False only when
// something could be neither deleted nor scheduled.
bool RemoveTempFolder(const wchar_t* folder);

// Arranges that a file or directory is deleted at the next system start.
bool ScheduleDelete(const wchar_t* path);

}  // namespace engine
