// The line protocol of the programs that act on the installer's windows from
// outside (tests/e2e/driver, tools/bench/paint_probe): one command a line on
// stdin, one answer a line on stdout, UTF-8 both ways.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace support {

inline std::wstring Widen(const std::string& s) {
  if (s.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

inline std::string Narrow(const std::wstring& w) {
  if (w.empty()) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

// The first parts-1 words, then the rest of the line as the last part
// (empty when the line ends with the space after the last word).
inline std::vector<std::string> SplitWords(const std::string& line, int parts) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (static_cast<int>(out.size()) < parts - 1 && pos < line.size()) {
    size_t sp = line.find(' ', pos);
    if (sp == std::string::npos) sp = line.size();
    out.push_back(line.substr(pos, sp - pos));
    pos = sp + 1;
  }
  if (pos <= line.size()) out.push_back(pos < line.size() ? line.substr(pos) : std::string());
  return out;
}

inline void Answer(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// "READY", then one answer of handle(line) per line until "quit" or the end
// of stdin.
template <typename Handle>
int ServeLines(Handle handle) {
  char buf[4096];
  Answer("READY");
  while (std::fgets(buf, sizeof buf, stdin)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line == "quit") break;
    Answer(handle(line));
  }
  return 0;
}

}  // namespace support
