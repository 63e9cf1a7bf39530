// CTransportSSL against the Python TLS peer, through the HTTP message code.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <string>

#include "net/httpmsg.h"
#include "net/tls_transport.h"
#include "tests/net/test_support.h"

using namespace net;
using nettest::Pattern;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new nettest::WinsockEnv);

constexpr const char* kHost = "127.0.0.42";

HttpRequestHead Get(const char* path) { return nettest::KeepAliveGet(kHost, 4431, path); }

// Opens a TLS connection to the peer's port.
void Open(CTransportSSL& t, uint32_t port, const char* name = kHost) {
  ASSERT_EQ(t.SetTlsMode(1, name), 0);
  ASSERT_EQ(t.Connect(kHost, port, 10), 0);
}

// One GET whose body is read with the message code; returns the first error.
int Fetch(CTransportSSL& t, const char* path, std::string* body) {
  HttpResponseHead resp;
  int r = ExchangeOnce(&t, Get(path), nullptr, 0, &resp);
  if (r) return r;
  HttpBodyState st;
  st.transport = &t;
  st.head = &resp;
  for (;;) {
    char buf[32768];
    int n = 0;
    r = ReadBodyPiece(&st, buf, sizeof(buf), &n);
    if (r == HTTP_E_END) return 0;
    if (r) return r;
    body->append(buf, static_cast<size_t>(n));
  }
}

TEST(TlsTransport, ModeOnClosedTransportWaitsForConnect) {
  CTransportSSL t;
  EXPECT_EQ(t.SetTlsMode(1, kHost), 0);
  EXPECT_EQ(t.Layer(), nullptr);
  ASSERT_EQ(t.Connect(kHost, 4431, 10), 0);
  ASSERT_NE(t.Layer(), nullptr);
  // The client hello waits for the first send.
  EXPECT_EQ(t.Layer()->Steps(), 1);
  EXPECT_GT(t.Layer()->Buf(CSslLayer::TOKEN_OUT).GetLength(), 0u);
  EXPECT_EQ(t.ServerName(), L"127.0.0.42");
}

TEST(TlsTransport, ModeOnOpenConnectionStartsAtOnceAndOffDropsLayer) {
  CTransportSSL t;
  ASSERT_EQ(t.Connect(kHost, 4431, 10), 0);
  EXPECT_EQ(t.Layer(), nullptr);
  EXPECT_EQ(t.WriteBuffered("junk", 4), 4);
  ASSERT_EQ(t.SetTlsMode(1, kHost), 0);
  ASSERT_NE(t.Layer(), nullptr);
  // Plain bytes buffered before the switch never reach the TLS peer.
  EXPECT_EQ(t.Pending(), 0u);
  std::string body;
  EXPECT_EQ(Fetch(t, "/bytes/300", &body), 0);
  EXPECT_EQ(body, Pattern(300));
  // Unchanged mode only stores the name.
  EXPECT_EQ(t.SetTlsMode(1, "localhost"), 0);
  EXPECT_EQ(t.Layer()->ServerName(), L"localhost");
  EXPECT_EQ(t.SetTlsMode(0, kHost), 0);
  EXPECT_EQ(t.Layer(), nullptr);
}

struct BodyCase {
  const char* path;
  size_t size;
};
class TlsBodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(TlsBodies, Delivered) {
  CTransportSSL t;
  Open(t, 4431);
  std::string body;
  ASSERT_EQ(Fetch(t, GetParam().path, &body), 0);
  EXPECT_EQ(body, Pattern(GetParam().size));
  // The connection stays usable: a second request on it.
  std::string again;
  ASSERT_EQ(Fetch(t, "/bytes/10", &again), 0);
  EXPECT_EQ(again, Pattern(10));
}

INSTANTIATE_TEST_SUITE_P(Shapes, TlsBodies,
                         ::testing::Values(BodyCase{"/bytes/0", 0}, BodyCase{"/bytes/1", 1},
                                           BodyCase{"/bytes/1048576", 1048576},
                                           BodyCase{"/chunked/70000", 70000},
                                           BodyCase{"/split/50000", 50000}));

TEST(TlsTransport, CoalescedRecordsInOrderThroughReadLine) {
  CTransportSSL t;
  Open(t, 4431);
  HttpResponseHead resp;
  ASSERT_EQ(ExchangeOnce(&t, Get("/coalesce/30"), nullptr, 0, &resp), 0);
  char buf[4096];
  int n = 0;
  ASSERT_EQ(ReadBodyInto(&t, &resp, buf, sizeof(buf), &n), 0);
  std::string want;
  for (int i = 0; i < 30; ++i) {
    char b[8];
    snprintf(b, sizeof(b), "<%04d>", i);
    want += b;
  }
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), want);
}

TEST(TlsTransport, ReceiveNowDoesNotWait) {
  CTransportSSL t;
  Open(t, 4431);
  ASSERT_EQ(t.Send("", 0), 0);  // completes the handshake, sends nothing
  char b[16];
  int n = 5;
  EXPECT_EQ(t.ReceiveNow(b, sizeof(b), &n), HTTP_E_WOULD_BLOCK);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(t.IsOpen());
}

TEST(TlsTransport, ReconnectStartsNewHandshake) {
  CTransportSSL t;
  Open(t, 4431);
  std::string body;
  HttpRequestHead h = Get("/bytes/20");
  h.connection = "close";
  HttpResponseHead resp;
  ASSERT_EQ(ExchangeOnce(&t, h, nullptr, 0, &resp), 0);
  ASSERT_EQ(DrainBody(&t, &resp), 0);
  CloseUnlessKeepAlive(&t, resp);
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(t.Layer(), nullptr);
  ASSERT_EQ(t.Reconnect(), 0);
  ASSERT_NE(t.Layer(), nullptr);
  EXPECT_EQ(t.Layer()->Steps(), 1);
  EXPECT_EQ(Fetch(t, "/bytes/20", &body), 0);
  EXPECT_EQ(body, Pattern(20));
  EXPECT_EQ(t.Reconnect(), 0);  // open: nothing happens
}

// Every failure ends with the documented code, the layer gone and the socket closed.
struct FailCase {
  const char* name;
  uint32_t port;
  const char* path;
  const char* server;
  int exchange;  // result of the request itself
  int body;      // result of reading the body (when the exchange succeeded)
  long status;   // the transport's LastStatus afterwards: the cause
};
class TlsFailures : public ::testing::TestWithParam<FailCase> {};

TEST_P(TlsFailures, CodeAndCleanState) {
  const FailCase& c = GetParam();
  CTransportSSL t;
  Open(t, c.port, c.server);
  HttpResponseHead resp;
  int r = ExchangeOnce(&t, Get(c.path), nullptr, 0, &resp);
  EXPECT_EQ(r, c.exchange);
  if (r == 0) {
    char buf[65536];
    int n = 0;
    EXPECT_EQ(ReadBodyInto(&t, &resp, buf, sizeof(buf), &n), c.body);
  }
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(t.Layer(), nullptr);
  EXPECT_EQ(t.LastStatus(), c.status) << std::hex << t.LastStatus();
  // Later use fails the same way instead of talking in clear.
  EXPECT_EQ(t.Send("x", 1), -1);
  int n = 0;
  char b[4];
  EXPECT_EQ(t.Receive(b, sizeof(b), &n), HTTP_E_RECEIVE);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, TlsFailures,
    ::testing::Values(FailCase{"other_host_cert", 4432, "/bytes/5", kHost, HTTP_E_SEND, 0, CERT_E_CN_NO_MATCH},
                      FailCase{"name_not_in_cert", 4431, "/bytes/5", "example.invalid", HTTP_E_SEND, 0, CERT_E_CN_NO_MATCH},
                      FailCase{"expired", 4433, "/bytes/5", kHost, HTTP_E_SEND, 0, CERT_E_EXPIRED},
                      FailCase{"untrusted", 4434, "/bytes/5", kHost, HTTP_E_SEND, 0, CERT_E_UNTRUSTEDROOT},
                      FailCase{"no_chain", 4435, "/bytes/5", kHost, HTTP_E_SEND, 0, CERT_E_CHAINING},
                      FailCase{"truncated_handshake", 4437, "/bytes/5", kHost, HTTP_E_SEND, 0, SEC_E_INCOMPLETE_MESSAGE},
                      FailCase{"not_tls", 4438, "/bytes/5", kHost, HTTP_E_SEND, 0, SEC_E_ILLEGAL_MESSAGE},
                      FailCase{"garbage_record", 4431, "/garbage", kHost, 0, HTTP_E_RECEIVE, SEC_E_OK},
                      FailCase{"closing_alert_mid_body", 4431, "/alert/2000", kHost, 0, HTTP_E_TRUNCATED, SEC_E_OK},
                      FailCase{"tcp_close_mid_body", 4431, "/cut/2000", kHost, 0, HTTP_E_RECEIVE, SEC_E_OK}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

TEST(TlsTransport, BodyUntilCloseEndsOnlyWithTheClosingAlert) {
  struct {
    const char* path;
    int rc;
    size_t got;
  } cases[] = {{"/eof-alert/3000", 0, 3000}, {"/eof-cut/3000", HTTP_E_RECEIVE, 3000}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    CTransportSSL t;
    Open(t, 4431);
    std::string body;
    EXPECT_EQ(Fetch(t, c.path, &body), c.rc);
    EXPECT_EQ(body, Pattern(c.got));
    EXPECT_FALSE(t.IsOpen());
  }
}

TEST(TlsTransport, ChainSentByServerIsAccepted) {
  CTransportSSL t;
  Open(t, 4436);
  std::string body;
  EXPECT_EQ(Fetch(t, "/bytes/50", &body), 0);
  EXPECT_EQ(body, Pattern(50));
}

TEST(TlsTransport, ConnectFailureKeepsPlainCodes) {
  CTransportSSL t;
  t.SetTlsMode(1, kHost);
  EXPECT_EQ(t.Connect(kHost, 4499, 5), HTTP_E_CONNECT);
  EXPECT_EQ(t.Layer(), nullptr);
  EXPECT_FALSE(t.IsOpen());
}

size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof(pmc);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc));
  // Committed private memory; Wine leaves PrivateUsage at 0 but fills this.
  return pmc.PagefileUsage;
}

// Every failing path frees its context, credential and buffers: many rounds of
// them leave the process's memory and handle count where they were.
TEST(TlsTransport, FailuresLeakNothing) {
  auto round = [] {
    for (uint32_t port : {4432u, 4435u, 4437u, 4438u}) {
      CTransportSSL t;
      Open(t, port);
      std::string body;
      Fetch(t, "/bytes/5", &body);
    }
    for (const char* path : {"/garbage", "/alert/3000", "/cut/3000"}) {
      CTransportSSL t;
      Open(t, 4431);
      std::string body;
      Fetch(t, path, &body);
    }
  };
  for (int i = 0; i < 3; ++i) round();  // warm-up: first-use allocations of the providers
  DWORD handles0 = 0, handles1 = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles0);
  size_t mem0 = PrivateBytes();
  for (int i = 0; i < 25; ++i) round();
  size_t mem1 = PrivateBytes();
  GetProcessHandleCount(GetCurrentProcess(), &handles1);
  // 175 failed connections; a leaked context or buffer set would cost far more.
  EXPECT_LT(mem1 > mem0 ? mem1 - mem0 : 0, size_t(4) << 20) << mem0 << " -> " << mem1;
  ASSERT_GT(mem0, 0u);
  // Where the system counts handles, their number stays too.
  if (handles0 && handles1) {
    EXPECT_LE(handles1, handles0 + 4);
  }
}

}  // namespace
