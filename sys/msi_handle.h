// Owner of a Windows Installer handle (database, view, record). msi.dll is
// late-bound, so the handle is closed through the late-binding table.
#pragma once

#include "sys/handle.h"
#include "sys/latebind.h"

namespace sys {

struct MsiTraits {
  using Handle = MSIHANDLE;
  static Handle Invalid() noexcept { return 0; }
  static void Close(Handle h) noexcept { late::MsiCloseHandle(h); }
};

using MsiHandle = ScopedHandle<MsiTraits>;

}  // namespace sys
