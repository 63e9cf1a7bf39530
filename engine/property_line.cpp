/*
 * Assembles the installer's property text in a growing string and copies it out only once it is
 * known to be acceptable and to fit.
 */
#include "engine/property_line.h"

#include <cwchar>
#include <string>

namespace engine {

PropertyLineFault BuildPropertyLine(const InstallSettings& settings, const wchar_t* configPath,
                                    uint32_t processId, wchar_t* line, size_t capacity) {
  // Emptied first, so each refusal below leaves an empty line.
  if (line && capacity) line[0] = 0;
  // The folder is a fixed buffer the window fills: read it within its size.
  const size_t folderCap = sizeof(settings.destinationFolder) / sizeof(wchar_t);
  // Stops at 260 characters if the terminator is missing.
  std::wstring folder(settings.destinationFolder,
                      wcsnlen(settings.destinationFolder, folderCap));
  std::wstring config = configPath ? configPath : L"";
  if (folder.find(L'"') != std::wstring::npos || config.find(L'"') != std::wstring::npos)
    return PropertyLineFault::QuoteInValue;

  std::wstring text = L"CHECK_NEW_VERSION=0";
  text += L" IGNORE_CONFLICTS=1";
  text += L" MSI_GUI_PROCESS_ID=" + std::to_wstring(processId);
  text += L" REBOOT=R";
  if (!folder.empty()) text += L" APPDIR=\"" + folder + L"\"";
  // A null path gives ADMINCFG="".
  text += L" ADMINCFG=\"" + config + L"\"";

  // Both limits apply: 511 characters plus the terminator just fit in 512.
  if (!line || text.size() + 1 > capacity || text.size() + 1 > kPropertyLineCapacity)
    return PropertyLineFault::TooLong;
  wmemcpy(line, text.c_str(), text.size() + 1);
  return PropertyLineFault::None;
}

}  // namespace engine
