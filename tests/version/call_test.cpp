// The version service call against the vendor service peer on
// 127.0.0.72:80: the exact request it receives, every outcome of the reply,
// the growing response buffer, the proxy fields, and a service that is down.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/net/test_support.h"
#include "version/call.h"

namespace {

// Registered during static initialisation, so it is in place before the tests run; GoogleTest
// takes ownership of the environment and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new nettest::WinsockEnv);

const wchar_t kService[] = L"127.0.0.72";
const wchar_t kNobody[] = L"127.0.0.79";  // nothing listens there

// Joins the drive, NI_LOG_DIR and the name, then turns slashes round: with /tmp/logs, "reply.json"
// becomes Z:\tmp\logs\reply.json. With the variable unset the path points at the root of the
// drive.
std::string LogPath(const char* name) {
  const char* dir = std::getenv("NI_LOG_DIR");
  std::string path = std::string("Z:") + (dir ? dir : "") + "/" + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The reply the peer sends for the next POSTs (its reply file, read per request).
void Configure(const std::string& json) {
  // Truncating drops the previous reply whole. The stream closes when the function returns, so the
  // text is in the file before the caller's next POST.
  std::ofstream f(LogPath("reply.json"), std::ios::binary | std::ios::trunc);
  f << json;
}

// Reads the log from its start each time, so two counts can be subtracted. Blank lines are skipped
// and a log that cannot be opened counts as empty.
std::vector<std::string> LogLines() {
  std::ifstream f(LogPath("vendor_service.log"));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(f, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The body of the peer's last request, byte for byte.
std::string LastBody() {
  // The log's last line names the request by number, and the body lies in a file with that number.
  std::vector<std::string> lines = LogLines();
  if (lines.empty()) return "(no request)";
  const std::string& last = lines.back();
  size_t at = last.find("\"seq\": ");
  if (at == std::string::npos) return "(no seq)";
  // 7 is the length of the search text "seq": with its quotes and trailing space, so a line
  // holding "seq": 12 leads to vendor_request_12.bin.
  int seq = std::atoi(last.c_str() + at + 7);
  std::ifstream f(LogPath(("vendor_request_" + std::to_string(seq) + ".bin").c_str()),
                  std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// What one VersionCall returned and left behind. The -1 is a code that no test here expects.
struct SCall {
  int32_t rc = -1;
  VersionCallCause cause;
  VersionReply reply{};
  uint32_t capacity = 0;
  size_t requestsSeen = 0;  // by the peer
};

// Runs one call on a freshly initialised reply and collects its results. The capacity goes in by
// pointer and may be changed by the call, so the copy in the result is what tests compare.
SCall Call(const wchar_t* host, const VersionRequest& request,
           uint32_t capacity = sizeof(VersionReply)) {
  SCall c;
  InitVersionReply(&c.reply);
  c.capacity = capacity;
  // The log keeps growing over the tests, so the difference alone belongs to this call: 7 lines
  // before and 9 after mean two requests. Another client of the same peer during the call would
  // spoil the count.
  size_t before = LogLines().size();
  c.rc = VersionCall(host, &c.capacity, &request, nullptr, &c.reply, &c.cause);
  c.requestsSeen = LogLines().size() - before;
  return c;
}

VersionRequest Request(int32_t lcid = 1033) {
  VersionRequest r;
  InitVersionRequest(&r, L"kvt", L"4.2.71.2", lcid, false, nullptr, 0);
  return r;
}

class VersionCallTest : public ::testing::Test {
 protected:
  // Puts an empty configuration back, so a reply set up by one test does not reach the next.
  void TearDown() override { Configure("{}"); }
};

TEST_F(VersionCallTest, SendsTheRequestDocumentAndReadsTheReply) {
  Configure(R"({"version": "5.0.95.0", "link": "http://127.0.0.72/packages/ko.msi",
                "size": "0x1E00000", "linkAlt": "http://alt/", "detailsLink": "http://details/"})");
  VersionRequest request = Request(1031);
  // Offers 5000 bytes; on success the call writes the size of the record back into the capacity.
  SCall c = Call(kService, request, 5000);
  // Stops the test here on failure, since the checks below need a filled reply.
  ASSERT_EQ(c.rc, 0);
  EXPECT_EQ(c.cause.step, VersionCallStep::None);
  EXPECT_EQ(c.capacity, sizeof(VersionReply));
  EXPECT_EQ(std::wstring(c.reply.version), L"5.0.95.0");
  EXPECT_EQ(std::wstring(c.reply.downloadLink), L"http://127.0.0.72/packages/ko.msi");
  EXPECT_EQ(std::wstring(c.reply.downloadLinkAlt), L"http://alt/");
  EXPECT_EQ(std::wstring(c.reply.detailsLink), L"http://details/");
  EXPECT_EQ(c.reply.packageSize, 30u * 1048576u);
  EXPECT_EQ(c.reply.changeLogLength, 0u);
  EXPECT_EQ(c.requestsSeen, 1u);
  EXPECT_EQ(c.cause.requestsSent, 1u);

  // The body is the request document with its NUL, as composed.
  SVersionRequestText text;
  ASSERT_EQ(ComposeVersionRequest(&request, &text), 0);
  EXPECT_EQ(LastBody(), std::string(text.bytes.get(), text.length));
  // DWORD values are written in hexadecimal without a prefix: language 1031 is 0x407.
  EXPECT_NE(LastBody().find("<NODE NAME=\"Language\" VALUE=\"407\" TYPE=\"DWORD\" />"),
            std::string::npos);
  EXPECT_NE(LastBody().find("<NODE NAME=\"Version\" VALUE=\"5.0.0.0\" TYPE=\"STRING\" />"),
            std::string::npos);
  EXPECT_NE(LastBody().find("<NODE NAME=\"Flags\" VALUE=\"9\" TYPE=\"DWORD\" />"),
            std::string::npos);
  // POST to /versioncheckxml on port 80, no content type, direct.
  std::string line = LogLines().back();
  EXPECT_NE(line.find("\"method\": \"POST\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"target\": \"/versioncheckxml\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"Host\": \"127.0.0.72:80\""), std::string::npos) << line;
  EXPECT_EQ(line.find("Content-Type"), std::string::npos) << line;
}

// One peer configuration and what the call must make of it. netCode repeats rc where the exchange
// itself failed and is 0 in the other rows.
struct SOutcome {
  const char* what;
  const char* reply;  // the peer's reply file
  int32_t rc;
  VersionCallStep step;
  VersionReplyFault fault;
  int32_t netCode;
  uint32_t requests;    // sent, and seen by the peer
  uint32_t bufferSize;  // the last one tried
  const wchar_t* version;
  uint32_t size;
};

TEST_F(VersionCallTest, Outcomes) {
  using S = VersionCallStep;
  using F = VersionReplyFault;
  // The response buffer grows fourfold, 131072, 524288, 2097152. A reply that fills the buffer
  // exactly may have been cut, so it is requested again with the next size: 131071 bytes take one
  // request, 131072 take two and 524288 take three. 2097152 bytes fill the last buffer, and with
  // no larger one to try the call ends in ReplyTooLarge.
  const SOutcome cases[] = {
      {"DELETE=1 on the reply", R"({"mode": "delete"})", 5000, S::ReadReply, F::Map, 0, 1,
       131072, L"", 0},
      {"a cut document", R"({"mode": "garbage"})", 5000, S::ReadReply, F::Parse, 0, 1, 131072,
       L"", 0},
      {"an HTML page", R"({"raw": "<html><body>maintenance</body></html>"})", 5000, S::ReadReply,
       F::Parse, 0, 1, 131072, L"", 0},
      {"status 500", R"({"mode": "status500"})", 20017, S::Transact, F::None, 20017, 1, 131072,
       L"", 0},
      {"status 404", R"({"status": 404})", 20011, S::Transact, F::None, 20011, 1, 131072, L"", 0},
      {"fields missing", R"({"raw": "<V><SECTION ID=\"1000103\"><VERSIONREPLY /></SECTION></V>"})",
       0, S::None, F::None, 0, 1, 131072, L"", 0},
      {"other section id", R"({"sectionId": "1000104"})", 5000, S::ReadReply, F::Map, 0, 1,
       131072, L"", 0},
      {"one byte below the first buffer", R"({"pad": 131071})", 0, S::None, F::None, 0, 1,
       131072, L"5.0.95.0", 0x1000},
      {"exactly the first buffer: fetched again", R"({"pad": 131072})", 0, S::None, F::None, 0, 2,
       524288, L"5.0.95.0", 0x1000},
      {"exactly the second buffer", R"({"pad": 524288})", 0, S::None, F::None, 0, 3, 2097152,
       L"5.0.95.0", 0x1000},
      {"one byte below the largest buffer", R"({"pad": 2097151})", 0, S::None, F::None, 0, 3,
       2097152, L"5.0.95.0", 0x1000},
      {"exactly the largest buffer", R"({"pad": 2097152})", 5000, S::ReplyTooLarge, F::None, 0, 3,
       2097152, L"", 0},
      {"more than the largest buffer", R"({"pad": 3000000})", 5000, S::ReplyTooLarge, F::None, 0,
       3, 2097152, L"", 0},
  };
  for (const SOutcome& c : cases) {
    SCOPED_TRACE(c.what);
    // The size is inserted behind the opening brace: {"pad": 131071} becomes {"size": 4096, "pad":
    // 131071}. The padded rows that succeed expect it back as 0x1000.
    std::string json = c.reply;
    // Rows without their own version and size get these.
    if (json.find("\"size\"") == std::string::npos) json.insert(1, "\"size\": 4096, ");
    Configure(json);
    SCall r = Call(kService, Request());
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.cause.step, c.step);
    EXPECT_EQ(r.cause.replyFault, c.fault);
    EXPECT_EQ(r.cause.netCode, c.netCode);
    EXPECT_EQ(r.cause.requestsSent, c.requests);
    // The call's own count and the peer's log must agree, so a repeated fetch is a real second
    // POST.
    EXPECT_EQ(r.requestsSeen, c.requests);
    EXPECT_EQ(r.cause.bufferSize, c.bufferSize);
    // In the failing rows these stay empty and 0, as InitVersionReply left them.
    EXPECT_EQ(std::wstring(r.reply.version), std::wstring(c.version));
    EXPECT_EQ(r.reply.packageSize, c.size);
    // The capacity changes only on success.
    EXPECT_EQ(r.capacity, sizeof(VersionReply));
  }
}

TEST_F(VersionCallTest, RefusedArgumentsSendNothing) {
  VersionRequest request = Request();
  VersionReply reply;
  InitVersionReply(&reply);
  VersionCallCause cause;
  uint32_t small = sizeof(VersionReply) - 1;
  uint32_t enough = sizeof(VersionReply);
  size_t before = LogLines().size();
  EXPECT_EQ(VersionCall(kService, &small, &request, nullptr, &reply, &cause), 7011);
  EXPECT_EQ(cause.step, VersionCallStep::Arguments);
  // A capacity that is refused for being one byte short is not overwritten with the needed size.
  EXPECT_EQ(small, sizeof(VersionReply) - 1);
  EXPECT_EQ(VersionCall(kService, nullptr, &request, nullptr, &reply, &cause), 7011);
  EXPECT_EQ(VersionCall(kService, &enough, nullptr, nullptr, &reply, &cause), 7011);
  EXPECT_EQ(VersionCall(kService, &enough, &request, nullptr, nullptr, &cause), 7011);
  // The cause is optional: the refusal is returned without it too.
  EXPECT_EQ(VersionCall(kService, &enough, &request, nullptr, nullptr, nullptr), 7011);
  // The call before passed no cause, so this still reads what the last call with one left there.
  EXPECT_EQ(cause.requestsSent, 0u);
  EXPECT_EQ(LogLines().size(), before);
}

TEST_F(VersionCallTest, ServiceDownGivesTheNetworkCode) {
  SCall c = Call(kNobody, Request());
  EXPECT_EQ(c.rc, 20003);
  EXPECT_EQ(c.cause.step, VersionCallStep::Transact);
  EXPECT_EQ(c.cause.netCode, 20003);
  // The attempt counts as sent although no peer saw it, so requestsSent is 1 while requestsSeen is
  // 0.
  EXPECT_EQ(c.cause.requestsSent, 1u);
  EXPECT_EQ(c.requestsSeen, 0u);
  EXPECT_EQ(c.reply.version[0], 0);
  // An empty host is the exchange's own refusal.
  VersionRequest request = Request();
  VersionCallCause cause;
  // The failed call above left the capacity at the full record size, so the host is the one
  // argument at fault here.
  EXPECT_EQ(VersionCall(L"", &c.capacity, &request, nullptr, &c.reply, &cause), 20005);
  EXPECT_EQ(cause.step, VersionCallStep::Transact);
}

TEST_F(VersionCallTest, ProxyFromTheRequestRecord) {
  // The peer answers proxy requests too: the request reaches it in absolute
  // form, for the host the call was given.
  Configure(R"({"version": "5.0.96.0", "size": 16})");
  VersionRequest request;
  InitVersionRequest(&request, L"kvt", L"", 1033, false, kService, 80);
  // Names under .invalid never resolve, so this call can succeed only through the proxy in the
  // request.
  SCall c = Call(L"versions.invalid", request);
  ASSERT_EQ(c.rc, 0);
  EXPECT_EQ(std::wstring(c.reply.version), L"5.0.96.0");
  std::string line = LogLines().back();
  EXPECT_NE(line.find("\"target\": \"http://versions.invalid:80/versioncheckxml\""),
            std::string::npos) << line;

  // A record too short to hold the proxy fields goes direct: to the host,
  // where nothing listens.
  InitVersionRequest(&request, L"kvt", L"", 1033, false, kService, 80);
  // The record's size says how far its fields count. Ending it at proxyHost hides the proxy,
  // although the fields are still filled in. The proxy is the running peer, so using it would show
  // up as a logged request instead of 20003.
  request.size = offsetof(VersionRequest, proxyHost);
  c = Call(kNobody, request);
  EXPECT_EQ(c.rc, 20003);
  EXPECT_EQ(c.requestsSeen, 0u);
}

}  // namespace

