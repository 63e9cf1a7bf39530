// The Winsock transport against the local test server: connect, resolver
// errors, refused and unanswered connects, exact wire bytes, buffered
// writing, line reading, keep-alive reuse and the peer closing, staying
// silent or no longer reading.
//
// Not covered here: a host name with two addresses whose first refuses. This
// machine resolves no name to more than one address (localhost is 127.0.0.1
// only), so the fallback to the next address cannot be shown with a real name.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/httpmsg.h"
#include "net/transport.h"
#include "tests/net/test_support.h"

using namespace net;

namespace {

const char kHost[] = "127.0.0.61";
const uint32_t kPort = 18080, kClosePort = 18081, kBlackholePort = 18082, kRefusedPort = 18089;

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &wsa_), 0); }
  void TearDown() override { WSACleanup(); }
  WSADATA wsa_;
};

std::string ReadBody(CTransport& t, HttpResponseHead& r) {
  HttpBodyState st;
  st.transport = &t;
  st.head = &r;
  std::string out;
  char buf[4096];
  int got = 0, rc;
  while ((rc = ReadBodyPiece(&st, buf, sizeof(buf), &got)) == 0) out.append(buf, got);
  EXPECT_EQ(rc, HTTP_E_END);
  return out;
}

HttpRequestHead Get(const char* path) { return nettest::KeepAliveGet(kHost, kPort, path); }

}  // namespace

TEST_F(TransportTest, ConnectErrors) {
  CTransport t;
  EXPECT_EQ(t.Connect(nullptr, kPort, 5), HTTP_E_CONNECT_ARGS);
  EXPECT_EQ(t.Connect("no-such-host.invalid", kPort, 5), HTTP_E_RESOLVE);
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(t.Connect(kHost, kRefusedPort, 5), HTTP_E_CONNECT);
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(t.AddressChain(), nullptr);
  // Nobody accepts on this port's full queue: the connect wait ends at the
  // time-out with a failure.
  EXPECT_EQ(t.Connect(kHost, kBlackholePort, 1), HTTP_E_CONNECT);
  EXPECT_FALSE(t.IsOpen());
  char c;
  int got = 5;
  EXPECT_EQ(t.Receive(&c, 1, &got), HTTP_E_RECEIVE);  // a closed socket fails at once
  EXPECT_EQ(got, 0);
  EXPECT_EQ(t.Send("x", 1), -1);
}

TEST_F(TransportTest, ExchangeOnTheWireAndKeepAlive) {
  CTransport t;
  ASSERT_EQ(t.Connect(kHost, kPort, 10), 0);
  EXPECT_TRUE(t.IsOpen());
  ASSERT_NE(t.AddressChain(), nullptr);
  EXPECT_EQ(t.TimeoutMs(), 10000u);
  HttpResponseHead r;
  HttpRequestHead h = Get("/echo");
  ASSERT_EQ(ExchangeOnce(&t, h, nullptr, 0, &r), 0);
  std::string first = ReadBody(t, r);
  EXPECT_EQ(first.substr(first.find('\n') + 1),
            "GET /echo HTTP/1.1\r\nHost: 127.0.0.61:18080\r\nConnection: Keep-Alive\r\n\r\n");
  CloseUnlessKeepAlive(&t, r);
  ASSERT_TRUE(t.IsOpen());
  // Reconnect on an open transport sends nothing; the next request goes on
  // the same connection.
  EXPECT_EQ(t.Reconnect(), 0);
  ASSERT_EQ(ExchangeOnce(&t, h, nullptr, 0, &r), 0);
  std::string second = ReadBody(t, r);
  EXPECT_EQ(second.substr(0, second.find('\n')), first.substr(0, first.find('\n')));
  EXPECT_EQ(second, first);

  // An HTTP/1.0 answer closes even when it says Keep-Alive; the next
  // exchange reconnects on its own.
  h = Get("/http10");
  ASSERT_EQ(ExchangeOnce(&t, h, nullptr, 0, &r), 0);
  EXPECT_EQ(ReadBody(t, r), "old");
  CloseUnlessKeepAlive(&t, r);
  EXPECT_FALSE(t.IsOpen());
  h = Get("/echo");
  ASSERT_EQ(ExchangeOnce(&t, h, nullptr, 0, &r), 0);
  std::string third = ReadBody(t, r);
  EXPECT_NE(third.substr(0, third.find('\n')), first.substr(0, first.find('\n')));
}

TEST_F(TransportTest, BufferedWritingOfALargeBody) {
  CTransport t;
  ASSERT_EQ(t.Connect(kHost, kPort, 10), 0);
  std::string body(10000, 'b');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('A' + i % 23);
  HttpRequestHead h = Get("/echo");
  h.method = "POST";
  h.contentLength = 10000;
  HttpResponseHead r;
  ASSERT_EQ(ExchangeOnce(&t, h, body.data(), 10000, &r), 0);
  EXPECT_EQ(t.Pending(), 0u);
  std::string echo = ReadBody(t, r);
  ASSERT_GE(echo.size(), 10000u);
  EXPECT_EQ(echo.substr(echo.size() - 10000), body);
  EXPECT_NE(echo.find("Content-Length: 10000\r\n"), std::string::npos);
}

// The same rule over a socket: the server's Location line is read whole
// (the longest kept line) or the message fails and the connection ends.
TEST_F(TransportTest, LongLocationLineFromThePeerIsWholeOrFails) {
  struct Row {
    size_t lineBytes;
    int want;
  };
  const Row rows[] = {
      {CTransport::kLineKeep - 1, 0},
      {9 * 1024, HTTP_E_BAD_RESPONSE},
      {60 * 1024, HTTP_E_BAD_RESPONSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lineBytes);
    const size_t fixed = strlen("Location: http://good.example/") + strlen("evil\r\n");
    const std::string url = "http://good.example/" + std::string(row.lineBytes - fixed, 'a') + "evil";
    const std::string path = "/redirect?code=302&to=" + url;
    CTransport t;
    ASSERT_EQ(t.Connect(kHost, kPort, 10), 0);
    HttpRequestHead h = Get(path.c_str());
    HttpResponseHead r;
    EXPECT_EQ(ExchangeOnce(&t, h, nullptr, 0, &r), row.want == 0 ? HTTP_E_REDIRECT : row.want);
    if (row.want == 0) {
      EXPECT_EQ(std::string(TextOf(r.location)), url);
    } else {
      EXPECT_EQ(r.location.GetLength(), 0u);
      EXPECT_FALSE(t.IsOpen());
    }
  }
}

TEST_F(TransportTest, ReadLineKeepsCrLf) {
  CTransport t;
  ASSERT_EQ(t.Connect(kHost, kPort, 10), 0);
  const char req[] = "GET /len HTTP/1.1\r\nHost: x:1\r\n\r\n";
  ASSERT_EQ(t.WriteBuffered(req, static_cast<int>(strlen(req))), static_cast<int>(strlen(req)));
  ASSERT_EQ(t.Flush(), static_cast<int>(strlen(req)));
  HttpText line = t.ReadLine();
  ASSERT_TRUE(line);
  EXPECT_STREQ(line.get(), "HTTP/1.1 200 OK\r\n");
}

TEST_F(TransportTest, PeerClosingRightAfterAccept) {
  CTransport t;
  ASSERT_EQ(t.Connect(kHost, kClosePort, 10), 0);
  char buf[16];
  int got = 7;
  EXPECT_EQ(t.Receive(buf, sizeof(buf), &got), HTTP_E_END);
  EXPECT_EQ(got, 0);
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(t.AddressChain(), nullptr);
  EXPECT_EQ(t.Reconnect(), 0);  // a new connection to the same place
  EXPECT_TRUE(t.IsOpen());
}

TEST_F(TransportTest, SilentPeerEndsAtTheTimeOut) {
  CTransport t;
  ASSERT_EQ(t.Connect(kHost, kPort, 1), 0);
  // Nothing there yet: the non-waiting receive says so and stays open.
  char buf[16];
  int got = 3;
  EXPECT_EQ(t.ReceiveNow(buf, sizeof(buf), &got), HTTP_E_WOULD_BLOCK);
  EXPECT_TRUE(t.IsOpen());
  const char req[] = "GET /silent HTTP/1.1\r\nHost: x:1\r\n\r\n";
  ASSERT_EQ(t.Send(req, static_cast<int>(strlen(req))), static_cast<int>(strlen(req)));
  EXPECT_EQ(t.Receive(buf, sizeof(buf), &got), HTTP_E_RECEIVE);
  EXPECT_FALSE(t.IsOpen());
  HttpResponseHead r;
  ASSERT_EQ(t.Reconnect(), 0);
  ASSERT_EQ(t.Send(req, static_cast<int>(strlen(req))), static_cast<int>(strlen(req)));
  EXPECT_EQ(ReadResponseHead(&t, &r), HTTP_E_TRUNCATED);
}

// A send waits for room in the socket's buffers no longer than the time-out:
// a peer that stops reading ends a large send at the time-out with a failure,
// and the transport is closed.
TEST_F(TransportTest, PeerThatStopsReadingEndsASendAtTheTimeOut) {
  CTransport t;
  ASSERT_EQ(t.Connect(kHost, kPort, 1), 0);
  const char req[] = "GET /deaf?s=30 HTTP/1.1\r\nHost: x:1\r\n\r\n";
  ASSERT_EQ(t.Send(req, static_cast<int>(strlen(req))), static_cast<int>(strlen(req)));
  // Far more than the two loopback socket buffers hold.
  const int big = 256 << 20;
  std::unique_ptr<char[]> flood(new char[big]());
  const DWORD t0 = GetTickCount();
  EXPECT_EQ(t.Send(flood.get(), big), -1);
  // Ended by the 1 s time-out, not by the peer giving up after 30 s.
  EXPECT_LT(GetTickCount() - t0, 20000u);
  EXPECT_FALSE(t.IsOpen());
}

TEST_F(TransportTest, ConnectReplacesAnOpenConnection) {
  CTransport t;
  ASSERT_EQ(t.Connect(kHost, kPort, 10), 0);
  ASSERT_EQ(t.WriteBuffered("pending", 7), 7);
  ASSERT_EQ(t.Connect(kHost, kPort, 10), 0);
  EXPECT_EQ(t.Pending(), 0u);
  t.Close();
  t.Close();
  EXPECT_FALSE(t.IsOpen());
}
