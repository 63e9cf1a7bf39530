// What the tests of the installer's boxes share: the executable's own
// templates and language table set up around each test, a command processor
// that records the pages a box would open, and finding the box that a modal
// loop of this thread shows.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/command.h"
#include "gui/bitmapstorage.h"
#include "lang/language_table.h"

namespace support {

// The addresses of "gui.webpage.show"; other commands succeed unrecorded.
class PageRecorder : public CCommandProcessor {
 public:
  std::vector<std::wstring> opened;
  bool Execute(const wchar_t* command, const wchar_t* argument) override {
    if (std::wstring(command) == L"gui.webpage.show") opened.push_back(argument ? argument : L"");
    return true;
  }
};

// The executable's resources and language table, and `Processor` as the
// command processor, for the length of one test.
template <typename Processor>
class BoxFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InsertResourceModule(::GetModuleHandleW(nullptr));
    table_.Load();
    SetLanguageTable(&table_);
    SetCommandProcessor(&processor_);
  }
  void TearDown() override {
    SetCommandProcessor(nullptr);
    SetLanguageTable(nullptr);
  }
  // Every language of the table, in its order.
  std::vector<std::wstring> Languages() const {
    std::vector<std::wstring> out;
    for (uint32_t i = 0; i < table_.LanguageCount(); ++i) {
      std::wstring name;
      uint32_t lcid = 0;
      table_.GetLanguageAt(static_cast<ptrdiff_t>(i), name, lcid);
      out.push_back(name);
    }
    return out;
  }

  LanguageTable table_;
  Processor processor_;
};

struct BoxSearch {
  bool enabledOnly;
  HWND found;
};

inline BOOL CALLBACK MatchBox(HWND hwnd, LPARAM p) {
  auto* search = reinterpret_cast<BoxSearch*>(p);
  wchar_t cls[16] = {};
  ::GetClassNameW(hwnd, cls, 16);
  if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(hwnd) &&
      (!search->enabledOnly || ::IsWindowEnabled(hwnd))) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// A visible dialog box of this thread (one that takes input, when
// `enabledOnly`: the innermost of nested modal boxes); null when none is up.
inline HWND FindThreadBox(bool enabledOnly = false) {
  BoxSearch search{enabledOnly, nullptr};
  ::EnumThreadWindows(::GetCurrentThreadId(), &MatchBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace support
