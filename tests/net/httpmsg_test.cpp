// The message code over a scripted peer: composition as on the wire, head
// parsing, bodies, status mapping, keep-alive, URLs, and malformed input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/httpmsg.h"
#include "tests/net/script_transport.h"

using namespace net;
using nettest::ScriptTransport;

namespace {

// A refused request gives one of two marks: "<null>" when ComposeRequest also left the buffer
// empty, "<not emptied>" when bytes stayed in it. A test that expects "<null>" therefore checks
// both the refusal and the cleanup.
std::string Compose(const HttpRequestHead& h) {
  CHTTPBuffer b;
  if (!ComposeRequest(h, &b)) return b.GetLength() ? "<not emptied>" : "<null>";
  return TextOf(b);
}

// Reads a whole body piece by piece; returns the final code.
int ReadAll(ScriptTransport& t, HttpResponseHead& r, std::string* out, int size = 7) {
  // One state serves all the pieces of a body, so it is made outside the loop. The default size of
  // 7 is smaller than most bodies here: a 10-byte body needs at least two pieces.
  HttpBodyState st;
  st.transport = &t;
  st.head = &r;
  std::string buf(static_cast<size_t>(size), '\0');
  for (;;) {
    int got = 0;
    int rc = ReadBodyPiece(&st, &buf[0], size, &got);
    if (rc != 0) return rc;
    // Code 0 must come with at least one byte and no more than the buffer holds. The end of a body
    // is told by a non-zero code such as HTTP_E_END, not by an empty piece.
    EXPECT_GT(got, 0);
    EXPECT_LE(got, size);
    out->append(buf.data(), static_cast<size_t>(got));
  }
}

}  // namespace

// ---------------------------------------------------------------- requests

TEST(Compose, RequestsAsOnTheWire) {
  // The plain form: the path alone stands on the request line, and Host carries the port even when
  // it is 80. No Content-Length line appears because the field was not set, which is different
  // from setting it to 0.
  HttpRequestHead get;
  get.method = "GET";
  get.port = 80;
  get.path = "/dl/pkg.msi?x=1";
  get.host = "files.example";
  get.connection = "Keep-Alive";
  EXPECT_EQ(Compose(get),
            "GET /dl/pkg.msi?x=1 HTTP/1.1\r\nHost: files.example:80\r\n"
            "Connection: Keep-Alive\r\n\r\n");

  // Setting absoluteHost turns the request line into a full URL, as a proxy expects it. The other
  // fields only add lines, in the fixed order Connection, Proxy-Connection, Authorization,
  // Proxy-Authorization, whatever order they are assigned in.
  HttpRequestHead proxied = get;
  proxied.absoluteHost = "files.example";
  proxied.proxyConnection = "Keep-Alive";
  proxied.authorization = "Basic dTpw";
  proxied.proxyAuthorization = "Basic cHU6cHA=";
  EXPECT_EQ(Compose(proxied),
            "GET http://files.example:80/dl/pkg.msi?x=1 HTTP/1.1\r\nHost: files.example:80\r\n"
            "Connection: Keep-Alive\r\nProxy-Connection: Keep-Alive\r\n"
            "Authorization: Basic dTpw\r\nProxy-Authorization: Basic cHU6cHA=\r\n\r\n");

  HttpRequestHead post;
  post.method = "POST";
  post.port = 8080;
  post.path = "/versioncheckxml";
  post.host = "svc";
  post.contentType = "text/xml";
  post.contentLength = 42;
  post.connection = "Keep-Alive";
  EXPECT_EQ(Compose(post),
            "POST /versioncheckxml HTTP/1.1\r\nHost: svc:8080\r\nContent-Type: text/xml\r\n"
            "Content-Length: 42\r\nConnection: Keep-Alive\r\n\r\n");

  // With CONNECT the target is only host:port, without scheme or path, and the unset path is no
  // reason to refuse. The contentLength of 0 is written out as a header line.
  HttpRequestHead connect;
  connect.method = "CONNECT";
  connect.scheme = 2;
  connect.absoluteHost = "secure.example";
  connect.port = 443;
  connect.host = "secure.example";
  connect.contentLength = 0;
  connect.proxyConnection = "Keep-Alive";
  EXPECT_EQ(Compose(connect),
            "CONNECT secure.example:443 HTTP/1.1\r\nHost: secure.example:443\r\n"
            "Content-Length: 0\r\nProxy-Connection: Keep-Alive\r\n\r\n");

  HttpRequestHead https = get;
  https.scheme = 1;
  https.absoluteHost = "h";
  https.port = 443;
  https.query = "a=b";
  https.path = "/p";
  EXPECT_EQ(Compose(https),
            "GET https://h:443/p?a=b HTTP/1.1\r\nHost: files.example:443\r\n"
            "Connection: Keep-Alive\r\n\r\n");
}

// An authorization text of just "NTLM" is a marker without credentials: the head composes, but no
// header line is written for it. The unset port shows up as 0.
TEST(Compose, MarkerAndMissingFields) {
  HttpRequestHead h;
  h.method = "GET";
  h.path = "/";
  h.host = "a";
  h.authorization = "NTLM";
  h.proxyAuthorization = "NTLM";
  EXPECT_EQ(Compose(h), "GET / HTTP/1.1\r\nHost: a:0\r\n\r\n");

  // Each copy of the valid head spoils one field, so the refusal can only come from that field. An
  // empty method counts as missing, as does a null host or path.
  HttpRequestHead noMethod = h;
  noMethod.method = "";
  EXPECT_EQ(Compose(noMethod), "<null>");
  HttpRequestHead noHost = h;
  noHost.host = nullptr;
  EXPECT_EQ(Compose(noHost), "<null>");
  HttpRequestHead noPath = h;
  noPath.path = nullptr;
  EXPECT_EQ(Compose(noPath), "<null>");
  // Texts that would forge header lines are refused.
  HttpRequestHead inject = h;
  inject.path = "/a HTTP/1.1\r\nX-Evil: 1\r\n";
  EXPECT_EQ(Compose(inject), "<null>");
  // Starting again from h makes the path valid, so only the host can cause the refusal. A lone LF
  // is enough, no CR is needed.
  inject = h;
  inject.host = "a\nb";
  EXPECT_EQ(Compose(inject), "<null>");
}

// WriteBuffered accepts everything but sends only full buffers of 4096 bytes: 10000 = 2 * 4096 +
// 1808, and the last 1808 bytes wait for Flush.
TEST(Transport, WriteBufferedSendsFullBuffersAndKeepsTheRest) {
  ScriptTransport t;
  std::string data(10000, 'x');
  // The letters repeat every 26 bytes, which does not divide 4096: the blocks start at 'a', 'o'
  // and 'c'. A block sent twice or out of order would show in the final comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(t.WriteBuffered(data.data(), 10000), 10000);
  ASSERT_EQ(t.sends_.size(), 2u);
  EXPECT_EQ(t.sends_[0], 4096);
  EXPECT_EQ(t.sends_[1], 4096);
  EXPECT_EQ(t.Pending(), 1808u);
  EXPECT_EQ(t.Flush(), 1808);
  EXPECT_EQ(t.Flush(), 0);
  EXPECT_EQ(t.sent_, data);
  // Null data or a length of zero is a write of nothing and returns 0, not the -1 of a failed
  // send.
  EXPECT_EQ(t.WriteBuffered(nullptr, 5), 0);
  EXPECT_EQ(t.WriteBuffered("x", 0), 0);
}

TEST(Transport, WriteBufferedReportsAFailedSend) {
  ScriptTransport t;
  // One send succeeds and the next fails. 9000 bytes fill the buffer twice, so the failure happens
  // inside WriteBuffered itself and not in a later Flush. The result is -1 even though 4096 bytes
  // had gone out, and the transport is closed.
  t.failSendAfter_ = 1;
  std::string data(9000, 'y');
  EXPECT_EQ(t.WriteBuffered(data.data(), 9000), -1);
  EXPECT_FALSE(t.IsOpen());
}

TEST(Transport, ReadLineKeepsCrLfAndFailsALineCutShort) {
  // The script holds a line ended by CR LF, one ended by a bare LF, and one of 20002 bytes, which
  // is over the limit. The first two come back with their line ends as received. The third gives
  // no text and closes the transport, so "end" is not read as a line of its own.
  ScriptTransport t("HTTP/1.1 200 OK\r\nbare\n" + std::string(20000, 'z') + "\r\nend");
  HttpText a = t.ReadLine();
  ASSERT_TRUE(a);
  EXPECT_STREQ(a.get(), "HTTP/1.1 200 OK\r\n");
  HttpText b = t.ReadLine();
  ASSERT_TRUE(b);
  EXPECT_STREQ(b.get(), "bare\n");
  EXPECT_FALSE(t.LastLineTooLong());
  EXPECT_FALSE(t.ReadLine());  // never handed on as if it were whole
  EXPECT_TRUE(t.LastLineTooLong());
  EXPECT_EQ(t.LastLineBytes(), CTransport::kLineKeep - 1);
  EXPECT_FALSE(t.IsOpen());
}

TEST(Transport, EndlessLineEndsTheConnection) {
  ScriptTransport t;
  // 65546 bytes without any line end: the reader has to give up by length, because no LF will ever
  // tell it to stop.
  t.input_ = std::string(65536 + 10, 'q');
  EXPECT_FALSE(t.ReadLine());
  EXPECT_TRUE(t.LastLineTooLong());
  EXPECT_FALSE(t.IsOpen());
}

// ------------------------------------------------------------------ secrets

// Whatever way the request leaves, the transport keeps no copy of its text.
TEST(Secrets, SentRequestLeavesNoCopyInTheOutputBuffer) {
  // failSendAfter is the number of sends that succeed before one fails, and -1 lets all of them
  // through. A path of 9000 bytes overruns the 4096-byte buffer twice. In the last row the second
  // send fails while the path is still going out, before the authorization lines that follow it.
  struct Row {
    const char* name;
    size_t pathLength;
    int failSendAfter;
    int want;
  };
  const Row rows[] = {
      {"fits one flush", 10, -1, 0},
      {"longer than the buffer", 9000, -1, 0},
      {"send fails", 10, 0, HTTP_E_SEND},
      {"second send fails", 9000, 1, HTTP_E_SEND},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptTransport t("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    t.failSendAfter_ = row.failSendAfter;
    std::string path = "/" + std::string(row.pathLength, 'p');
    HttpRequestHead h;
    h.method = "GET";
    h.host = "h";
    h.port = 80;
    h.path = path.c_str();
    h.authorization = "Basic c2VydmVyOnB3";
    h.proxyAuthorization = "Basic cHJveHk6cHc=";
    h.absoluteHost = "h";
    HttpResponseHead r;
    EXPECT_EQ(ExchangeOnce(&t, h, nullptr, 0, &r), row.want);
    // On success both credentials must have been sent. Without this check the searches below would
    // also pass for a request that left them out.
    if (row.want == 0) {
      EXPECT_NE(t.sent_.find("\r\nProxy-Authorization: Basic cHJveHk6cHc=\r\n"), std::string::npos);
      EXPECT_NE(t.sent_.find("\r\nAuthorization: Basic c2VydmVyOnB3\r\n"), std::string::npos);
    }
    EXPECT_EQ(t.Pending(), 0u);
    const std::string left = t.OutputBytes();
    EXPECT_EQ(left.find("cHJveHk6cHc="), std::string::npos);
    EXPECT_EQ(left.find("c2VydmVyOnB3"), std::string::npos);
    // Stricter than the two searches: every byte handed back from the output buffer must be zero,
    // so no other part of the request stays behind either.
    EXPECT_EQ(left.find_first_not_of('\0'), std::string::npos);
  }
}

// ------------------------------------------------------------------ heads

TEST(Head, HeaderTable) {
  // Repeated headers follow different rules. Location and Content-Type keep the last value,
  // Transfer-Encoding keeps "identity" although "chunked" follows, and challenges are collected in
  // order of arrival. The unknown Connection value "bogus" does not stop the later "close" from
  // counting. Header names match in any case, and spaces or a tab before a value are dropped.
  ScriptTransport t(
      "HTTP/1.1 302 Found\r\n"
      "content-length:   17\r\n"
      "Connection: bogus\r\n"
      "Connection: close\r\n"
      "Connection: Keep-Alive\r\n"
      "Transfer-Encoding: identity\r\n"
      "Transfer-Encoding: chunked\r\n"
      "location: http://first/\r\n"
      "Location:\thttp://second/x\r\n"
      "Content-Type: text/plain\r\n"
      "Content-Type: text/html\r\n"
      "Proxy-Connection: Close\r\n"
      "Proxy-Authenticate: NTLM\r\n"
      "Proxy-Authenticate: Basic realm=\"p\"\r\n"
      "WWW-Authenticate: Negotiate\r\n"
      "X-Bypass-Cache-Now: yes\r\n"
      "Unknown: whatever\r\n"
      "\r\n");
  HttpResponseHead r;
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.major, 1);
  EXPECT_EQ(r.minor, 1);
  EXPECT_EQ(r.contentLength, 17u);
  EXPECT_EQ(r.connection, HTTP_CONN_CLOSE);  // first value in the table wins
  EXPECT_EQ(r.transferCoding, HTTP_CODING_IDENTITY);
  EXPECT_STREQ(TextOf(r.location), "http://second/x");
  EXPECT_STREQ(TextOf(r.contentType), "text/html");
  EXPECT_EQ(r.proxyConnection, HTTP_CONN_CLOSE);
  ASSERT_EQ(r.proxyChallenges.Count(), 2);
  EXPECT_STREQ(TextOf(r.proxyChallenges.At(0)), "NTLM");
  EXPECT_STREQ(TextOf(r.proxyChallenges.At(1)), "Basic realm=\"p\"");
  ASSERT_EQ(r.serverChallenges.Count(), 1);
  // The header here is X-Bypass-Cache-Now, while the exchange tests send X-Bypass-Cache: both
  // names set the flag.
  EXPECT_TRUE(r.bypass);
  EXPECT_TRUE(r.endOfHead);
  EXPECT_EQ(StatusToError(r.status), HTTP_E_REDIRECT);
}

// One call reads past the 100 answer and its blank line and returns the head that follows, so
// callers do not see the interim status.
TEST(Head, InterimAnswerIsSkipped) {
  ScriptTransport t("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 3);
  HttpResponseHead r;
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentLength, 2u);
  std::string body;
  EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_END);
  EXPECT_EQ(body, "ok");
}

// A head that starts with an ordinary header line is accepted and leaves the status at 0.
// StatusToError then maps 0 to an error, so such an answer does not pass for a success.
TEST(Head, HeadWithoutStatusLineKeepsZero) {
  ScriptTransport t("Server: x\r\n\r\n");
  HttpResponseHead r;
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(StatusToError(0), HTTP_E_NOT_FOUND);
}

// Each line is recognised as a status line but lacks a readable number or has one too large for an
// int. The lower-case "http/1.1" belongs here too: taken for an ordinary header, it would have
// been accepted with status 0.
TEST(Head, MalformedStatusLinesCloseTheTransport) {
  const char* lines[] = {"HTTP/1.1\r\n",         "HTTP/ 200 OK\r\n",  "HTTP/1 200\r\n",
                         "HTTP/1.x 200 OK\r\n",  "HTTP/1.1 OK\r\n",   "http/1.1\r\n",
                         "HTTP/99999999999.1 200\r\n", "HTTP/1.1 99999999999 OK\r\n",
                         "HTTP/\r\n",            "HTTP/1.-\r\n"};
  for (const char* l : lines) {
    // A complete rest of the head follows, so the error comes from the status line and not from
    // missing input. The transport must be closed exactly once.
    ScriptTransport t(std::string(l) + "Content-Length: 0\r\n\r\n");
    HttpResponseHead r;
    EXPECT_EQ(ReadResponseHead(&t, &r), HTTP_E_BAD_RESPONSE) << l;
    EXPECT_FALSE(t.IsOpen()) << l;
    EXPECT_EQ(t.closes_, 1) << l;
  }
}

TEST(Head, TruncatedAndOversizedHeads) {
  {
    ScriptTransport t("HTTP/1.1 200 OK\r\nContent-Le");
    HttpResponseHead r;
    EXPECT_EQ(ReadResponseHead(&t, &r), HTTP_E_TRUNCATED);
    EXPECT_FALSE(t.IsOpen());
  }
  {
    ScriptTransport t;
    // Here the peer stays connected but stops answering. For a head this gives the same code as a
    // closed connection, whereas a body read reports HTTP_E_RECEIVE.
    t.silent_ = true;
    t.input_ = "HTTP/1.1 200 OK\r\n";
    HttpResponseHead r;
    EXPECT_EQ(ReadResponseHead(&t, &r), HTTP_E_TRUNCATED);
  }
  {
    // Each filler line is 8 + 990 + 2 = 1000 bytes, well within the line limit. The 400000 bytes
    // together exceed what a head may take, so this checks the total and not the single line.
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 400; ++i) head += "X-Fill: " + std::string(990, 'f') + "\r\n";
    ScriptTransport t(head + "\r\n");
    HttpResponseHead r;
    EXPECT_EQ(ReadResponseHead(&t, &r), HTTP_E_BAD_RESPONSE);
    EXPECT_FALSE(t.IsOpen());
  }
  {
    // Endless interim answers count towards the same bound.
    std::string head;
    // Each interim answer is 25 bytes, 500000 in all. A count that began anew with each answer
    // would not reach the bound.
    for (int i = 0; i < 20000; ++i) head += "HTTP/1.1 100 Continue\r\n\r\n";
    ScriptTransport t(head);
    HttpResponseHead r;
    EXPECT_EQ(ReadResponseHead(&t, &r), HTTP_E_BAD_RESPONSE);
  }
  {
    // The line has no end and the input stops, yet the code is HTTP_E_BAD_RESPONSE and not
    // HTTP_E_TRUNCATED: the length limit is reached first.
    ScriptTransport t("HTTP/1.1 200 OK\r\nX-Long: " + std::string(65536, 'l'));
    HttpResponseHead r;
    EXPECT_EQ(ReadResponseHead(&t, &r), HTTP_E_BAD_RESPONSE);
    EXPECT_FALSE(t.IsOpen());
  }
}

// A Location line is taken whole or the message fails: a cut one would be
// followed to another address. Lengths count the whole line, CR LF included.
TEST(Head, LongLocationLineIsWholeOrFails) {
  struct Row {
    size_t lineBytes;
    int want;
  };
  const Row rows[] = {
      {8190, 0},
      {CTransport::kLineKeep - 1, 0},  // the longest line kept
      {CTransport::kLineKeep, HTTP_E_BAD_RESPONSE},
      {9 * 1024, HTTP_E_BAD_RESPONSE},
      {60 * 1024, HTTP_E_BAD_RESPONSE},
      {70 * 1024, HTTP_E_BAD_RESPONSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lineBytes);
    const std::string prefix = "Location: http://good.example/";
    // The filler makes the line exactly lineBytes long. For 8190, the prefix takes 30, CR LF 2 and
    // "evil" 4, which leaves 8154 letters. The distinct ending means that a value cut short cannot
    // equal url.
    const std::string url = "http://good.example/" +
                            std::string(row.lineBytes - prefix.size() - 2 - 4, 'a') + "evil";
    const std::string line = "Location: " + url + "\r\n";
    ASSERT_EQ(line.size(), row.lineBytes);
    ScriptTransport t("HTTP/1.1 302 Found\r\n" + line + "Content-Length: 0\r\n\r\n");
    HttpResponseHead r;
    EXPECT_EQ(ReadResponseHead(&t, &r), row.want);
    if (row.want == 0) {
      EXPECT_EQ(std::string(TextOf(r.location)), url);
      EXPECT_TRUE(t.IsOpen());
    } else {
      // A failed head leaves no part of the address behind that a caller could follow.
      EXPECT_EQ(r.location.GetLength(), 0u);
      EXPECT_FALSE(t.IsOpen());
    }
  }
}

TEST(Head, CutChunkSizeLineFailsTheBody) {
  // The chunk size 1 stands at the very start of the line, but the long extension pushes the line
  // over the limit. The whole line is refused, and the data byte after it is not delivered.
  ScriptTransport t("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" +
                    std::string(9000, 'e') + "\r\nx\r\n0\r\n\r\n");
  HttpResponseHead r;
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  std::string body;
  EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_BAD_RESPONSE);
  EXPECT_TRUE(body.empty());
}

TEST(Head, ChallengeListsAreBounded) {
  std::string head = "HTTP/1.1 401 No\r\n";
  // Challenges beyond kMax are dropped without failing the head, so the answer can still be
  // handled as a 401.
  for (int i = 0; i < 100; ++i) head += "WWW-Authenticate: Basic realm=\"r\"\r\n";
  ScriptTransport t(head + "\r\n");
  HttpResponseHead r;
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  EXPECT_EQ(r.serverChallenges.Count(), CChallengeList::kMax);
}

// Text without a leading number counts as 0 and "12abc" as 12, both without an error. Only a value
// that does not fit 32 bits fails: 4294967296 is 2^32, one more than the largest uint32_t.
TEST(Head, ContentLengthValues) {
  struct Case {
    const char* value;
    uint32_t length;
    int rc;
  } cases[] = {{"0", 0, 0},          {"123", 123, 0},           {"  4294967294", 4294967294u, 0},
               {"abc", 0, 0},        {"-5", 0, 0},              {"12abc", 12, 0},
               {"4294967296", 0, HTTP_E_BAD_RESPONSE},
               {"99999999999999999999999", 0, HTTP_E_BAD_RESPONSE}};
  for (const Case& c : cases) {
    HttpResponseHead r;
    r.Reset();
    std::string line = std::string("Content-Length: ") + c.value + "\r\n";
    EXPECT_EQ(ParseHeaderLine(&r, line.c_str()), c.rc) << c.value;
    if (c.rc == 0) {
      EXPECT_EQ(r.contentLength, c.length) << c.value;
    }
  }
}

TEST(Status, Mapping) {
  // The ranges are inclusive and join without gaps, so every status from 0 to 999 is checked once.
  // Some results are easy to get wrong: 201 counts as a redirect, 202 and 206 as client errors,
  // and 303 and 308 as not found.
  struct Row {
    int from, to, code;
  } rows[] = {{0, 199, HTTP_E_NOT_FOUND},     {200, 200, 0},
              {201, 201, HTTP_E_REDIRECT},    {202, 202, HTTP_E_CLIENT},
              {203, 205, 0},                  {206, 299, HTTP_E_CLIENT},
              {300, 300, HTTP_E_NOT_FOUND},   {301, 302, HTTP_E_REDIRECT},
              {303, 304, HTTP_E_NOT_FOUND},   {305, 305, HTTP_E_USE_PROXY},
              {306, 306, HTTP_E_NOT_FOUND},   {307, 307, HTTP_E_REDIRECT},
              {308, 399, HTTP_E_NOT_FOUND},   {400, 400, HTTP_E_CLIENT},
              {401, 401, HTTP_E_AUTH},        {402, 402, HTTP_E_CLIENT},
              {403, 403, HTTP_E_FORBIDDEN},   {404, 404, HTTP_E_NOT_FOUND},
              {405, 405, HTTP_E_METHOD},      {406, 406, HTTP_E_CLIENT},
              {407, 407, HTTP_E_PROXY_AUTH},  {408, 499, HTTP_E_CLIENT},
              {500, 999, HTTP_E_SERVER}};
  for (const Row& r : rows)
    for (int s = r.from; s <= r.to; ++s) EXPECT_EQ(StatusToError(s), r.code) << s;
}

// ------------------------------------------------------------------ bodies

TEST(Body, ByLengthLeavesTheNextResponseAlone) {
  // The next response follows the tenth body byte directly. A reader that took one byte more would
  // spoil the 204 status line read further down.
  ScriptTransport t("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789HTTP/1.1 204 No\r\n\r\n", 4);
  HttpResponseHead r;
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  std::string body;
  EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_END);
  EXPECT_EQ(body, "0123456789");
  // Called once the body has been read to its end, when the connection stands at the next
  // response. HTTP/1.1 without a Connection header stays open.
  CloseUnlessKeepAlive(&t, r);
  EXPECT_TRUE(t.IsOpen());
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  EXPECT_EQ(r.status, 204);
  body.clear();
  EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_END);  // 204 has no body
  EXPECT_TRUE(body.empty());
}

TEST(Body, ChunkedWithExtensionsAndTrailer) {
  std::string twentySix(26, 'k');
  // Chunk sizes are hexadecimal, so 1a announces the 26 letters, and the text after ";" is
  // ignored. The Content-Length of 3 has no effect beside chunked coding: all 31 bytes arrive.
  ScriptTransport t("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n"
                    "5\r\nhello\r\n1a;name=value\r\n" + twentySix + "\r\n"
                    "0\r\nX-Trailer: one\r\nX-Other: two\r\n\r\nNEXT", 5);
  HttpResponseHead r;
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  std::string body;
  EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_END);
  EXPECT_EQ(body, "hello" + twentySix);
  // Reading straight from the transport shows that the trailer was consumed up to its blank line
  // and nothing after it.
  char rest[8] = {};
  int got = 0;
  ASSERT_EQ(t.Receive(rest, 8, &got), 0);
  EXPECT_EQ(std::string(rest, static_cast<size_t>(got)), "NEXT");
}

TEST(Body, ChunkSizeForms) {
  struct Case {
    const char* line;
    int64_t size;
  } cases[] = {{"1a;ext=1\r\n", 26}, {"1A\r\n", 26}, {"  5  \r\n", 5}, {"0x10\r\n", 16},
               {"ff ; x\r\n", 255}};
  for (const Case& c : cases) {
    ScriptTransport t(std::string(c.line) + std::string(static_cast<size_t>(c.size), 'd') +
                      "\r\n0\r\n\r\n");
    HttpResponseHead r;
    // The head is filled in by hand, so the script can begin directly with the chunk size line.
    r.status = 200;
    r.transferCoding = HTTP_CODING_CHUNKED;
    std::string body;
    EXPECT_EQ(ReadAll(t, r, &body, 1000), HTTP_E_END) << c.line;
    EXPECT_EQ(body.size(), static_cast<size_t>(c.size)) << c.line;
  }
}

TEST(Body, MalformedChunkFraming) {
  const char* bodies[] = {"zz\r\nhello\r\n0\r\n\r\n",         // no number
                          ";ext\r\n",                          // no number
                          "\r\n",                              // empty size line
                          "5\r\nhelloXX\r\n0\r\n\r\n",        // data not followed by CR LF
                          "5\r\nhello\n0\r\n\r\n",            // bare LF after data
                          "-5\r\nhello\r\n",                   // negative
                          "fffffffffffffffffffff\r\n",         // beyond any count
                          "5\r\nhello\r\n0\r\n" };             // ends in the trailer (closed)
  // Matched to bodies by index, so a new case needs an entry in both arrays. The last case has
  // delivered all its data, but the trailer's blank line does not come, and that is a receive
  // error and not a normal end.
  int expected[] = {HTTP_E_BAD_RESPONSE, HTTP_E_BAD_RESPONSE, HTTP_E_BAD_RESPONSE,
                    HTTP_E_BAD_RESPONSE, HTTP_E_BAD_RESPONSE, HTTP_E_BAD_RESPONSE,
                    HTTP_E_BAD_RESPONSE, HTTP_E_RECEIVE};
  for (size_t i = 0; i < sizeof(bodies) / sizeof(bodies[0]); ++i) {
    ScriptTransport t(bodies[i]);
    HttpResponseHead r;
    r.status = 200;
    r.transferCoding = HTTP_CODING_CHUNKED;
    std::string body;
    EXPECT_EQ(ReadAll(t, r, &body), expected[i]) << bodies[i];
    // After broken framing the start of the next response cannot be found, so the connection is
    // not kept for reuse.
    EXPECT_FALSE(t.IsOpen()) << bodies[i];
  }
}

TEST(Body, TruncatedBodies) {
  {
    ScriptTransport t("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd");
    HttpResponseHead r;
    ASSERT_EQ(ReadResponseHead(&t, &r), 0);
    std::string body;
    // The four bytes that arrived are delivered first, and the shortfall against the announced 10
    // is reported by the next read. A caller must therefore wait for HTTP_E_END before it takes
    // the data as whole.
    EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_TRUNCATED);
    EXPECT_EQ(body, "abcd");
  }
  {
    ScriptTransport t("8\r\nabc");
    HttpResponseHead r;
    r.status = 200;
    r.transferCoding = HTTP_CODING_CHUNKED;
    std::string body;
    EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_TRUNCATED);
    EXPECT_EQ(body, "abc");
  }
  {
    // With neither a length nor chunked coding, the peer's closing is the only mark of the end, so
    // here it gives HTTP_E_END and not HTTP_E_TRUNCATED.
    ScriptTransport t("HTTP/1.1 200 OK\r\n\r\nuntil the end");
    HttpResponseHead r;
    ASSERT_EQ(ReadResponseHead(&t, &r), 0);
    std::string body;
    EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_END);
    EXPECT_EQ(body, "until the end");
  }
  {
    ScriptTransport t("HTTP/1.1 200 OK\r\n\r\npartial");
    t.silent_ = true;  // the peer stops answering: a time-out, not an end
    HttpResponseHead r;
    ASSERT_EQ(ReadResponseHead(&t, &r), 0);
    std::string body;
    EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_RECEIVE);
  }
}

TEST(Body, NoBodyStatuses) {
  for (int s : {100, 150, 199, 204, 304}) {
    ScriptTransport t("data that is not a body");
    HttpResponseHead r;
    r.status = s;
    // A length is set and data is waiting, yet the status alone decides that there is no body.
    r.contentLength = 5;
    std::string body;
    EXPECT_EQ(ReadAll(t, r, &body), HTTP_E_END) << s;
    EXPECT_TRUE(body.empty());
  }
}

TEST(Body, LargeBodyNeedsOnlyTheCallersBuffer) {
  // 3 GiB announced and delivered: the reader's own memory does not grow.
  ScriptTransport t("HTTP/1.1 200 OK\r\nContent-Length: 3221225472\r\n\r\n", 32768);
  // 3 * 2^30 is above the largest signed 32-bit number but still fits the unsigned contentLength,
  // so a signed count anywhere on the way would show here.
  t.generated_ = 3221225472ull;
  HttpResponseHead r;
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  HttpBodyState st;
  st.transport = &t;
  st.head = &r;
  static char buf[32768];
  uint64_t total = 0;
  int rc, got = 0;
  while ((rc = ReadBodyPiece(&st, buf, sizeof(buf), &got)) == 0) total += static_cast<uint64_t>(got);
  EXPECT_EQ(rc, HTTP_E_END);
  EXPECT_EQ(total, 3221225472ull);
}

TEST(Body, ReadIntoAndDrain) {
  {
    ScriptTransport t("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef", 2);
    HttpResponseHead r;
    ASSERT_EQ(ReadResponseHead(&t, &r), 0);
    char buf[6];
    int n = 0;
    EXPECT_EQ(ReadBodyInto(&t, &r, buf, 6, &n), 0);
    EXPECT_EQ(n, 6);  // exactly the capacity: the caller cannot tell it was all
  }
  {
    ScriptTransport t("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef");
    HttpResponseHead r;
    ASSERT_EQ(ReadResponseHead(&t, &r), 0);
    // A buffer smaller than the body is no error: 4 of the 6 bytes are stored and the result is
    // still 0. A caller that must notice a longer body needs room for more than it expects.
    char buf[4];
    int n = 0;
    EXPECT_EQ(ReadBodyInto(&t, &r, buf, 4, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(ReadBodyInto(&t, &r, nullptr, 4, &n), HTTP_E_INVALID);
  }
  {
    ScriptTransport t("HTTP/1.1 404 No\r\nContent-Length: 3\r\n\r\nabcHTTP/1.1 200 OK\r\n\r\n");
    HttpResponseHead r;
    ASSERT_EQ(ReadResponseHead(&t, &r), 0);
    // The drain removes "abc". Otherwise the next head would begin with "abcHTTP/1.1" and not be
    // read as a status line.
    EXPECT_EQ(DrainBody(&t, &r), 0);
    ASSERT_EQ(ReadResponseHead(&t, &r), 0);
    EXPECT_EQ(r.status, 200);
  }
  HttpBodyState none;
  char b[4];
  int n = 0;
  EXPECT_EQ(ReadBodyPiece(&none, b, 4, &n), HTTP_E_INVALID);
  EXPECT_EQ(ReadBodyPiece(nullptr, b, 4, &n), HTTP_E_INVALID);
}

TEST(KeepAlive, Rules) {
  // A value of -1 stands for a header that was not received. Close in either header ends the
  // connection. Without it the version decides: 1.1 and above stay open, below that the transport
  // is closed.
  struct Case {
    int major, minor, conn, proxyConn;
    bool open;
  } cases[] = {{1, 1, -1, -1, true},
               {1, 1, HTTP_CONN_KEEP_ALIVE, -1, true},
               {1, 1, HTTP_CONN_CLOSE, -1, false},
               {1, 1, -1, HTTP_CONN_CLOSE, false},
               {1, 0, HTTP_CONN_KEEP_ALIVE, -1, false},  // 1.0 closes even so
               {0, 9, -1, -1, false},
               {2, 0, -1, -1, true}};
  for (const Case& c : cases) {
    ScriptTransport t;
    HttpResponseHead r;
    r.major = c.major;
    r.minor = c.minor;
    r.connection = c.conn;
    r.proxyConnection = c.proxyConn;
    CloseUnlessKeepAlive(&t, r);
    EXPECT_EQ(t.IsOpen(), c.open) << c.major << "." << c.minor << " " << c.conn;
  }
}

// ------------------------------------------------------------- exchanges

TEST(Exchange, OnceSendsHeadAndBodyInOneSend) {
  ScriptTransport t("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  t.Close();  // closed: the exchange reconnects first
  HttpRequestHead h;
  h.method = "POST";
  h.path = "/versioncheckxml";
  h.host = "svc";
  h.port = 80;
  h.contentLength = 5;
  h.connection = "Keep-Alive";
  HttpResponseHead r;
  EXPECT_EQ(ExchangeOnce(&t, h, "<x/>!", 5, &r), 0);
  EXPECT_EQ(t.reconnects_, 1);
  // The head and the 5-byte body leave in a single send, so the head is not flushed on its own
  // before the body is added.
  ASSERT_EQ(t.sends_.size(), 1u);
  EXPECT_EQ(t.sent_,
            "POST /versioncheckxml HTTP/1.1\r\nHost: svc:80\r\nContent-Length: 5\r\n"
            "Connection: Keep-Alive\r\n\r\n<x/>!");
}

TEST(Exchange, FailuresAndMappedStatus) {
  HttpRequestHead h;
  h.method = "GET";
  h.path = "/";
  h.host = "h";
  HttpResponseHead r;
  {
    // The exchange itself works here, and the returned code is the mapped status. Callers get
    // transport failures and HTTP errors through the same result.
    ScriptTransport t("HTTP/1.1 404 Not Found\r\n\r\n");
    EXPECT_EQ(ExchangeOnce(&t, h, nullptr, 0, &r), HTTP_E_NOT_FOUND);
  }
  {
    ScriptTransport t;
    t.failSendAfter_ = 0;
    EXPECT_EQ(ExchangeOnce(&t, h, nullptr, 0, &r), HTTP_E_SEND);
  }
  {
    ScriptTransport t;
    t.Close();
    t.reopenOnReconnect_ = false;
    EXPECT_EQ(ExchangeOnce(&t, h, nullptr, 0, &r), HTTP_E_CONNECT);
  }
  EXPECT_EQ(ExchangeOnce(nullptr, h, nullptr, 0, &r), HTTP_E_INVALID);
}

TEST(Exchange, RepeatingStopsAfterTenBypassAnswers) {
  // The status is 200, so only the bypass header makes the request go out again. Its 2-byte body
  // has to be removed before the next answer can be read from the same connection.
  std::string bypass = "HTTP/1.1 200 OK\r\nX-Bypass-Cache: 1\r\nContent-Length: 2\r\n\r\nno";
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += bypass;
  HttpRequestHead h;
  h.method = "GET";
  h.path = "/";
  h.host = "h";
  {
    ScriptTransport t(ten);
    HttpResponseHead r;
    EXPECT_EQ(ExchangeRepeating(&t, h, &r), HTTP_E_TOO_MANY_RETRIES);
    // The tenth bypass answer ends the attempts, and no eleventh request is sent.
    EXPECT_EQ(t.sends_.size(), 10u);
  }
  {
    // An answer without the bypass header ends the repetition even when it is an error, and its
    // own code is returned: two repeats, then the 407, make three sends.
    ScriptTransport t(bypass + bypass + "HTTP/1.1 407 Auth\r\nContent-Length: 0\r\n\r\n");
    HttpResponseHead r;
    EXPECT_EQ(ExchangeRepeating(&t, h, &r), HTTP_E_PROXY_AUTH);
    EXPECT_EQ(t.sends_.size(), 3u);
  }
  {
    ScriptTransport t(bypass + "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    HttpResponseHead r;
    EXPECT_EQ(ExchangeRepeating(&t, h, &r), 0);
  }
}

// -------------------------------------------------------------- texts

TEST(Text, PercentEncodeQuery) {
  // Spaces and "/" are encoded, while "=", "&" and "?" stay because they give the query its
  // structure. Null input gives null, but an empty text gives an empty text.
  HttpText t = PercentEncodeQuery("product=a b/c&lng=1033 ?");
  ASSERT_TRUE(t);
  EXPECT_STREQ(t.get(), "product=a%20b%2Fc&lng=1033%20?");
  EXPECT_FALSE(PercentEncodeQuery(nullptr));
  EXPECT_STREQ(PercentEncodeQuery("").get(), "");
}

// Header values live in CBuffers as NUL-terminated texts: a shorter value
// after a longer one leaves nothing behind, an empty value is an empty buffer
// (the redirect code rejects a Location without one), and a new head frees
// the challenge texts of the old one.
TEST(Text, HeldTextsInBuffers) {
  CHTTPBuffer b;
  EXPECT_STREQ(TextOf(b), "");
  ASSERT_TRUE(SetText(&b, "http://long.example/path", 24));
  // Only the first 8 of the 12 characters are taken. The stored length is 9 because it includes
  // the closing NUL, and nothing of the longer first value shows after it.
  ASSERT_TRUE(SetText(&b, "http://s/xyz", 8));
  EXPECT_STREQ(TextOf(b), "http://s");
  EXPECT_EQ(b.GetLength(), 9u);
  // With a length of 0 not even a NUL is stored, so GetLength() is 0 and can serve as the test for
  // a missing value. TextOf and DetachText still give an empty text and not null.
  ASSERT_TRUE(SetText(&b, "x", 0));
  EXPECT_EQ(b.GetLength(), 0u);
  EXPECT_STREQ(TextOf(b), "");
  HttpText empty = DetachText(&b);
  ASSERT_TRUE(empty);
  EXPECT_STREQ(empty.get(), "");

  ScriptTransport t("HTTP/1.1 302 Moved\r\nLocation:   \r\nContent-Type: a\r\n"
                    "Proxy-Authenticate: NTLM\r\n\r\n"
                    "HTTP/1.1 200 OK\r\nContent-Type: b\r\n\r\n");
  HttpResponseHead r;
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  EXPECT_EQ(r.location.GetLength(), 0u);
  EXPECT_STREQ(TextOf(r.contentType), "a");
  ASSERT_EQ(r.proxyChallenges.Count(), 1);
  ASSERT_EQ(ReadResponseHead(&t, &r), 0);
  EXPECT_STREQ(TextOf(r.contentType), "b");
  EXPECT_EQ(r.proxyChallenges.Count(), 0);
  // The capacity of 0 shows that the old text's memory was released and not just the count reset.
  // At(0) may be asked although the list is empty.
  EXPECT_EQ(r.proxyChallenges.At(0).GetCapacity(), 0u);
}

TEST(Text, ParseHttpUrl) {
  // Schemes match in any case and give 0 for http and 1 for https, with 80 and 443 as default
  // ports and "/" as default path. Backslashes become slashes, a space becomes %20, and the
  // brackets of an IPv6 host are removed. A bad port has its own code, HTTP_E_BAD_RESPONSE. 65616
  // is 65536 + 80, which would turn into port 80 if it were cut to 16 bits.
  struct Case {
    const char* url;
    int rc;
    int scheme;
    const char* host;
    uint32_t port;
    const char* path;
  } cases[] = {
      {"https://secure.example", 0, 1, "secure.example", 443, "/"},
      {"http://h/a/b?c=d", 0, 0, "h", 80, "/a/b?c=d"},
      {"HTTP://H:8080/x", 0, 0, "H", 8080, "/x"},
      {"hTtPs://h:8443", 0, 1, "h", 8443, "/"},
      {"http:\\\\h\\dir\\file", 0, 0, "h", 80, "/dir/file"},
      {"http://h/a b", 0, 0, "h", 80, "/a%20b"},
      {"http://[::1]:81/v6", 0, 0, "::1", 81, "/v6"},
      {"http://h:65535/", 0, 0, "h", 65535, "/"},
      {"ftp://h/", HTTP_E_BAD_URL, -1, nullptr, 0, nullptr},
      {"/relative/path", HTTP_E_BAD_URL, -1, nullptr, 0, nullptr},
      {"", HTTP_E_BAD_URL, -1, nullptr, 0, nullptr},
      {"http://", HTTP_E_BAD_URL, -1, nullptr, 0, nullptr},
      {"http:///path", HTTP_E_BAD_URL, -1, nullptr, 0, nullptr},
      {"http://:80/", HTTP_E_BAD_URL, -1, nullptr, 0, nullptr},
      {"http://h:/", HTTP_E_BAD_RESPONSE, -1, nullptr, 0, nullptr},
      {"http://h:port/", HTTP_E_BAD_RESPONSE, -1, nullptr, 0, nullptr},
      {"http://h:80x/", HTTP_E_BAD_RESPONSE, -1, nullptr, 0, nullptr},
      {"http://h:-1/", HTTP_E_BAD_RESPONSE, -1, nullptr, 0, nullptr},
      {"http://h:65616/", HTTP_E_BAD_RESPONSE, -1, nullptr, 0, nullptr},
      {"http://h:99999999999/", HTTP_E_BAD_RESPONSE, -1, nullptr, 0, nullptr},
      {"http://h/a\rX-Evil: 1", HTTP_E_BAD_URL, -1, nullptr, 0, nullptr},
      {"http://[::1/", HTTP_E_BAD_URL, -1, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    HttpUrl u;
    EXPECT_EQ(ParseHttpUrl(c.url, &u), c.rc) << c.url;
    // The failing rows hold null texts, which are not meant to be compared, so only the code is
    // checked for them.
    if (c.rc != 0) continue;
    EXPECT_EQ(u.scheme, c.scheme) << c.url;
    EXPECT_STREQ(u.host.get(), c.host) << c.url;
    EXPECT_EQ(u.port, c.port) << c.url;
    EXPECT_STREQ(u.path.get(), c.path) << c.url;
  }
}
