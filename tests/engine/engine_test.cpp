// The engine driven end to end: a scripted event handler runs the real
// engine against the local vendor service (tests/servers/vendor_service.py on
// 127.0.0.90, the prefix's machine policy points the engine there) and the
// package servers beside it (one signed test package each). No seam between
// the engine and the network, msi.dll or cabinet.dll; the two seams are the
// user's LCID (Wine fixes it per wineserver) and the free-disk figure (a full
// disk cannot be arranged here).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/net_installer.h"
#include "engine/package_signature.h"
#include "engine/states.h"
#include "sys/latebind.h"
#include "tests/engine/test_support.h"
#include "version/records.h"

namespace {

using enginetest::Exists;
using enginetest::LogDir;

// ---- the service's configuration and log ----

// The reply the service gives to the next POSTs (re-read per request).
void ConfigureReply(const std::string& json) {
  // Opening with "wb" empties the file first, so each call replaces the whole reply rather than
  // adding members to the last one. A failed open leaves this helper, not the calling test,
  // because ASSERT_NE merely returns from the function it stands in.
  std::wstring path = LogDir() + L"\\reply.json";
  FILE* f = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  fwrite(json.data(), 1, json.size(), f);
  fclose(f);
}

// A line counts once its newline has been read, so a record the service is still writing is left
// out instead of being returned in half. A log that cannot be opened gives an empty list, which
// lets a LogMark taken before the first request start at 0.
std::vector<std::string> ServiceLog() {
  std::vector<std::string> lines;
  std::wstring path = LogDir() + L"\\vendor_service.log";
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return lines;
  std::string line;
  // The int keeps EOF apart from a 0xFF byte, which a plain char could confuse with it.
  for (int c; (c = fgetc(f)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  fclose(f);
  return lines;
}

// Remembers how many lines the log had when the object was made and later returns what came after.
// With 12 lines at construction and 14 now, Since() gives the last two. Make it after the setup
// and before the action under test; the log is read anew on each call, so one mark can be asked
// repeatedly.
struct LogMark {
  size_t at = ServiceLog().size();
  std::vector<std::string> Since() const {
    auto all = ServiceLog();
    // The clamp covers a log that has become shorter than the mark: the range is then empty
    // instead of starting past the end.
    return std::vector<std::string>(all.begin() + static_cast<ptrdiff_t>(std::min(at, all.size())),
                                    all.end());
  }
  // Finds requests by the exact text of the JSON line, including the space after the colon, so a
  // change in the service's log format would show up as zero requests.
  std::vector<std::string> Posts() const {
    std::vector<std::string> out;
    for (auto& l : Since())
      if (l.find("\"method\": \"POST\"") != std::string::npos) out.push_back(l);
    return out;
  }
  // Both quotes around the path belong to the search text, so "/packages/valid.msi" does not match
  // the line for "/packages/truncated/valid.msi".
  std::vector<std::string> Gets(const std::string& path) const {
    std::vector<std::string> out;
    for (auto& l : Since())
      if (l.find("\"method\": \"GET\"") != std::string::npos &&
          l.find("\"path\": \"" + path + "\"") != std::string::npos)
        out.push_back(l);
    return out;
  }
};

// The Language value a logged request carried (hexadecimal text).
bool SentLanguage(const std::string& logLine, const char* hex) {
  // The request XML sits inside a JSON string, so its quotes appear in the log with a backslash
  // before them, and the search text includes those backslashes. LCID 1049 is sent as 419 and 1033
  // as 409; the closing quote keeps a shorter number from matching a longer one.
  return logLine.find(std::string("Language\\\" VALUE=\\\"") + hex + "\\\"") != std::string::npos;
}

// ---- the installed product ----

const wchar_t kInfoKey[] = L"Software\\Korvan\\Korvan Security\\CurrentVersion\\Info";

// Works on both registry views, so a 32-bit and a 64-bit build of the engine find the same
// version. Null removes the value but leaves the key in place.
void SetInstalledVersion(const wchar_t* version) {
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    if (!version) {
      HKEY key;
      // A key that does not open has no value to remove, so this is not treated as a failure.
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInfoKey, 0, KEY_SET_VALUE | view, &key) == 0) {
        RegDeleteValueW(key, L"ProductVersion");
        RegCloseKey(key);
      }
      continue;
    }
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInfoKey, 0, nullptr, 0, KEY_SET_VALUE | view,
                              nullptr, &key, nullptr),
              0);
    RegSetValueExW(key, L"ProductVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
}

// Removes a test package's product again (the prefix outlives the test), so
// that each complete run installs anew.
void Uninstall(const char* package) {
  const char* dir = std::getenv("NI_BUILD_DIR");
  std::wstring path = L"Z:";
  for (const char* p = dir ? dir : ""; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  path += L"\\tests\\packages\\";
  for (const char* p = package; *p; ++p) path += static_cast<wchar_t>(*p);
  // In this process: a child installer process would outlive a time-out.
  INSTALLUILEVEL before = sys::late::MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  // The result is ignored on purpose of the callers: they also call this when the product is not
  // installed, and that must not fail the test.
  sys::late::MsiInstallProductW(path.c_str(), L"REMOVE=ALL");
  // The UI level holds for the whole process, and the engine installs in this same process, so the
  // former level is put back.
  sys::late::MsiSetInternalUI(before, nullptr);
}

// ---- the engine under test ----

class DriverEngine : public CNetInstaller {
 public:
  int32_t userLcid = 1033;
  uint64_t freeBytes = 0;
  bool freeKnown = false;  // the system's own answer unless a test sets one

 protected:
  int32_t QueryUserLcid() override { return userLcid; }
  bool QueryFreeDiskBytes(uint64_t* out) override {
    // Without a figure from the test the real query runs. With one, the return value true tells
    // the engine that the figure is known, even when it is 0.
    if (!freeKnown) return CNetInstaller::QueryFreeDiskBytes(out);
    *out = freeBytes;
    return true;
  }
};

// Logs every call as "Name@state" and answers as scripted.
class ScriptedHandler : public IEventHandler {
 public:
  // The engine is borrowed. Its state is read on each logged call and its folder in OnPrepared, so
  // it has to exist for as long as calls can arrive.
  explicit ScriptedHandler(CNetInstaller* engine) : engine_(engine) {}

  // Entries look like "OnRestart@5". Download pieces and installer error texts are not entered
  // here; they go to downloaded and errors, so Count() finds nothing under those names.
  std::vector<std::string> calls;
  std::vector<int32_t> runEnds;
  std::vector<std::wstring> errors;
  // Filled in OnPrepared and empty if the run ends before that call. Tests need the copy because
  // they look for the folder after the engine is gone.
  std::wstring tempFolderSeen;
  // The defaults describe a user who refuses an unsupported installed version but otherwise goes
  // through to the finish page, so a test sets just the answer it wants to differ.
  bool acceptInstalled = false;
  bool licenceAnswer = true;
  bool settingsAnswer = true;
  bool finishAnswer = true;
  bool noDiskSpaceAnswer = false;
  uint32_t downloaded = 0;
  std::function<bool()> waitForStart = [] { return true; };
  std::function<bool(uint32_t)> onProgress = [](uint32_t) { return true; };
  std::function<void(InstallSettings*)> onSettings = [](InstallSettings*) {};
  std::function<void(ProxySettings*)> onProxy = [](ProxySettings*) {};

  // Compares the name together with the "@", so a name that is the beginning of another is not
  // counted for it: "OnRun" does not match "OnRunStart@0".
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls)
      if (c.compare(0, name.size() + 1, name + "@") == 0) ++n;
    return n;
  }
  // Needs the whole entry with the state number, unlike Count(), which accepts a call in whichever
  // state it came.
  bool Called(const std::string& entry) const {
    for (const auto& c : calls)
      if (c == entry) return true;
    return false;
  }

  void OnRunStart() override { Log("OnRunStart"); }
  void OnRestart() override { Log("OnRestart"); }
  void SetLanguage(int32_t) override { Log("SetLanguage"); }
  bool AcceptInstalledVersion(int32_t) override {
    Log("AcceptInstalledVersion");
    return acceptInstalled;
  }
  void OnLocale(LocaleInfo*) override { Log("OnLocale"); }
  void ExchangeProxySettings(ProxySettings* proxy) override {
    Log("ExchangeProxySettings");
    onProxy(proxy);
  }
  bool OnNoDiskSpace() override {
    Log("OnNoDiskSpace");
    return noDiskSpaceAnswer;
  }
  bool OnPrepared() override {
    Log("OnPrepared");
    tempFolderSeen = engine_->TempFolder();
    return true;
  }
  void OnVersionCheck() override { Log("OnVersionCheck"); }
  void OnVersionReply(VersionInfo*) override { Log("OnVersionReply"); }
  bool WaitForStart() override {
    Log("WaitForStart");
    return waitForStart();
  }
  void OnDownloadStart() override { Log("OnDownloadStart"); }
  bool OnDownloadProgress(uint32_t bytes) override {
    // Added before the script answers, so a piece at which the script cancels is included in the
    // sum.
    downloaded += bytes;
    return onProgress(bytes);
  }
  bool ShowLicence(const wchar_t*) override {
    Log("ShowLicence");
    return licenceAnswer;
  }
  void SetDefaultFolder(const wchar_t*) override { Log("SetDefaultFolder"); }
  bool GetSettings(InstallSettings* settings) override {
    Log("GetSettings");
    // The script edits the engine's record before the answer is returned, so the values are in
    // place when the engine reads a true answer.
    onSettings(settings);
    return settingsAnswer;
  }
  void OnInstallStart() override { Log("OnInstallStart"); }
  // A null text is stored as an empty string, because constructing a std::wstring from null is
  // undefined.
  void OnInstallerError(const wchar_t* text) override { errors.push_back(text ? text : L""); }
  void OnRebootRequired() override { Log("OnRebootRequired"); }
  bool ShowFinish() override {
    Log("ShowFinish");
    return finishAnswer;
  }
  void OnRunEnd(int32_t result) override {
    Log("OnRunEnd");
    runEnds.push_back(result);
  }

 private:
  void Log(const char* name) {
    // The state is read at the moment of the call, so the number tells which state made it; "-"
    // stands for an engine that has no state.
    IState* state = engine_->GetState();
    calls.push_back(std::string(name) + "@" + (state ? std::to_string(state->GetId()) : "-"));
  }
  CNetInstaller* engine_;
};

std::string Link(const std::string& url) { return "\"link\": \"" + url + "\""; }

// The size of a test package as built (tests/packages), for the reply's
// "Size": the service announces its own package's size otherwise.
std::string SizeOf(const char* package) {
  // A package that cannot be read yields "size": 1. The reply stays well formed, but the figure
  // then fits no real package, so look for a missing build output when a download row fails
  // unexpectedly.
  const char* dir = std::getenv("NI_BUILD_DIR");
  std::wstring path = L"Z:";
  for (const char* p = dir ? dir : ""; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  path += L"\\tests\\packages\\";
  for (const char* p = package; *p; ++p) path += static_cast<wchar_t>(*p);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return "\"size\": 1";
  return "\"size\": " + std::to_string(data.nFileSizeLow);
}

// A link to a package on its own server, with that package's size.
std::string Package(const char* host, const char* package) {
  // Gives two JSON members without braces, as the callers put the braces around them. Rows that
  // use Link() alone rely on the size the service announces for its own package.
  return Link(std::string("http://") + host + "/packages/" + package) + ", " + SizeOf(package);
}
const char kValid[] = "http://127.0.0.90/packages/valid.msi";

// ---- the scenario table ----

struct Scenario {
  // One row is one run: reply and installed version are set up first, script adjusts the handler,
  // and result, step and code are compared afterwards. A negative code means that the code is not
  // compared, for rows that fix just the result and the step.
  const char* name;
  std::string reply;           // JSON members of the reply file
  const wchar_t* installed;    // ProductVersion, null: none
  int32_t lcid;
  std::function<void(ScriptedHandler&)> script;
  int32_t result;
  EngineStep step;
  int32_t code;
  // Evidence beyond the code: the handler, the service log since the run.
  std::function<void(ScriptedHandler&, const LogMark&)> evidence;
};

// Ends a run after the download and the package check but before anything is installed. Rows about
// links use it, and therefore expect INST_E_CANCELLED as the sign that the package came through.
void StopAtSettings(ScriptedHandler& h) { h.settingsAnswer = false; }
void AsIs(ScriptedHandler&) {}
void NoEvidence(ScriptedHandler&, const LogMark&) {}

const int32_t kSignature = static_cast<int32_t>(EngineStep::PackageSignature);

// For the step PackageSignature the cause's code holds a SignatureCause, which the table compares
// as a plain number.
int32_t Sig(engine::SignatureCause c) { return static_cast<int32_t>(c); }

// The row expects three POSTs although its LCID is 1033, where a failing service is asked just
// once. The repeats therefore belong to the oversized reply and not to the language retry.
std::string Huge() {
  // More than the largest response buffer (2097152 bytes).
  return "\"pad\": 2200000";
}

// Bytes that are no UTF-8 inside a value, written where the service reads them.
std::string BadlyEncoded() {
  // The same file is named in two ways: the service gets the Unix path, this process writes
  // through LogDir(). Both must lead to the same folder, or the service finds no file.
  const char* dir = std::getenv("NI_LOG_DIR");
  std::string unix = dir && *dir ? dir : "/tmp";
  std::wstring path = LogDir() + L"\\bad_reply.xml";
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f) {
    // None of these sequences is valid UTF-8: FF and FE do not occur in it, C0 80 is an overlong
    // form, and ED A0 80 encodes a surrogate. An array instead of a pointer lets sizeof below give
    // the text's length.
    const char text[] =
        "<VERSIONSERVICE><SECTION ID=\"1000103\"><VERSIONREPLY>"
        "<NODE NAME=\"Version\" VALUE=\"5.\xff\xfe\xc0\x80\" TYPE=\"STRING\" />"
        "<NODE NAME=\"DwnlLink\" VALUE=\"http://127.0.0.90/\xed\xa0\x80\" TYPE=\"STRING\" />"
        "</VERSIONREPLY></SECTION></VERSIONSERVICE>";
    fwrite(text, 1, sizeof(text) - 1, f);
    fclose(f);
  }
  // The reply names a file instead of carrying the bytes, since JSON text has to be valid UTF-8
  // itself.
  return "\"rawFile\": \"" + unix + "/bad_reply.xml\"";
}

std::string Nested() {
  std::string s = "<VERSIONSERVICE>";
  // 20000 open elements of 3 bytes after a 16-byte root make 60016 bytes, far below the largest
  // response buffer. The row thus tests the depth and not the size; the text has no quotes, so it
  // needs no JSON escaping.
  for (int i = 0; i < 20000; ++i) s += "<A>";
  return "\"raw\": \"" + s + "\"";
}

const std::vector<Scenario>& Scenarios() {
  // Built once, at the first call, which the instantiation below makes to count the rows.
  // BadlyEncoded() writes its file at that time, not when its row runs. Rows are addressed by
  // position, so inserting one shifts the numbers of the tests after it.
  static const std::vector<Scenario> rows = {
      {"same version", "\"version\": \"5.0.0.0\"", nullptr, 1033, AsIs, INST_E_SAME_VERSION,
       EngineStep::VersionSame, 0,
       [](ScriptedHandler& h, const LogMark& m) {
         // One request settles the matter, and the run ends before the handler is asked to start.
         EXPECT_EQ(m.Posts().size(), 1u);
         EXPECT_EQ(h.Count("WaitForStart"), 0);
       }},
      {"newer installed", "\"version\": \"5.0.95.0\"", L"5.2.9.1", 1033, AsIs,
       INST_E_NEWER_INSTALLED, EngineStep::VersionNewer, 0,
       [](ScriptedHandler&, const LogMark& m) {
         auto posts = m.Posts();
         ASSERT_EQ(posts.size(), 1u);
         EXPECT_NE(posts[0].find("5.2.9.1"), std::string::npos) << "installed version sent";
       }},
      {"installed major 6", "", L"6.0.30.0", 1049, AsIs, INST_E_UNSUPPORTED_INSTALLED,
       EngineStep::None, 0,
       [](ScriptedHandler& h, const LogMark& m) {
         // The handler's default answer is false, and that refusal has to come before the version
         // check, hence the empty service log below.
         EXPECT_EQ(h.Count("AcceptInstalledVersion"), 1);
         EXPECT_EQ(h.Count("OnLocale"), 1) << "the locale is reported even then";
         EXPECT_TRUE(m.Since().empty()) << "no request may reach the service";
       }},
      {"service fails, LCID 1049: one retry in 1033", "\"mode\": \"status500\"", nullptr, 1049,
       AsIs, INST_E_VERSION_REQUEST, EngineStep::VersionCall, -1,
       [](ScriptedHandler& h, const LogMark& m) {
         auto posts = m.Posts();
         // The first request carries the user's language and the second 1033. OnVersionCheck is
         // counted too, because the retry repeats the handler's notice along with the request.
         ASSERT_EQ(posts.size(), 2u);
         EXPECT_TRUE(SentLanguage(posts[0], "419"));
         EXPECT_TRUE(SentLanguage(posts[1], "409"));
         EXPECT_EQ(h.Count("OnVersionCheck"), 2);
       }},
      {"service fails, LCID 1033: no retry", "\"mode\": \"status500\"", nullptr, 1033, AsIs,
       INST_E_VERSION_REQUEST, EngineStep::VersionCall, -1,
       [](ScriptedHandler&, const LogMark& m) {
         auto posts = m.Posts();
         ASSERT_EQ(posts.size(), 1u);
         EXPECT_TRUE(SentLanguage(posts[0], "409"));
       }},
      {"reply DELETE=1", "\"mode\": \"delete\"", nullptr, 1033, AsIs, INST_E_VERSION_REQUEST,
       EngineStep::VersionCall, VERSION_E_DOCUMENT, NoEvidence},
      {"reply cut short", "\"mode\": \"garbage\"", nullptr, 1033, AsIs, INST_E_VERSION_REQUEST,
       EngineStep::VersionCall, VERSION_E_DOCUMENT, NoEvidence},
      // Values that do not decode are left out: no version reads, so the two
      // count as equal.
      {"reply badly encoded", BadlyEncoded(), nullptr, 1033, AsIs, INST_E_SAME_VERSION,
       EngineStep::VersionSame, 0, NoEvidence},
      {"reply deeply nested", Nested(), nullptr, 1033, AsIs, INST_E_VERSION_REQUEST,
       EngineStep::VersionCall, VERSION_E_DOCUMENT, NoEvidence},
      {"reply larger than the largest buffer", Huge(), nullptr, 1033, AsIs,
       INST_E_VERSION_REQUEST, EngineStep::VersionCall, VERSION_E_DOCUMENT,
       [](ScriptedHandler&, const LogMark& m) { EXPECT_EQ(m.Posts().size(), 3u); }},
      {"reply without link", "\"mode\": \"nolink\"", nullptr, 1033, AsIs, INST_E_LINK,
       EngineStep::NoLink, 0,
       [](ScriptedHandler& h, const LogMark&) { EXPECT_EQ(h.Count("WaitForStart"), 1); }},
      {"link without a path", Link("http://127.0.0.90"), nullptr, 1033, AsIs, INST_E_LINK,
       EngineStep::BadLink, 0,
       [](ScriptedHandler&, const LogMark& m) { EXPECT_EQ(m.Since().size(), 1u); }},
      {"cancel in the progress call", Link(kValid), nullptr, 1033,
       [](ScriptedHandler& h) { h.onProgress = [](uint32_t) { return false; }; },
       INST_E_CANCELLED, EngineStep::DownloadCancelled, 0, NoEvidence},
      {"truncated body", Link("http://127.0.0.90/packages/truncated/valid.msi"), nullptr, 1033,
       AsIs, INST_E_DOWNLOAD, EngineStep::DownloadRead, -1,
       [](ScriptedHandler& h, const LogMark&) { EXPECT_GT(h.downloaded, 0u); }},
      {"body longer than Size", Link("http://127.0.0.90/packages/oversize/valid.msi"), nullptr,
       1033, AsIs, INST_E_DOWNLOAD, EngineStep::DownloadOversize, 0, NoEvidence},
      {"tampered package", Package("127.0.0.91", "tampered.msi"), nullptr, 1033, AsIs,
       INST_E_PACKAGE, EngineStep::PackageSignature, Sig(engine::SignatureCause::DigestMismatch),
       [](ScriptedHandler& h, const LogMark&) { EXPECT_EQ(h.Count("ShowLicence"), 0); }},
      {"unsigned package", Package("127.0.0.92", "unsigned.msi"), nullptr, 1033, AsIs,
       INST_E_PACKAGE, EngineStep::PackageSignature, Sig(engine::SignatureCause::NoSignature),
       NoEvidence},
      {"untrusted root", Package("127.0.0.93", "untrusted.msi"), nullptr, 1033, AsIs,
       INST_E_PACKAGE, EngineStep::PackageSignature, Sig(engine::SignatureCause::UntrustedChain),
       NoEvidence},
      {"other publisher", Package("127.0.0.94", "otherpub.msi"), nullptr, 1033, AsIs,
       INST_E_PACKAGE, EngineStep::PackageSignature,
       Sig(engine::SignatureCause::PublisherMismatch), NoEvidence},
      {"https link", Link("https://127.0.0.90/packages/valid.msi"), nullptr, 1033,
       StopAtSettings, INST_E_CANCELLED, EngineStep::None, 0,
       [](ScriptedHandler&, const LogMark& m) {
         auto gets = m.Gets("/packages/valid.msi");
         // Host and path are the same for both schemes, so the listener recorded in the log is
         // what proves that TLS was used.
         ASSERT_EQ(gets.size(), 1u);
         EXPECT_NE(gets[0].find("\"listener\": \"https\""), std::string::npos);
       }},
      {"link with a port", Link("http://127.0.0.98:8080/packages/valid.msi"), nullptr, 1033,
       StopAtSettings, INST_E_CANCELLED, EngineStep::None, 0,
       [](ScriptedHandler&, const LogMark& m) {
         auto gets = m.Gets("/packages/valid.msi");
         ASSERT_EQ(gets.size(), 1u);
         // Shows that the port written in the link was used instead of the scheme's default.
         EXPECT_NE(gets[0].find("127.0.0.98:8080"), std::string::npos);
       }},
      {"declined licence", Link(kValid), nullptr, 1033,
       [](ScriptedHandler& h) { h.licenceAnswer = false; }, INST_E_LICENCE_DECLINED,
       EngineStep::None, 0,
       [](ScriptedHandler& h, const LogMark&) { EXPECT_EQ(h.Count("ShowLicence"), 1); }},
      {"no lang.cab: no licence step", Package("127.0.0.95", "nolang.msi"), nullptr,
       1033, StopAtSettings, INST_E_CANCELLED, EngineStep::None, 0,
       [](ScriptedHandler& h, const LogMark&) {
         // Zero licence calls alone would also fit a run that failed earlier; the one GetSettings
         // call shows that the run went past that point.
         EXPECT_EQ(h.Count("ShowLicence"), 0);
         EXPECT_EQ(h.Count("GetSettings"), 1);
       }},
      {"failing package", Package("127.0.0.96", "fail.msi"), nullptr, 1033, AsIs,
       INST_E_INSTALL, EngineStep::None, 0,
       [](ScriptedHandler& h, const LogMark&) {
         // The installer may report several texts, so one that contains the package's message is
         // enough.
         bool seen = false;
         for (auto& e : h.errors)
           seen |= e.find(L"this installation fails on purpose") != std::wstring::npos;
         EXPECT_TRUE(seen) << "the package's error text reaches OnInstallerError";
       }},
      {"package asking for a reboot", Package("127.0.0.97", "reboot.msi"), nullptr,
       1033, AsIs, INST_OK, EngineStep::None, 0,
       [](ScriptedHandler& h, const LogMark&) { EXPECT_EQ(h.Count("OnRebootRequired"), 1); }},
  };
  return rows;
}

class EngineScenario : public ::testing::TestWithParam<size_t> {};

TEST_P(EngineScenario, EndsWithItsCodeAndCause) {
  const Scenario& s = Scenarios()[GetParam()];
  SCOPED_TRACE(s.name);
  ConfigureReply("{" + s.reply + "}");
  SetInstalledVersion(s.installed);
  // Within the table, reboot.msi is the package that a run installs to the end. A further row
  // expecting INST_OK with another package needs that package uninstalled here and after the run
  // as well.
  if (s.result == INST_OK) Uninstall("reboot.msi");
  // Taken after the setup and directly before the run, so the evidence sees the requests of this
  // row and none from earlier rows.
  LogMark mark;
  std::wstring folder;
  EngineCause cause;
  {
    // The inner block ends the engine's life before the folder is looked for below. What is needed
    // later, the cause and the folder name, is copied out first.
    DriverEngine engine;
    engine.userLcid = s.lcid;
    ScriptedHandler handler(&engine);
    s.script(handler);
    engine.SetEventHandler(&handler);
    EXPECT_EQ(engine.Run(nullptr), s.result);
    cause = engine.Cause();
    folder = handler.tempFolderSeen;
    s.evidence(handler, mark);
    // Each run reports its end exactly once, with the same number that Run() returns; this holds
    // for success as well as for failure.
    ASSERT_EQ(handler.runEnds.size(), 1u);
    EXPECT_EQ(handler.runEnds[0], s.result);
  }
  // The tests outside the table do not set an installed version themselves and count on none being
  // there.
  SetInstalledVersion(nullptr);
  if (s.result == INST_OK) Uninstall("reboot.msi");
  EXPECT_EQ(static_cast<int32_t>(cause.step), static_cast<int32_t>(s.step));
  if (s.code >= 0) {
    EXPECT_EQ(cause.code, s.code);
  }
  // An empty name means that the run ended before OnPrepared, so there is no folder to look for.
  if (!folder.empty()) {
    EXPECT_FALSE(Exists(folder)) << "the temporary folder is gone";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EngineScenario,
                         ::testing::Range<size_t>(0, Scenarios().size()));

// ---- whole runs ----

// The VALUE of the NODE named `name` in a settings file's text ("" when none).
std::string NodeValue(const std::string& text, const std::string& name) {
  // Expects NAME to stand before VALUE in the element. An absent node and an empty value both give
  // "".
  size_t at = text.find("NAME=\"" + name + "\"");
  if (at == std::string::npos) return "";
  size_t end = text.find('>', at);
  size_t value = text.find("VALUE=\"", at);
  // A VALUE found behind the element's ">" belongs to a later node, so it counts as none.
  if (value == std::string::npos || value > end) return "";
  // Skips the 7 characters of VALUE=" to reach the first character of the value itself.
  value += 7;
  return text.substr(value, text.find('"', value) - value);
}

// A file that cannot be opened gives "", which makes NodeValue() return "" and the comparisons of
// the caller fail.
std::string ReadText(const std::wstring& path) {
  std::string text;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return text;
  for (int c; (c = fgetc(f)) != EOF;) text += static_cast<char>(c);
  fclose(f);
  return text;
}

TEST(EngineRun, CompleteRunInstallsIntoTheChosenFolder) {
  Uninstall("valid.msi");
  ConfigureReply("{" + Link(kValid) + "}");
  const std::wstring target = L"C:\\ni-engine-test\\complete";
  std::wstring folder;
  {
    DriverEngine engine;
    ScriptedHandler handler(&engine);
    handler.onSettings = [&](InstallSettings* s) {
      // The two switches get different values, so a mix-up between them would show in admin.cfg.
      s->cloudParticipation = 1;
      s->detectUnwanted = 0;
      wcscpy(s->destinationFolder, target.c_str());
    };
    engine.SetEventHandler(&handler);
    EXPECT_EQ(engine.Run(nullptr), INST_OK)
        << "install step " << engine.InstallFailStep() << ", code " << engine.InstallError();
    EXPECT_EQ(handler.Count("ShowLicence"), 1);
    EXPECT_EQ(handler.Count("ShowFinish"), 1);
    folder = handler.tempFolderSeen;
  }
  // This file comes from the package, so finding it here proves that the chosen folder reached the
  // installer.
  EXPECT_TRUE(Exists(target + L"\\readme.txt"));
  // The configuration the package received carries the chosen values.
  const std::string cfg = ReadText(target + L"\\admin.cfg");
  EXPECT_EQ(NodeValue(cfg, "CloudEnabled"), "1") << cfg;
  EXPECT_EQ(NodeValue(cfg, "ScanUnwantedApp"), "0") << cfg;
  EXPECT_FALSE(folder.empty());
  EXPECT_FALSE(Exists(folder));
  Uninstall("valid.msi");
}

// The run's folder is new, protected, and not where a user can plant a link:
// the links planted at the old fixed names (tests/engine/plant_links.py) and
// what they point to stay as they were.
// A per-user value names no host: only machine policy is read.
TEST(EngineRun, UserPolicyValuesAreIgnored) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\Korvan\\NetInstaller", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            0);
  const wchar_t elsewhere[] = L"127.0.0.109";
  // sizeof counts the array with its terminator, which is the byte count that a REG_SZ value
  // needs.
  RegSetValueExW(key, L"VersionServiceHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(elsewhere),
                 sizeof(elsewhere));
  RegCloseKey(key);
  ConfigureReply("{\"version\": \"5.0.0.0\"}");
  LogMark mark;
  {
    DriverEngine engine;
    ScriptedHandler handler(&engine);
    engine.SetEventHandler(&handler);
    EXPECT_EQ(engine.Run(nullptr), INST_E_SAME_VERSION);
    // The host stays the one from the machine policy although the user's key names another. The
    // single POST found below confirms that the request went there too.
    EXPECT_EQ(std::wstring(engine.EngineConfig().versionServiceHost), L"127.0.0.90");
    EXPECT_EQ(std::wstring(engine.EngineConfig().trustedPublisher), L"Korvan Test Publisher");
  }
  EXPECT_EQ(mark.Posts().size(), 1u);
  // The registry outlives the test, so the key is removed again.
  RegDeleteKeyW(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\Korvan\\NetInstaller");
}

TEST(EngineRun, PlantedLinksAreNotFollowed) {
  ConfigureReply("{\"version\": \"5.0.0.0\"}");
  std::wstring folder;
  {
    DriverEngine engine;
    ScriptedHandler handler(&engine);
    engine.SetEventHandler(&handler);
    EXPECT_EQ(engine.Run(nullptr), INST_E_SAME_VERSION);
    folder = handler.tempFolderSeen;
  }
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.find(L"KorvanTempDir-"), folder.rfind(L'\\', folder.size() - 2) + 1);
  const std::wstring outside = LogDir() + L"\\outside\\canary.txt";
  EXPECT_TRUE(Exists(outside)) << "nothing outside the installer's folder is touched";
  wchar_t windows[MAX_PATH];
  // Asks for the shared Windows folder, since GetWindowsDirectoryW may give a per-user one in a
  // terminal session.
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_TRUE(Exists(std::wstring(windows) + L"\\Temp\\KorvanTempDir\\canary.txt"));
}

TEST(EngineRun, RestartAfterAFailedCheckEmptiesTheProxyAndTakesTheUsersBack) {
  ConfigureReply("{\"mode\": \"status500\"}");
  DriverEngine engine;
  ScriptedHandler handler(&engine);
  std::vector<std::wstring> hostsSeen;
  ProxySettings entered{};
  handler.onProxy = [&](ProxySettings* p) {
    // Records the host before replacing it, so the list shows what the engine had read, not what
    // the user entered.
    hostsSeen.push_back(p->host);
    // Like the bridge: what the user entered replaces what was read.
    if (entered.host[0]) *p = entered;
  };
  // Has no effect on the first run, which fails at the version check; it ends the second one with
  // INST_E_CANCELLED before a download starts.
  handler.waitForStart = [] { return false; };
  engine.SetEventHandler(&handler);
  EXPECT_EQ(engine.Run(nullptr), INST_E_VERSION_REQUEST);

  // The user enters a proxy host (not enabled, so the service is still
  // reached directly) and retries.
  wcscpy(entered.host, L"proxy.user.example");
  entered.port = 3128;
  // A marker in the engine's record: if the restart did not empty the record, this name would turn
  // up in hostsSeen[1].
  wcscpy(engine.Proxy()->host, L"left.over.example");
  ConfigureReply("{}");
  // Sends the next Run() through the restart state, which the OnRestart@5 entry below confirms.
  engine.Abort();
  EXPECT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
  EXPECT_TRUE(handler.Called("OnRestart@5"));
  ASSERT_EQ(hostsSeen.size(), 2u);
  EXPECT_EQ(hostsSeen[1], L"") << "the restart emptied the record before it was read anew";
  EXPECT_EQ(std::wstring(engine.Proxy()->host), L"proxy.user.example");
  EXPECT_EQ(engine.Proxy()->port, 3128);
}

// Every REG of the embedded list is tested: a product is reported once per
// key that exists, in the list's order; DetectConflicts repeats it.
TEST(EngineRun, ConflictsAreReportedForEveryKeyFound) {
  // Keys outside the registry's 32/64-bit redirection, so both builds see
  // the same list.
  const wchar_t* keys[] = {L"SYSTEM\\CurrentControlSet\\Services\\avg8wd",
                           L"SYSTEM\\CurrentControlSet\\Services\\ccEvtMgr",
                           L"SYSTEM\\CurrentControlSet\\Services\\Norton Internet Security"};
  for (const wchar_t* k : keys) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, k, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              0);
    RegCloseKey(key);
  }
  struct Collect : ScriptedHandler {
    using ScriptedHandler::ScriptedHandler;
    std::vector<std::wstring> names;
    // ScriptedHandler does not override this call, so the names are collected here, in the order
    // in which the engine reports them.
    void AddConflict(const wchar_t* name) override { names.push_back(name); }
  };
  ConfigureReply("{\"version\": \"5.0.0.0\"}");
  DriverEngine engine;
  Collect handler(&engine);
  engine.SetEventHandler(&handler);
  EXPECT_EQ(engine.Run(nullptr), INST_E_SAME_VERSION);
  // Three keys give three entries. The second and third key belong to the same product, so its
  // name appears twice and is not merged.
  const std::vector<std::wstring> expected = {L"AVG Antivirus or Internet Security",
                                              L"Norton Internet Security",
                                              L"Norton Internet Security"};
  EXPECT_EQ(handler.names, expected);
  // Cleared so that the next comparison shows what DetectConflicts() reports by itself, not a list
  // twice as long.
  handler.names.clear();
  EXPECT_EQ(engine.DetectConflicts(), 0);
  EXPECT_EQ(handler.names, expected);
  for (const wchar_t* k : keys) RegDeleteKeyW(HKEY_LOCAL_MACHINE, k);
}

// ---- the state rules against the real states ----

TEST(EngineRules, RunWithoutHandlerReturnsTwoAndCallsNothing) {
  CNetInstaller engine;
  EXPECT_EQ(engine.Run(nullptr), INST_E_NO_HANDLER);
  EXPECT_EQ(engine.SetEventHandler(nullptr), INST_E_NO_HANDLER);
  // Neither refusal moves the engine: it is still in its first state and can be given a handler
  // afterwards.
  EXPECT_EQ(engine.GetState()->GetId(), STATE_PREPARE);
}

TEST(EngineRules, SuccessorCannotBeInstalledAfterAbort) {
  CNetInstaller engine;
  engine.Abort();
  // The state asked for is not taken over: after Abort() the engine ends up in the restart state
  // instead of the download state.
  engine.SetState(CStateDownload::Instance());
  ASSERT_NE(engine.GetState(), nullptr);
  EXPECT_EQ(engine.GetState()->GetId(), STATE_RESTART);
}

TEST(EngineRules, DiskSpaceRefusalKeepsTheCodeItHad) {
  ConfigureReply("{}");
  DriverEngine engine;
  engine.freeKnown = true;
  engine.freeBytes = 1000;  // the valid package is larger than 250 bytes
  ScriptedHandler handler(&engine);
  engine.SetEventHandler(&handler);
  // INST_OK does not stand for an installation here. The handler answers false to OnNoDiskSpace,
  // and the run stops with its code unchanged, before WaitForStart is asked.
  EXPECT_EQ(engine.Run(nullptr), INST_OK);
  EXPECT_EQ(handler.Count("OnNoDiskSpace"), 1);
  EXPECT_EQ(handler.Count("WaitForStart"), 0);
}

TEST(EngineRules, ChangeLanguageReachesTheVersionCheck) {
  DriverEngine engine;
  ScriptedHandler handler(&engine);
  engine.SetEventHandler(&handler);
  struct Seen {
    // Starting at -1 makes a call that did not take place visible in the comparisons below.
    int32_t same = -1, newer = -1, equal = -1, failed = -1, offered = -1;
    size_t posts = 0;
  } seen;
  // The calls are made from inside WaitForStart because the engine is then still in the
  // preparation, where a change of language is accepted.
  handler.waitForStart = [&] {
    LogMark mark;
    seen.same = engine.ChangeLanguage(engine.Locale()->lcid);
    // Counted right after the first call, since the following ones do send requests.
    seen.posts = mark.Posts().size();
    ConfigureReply("{\"version\": \"4.2.0.0\"}");
    seen.newer = engine.ChangeLanguage(1031);
    ConfigureReply("{\"version\": \"5.0.0.0\"}");
    seen.equal = engine.ChangeLanguage(1036);
    ConfigureReply("{\"mode\": \"status500\"}");
    seen.failed = engine.ChangeLanguage(1040);
    ConfigureReply("{}");
    seen.offered = engine.ChangeLanguage(1049);
    return false;
  };
  ConfigureReply("{}");
  EXPECT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
  EXPECT_EQ(seen.same, INST_OK);
  EXPECT_EQ(seen.posts, 0u) << "the same language must not ask the service";
  EXPECT_EQ(seen.newer, INST_E_NEWER_INSTALLED);
  EXPECT_EQ(seen.equal, INST_E_SAME_VERSION);
  EXPECT_EQ(seen.failed, INST_E_VERSION_REQUEST);
  EXPECT_EQ(seen.offered, INST_OK);
}

TEST(EngineRules, ChangeLanguageIsRefusedOnceThePreparationIsLeft) {
  // A link without a path passes the version check and fails in the download state, which leaves
  // the engine past the preparation without a transfer.
  ConfigureReply("{" + Link("http://127.0.0.90") + "}");
  DriverEngine engine;
  ScriptedHandler handler(&engine);
  engine.SetEventHandler(&handler);
  EXPECT_EQ(engine.Run(nullptr), INST_E_LINK);
  ASSERT_EQ(engine.GetState()->GetId(), STATE_DOWNLOAD);
  LogMark mark;
  // Asking for the current language succeeds even now, because it changes nothing.
  EXPECT_EQ(engine.ChangeLanguage(engine.Locale()->lcid), INST_OK);
  // Picks a language that surely differs from the current one: 1031, or 1049 if 1031 is already
  // set.
  EXPECT_EQ(engine.ChangeLanguage(engine.Locale()->lcid == 1031 ? 1049 : 1031), INST_E_NOT_NOW);
  EXPECT_TRUE(mark.Since().empty());
}

TEST(EngineRules, BannerComesFromTheBannerServiceIntoTheRunsFolder) {
  ConfigureReply("{}");
  DriverEngine engine;
  ScriptedHandler handler(&engine);
  wchar_t path[MAX_PATH] = {};
  // Before a run the banner is refused, so the successful call has to come from inside
  // WaitForStart.
  EXPECT_EQ(engine.GetBanner(path, MAX_PATH), INST_E_NOT_NOW);
  int32_t banner = -1;
  LogMark mark;
  handler.waitForStart = [&] {
    banner = engine.GetBanner(path, MAX_PATH);
    return false;
  };
  engine.SetEventHandler(&handler);
  EXPECT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
  EXPECT_EQ(banner, INST_OK);
  // Position 0 means that the path begins with the run's folder, so the banner was written inside
  // it.
  EXPECT_EQ(std::wstring(path).find(engine.TempFolder()), 0u);
  auto gets = mark.Gets("/banner");
  ASSERT_EQ(gets.size(), 1u);
  // The lng value is the driver's default LCID, 1033, so the banner is requested in the run's
  // language.
  EXPECT_NE(gets[0].find("product=kvt&version=5&lng=1033"), std::string::npos);
}

}  // namespace
