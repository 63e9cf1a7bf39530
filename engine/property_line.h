// The property line handed to the Windows Installer with the package.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/records.h"

namespace engine {

// Characters of the line including its terminator.
const size_t kPropertyLineCapacity = 512;

enum class PropertyLineFault : uint32_t {
  None = 0,
  TooLong,       // the pieces do not fit kPropertyLineCapacity
  QuoteInValue,  // the folder or the configuration path holds a double quote
};

// Builds, in this order: CHECK_NEW_VERSION=0, IGNORE_CONFLICTS=1,
// MSI_GUI_PROCESS_ID=<process id>, REBOOT=R, APPDIR="<folder>" (only with a
// folder), ADMINCFG="<configuration path>", separated by single spaces.
//
// A line that does not fit is refused rather than cut: a cut line would lose
// ADMINCFG (the user's settings) or point APPDIR at a truncated folder. A
// double quote in a value would end the quoted value early and let the rest
// of the text set other properties, so it is refused too. On refusal `line`
// is empty.
PropertyLineFault BuildPropertyLine(const InstallSettings& settings, const wchar_t* configPath,
                                    uint32_t processId, wchar_t* line, size_t capacity);

}  // namespace engine
