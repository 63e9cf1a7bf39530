// Owner of a Windows Installer handle (database, view, record). msi.dll is
// late-bound, so the handle is closed through the late-binding table.
#pragma once

#include "sys/handle.h"
#include "sys/latebind.h"

namespace sys {

using MsiHandle = ScopedHandle<ZeroTraits<MSIHANDLE, &late::MsiCloseHandle>>;

}  // namespace sys
