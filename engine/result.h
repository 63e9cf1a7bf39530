// Result codes a run of the installer engine ends with. The wizard maps each
// to a message; there is deliberately no code 1.
#pragma once

#include <cstdint>

enum : int32_t {
  INST_OK = 0,
  INST_E_NO_HANDLER = 2,
  INST_E_VERSION_REQUEST = 3,
  INST_E_NEWER_INSTALLED = 4,
  INST_E_CANCELLED = 5,
  INST_E_TEMP_FOLDER = 6,
  INST_E_PACKAGE = 7,
  INST_E_LINK = 8,
  INST_E_DOWNLOAD = 9,
  INST_E_INSTALL = 10,
  INST_E_LICENCE_DECLINED = 11,
  INST_E_NOT_NOW = 12,
  INST_E_NO_PROGRAM_FILES = 13,
  INST_E_UNSUPPORTED_INSTALLED = 14,
  INST_E_SAME_VERSION = 15,
};
