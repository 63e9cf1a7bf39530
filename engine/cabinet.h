// Expansion of a cabinet into a folder with the cabinet library's FDI.
//
// Cabinet file names come from a download. A name is used only when it names
// a plain file directly inside the destination folder; every other name is
// skipped, so nothing outside the folder can be created or overwritten.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "xml/buffer.h"

namespace engine {

// True when `name` can be created as a file directly inside a folder: not
// empty, at most 255 characters, no path separator, drive or stream colon,
// no wildcard or control character, not "." or "..", no trailing dot or
// space (Windows would strip them), and not a device name (CON, NUL, COM1...).
bool IsSafeCabinetName(const wchar_t* name);

struct CabinetExpansion {
  // Names as wide texts, each with its terminator, the list ending with an
  // extra empty text: the files written, and the names that were refused or
  // could not be created.
  CBuffer written;
  CBuffer skipped;
  // When the expansion failed: the library's error (FDIERROR, ERF.erfOper)
  // or 0 when the library could not be loaded or a context not made.
  int fdiError = 0;
};

// Expands `cabinet` into `folder` (a trailing backslash is added when
// missing). Every file gets the last-write time stored in the cabinet (local
// time there). True when the library copied the cabinet; skipped names do not
// make it fail.
bool ExpandCabinet(const wchar_t* cabinet, const wchar_t* folder, CabinetExpansion* result);

// The names of such a list, in order, without the closing empty text.
std::vector<std::wstring> NameList(const CBuffer& list);

}  // namespace engine
