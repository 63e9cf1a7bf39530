// What the socket tests against the local peers share: Winsock for the whole
// run, a recognisable byte pattern, a keep-alive GET head and the lines the
// NTLM test proxy logged.
#pragma once

#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "net/httpmsg.h"

namespace nettest {

// Register once per test program:
//   ::testing::AddGlobalTestEnvironment(new nettest::WinsockEnv)
struct WinsockEnv : ::testing::Environment {
  void SetUp() override {
    WSADATA d;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
  }
  void TearDown() override { WSACleanup(); }
};

// The bytes the peers' /bytes/<n> answers carry: i % 251, so that a lost or
// repeated piece shows at any offset.
inline std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

inline net::HttpRequestHead KeepAliveGet(const char* host, uint32_t port, const char* path) {
  net::HttpRequestHead h;
  h.method = "GET";
  h.path = path;
  h.host = host;
  h.port = port;
  h.connection = "Keep-Alive";
  return h;
}

// Lines the NTLM test proxy logged for one listener port.
inline std::vector<std::string> Logged(const char* port) {
  const char* dir = std::getenv("NI_LOG_DIR");
  std::string path = std::string("Z:") + (dir ? dir : "") + "/ntlm_proxy.log";
  for (char& c : path)
    if (c == '/') c = '\\';
  std::ifstream f(path);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(std::string(port) + " ", 0) == 0) out.push_back(line);
  return out;
}

}  // namespace nettest
