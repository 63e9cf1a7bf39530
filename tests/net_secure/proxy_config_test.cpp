// Proxy settings from the network configuration file and from Internet
// Explorer's values in the test prefix's registry (restored afterwards).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "net/proxy_config.h"
#include "sys/handle.h"

using namespace net;

namespace {

const wchar_t kIeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Turns a Unix folder into its path on drive Z:, so /tmp/run becomes Z:\tmp\run. Each byte becomes
// one wide character, which is right for ASCII paths only.
std::wstring LogDir() {
  const char* d = std::getenv("NI_LOG_DIR");
  std::wstring w = L"Z:";
  for (const char* p = d ? d : "/tmp"; *p; ++p) w += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return w;
}

// Saves and restores one registry value of the shared prefix.
class SavedValue {
 public:
  // Keeps the name pointer without copying it, so the text must outlive the object; the callers
  // pass literals.
  explicit SavedValue(const wchar_t* name) : name_(name) {
    RegCreateKeyExW(HKEY_CURRENT_USER, kIeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.Receive(), nullptr);
    DWORD n = sizeof(data_);
    // n goes in as the buffer's capacity and comes back as the value's length in bytes, which the
    // destructor needs, with the type, to write the value back.
    had_ = RegQueryValueExW(key_.Get(), name, nullptr, &type_, data_, &n) == ERROR_SUCCESS;
    size_ = n;
  }
  // A value that was absent before is deleted again, not left behind as an empty one. The key is
  // still open here, since members are destroyed after this body.
  ~SavedValue() {
    if (had_) RegSetValueExW(key_.Get(), name_, 0, type_, data_, size_);
    else RegDeleteValueW(key_.Get(), name_);
  }
  // Lent to the caller only; key_ goes on owning the handle.
  HKEY key() const { return key_.Get(); }

 private:
  const wchar_t* name_;
  sys::RegKey key_;
  bool had_ = false;
  DWORD type_ = 0;
  DWORD size_ = 0;
  BYTE data_[4096];
};

struct Ie {
  int enable;            // -1: value absent
  const wchar_t* server; // null: value absent
  DWORD type = REG_SZ;
};

struct Ini {
  bool variable;       // %DaContents% defined
  bool file;           // the file exists
  const char* body;    // its text
  const wchar_t* prefix = L"";  // put before the folder in the variable
};

// One combination of sources and what must come out of it. A null host means that neither host nor
// port is checked. The name also names the test and the case's own folder, so it must be unique
// and fit both uses.
struct Case {
  const char* name;
  Ini ini;
  Ie ie;
  int enabled;
  const wchar_t* host;
  uint32_t port;
  int iniResult;  // -1: not checked
};

class ProxySources : public ::testing::TestWithParam<Case> {
 protected:
  // Saves both values before the test body calls Apply, which overwrites them.
  void SetUp() override {
    enable_ = std::make_unique<SavedValue>(L"ProxyEnable");
    server_ = std::make_unique<SavedValue>(L"ProxyServer");
  }
  // GoogleTest calls this after a failed assertion too, so the registry values are put back and
  // the variable is removed before the next case.
  void TearDown() override {
    server_.reset();
    enable_.reset();
    SetEnvironmentVariableW(L"DaContents", nullptr);
  }
  void Apply(const Case& c) {
    // Both values lie under the same key, so one handle serves for the two.
    HKEY k = enable_->key();
    if (c.ie.enable >= 0) {
      DWORD v = static_cast<DWORD>(c.ie.enable);
      RegSetValueExW(k, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof(v));
    } else {
      RegDeleteValueW(k, L"ProxyEnable");
    }
    if (c.ie.server) {
      // The registry counts bytes and wants the final zero included: "ie.host:8080" has 12
      // characters, so 13 times 2 gives 26.
      RegSetValueExW(k, L"ProxyServer", 0, c.ie.type, reinterpret_cast<const BYTE*>(c.ie.server),
                     static_cast<DWORD>((wcslen(c.ie.server) + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteValueW(k, L"ProxyServer");
    }
    std::wstring root = LogDir() + L"\\contents-" + std::wstring(c.name, c.name + strlen(c.name));
    std::wstring dir = root + L"\\system\\net\\cnetcfg";
    // The prefix goes into the variable only. The file is still created through the plain path
    // below, so in the device path cases it exists and just the way to it differs.
    if (c.ini.variable) SetEnvironmentVariableW(L"DaContents", (c.ini.prefix + root).c_str());
    else SetEnvironmentVariableW(L"DaContents", nullptr);
    std::wstring ini = dir + L"\\cnetcfg.ini";
    // Folders stay from earlier runs, so an old file has to go first or a case without a file
    // would find one.
    DeleteFileW(ini.c_str());
    if (c.ini.file) {
      std::wstring p = root;
      CreateDirectoryW(p.c_str(), nullptr);
      // CreateDirectoryW makes one level at a time, hence the walk. Its result is not looked at
      // because a folder from an earlier run may already exist.
      for (const wchar_t* part : {L"\\system", L"\\net", L"\\cnetcfg"}) {
        p += part;
        CreateDirectoryW(p.c_str(), nullptr);
      }
      // Opened without sharing, so it must be closed before the settings are read; that happens at
      // the end of this block.
      sys::FileHandle f(CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      ASSERT_TRUE(f);
      DWORD w = 0;
      WriteFile(f.Get(), c.ini.body, static_cast<DWORD>(strlen(c.ini.body)), &w, nullptr);
    }
  }
  std::unique_ptr<SavedValue> enable_, server_;
};

TEST_P(ProxySources, Combined) {
  const Case& c = GetParam();
  Apply(c);
  // Values that no row expects, so an output left untouched shows up.
  int enabled = -5;
  uint32_t port = 77;
  wchar_t host[kProxyHostChars] = L"junk";
  // The file is first read alone: 1 wants true and 0 wants false, as when the port is missing.
  if (c.iniResult >= 0) {
    EXPECT_EQ(ReadProxyIni(&enabled, &port, host), c.iniResult == 1);
  }
  // Set back so that results of the call above cannot pass for those of the combined read.
  enabled = -5;
  port = 77;
  ReadProxySources(&enabled, &port, host);
  EXPECT_EQ(enabled, c.enabled);
  if (c.host) {
    EXPECT_STREQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
}

const char kIniOff[] = "[PROXY]\r\nEnableProxy=0\r\nHttp_Proxy_Server=ini.host\r\nHttp_Proxy_Port=81\r\n";
const char kIniHttp[] = "[PROXY]\r\nEnableProxy=1\r\nHttp_Proxy_Server=HTTP://ini.host\r\nHttp_Proxy_Port=3128\r\n";
const char kIniTwo[] = "[PROXY]\r\nEnableProxy=2\r\nHttp_Proxy_Server=ini.host\r\nHttp_Proxy_Port=3128\r\n";
// Incomplete for want of a port, so reading it reports false. Its host is still used with port 0
// if Internet Explorer has no proxy to offer.
const char kIniNoPort[] = "[PROXY]\r\nEnableProxy=1\r\nHttp_Proxy_Server=ini.host\r\n";
// The a's are the part that is kept and the b's the tail that must be cut off, so a single b in
// the host would show a cut made too late.
const char kIniLong[] =
    "[PROXY]\r\nEnableProxy=1\r\nHttp_Proxy_Port=8\r\nHttp_Proxy_Server="
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "bbbbbbbbbbbbbbbbbbbbbbbb\r\n";
// The http entry stands in the middle, so taking the first or the last entry would give the wrong
// host.
const wchar_t kList[] = L"ftp=ftp.host:21;http=b:8080;https=c:443";

// The rows fix the order of the sources: a complete file wins, even when it switches the proxy
// off, and Internet Explorer's values count only when enabled and with a server. The enable number
// is passed on as it stands, so 2 stays 2.
INSTANTIATE_TEST_SUITE_P(
    Sources, ProxySources,
    ::testing::Values(
        Case{"ini_off_wins_over_ie", {true, true, kIniOff}, {1, L"ie.host:8080"}, 0, nullptr, 0, 1},
        Case{"ini_http_prefix_dropped", {true, true, kIniHttp}, {1, L"ie.host:8080"}, 1, L"ini.host", 3128, 1},
        Case{"ini_enable_two_is_not_one", {true, true, kIniTwo}, {0, nullptr}, 2, L"ini.host", 3128, 1},
        Case{"ini_without_port_no_ie", {true, true, kIniNoPort}, {0, nullptr}, 1, L"ini.host", 0, 0},
        Case{"ini_without_port_then_ie", {true, true, kIniNoPort}, {1, L"ie.host:8080"}, 1, L"ie.host", 8080, 0},
        Case{"ini_server_cut_to_128",
             {true, true, kIniLong},
             {0, nullptr},
             1,
             L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
             8,
             1},
        Case{"no_file_ie_list_http_entry", {true, false, ""}, {1, kList}, 1, L"b", 8080, 0},
        Case{"no_variable_ie_single", {false, false, ""}, {1, L"http://single.host:8080", REG_EXPAND_SZ}, 1,
             L"single.host", 8080, 0},
        Case{"ie_disabled", {false, false, ""}, {0, L"ie.host:8080"}, 0, nullptr, 0, 0},
        Case{"ie_enabled_without_server", {false, false, ""}, {1, nullptr}, 0, nullptr, 0, 0},
        // The file is there, but the variable reaches it through a device
        // path: not read, so Internet Explorer's proxy stands.
        Case{"device_path_refused", {true, true, kIniHttp, L"\\\\?\\"}, {1, L"ie.host:8080"}, 1, L"ie.host", 8080, 0},
        Case{"dot_device_path_refused", {true, true, kIniHttp, L"\\\\.\\"}, {1, L"ie.host:8080"}, 1, L"ie.host", 8080, 0},
        Case{"nothing_at_all", {false, false, ""}, {-1, nullptr}, 0, nullptr, 0, 0}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(ProxyServerText, ParseTable) {
  // A missing or unreadable port gives 0, with no default put in its place. In a list the http
  // entry is taken wherever it stands.
  struct {
    const wchar_t* text;
    const wchar_t* host;
    uint32_t port;
  } cases[] = {
      {L"h:81", L"h", 81},
      {L"HTTP://h", L"h", 0},
      {L"http=a:1;https=b:2", L"a", 1},
      {L"https=b:2;http=a", L"a", 0},
      {L"HTTP=a:1", L"HTTP=a", 1},  // the entry name is matched exactly
      {L"h:notaport", L"h", 0},
      {L"", L"", 0},
  };
  for (auto& c : cases) {
    wchar_t host[kProxyHostChars] = L"x";
    uint32_t port = 0;
    ParseIeProxyServer(c.text, host, &port);
    EXPECT_STREQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  // The host is cut to the buffer with room for the final zero, yet the port behind the cut part
  // is still read.
  std::wstring longHost(400, L'z');
  wchar_t host[kProxyHostChars];
  uint32_t port = 0;
  ParseIeProxyServer((longHost + L":9").c_str(), host, &port);
  EXPECT_EQ(wcslen(host), kProxyHostChars - 1);
  EXPECT_EQ(port, 9u);
}

}  // namespace
