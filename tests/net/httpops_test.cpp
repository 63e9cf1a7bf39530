// The HTTP operations against two local test servers (127.0.0.62 and .63):
// downloads by length, chunked and until close, redirects between hosts, the
// cache-bypass repetition, every error code the operations can return, the
// plain proxy path, and memory that stays flat whatever the body's size.
//
// The silent peers use the operation with a 2-second time-out instead of the
// shipped 20 and 60 seconds (detail::RunOperation); nothing else differs.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/httpops.h"

using namespace net;

namespace {

const wchar_t kA[] = L"127.0.0.62";
const wchar_t kB[] = L"127.0.0.63";
const uint32_t kPort = 18080, kClosePort = 18081, kRefusedPort = 18089;

class Ops : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &wsa_), 0); }
  void TearDown() override { WSACleanup(); }
  WSADATA wsa_;
};

HttpEndpoint At(const wchar_t* path, const wchar_t* host = kA, uint32_t port = kPort) {
  HttpEndpoint e;
  e.host = host;
  e.port = port;
  e.path = path;
  return e;
}

// Opens, reads everything (with HttpRead, or HttpReadSome when a larger
// capacity is given), closes. Returns HttpOpen's code or the final read's
// code when it is not the end.
int Fetch(const HttpEndpoint& e, std::string* body, const wchar_t* query = nullptr,
          uint32_t timeout = kOpenTimeout, int capacity = kHttpReadPiece) {
  HttpRequestData d;
  d.query = query;
  HttpStream* s = nullptr;
  int rc = timeout == kOpenTimeout ? HttpOpen(&e, nullptr, &d, &s)
                                   : detail::RunOperation(false, &e, nullptr, &d, timeout, &s);
  if (rc != 0) {
    EXPECT_EQ(s, nullptr);
    return rc;
  }
  EXPECT_NE(s, nullptr);
  std::vector<char> buf(static_cast<size_t>(capacity));
  auto read = [&](int* got) {
    return capacity == kHttpReadPiece ? HttpRead(s, buf.data(), got)
                                      : HttpReadSome(s, buf.data(), capacity, got);
  };
  int got = 0;
  while ((rc = read(&got)) == 0) {
    EXPECT_GT(got, 0);
    EXPECT_LE(got, capacity);
    body->append(buf.data(), static_cast<size_t>(got));
  }
  EXPECT_EQ(got, 0);
  int after = read(&got);
  EXPECT_EQ(after, HTTP_E_INVALID);  // a finished or failed stream
  EXPECT_EQ(s->phase, HttpPhase::Failed);
  EXPECT_EQ(HttpClose(s), 0);
  return rc == HTTP_E_END ? 0 : rc;
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i & 0xFF);
  return s;
}

// Requests the server logged, one per line ("conn=<id> <METHOD> <target> | headers").
std::vector<std::string> Log(const char* host) {
  std::vector<std::string> lines;
  const char* dir = getenv("NI_LOG_DIR");
  if (!dir) return lines;
  std::string path = std::string("Z:") + dir + "/http-" + host + "-18080.log";
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return lines;
  char line[8192];
  while (fgets(line, sizeof(line), f)) lines.emplace_back(line);
  fclose(f);
  return lines;
}
std::vector<std::string> LogWith(const char* host, const std::string& needle) {
  std::vector<std::string> out;
  for (const std::string& l : Log(host))
    if (l.find(needle) != std::string::npos) out.push_back(l);
  return out;
}
std::string ConnOf(const std::string& line) { return line.substr(0, line.find(' ')); }

std::string Hex(const std::string& s) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

// ------------------------------------------------------------- downloads

TEST_F(Ops, BodiesByLengthChunkedAndUntilClose) {
  struct Case {
    const wchar_t* path;
    std::string body;
  } cases[] = {{L"/len?n=100000", Pattern(100000)},
               {L"/chunked", "hello" + Pattern(26)},
               {L"/close", Pattern(3000)},
               {L"/http10", "old"},
               {L"/interim", "after-100"},
               {L"/204", ""},
               {L"/loop?n=10", "loop done"}};
  for (const Case& c : cases) {
    std::string body;
    EXPECT_EQ(Fetch(At(c.path), &body), 0) << c.path;
    EXPECT_EQ(body, c.body) << c.path;
  }
}

TEST_F(Ops, RequestOnTheWire) {
  std::string body;
  ASSERT_EQ(Fetch(At(L"echo"), &body, L"product=a b/c&lng=1033"), 0);
  EXPECT_EQ(body.substr(body.find('\n') + 1),
            "GET /echo?product=a%20b%2Fc&lng=1033 HTTP/1.1\r\nHost: 127.0.0.62:18080\r\n"
            "Connection: Keep-Alive\r\n\r\n");
  body.clear();
  HttpEndpoint root = At(nullptr);
  EXPECT_EQ(Fetch(root, &body), HTTP_E_NOT_FOUND);  // "/" is served as an unknown path
  EXPECT_FALSE(LogWith("127.0.0.62", " GET / |").empty());
}

TEST_F(Ops, EndedStreams) {
  HttpEndpoint e = At(L"/204");
  HttpStream* s = nullptr;
  ASSERT_EQ(HttpOpen(&e, nullptr, nullptr, &s), 0);
  std::vector<char> buf(kHttpReadPiece);
  int got = 5;
  EXPECT_EQ(HttpRead(s, buf.data(), &got), HTTP_E_END);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(HttpRead(s, buf.data(), &got), HTTP_E_INVALID);
  EXPECT_EQ(HttpClose(s), 0);

  e = At(L"/len");
  ASSERT_EQ(HttpOpen(&e, nullptr, nullptr, &s), 0);
  EXPECT_EQ(HttpRead(s, nullptr, &got), HTTP_E_INVALID);  // fails the stream
  EXPECT_EQ(HttpRead(s, buf.data(), &got), HTTP_E_INVALID);
  EXPECT_EQ(HttpClose(s), 0);

  // A piece smaller than HttpRead's is refused and fails the stream.
  ASSERT_EQ(HttpOpen(&e, nullptr, nullptr, &s), 0);
  EXPECT_EQ(HttpReadSome(s, buf.data(), kHttpReadPiece - 1, &got), HTTP_E_INVALID);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(s->phase, HttpPhase::Failed);
  EXPECT_EQ(HttpReadSome(s, buf.data(), kHttpReadPiece, &got), HTTP_E_INVALID);
  EXPECT_EQ(HttpClose(s), 0);

  EXPECT_EQ(HttpRead(nullptr, buf.data(), &got), HTTP_E_INVALID);
  EXPECT_EQ(HttpReadSome(nullptr, buf.data(), kHttpReadPiece, &got), HTTP_E_INVALID);
  EXPECT_EQ(HttpClose(nullptr), HTTP_E_INVALID);
  EXPECT_EQ(HttpOpen(nullptr, nullptr, nullptr, &s), HTTP_E_INVALID);
  EXPECT_EQ(HttpOpen(&e, nullptr, nullptr, nullptr), HTTP_E_INVALID);
  HttpEndpoint empty = At(L"/", L"");
  EXPECT_EQ(HttpOpen(&empty, nullptr, nullptr, &s), HTTP_E_INVALID);
}

TEST_F(Ops, TruncatedAndStalledBodies) {
  std::string body;
  EXPECT_EQ(Fetch(At(L"/short?n=10&send=4"), &body), HTTP_E_TRUNCATED);
  EXPECT_EQ(body, Pattern(4));
  body.clear();
  EXPECT_EQ(Fetch(At(L"/stall"), &body, nullptr, 2), HTTP_E_RECEIVE);
  EXPECT_EQ(body, "abcd");
  body.clear();
  // Large pieces go straight to the socket: the same ends.
  EXPECT_EQ(Fetch(At(L"/short?n=200000&send=150000"), &body, nullptr, kOpenTimeout, 1 << 20),
            HTTP_E_TRUNCATED);
  EXPECT_TRUE(body == Pattern(150000));
  body.clear();
  EXPECT_EQ(Fetch(At(L"/stall"), &body, nullptr, 2, 1 << 20), HTTP_E_RECEIVE);
  EXPECT_EQ(body, "abcd");
  body.clear();
  // A head that never comes: the connection ended inside the head.
  EXPECT_EQ(Fetch(At(L"/silent"), &body, nullptr, 2), HTTP_E_TRUNCATED);
  EXPECT_EQ(Fetch(At(L"/", kA, kClosePort), &body), HTTP_E_TRUNCATED);
}

// ---------------------------------------------------------------- errors

TEST_F(Ops, StatusCodes) {
  struct Case {
    int status;
    int rc;
  } cases[] = {{404, HTTP_E_NOT_FOUND}, {300, HTTP_E_NOT_FOUND}, {304, HTTP_E_NOT_FOUND},
               {202, HTTP_E_CLIENT},    {206, HTTP_E_CLIENT},    {400, HTTP_E_CLIENT},
               {305, HTTP_E_USE_PROXY}, {401, HTTP_E_AUTH},      {403, HTTP_E_FORBIDDEN},
               {405, HTTP_E_METHOD},    {407, HTTP_E_PROXY_AUTH}, {500, HTTP_E_SERVER},
               {503, HTTP_E_SERVER},    {201, HTTP_E_INVALID}};  // 201 is a redirect; no Location
  for (const Case& c : cases) {
    std::wstring path = L"/status?code=" + std::to_wstring(c.status) + L"&body=some%20body";
    std::string body;
    EXPECT_EQ(Fetch(At(path.c_str()), &body), c.rc) << c.status;
  }
}

TEST_F(Ops, ConnectErrors) {
  std::string body;
  EXPECT_EQ(Fetch(At(L"/", kA, kRefusedPort), &body), HTTP_E_CONNECT);
  EXPECT_EQ(Fetch(At(L"/", L"no-such-host.invalid"), &body), HTTP_E_RESOLVE);
  HttpEndpoint e = At(L"/len");
  e.proxyHost = L"no-such-proxy.invalid";
  e.proxyPort = 3128;
  EXPECT_EQ(Fetch(e, &body), HTTP_E_PROXY_RESOLVE);
  e.proxyHost = kA;
  e.proxyPort = kRefusedPort;
  EXPECT_EQ(Fetch(e, &body), HTTP_E_PROXY_CONNECT);
}

TEST_F(Ops, MalformedAnswers) {
  struct Case {
    std::string raw;
    int rc;
  } cases[] = {
      {"HTTP/1.1 OK\r\nContent-Length: 0\r\n\r\n", HTTP_E_BAD_RESPONSE},
      {"HTTP/x 200 OK\r\n\r\n", HTTP_E_BAD_RESPONSE},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n", HTTP_E_BAD_RESPONSE},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n", HTTP_E_BAD_RESPONSE},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", HTTP_E_BAD_RESPONSE},
      {"HTTP/1.1 302 F\r\nLocation: http://127.0.0.63:x/\r\nContent-Length: 0\r\n\r\n",
       HTTP_E_BAD_RESPONSE},
      {"HTTP/1.1 302 F\r\nLocation: http://127.0.0.63:70000/\r\nContent-Length: 0\r\n\r\n",
       HTTP_E_BAD_RESPONSE},
      {"HTTP/1.1 302 F\r\nLocation: ftp://127.0.0.63/\r\nContent-Length: 0\r\n\r\n",
       HTTP_E_BAD_URL},
      {"HTTP/1.1 302 F\r\nLocation: /relative\r\nContent-Length: 0\r\n\r\n", HTTP_E_BAD_URL},
      {"HTTP/1.1 302 F\r\nLocation: http:///x\r\nContent-Length: 0\r\n\r\n", HTTP_E_BAD_URL},
      {"HTTP/1.1 302 F\r\nLocation:\r\nContent-Length: 0\r\n\r\n", HTTP_E_INVALID},
      {"HTTP/1.1 200 OK\r\nContent-Le", HTTP_E_TRUNCATED},
      {"", HTTP_E_TRUNCATED},
  };
  for (const Case& c : cases) {
    std::wstring path = L"/raw?hex=" + Wide(Hex(c.raw));
    std::string body;
    EXPECT_EQ(Fetch(At(path.c_str()), &body), c.rc) << c.raw;
  }
  std::string body;
  EXPECT_EQ(Fetch(At(L"/bighead?n=300"), &body), HTTP_E_BAD_RESPONSE);
  EXPECT_EQ(Fetch(At(L"/longline?n=200000"), &body), HTTP_E_BAD_RESPONSE);
}

// ------------------------------------------------------------- redirects

TEST_F(Ops, RedirectsToAnotherHost) {
  struct Case {
    const wchar_t* path;
    const char* marker;
  } cases[] = {{L"/redirect?code=301&to=http://127.0.0.63:18080/len?n=301", "n=301"},
               {L"/redirect?code=302&to=HTTP://127.0.0.63:18080/len?n=302", "n=302"},
               {L"/redirect?code=307&lower=1&to=http://127.0.0.63:18080/len?n=307", "n=307"}};
  for (const Case& c : cases) {
    std::string body;
    EXPECT_EQ(Fetch(At(c.path), &body), 0) << c.path;
    EXPECT_EQ(body, Pattern(static_cast<size_t>(atoi(c.marker + 2)))) << c.path;
    std::vector<std::string> seen = LogWith("127.0.0.63", std::string("/len?") + c.marker);
    ASSERT_EQ(seen.size(), 1u) << c.path;
    EXPECT_NE(seen[0].find("Host: 127.0.0.63:18080"), std::string::npos);
  }
  std::string body;
  EXPECT_EQ(Fetch(At(L"/noloc"), &body), HTTP_E_INVALID);
  EXPECT_EQ(Fetch(At(L"/loop?n=11"), &body), HTTP_E_TOO_MANY_RETRIES);
  // To https on a host with nothing on 443: the TLS connection cannot be made.
  EXPECT_EQ(Fetch(At(L"/redirect?code=302&to=https://127.0.0.63/"), &body), HTTP_E_CONNECT);
}

TEST_F(Ops, BypassRepetition) {
  std::string body;
  ASSERT_EQ(Fetch(At(L"/bypass?id=three&count=3"), &body), 0);
  EXPECT_EQ(body, "send 4");
  std::vector<std::string> sends = LogWith("127.0.0.62", "id=three&");
  ASSERT_EQ(sends.size(), 4u);
  for (const std::string& l : sends) EXPECT_EQ(ConnOf(l), ConnOf(sends[0]));  // kept alive

  EXPECT_EQ(Fetch(At(L"/bypass?id=ten&count=10"), &body), HTTP_E_TOO_MANY_RETRIES);
  EXPECT_EQ(LogWith("127.0.0.62", "id=ten&").size(), 10u);

  body.clear();
  ASSERT_EQ(Fetch(At(L"/bypass?id=old&count=2&v10=1"), &body), 0);
  sends = LogWith("127.0.0.62", "id=old&");
  ASSERT_EQ(sends.size(), 3u);
  EXPECT_NE(ConnOf(sends[0]), ConnOf(sends[1]));  // HTTP/1.0 closes every time
  EXPECT_NE(ConnOf(sends[1]), ConnOf(sends[2]));
}

// ----------------------------------------------------------------- proxy

TEST_F(Ops, PlainProxyPath) {
  HttpEndpoint e = At(L"/echo", kB);
  e.proxyHost = kA;
  e.proxyPort = kPort;
  std::string body;
  ASSERT_EQ(Fetch(e, &body), 0);
  EXPECT_EQ(body.substr(body.find('\n') + 1),
            "GET http://127.0.0.63:18080/echo HTTP/1.1\r\nHost: 127.0.0.63:18080\r\n"
            "Connection: Keep-Alive\r\nProxy-Connection: Keep-Alive\r\n\r\n");
  // An http to http redirect keeps the proxy connection.
  e.path = L"/redirect?code=302&to=http://127.0.0.63:18080/echo?via=proxy";
  body.clear();
  ASSERT_EQ(Fetch(e, &body), 0);
  std::vector<std::string> hops = LogWith("127.0.0.62", "http://127.0.0.63:18080/");
  ASSERT_GE(hops.size(), 3u);
  EXPECT_NE(hops.back().find("/echo?via=proxy"), std::string::npos);
  EXPECT_EQ(ConnOf(hops[hops.size() - 1]), ConnOf(hops[hops.size() - 2]));
  EXPECT_TRUE(LogWith("127.0.0.63", "via=proxy").empty());  // never went direct
}

// --------------------------------------------------------------- transact

TEST_F(Ops, TransactPostsAndReadsIntoTheBuffer) {
  std::vector<char> buf(131072);
  HttpEndpoint e = At(L"/echo");
  HttpRequestData d;
  d.body = "<doc/>";
  d.bodyLength = 6;
  d.contentType = L"text/xml";
  d.response = buf.data();
  d.responseLength = static_cast<uint32_t>(buf.size());
  ASSERT_EQ(HttpTransact(&e, nullptr, &d), 0);
  std::string answer(buf.data(), d.responseLength);
  EXPECT_EQ(answer.substr(answer.find('\n') + 1),
            "POST /echo HTTP/1.1\r\nHost: 127.0.0.62:18080\r\nContent-Type: text/xml\r\n"
            "Content-Length: 6\r\nConnection: Keep-Alive\r\n\r\n<doc/>");

  // Exactly the capacity: the caller takes it as too small.
  e = At(L"/len?n=131072");
  d.responseLength = static_cast<uint32_t>(buf.size());
  ASSERT_EQ(HttpTransact(&e, nullptr, &d), 0);
  EXPECT_EQ(d.responseLength, 131072u);
  EXPECT_EQ(std::string(buf.data(), 131072), Pattern(131072));
  e = At(L"/len?n=200000");
  d.responseLength = static_cast<uint32_t>(buf.size());
  ASSERT_EQ(HttpTransact(&e, nullptr, &d), 0);
  EXPECT_EQ(d.responseLength, 131072u);

  // A POST that is redirected goes again with its body.
  e = At(L"/redirect?code=307&to=http://127.0.0.63:18080/echo?posted=1");
  d.responseLength = static_cast<uint32_t>(buf.size());
  ASSERT_EQ(HttpTransact(&e, nullptr, &d), 0);
  answer.assign(buf.data(), d.responseLength);
  EXPECT_NE(answer.find("POST /echo?posted=1 HTTP/1.1\r\n"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.size() - 6), "<doc/>");

  d.query = L"a=b";
  d.responseLength = static_cast<uint32_t>(buf.size());
  EXPECT_EQ(HttpTransact(&e, nullptr, &d), HTTP_E_INVALID);
  EXPECT_EQ(d.responseLength, 0u);
  d.query = nullptr;
  e = At(L"/status?code=404&body=gone");
  d.responseLength = static_cast<uint32_t>(buf.size());
  EXPECT_EQ(HttpTransact(&e, nullptr, &d), HTTP_E_NOT_FOUND);
  EXPECT_EQ(d.responseLength, 0u);
  d.response = nullptr;
  d.responseLength = 10;
  EXPECT_EQ(HttpTransact(&e, nullptr, &d), HTTP_E_INVALID);
  EXPECT_EQ(HttpTransact(&e, nullptr, nullptr), HTTP_E_INVALID);
}
// Bodies whose ends fall on every side of the 32 KiB pieces and of the
// read-ahead buffer, read in HttpRead's pieces and in larger ones: just below
// the size received straight into the caller's buffer (served from the
// read-ahead), at it and at the engine's block (received directly, after
// the bytes the head's reading left in the read-ahead). Content and order
// byte-exact, no piece above its capacity, chunked bodies too.
TEST_F(Ops, BodiesAroundPieceAndReadAheadBoundaries) {
  const size_t piece = kHttpReadPiece;
  const size_t ahead = 1u << 20;  // CTransport's read-ahead
  const size_t sizes[] = {1,         piece - 1, piece,     piece + 1,     2 * piece - 1,
                          2 * piece, ahead - 1, ahead,     ahead + 1,     ahead + piece + 1,
                          2 * ahead - 1, 2 * ahead + 7};
  const int capacities[] = {kHttpReadPiece, kHttpDirectRead - 1, kHttpDirectRead, 1 << 20};
  for (int capacity : capacities) {
    for (size_t n : sizes) {
      std::string body;
      std::wstring path = L"/len?n=" + std::to_wstring(n);
      EXPECT_EQ(Fetch(At(path.c_str()), &body, nullptr, kOpenTimeout, capacity), 0)
          << n << " in " << capacity;
      EXPECT_EQ(body.size(), n) << capacity;
      EXPECT_TRUE(body == Pattern(n)) << "body of " << n << " bytes differs in " << capacity;
    }
    std::string body;
    EXPECT_EQ(Fetch(At(L"/chunked"), &body, nullptr, kOpenTimeout, capacity), 0) << capacity;
    EXPECT_EQ(body, "hello" + Pattern(26)) << capacity;
  }
}

// ---------------------------------------------------------------- memory

TEST_F(Ops, MemoryStaysFlatForAnyBodySize) {
  auto peak = []() {
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return pmc.PeakWorkingSetSize;
  };
  auto download = [](const wchar_t* path) {
    HttpEndpoint e = At(path);
    HttpStream* s = nullptr;
    EXPECT_EQ(HttpOpen(&e, nullptr, nullptr, &s), 0);
    if (!s) return 0ull;
    static char buf[kHttpReadPiece];
    unsigned long long total = 0;
    int got = 0, rc;
    while ((rc = HttpRead(s, buf, &got)) == 0) total += static_cast<unsigned>(got);
    EXPECT_EQ(rc, HTTP_E_END);
    HttpClose(s);
    return total;
  };
  EXPECT_EQ(download(L"/file?n=1048576"), 1048576ull);
  size_t before = peak();
  EXPECT_EQ(download(L"/file?n=134217728"), 134217728ull);
  size_t after = peak();
  EXPECT_LT(after - before, static_cast<size_t>(2 << 20)) << before << " -> " << after;
}

// ------------------------------------------------------------- leaks

TEST_F(Ops, FailuresLeaveNoHandleBehind) {
  // Every path out of an operation releases its socket. Wine reports no
  // process handle count, but it hands out the lowest free handle: a socket
  // made after the operations gets the same value as one made before them
  // only when nothing was left open in between.
  auto round = []() {
    std::string body;
    const wchar_t* paths[] = {L"/raw?hex=485454502f312e31204f4b0d0a0d0a",  // "HTTP/1.1 OK"
                              L"/status?code=404&body=x", L"/noloc", L"/short?n=10&send=4",
                              L"/chunked", L"/loop?n=11", L"/bighead?n=300"};
    for (const wchar_t* p : paths) Fetch(At(p), &body);
    Fetch(At(L"/", kA, kRefusedPort), &body);
    Fetch(At(L"/", kA, kClosePort), &body);
    HttpEndpoint e = At(L"/len");
    HttpStream* s = nullptr;
    if (HttpOpen(&e, nullptr, nullptr, &s) == 0) HttpClose(s);  // closed before the body
  };
  auto probe = []() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    closesocket(s);
    return s;
  };
  round();  // first use creates what the process keeps (resolver, sockets layer)
  SOCKET before = probe();
  round();
  round();
  EXPECT_EQ(probe(), before);
  // The probe does see an open connection.
  HttpEndpoint e = At(L"/len");
  HttpStream* s = nullptr;
  ASSERT_EQ(HttpOpen(&e, nullptr, nullptr, &s), 0);
  EXPECT_NE(probe(), before);
  HttpClose(s);
  EXPECT_EQ(probe(), before);
}
