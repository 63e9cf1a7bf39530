// The HTTP operations with TLS and proxies: https targets, redirects between
// http and https, absolute targets through squid and the NTLM test proxy,
// CONNECT then TLS, and the proxy's own connection failures.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/httpops.h"
#include "net/tls_reuse.h"
#include "tests/net/test_support.h"

using namespace net;
using nettest::Logged;
using nettest::Pattern;

namespace {

// Runs whole HTTP operations against local test peers and checks the result code, the body and,
// for authentication, what the peers logged. Table rows describe a target with its proxy and
// credentials, and one helper opens, reads and closes the stream for them, so a failure at open
// and one in mid-body come back the same way. The log checks compare a peer's log before and after
// an operation, which works only while no other client talks to that peer. The last two tests send
// a request body in one call and read it back as an echo.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new nettest::WinsockEnv);

const wchar_t kTlsHost[] = L"127.0.0.44";  // TLS peer on 4431.. and plain origin on 8080
const wchar_t kOtherTls[] = L"127.0.0.45";  // TLS peer on port 443
const wchar_t kSquid[] = L"127.0.0.53";
const wchar_t kNtlm[] = L"127.0.0.54";

// Rows fill this by position, so a new member belongs at the end, with a default, or the values in
// existing rows would shift. The pointers are borrowed and have to stay valid through the
// download.
struct Target {
  const wchar_t* host;
  uint32_t port;
  const wchar_t* path;
  bool secure;
  const wchar_t* proxy = nullptr;
  uint32_t proxyPort = 0;
  // The defaults go into the credentials even when no proxy is set. A direct download thus carries
  // a proxy password, which lets a test see that an origin answering 407 does not get it. A row
  // that wants none writes nullptr twice.
  const wchar_t* proxyUser = L"proxyuser";
  const wchar_t* proxyPassword = L"Secret-42";
  const wchar_t* user = nullptr;
  const wchar_t* password = nullptr;
  CTlsReuse* reuse = nullptr;
};

// HttpOpen, every piece read, HttpClose; the first failure's code.
int Download(const Target& t, std::string* body) {
  HttpEndpoint e;
  e.host = t.host;
  e.port = t.port;
  e.path = t.path;
  e.secure = t.secure ? 1 : 0;
  e.proxyHost = t.proxy;
  e.proxyPort = t.proxyPort;
  e.tlsReuse = t.reuse;
  HttpCredentials c;
  c.proxyUser = t.proxyUser;
  c.proxyPassword = t.proxyPassword;
  c.user = t.user;
  c.password = t.password;
  HttpStream* s = nullptr;
  int rc = HttpOpen(&e, &c, nullptr, &s);
  if (rc != 0) {
    EXPECT_EQ(s, nullptr);
    return rc;
  }
  // HttpRead is given no capacity, so the buffer has to be of the full piece size. Being static
  // keeps it off the stack but shares it between calls, so two threads must not run this helper at
  // once.
  static char buf[kHttpReadPiece];
  int n = 0;
  while ((rc = HttpRead(s, buf, &n)) == 0) body->append(buf, static_cast<size_t>(n));
  // The stream is closed after a read error too, and pieces that came before the error stay in the
  // body.
  EXPECT_EQ(HttpClose(s), 0);
  return rc == HTTP_E_END ? 0 : rc;
}

struct OpsCase {
  const char* name;
  Target target;
  int rc;
  size_t size;  // expected body (pattern bytes) when rc is 0
};
class SecureOps : public ::testing::TestWithParam<OpsCase> {};

// A failing row checks the code alone, since bytes may have arrived before the failure, as with an
// alert in mid-body. The body is compared inside EXPECT_TRUE so that a mismatch does not print up
// to 300000 bytes.
TEST_P(SecureOps, Download) {
  const OpsCase& c = GetParam();
  std::string body;
  EXPECT_EQ(Download(c.target, &body), c.rc);
  if (c.rc == 0) {
    EXPECT_EQ(body.size(), c.size);
    EXPECT_TRUE(body == Pattern(c.size));
  }
}

// The expected code tells how far a row gets. The TLS handshake runs with the first send, so a bad
// certificate shows as HTTP_E_SEND, with or without a tunnel, while damage after it shows as
// HTTP_E_RECEIVE or HTTP_E_TRUNCATED. Redirect rows check the final body: http_to_https_same_host
// starts on 8080 and must end with the 77 bytes from 4431.
INSTANTIATE_TEST_SUITE_P(
    Paths, SecureOps,
    ::testing::Values(
        OpsCase{"https_direct", {kTlsHost, 4431, L"/bytes/300000", true}, 0, 300000},
        OpsCase{"https_chunked", {kTlsHost, 4431, L"/chunked/70001", true}, 0, 70001},
        OpsCase{"https_split_records", {kTlsHost, 4431, L"/split/30000", true}, 0, 30000},
        OpsCase{"https_cert_other_host", {kTlsHost, 4432, L"/bytes/5", true}, HTTP_E_SEND, 0},
        OpsCase{"https_truncated_handshake", {kTlsHost, 4437, L"/bytes/5", true}, HTTP_E_SEND, 0},
        OpsCase{"https_alert_mid_body", {kTlsHost, 4431, L"/alert/5000", true}, HTTP_E_TRUNCATED, 0},
        OpsCase{"https_garbage_record", {kTlsHost, 4431, L"/garbage", true}, HTTP_E_RECEIVE, 0},
        OpsCase{"http_to_https_same_host",
                {kTlsHost, 8080, L"/redirect?https://127.0.0.44:4431/bytes/77", false}, 0, 77},
        OpsCase{"http_to_https_other_host_443",
                {kTlsHost, 8080, L"/redirect?https://127.0.0.45/bytes/33", false}, 0, 33},
        OpsCase{"https_to_http_kept",
                {kTlsHost, 4431, L"/redirect?http://127.0.0.44:8080/bytes/12", true}, 0, 12},
        OpsCase{"squid_http", {kTlsHost, 8080, L"/bytes/500", false, kSquid, 3128}, 0, 500},
        OpsCase{"squid_https_tunnel", {kTlsHost, 4431, L"/bytes/40000", true, kSquid, 3128}, 0, 40000},
        OpsCase{"squid_https_tunnel_443", {kOtherTls, 443, L"/bytes/41", true, kSquid, 3128}, 0, 41},
        OpsCase{"squid_tunnel_cert_other_host", {kTlsHost, 4432, L"/bytes/5", true, kSquid, 3128}, HTTP_E_SEND, 0},
        OpsCase{"squid_without_credentials",
                {kTlsHost, 8080, L"/bytes/5", false, kSquid, 3128, nullptr, nullptr}, HTTP_E_PROXY_AUTH, 0},
        OpsCase{"squid_wrong_password",
                {kTlsHost, 4431, L"/bytes/5", true, kSquid, 3128, L"proxyuser", L"bad"}, HTTP_E_PROXY_AUTH, 0},
        OpsCase{"squid_http_to_https",
                {kTlsHost, 8080, L"/redirect?https://127.0.0.44:4431/bytes/66", false, kSquid, 3128}, 0, 66},
        OpsCase{"squid_https_to_http",
                {kTlsHost, 4431, L"/redirect?http://127.0.0.44:8080/bytes/67", true, kSquid, 3128}, 0, 67},
        OpsCase{"squid_https_to_other_https",
                {kTlsHost, 4431, L"/redirect?https://127.0.0.45/bytes/68", true, kSquid, 3128}, 0, 68},
        OpsCase{"ntlm_proxy_https_tunnel", {kTlsHost, 4431, L"/bytes/2500", true, kNtlm, 3101}, 0, 2500},
        OpsCase{"proxy_407_twice", {kTlsHost, 8080, L"/bytes/5", false, kNtlm, 3103}, HTTP_E_PROXY_AUTH, 0},
        OpsCase{"proxy_407_twice_connect", {kTlsHost, 4431, L"/bytes/5", true, kNtlm, 3103}, HTTP_E_PROXY_AUTH, 0},
        OpsCase{"proxy_unknown_scheme", {kTlsHost, 8080, L"/bytes/5", false, kNtlm, 3104}, HTTP_E_PROXY_AUTH, 0},
        OpsCase{"proxy_not_resolvable",
                {kTlsHost, 4431, L"/bytes/5", true, L"no-such-proxy.invalid", 3128}, HTTP_E_PROXY_RESOLVE, 0},
        OpsCase{"proxy_refuses", {kTlsHost, 4431, L"/bytes/5", true, kNtlm, 3999}, HTTP_E_PROXY_CONNECT, 0},
        OpsCase{"proxy_port_zero", {kTlsHost, 8080, L"/bytes/5", false, kNtlm, 0}, HTTP_E_PROXY_CONNECT, 0}),
    [](const ::testing::TestParamInfo<OpsCase>& i) { return std::string(i.param.name); });

// Operations sharing one CTlsReuse: one credential for all, and a server's
// certificate checked in full once; a different certificate (wrong name,
// expired, untrusted) is never answered from memory. Each row: the result,
// the body, and the checks answered from memory so far.
TEST(SecureOps, TlsWorkSharedAcrossOperations) {
  CTlsReuse reuse;
  // Hits are a running total, so the order of the steps matters. The first step gives 0, the
  // second is answered from memory and gives 1, and the three bad certificates leave it at 1. The
  // tunnel step then reaches 2, which also shows that failed checks for the same host did not push
  // out the good certificate.
  struct Step {
    const char* name;
    Target target;
    int rc;
    size_t size;
    unsigned hits;
  } steps[] = {
      {"first_full_check", {kTlsHost, 4431, L"/bytes/70000", true}, 0, 70000, 0},
      {"second_from_memory", {kTlsHost, 4431, L"/bytes/70001", true}, 0, 70001, 1},
      {"other_name_checked", {kTlsHost, 4432, L"/bytes/5", true}, HTTP_E_SEND, 0, 1},
      {"expired_checked", {kTlsHost, 4433, L"/bytes/5", true}, HTTP_E_SEND, 0, 1},
      {"untrusted_checked", {kTlsHost, 4434, L"/bytes/5", true}, HTTP_E_SEND, 0, 1},
      {"through_tunnel_from_memory", {kTlsHost, 4431, L"/bytes/40000", true, kSquid, 3128}, 0, 40000, 2},
      {"third_from_memory", {kTlsHost, 4431, L"/chunked/70001", true}, 0, 70001, 3},
  };
  // Holding this pointer keeps the credential alive to the end, so the final comparison cannot
  // match a new object that happens to get the same address.
  std::shared_ptr<CSslCredential> first = reuse.Credential(SSL_PROTO_CLIENT_DEFAULT);
  ASSERT_TRUE(first && first->Acquired());
  for (Step& st : steps) {
    st.target.reuse = &reuse;
    std::string body;
    EXPECT_EQ(Download(st.target, &body), st.rc) << st.name;
    // Failed steps are compared too: their size is 0, so not one byte may be delivered when the
    // certificate is refused.
    EXPECT_EQ(body.size(), st.size) << st.name;
    EXPECT_TRUE(body == Pattern(st.size)) << st.name;
    EXPECT_EQ(reuse.Hits(), st.hits) << st.name;
  }
  // Every connection used the one credential.
  EXPECT_EQ(reuse.Credential(SSL_PROTO_CLIENT_DEFAULT), first);
}

TEST(SecureOps, NtlmProxyConnectionReusedWithoutAnswer) {
  // The redirect keeps the proxy connection (both targets http): the second
  // request on it carries no Proxy-Authorization line.
  const size_t before = Logged("3101").size();
  std::string body;
  ASSERT_EQ(Download({kTlsHost, 8080, L"/redirect?http://127.0.0.44:8080/bytes/20", false, kNtlm, 3101}, &body), 0);
  EXPECT_EQ(body, Pattern(20));
  auto log = Logged("3101");
  // Three requests for the redirect, the last carrying the NTLM answer, and one for its target
  // make four. The count must hold before the entries are indexed, hence ASSERT.
  ASSERT_EQ(log.size(), before + 4);
  EXPECT_NE(log[before + 2].find("/redirect?"), std::string::npos);
  EXPECT_NE(log[before + 2].find("proxy-auth=NTLM "), std::string::npos);
  EXPECT_NE(log[before + 3].find("GET http://127.0.0.44:8080/bytes/20 HTTP/1.1 proxy-auth=- "), std::string::npos);
}

TEST(SecureOps, ServerChallenges) {
  const wchar_t* user = L"proxyuser";
  const wchar_t* pass = L"Secret-42";
  // The requests are those the origin logs for one download: 2 when one answer settles the
  // challenge, 3 when the exchange takes another round, 1 when no answer is given. A wrong
  // password also stays at 2, so a refused answer is not sent again. Rows without a log port have
  // their count ignored.
  struct {
    const char* logPort;
    Target target;
    int rc;
    size_t requests;
  } cases[] = {
      {"8082", {kTlsHost, 8082, L"/bytes/21", false, nullptr, 0, nullptr, nullptr, user, pass}, 0, 2},
      {"8081", {kTlsHost, 8081, L"/bytes/22", false, nullptr, 0, nullptr, nullptr, user, pass}, 0, 3},
      {"8081", {kTlsHost, 8081, L"/bytes/22", false, kSquid, 3128, L"proxyuser", L"Secret-42", user, pass}, 0, 3},
      {"8083", {kTlsHost, 8083, L"/bytes/23", false, nullptr, 0, nullptr, nullptr, user, pass}, HTTP_E_AUTH, 1},
      {"8082", {kTlsHost, 8082, L"/bytes/21", false, nullptr, 0, nullptr, nullptr, user, L"bad"}, HTTP_E_AUTH, 2},
      // The server closes with its challenge: the tunnel is opened again.
      {nullptr, {kTlsHost, 4431, L"/basic-close/24", true, kSquid, 3128, L"proxyuser", L"Secret-42", user, pass}, 0, 0},
      {nullptr, {kTlsHost, 4431, L"/basic-close/25", true, nullptr, 0, nullptr, nullptr, user, pass}, 0, 0},
      {nullptr, {kTlsHost, 4431, L"/basic-close/26", true, kNtlm, 3101, L"proxyuser", L"Secret-42", user, pass}, 0, 0},
      {nullptr, {kTlsHost, 4431, L"/basic-close/5", true, kSquid, 3128, L"proxyuser", L"Secret-42", user, L"x"},
       HTTP_E_AUTH, 0},
  };
  for (auto& c : cases) {
    size_t before = c.logPort ? Logged(c.logPort).size() : 0;
    std::string body;
    EXPECT_EQ(Download(c.target, &body), c.rc) << (c.logPort ? c.logPort : "") << c.target.path;
    if (c.rc == 0) {
      EXPECT_EQ(body, Pattern(body.size()));
      // The pattern is compared at the body's own length, which an empty body would pass too. The
      // smallest good row has 21 bytes, so this bound catches that.
      EXPECT_GT(body.size(), 20u);
    }
    if (c.logPort) {
      EXPECT_EQ(Logged(c.logPort).size() - before, c.requests) << c.logPort;
    }
  }
}

// Every request head the TLS peer received, in order.
std::vector<std::string> TlsHeads() {
  const char* dir = std::getenv("NI_LOG_DIR");
  // Wine maps Z: to the root of the host's file system by default, so the variable is expected to
  // hold a Unix path. When it is unset, the log is looked for directly under that root.
  std::string path = std::string("Z:") + (dir ? dir : "") + "/tls_server.log";
  for (char& c : path)
    if (c == '/') c = '\\';
  // Binary mode matters: text mode would turn each CR LF into LF and the search for the blank line
  // would find nothing. A file that cannot be opened reads as empty and gives no heads.
  std::ifstream f(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> heads;
  for (size_t at = 0; at < all.size();) {
    // A last head without its blank line is incomplete and is not counted.
    size_t end = all.find("\r\n\r\n", at);
    if (end == std::string::npos) break;
    heads.push_back(all.substr(at, end + 4 - at));
    at = end + 4;
  }
  return heads;
}

TEST(SecureOps, CredentialsGoOnlyToTheirPeer) {
  const wchar_t* user = L"proxyuser";
  const wchar_t* pass = L"Secret-42";
  const wchar_t kOther[] = L"127.0.0.120";  // origin-basic on 8092, origin-407 on 8093
  struct {
    const char* name;
    Target target;
    int rc;
    const char* logPort;  // the plain peer that must have seen no answer (null: the TLS peer)
    // One request means the challenge went unanswered; a second one would carry the answer. The
    // last row is the control: the same credentials are used, in 2 requests, when the challenge
    // comes from the host they were given for.
    size_t requests;
  } cases[] = {
      // An origin inside a tunnel answers 407: it is not the proxy.
      {"tunnel_origin_407_squid", {kTlsHost, 4431, L"/proxy-auth", true, kSquid, 3128}, HTTP_E_PROXY_AUTH, nullptr, 1},
      {"tunnel_origin_407_ntlm", {kTlsHost, 4431, L"/proxy-auth", true, kNtlm, 3101}, HTTP_E_PROXY_AUTH, nullptr, 1},
      // Without a proxy every 407 comes from the origin.
      {"direct_origin_407", {kOther, 8093, L"/bytes/5", false}, HTTP_E_PROXY_AUTH, "8093", 1},
      // Server credentials stay with the host and scheme they were given for.
      {"redirect_other_host_401",
       {kTlsHost, 8080, L"/redirect?http://127.0.0.120:8092/bytes/21", false, nullptr, 0, nullptr, nullptr, user, pass},
       HTTP_E_AUTH, "8092", 1},
      {"redirect_https_to_http_401",
       {kTlsHost, 4431, L"/redirect?http://127.0.0.44:8082/bytes/21", true, nullptr, 0, nullptr, nullptr, user, pass},
       HTTP_E_AUTH, "8082", 1},
      {"same_origin_answered", {kOther, 8092, L"/bytes/21", false, nullptr, 0, nullptr, nullptr, user, pass}, 0, "8092", 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = c.logPort ? Logged(c.logPort).size() : TlsHeads().size();
    std::string body;
    EXPECT_EQ(Download(c.target, &body), c.rc);
    if (c.logPort) {
      auto log = Logged(c.logPort);
      ASSERT_EQ(log.size() - before, c.requests);
      if (c.rc != 0) {
        EXPECT_NE(log[before].find("proxy-auth=- auth=-"), std::string::npos) << log[before];
      } else {
        EXPECT_EQ(body, Pattern(21));
      }
    } else {
      auto heads = TlsHeads();
      ASSERT_EQ(heads.size() - before, c.requests);
      EXPECT_EQ(heads[before].rfind("GET /proxy-auth HTTP/1.1\r\n", 0), 0u) << heads[before];
      // The row supplies proxy credentials for the CONNECT; they must not appear again inside the
      // tunnel.
      EXPECT_EQ(heads[before].find("Proxy-Authorization"), std::string::npos) << heads[before];
    }
  }
}

TEST(SecureOps, TransactOverHttps) {
  HttpEndpoint e;
  e.host = kTlsHost;
  e.port = 4431;
  e.path = L"/echo";
  e.secure = 1;
  HttpRequestData d;
  const char doc[] = "<VERSIONREQUEST/>";
  d.body = doc;
  // The terminating null is not part of the body: the array has 18 bytes and 17 are sent, which
  // the Content-Length check below confirms.
  d.bodyLength = sizeof(doc) - 1;
  d.contentType = L"text/xml";
  char buf[4096];
  d.response = buf;
  // Goes in as the buffer's capacity and comes back as the length received, so it has to be set
  // before the call.
  d.responseLength = sizeof(buf);
  ASSERT_EQ(HttpTransact(&e, nullptr, &d), 0);
  std::string echo(buf, d.responseLength);
  EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echo;
  EXPECT_NE(echo.find("Host: 127.0.0.44:4431\r\n"), std::string::npos);
  EXPECT_NE(echo.find("Content-Length: 17\r\n"), std::string::npos);
}

TEST(SecureOps, TransactThroughSquidTunnel) {
  HttpEndpoint e;
  e.host = kTlsHost;
  e.port = 4431;
  e.path = L"/echo";
  e.secure = 1;
  e.proxyHost = kSquid;
  e.proxyPort = 3128;
  HttpCredentials c;
  c.proxyUser = L"proxyuser";
  c.proxyPassword = L"Secret-42";
  HttpRequestData d;
  d.body = "x";
  d.bodyLength = 1;
  char buf[4096];
  d.response = buf;
  d.responseLength = sizeof(buf);
  ASSERT_EQ(HttpTransact(&e, &c, &d), 0);
  std::string echo(buf, d.responseLength);
  // Inside the tunnel: origin form, no proxy lines.
  EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echo;
  // The prefix covers any header whose name begins with Proxy-, not just the one with the
  // credentials.
  EXPECT_EQ(echo.find("Proxy-"), std::string::npos) << echo;
}

}  // namespace
