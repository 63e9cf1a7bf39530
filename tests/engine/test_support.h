// Helpers shared by the engine tests.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sys/handle.h"

namespace enginetest {

// The per-test log folder as a Windows path (Wine maps / as Z:\).
inline std::wstring LogDir() {
  const char* dir = std::getenv("NI_LOG_DIR");
  std::string unix = dir && *dir ? dir : "/tmp";
  std::wstring out = L"Z:";
  for (char c : unix) out += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return out;
}

// Points the user's temporary folder at a folder of this test, so that the
// engine's own folder below it cannot meet another test's.
inline std::wstring UsePrivateTemp(const wchar_t* name) {
  std::wstring tmp = LogDir() + L"\\" + name;
  CreateDirectoryW(tmp.c_str(), nullptr);
  SetEnvironmentVariableW(L"TMP", tmp.c_str());
  SetEnvironmentVariableW(L"TEMP", tmp.c_str());
  return tmp + L"\\";
}

// The same for the running gtest test, under the test's name.
inline std::wstring UseTestTemp() {
  const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return UsePrivateTemp(std::wstring(test, test + strlen(test)).c_str());
}

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool WriteFile(const std::wstring& path, const char* text) {
  sys::FileHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  DWORD written = 0;
  return ::WriteFile(h.Get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr) != FALSE;
}

}  // namespace enginetest
