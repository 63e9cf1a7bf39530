// An event handler that writes down every installation report as one text,
// and answers the installer-message question as the test says.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/event_handler.h"

namespace installtest {

// Null reads as empty text. Each wide unit from 0x80 up turns into one '?', so expected strings
// stay plain ASCII.
inline std::string Narrow(const wchar_t* text) {
  std::string out;
  for (const wchar_t* p = text ? text : L""; *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

class Recorder : public IEventHandler {
 public:
  std::vector<std::string> events;  // everything but the per-message calls
  int messages = 0;                 // OnInstallerMessage calls
  int reboots = 0;
  std::vector<std::string> errors;
  bool goOn = true;                 // OnInstallerMessage's answer

  void OnInstallStart() override { events.push_back("start"); }
  void OnPackageRun() override { events.push_back("run"); }
  // These calls stay out of events, so the order of the other reports can be compared without
  // them; they go to messages, log and lastType.
  bool OnInstallerMessage(uint32_t type, const wchar_t* text) override {
    ++messages;
    char t[16];
    // Eight hex digits, a space and the terminator take 10 of the 16 bytes; type 0x0A000000 gives
    // "0A000000 ".
    snprintf(t, sizeof(t), "%08X ", static_cast<unsigned>(type));
    log += t + Narrow(text) + "\n";
    // Formatted again without the space, so lastType compares equal to the bare eight digits.
    snprintf(t, sizeof(t), "%08X", static_cast<unsigned>(type));
    lastType = t;
    return goOn;
  }
  void OnInstallTotal(uint32_t ticks) override { events.push_back("total " + std::to_string(ticks)); }
  void OnInstallProgress(uint32_t ticks) override {
    events.push_back("progress " + std::to_string(ticks));
  }
  void OnActionStart(const wchar_t* time, const wchar_t* action,
                     const wchar_t* description) override {
    events.push_back("action [" + Narrow(time) + "][" + Narrow(action) + "][" +
                     Narrow(description) + "]");
  }
  void OnActionData(const wchar_t* text) override { events.push_back("data [" + Narrow(text) + "]"); }
  // Kept twice: errors gives the texts alone, events their place among the other reports.
  void OnInstallerError(const wchar_t* text) override {
    errors.push_back(Narrow(text));
    events.push_back("error [" + Narrow(text) + "]");
  }
  void OnRebootRequired() override {
    ++reboots;
    events.push_back("reboot");
  }

  std::string lastType;
  std::string log;  // every installer message, one per line

  // Matches the start of an event, so "progress 1" also finds "progress 10". An empty prefix
  // matches as soon as one event exists.
  bool Has(const std::string& prefix) const {
    for (const auto& e : events)
      if (e.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
};

// A Unix path of the build as Wine shows it (Z: is the Unix root).
inline std::wstring WinPath(const char* unix) {
  // Converts byte by byte, so the path must be ASCII: "/b/x" becomes "Z:\b\x". Null gives "Z:".
  std::wstring out = L"Z:";
  for (const char* p = unix ? unix : ""; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return out;
}

// Ends in a backslash, so a file name can be appended directly.
inline std::wstring PackagesDir() { return WinPath(std::getenv("NI_BUILD_DIR")) + L"\\tests\\packages\\"; }

inline std::string ReadAll(const std::wstring& path) {
  std::string data;
  // Sharing for write lets a file be read while another handle still has it open for writing.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  // Any failure to open gives this marker, which keeps it apart from an empty file's "".
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) data.append(buf, got);
  CloseHandle(h);
  return data;
}

// The entries of a folder (without "." and ".."), sorted.
inline std::vector<std::wstring> ListFolder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  // The folder must end in a backslash, because the "*" is appended as it is.
  HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
  // A folder that can't be searched gives the same empty list as an empty one.
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") names.push_back(n);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  // The search order depends on the file system; sorting makes lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace installtest
