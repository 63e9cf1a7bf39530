// Challenges answered with Basic and NTLM against real peers: squid with
// basic_ncsa_auth, the NTLM test proxy (which checks the NTLMv2 answer against
// its password), origins asking for server authentication; CONNECT tunnels
// with TLS through both proxies.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/auth.h"
#include "net/auth_base64.h"
#include "net/tls_transport.h"
#include "tests/net/test_support.h"

using namespace net;
using nettest::Logged;
using nettest::Pattern;

namespace {

// The initialiser runs before main, so the environment is registered before the test run starts
// and Winsock is up before the first Connect. GoogleTest owns the object afterwards and deletes it
// itself.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new nettest::WinsockEnv);

constexpr const char* kPeers = "127.0.0.52";
constexpr const char* kSquid = "127.0.0.51";
constexpr const char* kTls = "127.0.0.43";
const wchar_t kUser[] = L"proxyuser";
const wchar_t kPass[] = L"Secret-42";

// ---- platform-free pieces ----------------------------------------------------

TEST(Base64, Rfc4648Vectors) {
  // Lengths 0 to 6 take each remainder modulo 3 at least twice: "f" leaves one byte over and ends
  // in two padding signs, "fo" leaves two and ends in one, "foo" needs none.
  const char* in[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
  const char* out[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
  for (int i = 0; i < 7; ++i) {
    std::string e;
    ASSERT_TRUE(Base64Append(&e, in[i], strlen(in[i])));
    EXPECT_EQ(e, out[i]);
    std::string d;
    EXPECT_TRUE(Base64Decode(out[i], &d)) << out[i];
    EXPECT_EQ(d, in[i]);
  }
}

TEST(Base64, WhitespaceSkippedStrayCharactersRefused) {
  std::string d;
  EXPECT_TRUE(Base64Decode(" Zm9v\r\n YmFy\t", &d));
  EXPECT_EQ(d, "foobar");
  // The refusals differ in kind: a character outside the alphabet, a lone fifth character that
  // holds only 6 bits, data after padding inside a group and after a finished group, too much
  // padding, the URL alphabet's minus, and bytes above 127, which are negative where char is
  // signed.
  for (const char* bad : {"Zm9v!YmFy", "Zm9vY", "Zm=v", "Zg==Zg==", "Z===", "Zm9v-", "\xc3\xa9Zm9v"})
    EXPECT_FALSE(Base64Decode(bad, &d)) << bad;
}

TEST(Basic, UserColonPassword) {
  // The wanted texts are the Base64 of user, colon and password: dXNlcjo= is "user:", and Og== is
  // the lone colon that two null pointers give, so null counts as empty text.
  struct {
    const char* user;
    const char* pass;
    const char* want;
  } cases[] = {{"Aladdin", "open sesame", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
               {"user", "", "Basic dXNlcjo="},
               {nullptr, nullptr, "Basic Og=="}};
  for (auto& c : cases) {
    AuthValues v;
    // The last argument picks the field: true fills proxy and leaves server empty, false then
    // fills server in the same object.
    ASSERT_EQ(BasicAuthorization(&v, c.user, c.pass, true), 0);
    EXPECT_EQ(v.proxy, c.want);
    EXPECT_TRUE(v.server.empty());
    ASSERT_EQ(BasicAuthorization(&v, c.user, c.pass, false), 0);
    EXPECT_EQ(v.server, c.want);
  }
}

TEST(Challenge, ChooseTable) {
  // The rows fix these rules: NTLM wins over Basic in either order, scheme names match in any
  // letter case after leading blanks, and a name must match as a whole word, so "Basically" and
  // "NTLMv9" choose nothing. The data is what follows the blanks after the name.
  struct {
    std::vector<const char*> list;
    int scheme;
    const char* data;
  } cases[] = {
      {{"Basic realm=\"x\"", "NTLM"}, AUTH_SCHEME_NTLM, ""},
      {{"NTLM", "Basic realm=\"x\""}, AUTH_SCHEME_NTLM, ""},
      {{"NTLM TlRMTVNTUAAC"}, AUTH_SCHEME_NTLM, "TlRMTVNTUAAC"},
      {{"  ntlm \t TlRM"}, AUTH_SCHEME_NTLM, "TlRM"},
      {{"Basic \t realm=x"}, AUTH_SCHEME_BASIC, "realm=x"},
      {{"Fancy realm=x"}, AUTH_SCHEME_NONE, ""},
      {{"Basically realm=x", "NTLMv9 x"}, AUTH_SCHEME_NONE, ""},
      {{"Negotiate", "Digest realm=x"}, AUTH_SCHEME_NONE, ""},
      {{}, AUTH_SCHEME_NONE, ""},
  };
  for (auto& c : cases) {
    CChallengeList list;
    for (const char* s : c.list) list.Add(s, strlen(s));
    // Starts as junk so that the rows wanting an empty text show that the output is cleared, even
    // when no scheme is chosen.
    std::string data = "junk";
    EXPECT_EQ(ChooseChallenge(list, &data), c.scheme) << (c.list.empty() ? "" : c.list[0]);
    EXPECT_EQ(data, c.data);
  }
}

// ---- against the peers ---------------------------------------------------------

HttpRequestHead ProxyGet(const std::string& target, const char* path) {
  HttpRequestHead h;
  h.method = "GET";
  h.scheme = 0;
  // This and proxyConnection make it a request for a proxy; the Challenges test sets both to null
  // to ask an origin directly. The port below is the origin's, while the proxy's own port goes to
  // Connect.
  h.absoluteHost = kPeers;
  h.port = 8080;
  h.path = path;
  h.host = kPeers;
  h.connection = "Keep-Alive";
  h.proxyConnection = "Keep-Alive";
  (void)target;
  return h;
}

struct Outcome {
  int rc = -1;
  std::string body;
};

// Runs one exchange without a request body and copies the answer out of a local buffer. The head
// and the values are references because the exchange writes to them, and a caller passes the same
// values on to its next request. Pass reused as true only when the connection has already carried
// an exchange: with an NTLM marker in the values, false starts a new handshake and true sends the
// request without credentials.
Outcome Through(CTransportSSL& t, const HttpCredentials& cred, HttpRequestHead& head, AuthValues& values,
            bool reused = false) {
  Outcome r;
  HttpResponseHead resp;
  char buf[65536];
  int stored = 0;
  AuthBodySink sink{buf, static_cast<int>(sizeof(buf)), &stored};
  r.rc = AuthenticatedExchange(&t, &cred, &head, &values, nullptr, 0, &resp, AuthBodyMode::IntoBuffer, sink,
                               reused, nullptr);
  // The stored count is used only after success, so a failed exchange leaves the body empty.
  if (r.rc == 0) r.body.assign(buf, static_cast<size_t>(stored));
  return r;
}

HttpCredentials ProxyCreds(const wchar_t* user = kUser, const wchar_t* pass = kPass) {
  HttpCredentials c;
  c.proxyUser = user;
  c.proxyPassword = pass;
  return c;
}

TEST(ProxyAuth, SquidBasicAnsweredAndCarried) {
  CTransportSSL t;
  ASSERT_EQ(t.Connect(kSquid, 3128, 10), 0);
  auto cred = ProxyCreds();
  HttpRequestHead h = ProxyGet("", "/bytes/300");
  AuthValues v;
  Outcome r = Through(t, cred, h, v);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.body, Pattern(300));
  // Basic stays whole and goes with every later request.
  EXPECT_EQ(v.proxy.rfind("Basic ", 0), 0u);
  ASSERT_NE(h.proxyAuthorization, nullptr);
  // A fresh head has no authorization of its own, so the second request can get the Basic text
  // only from the values kept in v.
  HttpRequestHead again = ProxyGet("", "/bytes/7");
  // The proxy may have closed the connection after the first answer, so reused follows the
  // transport's real state here instead of being fixed.
  Outcome r2 = Through(t, cred, again, v, t.IsOpen());
  EXPECT_EQ(r2.rc, 0);
  EXPECT_EQ(r2.body, Pattern(7));
}

TEST(ProxyAuth, SquidWrongPasswordIsProxyAuthError) {
  CTransportSSL t;
  ASSERT_EQ(t.Connect(kSquid, 3128, 10), 0);
  auto cred = ProxyCreds(kUser, L"wrong");
  HttpRequestHead h = ProxyGet("", "/bytes/3");
  AuthValues v;
  // A second refusal of the same Basic credentials has to end the exchange with the proxy's error
  // code.
  EXPECT_EQ(Through(t, cred, h, v).rc, HTTP_E_PROXY_AUTH);
}

TEST(ProxyAuth, NtlmAnsweredAndConnectionStaysAuthenticated) {
  CTransportSSL t;
  ASSERT_EQ(t.Connect(kPeers, 3101, 10), 0);
  auto cred = ProxyCreds();
  HttpRequestHead h = ProxyGet("", "/bytes/500");
  AuthValues v;
  // The log keeps growing over all tests, so the lines of this test are found by counting from
  // here. Another client on port 3101 at the same time would upset the indexes below.
  const size_t b = Logged("3101").size();
  Outcome r = Through(t, cred, h, v);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.body, Pattern(500));
  // An NTLM answer fits one challenge only, so the scheme name is kept in place of the answer.
  EXPECT_EQ(v.proxy, "NTLM");  // the marker only
  ASSERT_TRUE(t.IsOpen());
  HttpRequestHead again = ProxyGet("", "/bytes/9");
  Outcome r2 = Through(t, cred, again, v, /*reused=*/true);
  EXPECT_EQ(r2.rc, 0);
  EXPECT_EQ(r2.body, Pattern(9));
  auto log = Logged("3101");
  // Three lines come from the first exchange (plain, negotiate, answer) and one from the second,
  // which needs no handshake.
  ASSERT_EQ(log.size(), b + 4);
  EXPECT_NE(log[b].find("proxy-auth=- "), std::string::npos);       // sent without credentials
  EXPECT_NE(log[b + 1].find("proxy-auth=NTLM "), std::string::npos);  // negotiate
  EXPECT_NE(log[b + 2].find("proxy-auth=NTLM "), std::string::npos);  // answer
  EXPECT_NE(log[b + 3].find("/bytes/9 HTTP/1.1 proxy-auth=- "), std::string::npos);  // same connection: none
}

TEST(ProxyAuth, NtlmRenegotiatesOnFreshConnection) {
  // A carried NTLM marker on a new connection runs the handshake first.
  CTransportSSL t;
  ASSERT_EQ(t.Connect(kPeers, 3101, 10), 0);
  // The user name has a domain before a forward slash, and the handshake must succeed with it in
  // this form.
  auto cred = ProxyCreds(L"TESTDOM/proxyuser", kPass);
  HttpRequestHead h = ProxyGet("", "/bytes/11");
  AuthValues v;
  v.proxy = "NTLM";
  size_t before = Logged("3101").size();
  Outcome r = Through(t, cred, h, v, false);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.body, Pattern(11));
  auto log = Logged("3101");
  // Two lines, not three: with the marker set, the plain request that would only draw a 407 is
  // left out, and the negotiate message comes first.
  ASSERT_EQ(log.size(), before + 2);
  EXPECT_NE(log[before].find("proxy-auth=NTLM "), std::string::npos);
}

// One peer and the result it must lead to. The port is given twice, as a number for Connect and as
// text to pick the peer's lines from the log. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct ChallengeCase {
  const char* name;
  const char* host;
  uint32_t port;
  const char* logPort;
  bool proxy;
  const wchar_t* password;
  int rc;
  size_t requests;  // as the peer saw them (0: not checked)
};
class Challenges : public ::testing::TestWithParam<ChallengeCase> {};

TEST_P(Challenges, Result) {
  const ChallengeCase& c = GetParam();
  CTransportSSL t;
  ASSERT_EQ(t.Connect(c.host, c.port, 10), 0);
  HttpCredentials cred;
  // Both pairs get the same account, so the expected code alone tells whose challenge failed:
  // HTTP_E_PROXY_AUTH for a proxy, HTTP_E_AUTH for an origin.
  cred.user = kUser;
  cred.password = c.password;
  cred.proxyUser = kUser;
  cred.proxyPassword = c.password;
  HttpRequestHead h = ProxyGet("", "/bytes/64");
  if (!c.proxy) {
    h.absoluteHost = nullptr;
    h.proxyConnection = nullptr;
    h.port = c.port;
  }
  AuthValues v;
  size_t before = c.requests ? Logged(c.logPort).size() : 0;
  Outcome r = Through(t, cred, h, v);
  EXPECT_EQ(r.rc, c.rc);
  if (r.rc == 0) {
    EXPECT_EQ(r.body, Pattern(64));
  }
  if (c.requests) {
    EXPECT_EQ(Logged(c.logPort).size() - before, c.requests);
  }
}

// The request counts show where an exchange stops. A full NTLM handshake takes 3 (plain,
// negotiate, answer), also when the password is wrong; Basic takes 2; an unknown scheme stops
// after 1, as there is nothing to answer with. A higher count would mean a retry after a final
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Peers, Challenges,
    ::testing::Values(
        ChallengeCase{"ntlm_wrong_password", kPeers, 3101, "3101", true, L"nope", HTTP_E_PROXY_AUTH, 3},
        ChallengeCase{"basic_and_ntlm_uses_ntlm", kPeers, 3102, "3102", true, kPass, 0, 3},
        ChallengeCase{"answered_407_twice", kPeers, 3103, "3103", true, kPass, HTTP_E_PROXY_AUTH, 2},
        ChallengeCase{"unknown_scheme_only", kPeers, 3104, "3104", true, kPass, HTTP_E_PROXY_AUTH, 1},
        ChallengeCase{"huge_challenge_header", kPeers, 3105, "3105", true, kPass, HTTP_E_PROXY_AUTH, 2},
        ChallengeCase{"base64_with_stray_characters", kPeers, 3106, "3106", true, kPass, HTTP_E_PROXY_AUTH, 2},
        ChallengeCase{"no_challenge", kPeers, 3107, "3107", true, kPass, 0, 1},
        ChallengeCase{"server_ntlm", kPeers, 8081, "8081", false, kPass, 0, 3},
        ChallengeCase{"server_ntlm_wrong_password", kPeers, 8081, "8081", false, L"x", HTTP_E_AUTH, 3},
        ChallengeCase{"server_basic", kPeers, 8082, "8082", false, kPass, 0, 2},
        ChallengeCase{"server_unknown_scheme_only", kPeers, 8083, "8083", false, kPass, HTTP_E_AUTH, 1}),
    [](const ::testing::TestParamInfo<ChallengeCase>& i) { return std::string(i.param.name); });

TEST(ProxyAuth, BothOffersAnsweredWithNtlm) {
  CTransportSSL t;
  ASSERT_EQ(t.Connect(kPeers, 3102, 10), 0);
  auto cred = ProxyCreds();
  HttpRequestHead h = ProxyGet("", "/bytes/5");
  AuthValues v;
  ASSERT_EQ(Through(t, cred, h, v).rc, 0);
  auto log = Logged("3102");
  // Must stop the test when it fails, because back() on an empty vector is undefined.
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(log.back().find("proxy-auth=NTLM "), std::string::npos);
}

TEST(ProxyAuth, GetWithBodyOrPostWithQueryRefused) {
  // Never connected: the error has to come from the arguments alone, first a GET with a body, then
  // a POST with a query.
  CTransportSSL t;
  HttpRequestHead h = ProxyGet("", "/x");
  AuthValues v;
  HttpResponseHead resp;
  EXPECT_EQ(AuthenticatedExchange(&t, nullptr, &h, &v, "b", 1, &resp, AuthBodyMode::LeftForStream, {}, false,
                                  nullptr),
            HTTP_E_INVALID);
  h.method = "POST";
  h.query = "a=b";
  EXPECT_EQ(AuthenticatedExchange(&t, nullptr, &h, &v, nullptr, 0, &resp, AuthBodyMode::LeftForStream, {}, false,
                                  nullptr),
            HTTP_E_INVALID);
}

// ---- CONNECT, then TLS to the server through the tunnel -----------------------

struct TunnelCase {
  const char* name;
  const char* proxy;
  uint32_t port;
};
class Tunnels : public ::testing::TestWithParam<TunnelCase> {};

// The transport connects to the proxy, while the head names the server behind it. OpenTunnel gets
// the proxy to connect there, and the GET then runs over TLS inside the tunnel.
TEST_P(Tunnels, TlsThroughTunnel) {
  const TunnelCase& c = GetParam();
  CTransportSSL t;
  ASSERT_EQ(t.Connect(c.proxy, c.port, 10), 0);
  auto cred = ProxyCreds();
  HttpRequestHead h;
  h.method = "GET";
  h.host = kTls;
  h.port = 4431;
  h.path = "/bytes/2000";
  h.connection = "Keep-Alive";
  AuthValues v;
  // Set after Connect and before OpenTunnel, with the name of the server at the tunnel's end, not
  // of the proxy.
  ASSERT_EQ(t.SetTlsMode(1, kTls), 0);
  ASSERT_EQ(OpenTunnel(&t, &cred, h, &v), 0);
  ASSERT_EQ(t.TlsMode(), 1);
  ASSERT_NE(t.Layer(), nullptr);
  // A separate, empty set for the request inside the tunnel, so that what was made for the proxy
  // in v does not go on to the server.
  AuthValues inside;
  Outcome r = Through(t, cred, h, inside);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.body, Pattern(2000));
  EXPECT_TRUE(t.Layer() && t.Layer()->Established());
}

INSTANTIATE_TEST_SUITE_P(Proxies, Tunnels,
                         ::testing::Values(TunnelCase{"squid_basic", kSquid, 3128},
                                           TunnelCase{"ntlm", kPeers, 3101}),
                         [](const ::testing::TestParamInfo<TunnelCase>& i) { return std::string(i.param.name); });

TEST(Tunnel, CertificateOfTunnelledServerStillChecked) {
  CTransportSSL t;
  ASSERT_EQ(t.Connect(kSquid, 3128, 10), 0);
  auto cred = ProxyCreds();
  HttpRequestHead h;
  h.method = "GET";
  h.host = kTls;
  h.port = 4432;  // certificate for another host
  h.path = "/bytes/1";
  AuthValues v;
  t.SetTlsMode(1, kTls);
  // The tunnel itself opens without error; the wrong certificate shows only in the first exchange
  // through it, as HTTP_E_SEND with the transport closed.
  ASSERT_EQ(OpenTunnel(&t, &cred, h, &v), 0);
  AuthValues inside;
  EXPECT_EQ(Through(t, cred, h, inside).rc, HTTP_E_SEND);
  EXPECT_FALSE(t.IsOpen());
}

// Port 3103 keeps answering 407, and OpenTunnel must pass on that specific code.
TEST(Tunnel, RefusedConnectKeepsCode) {
  CTransportSSL t;
  ASSERT_EQ(t.Connect(kPeers, 3103, 10), 0);
  auto cred = ProxyCreds();
  HttpRequestHead h;
  h.method = "GET";
  h.host = kTls;
  h.port = 4431;
  h.path = "/";
  AuthValues v;
  t.SetTlsMode(1, kTls);
  EXPECT_EQ(OpenTunnel(&t, &cred, h, &v), HTTP_E_PROXY_AUTH);
}

}  // namespace
