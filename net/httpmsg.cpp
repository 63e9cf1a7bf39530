/*
 * Writes HTTP/1.1 requests, reads response heads and bodies, and takes URLs apart. ExchangeOnce
 * and ExchangeRepeating share one path: reconnect, send, read the head into HttpResponseHead, and
 * turn its status into an error code. Body reading comes after and depends on that head:
 * ReadBodyPiece keeps its place in HttpBodyState between calls, and DrainBody and ReadBodyInto
 * loop over it. A body has to be read to its end before the connection can carry another exchange.
 */
#include "net/httpmsg.h"

#include <cstdio>
#include <cstring>

namespace net {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool Present(const char* s) { return s && *s; }
bool HasCrLf(const char* s) { return s && (strchr(s, '\r') || strchr(s, '\n')); }

// Reads a decimal int the way "%d" does (leading white space, optional sign);
// false when there is no number or it does not fit.
bool ScanInt(const char*& p, int* out) {
  while (IsSpace(*p)) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    // Checked at each digit, so v cannot overflow. -2147483648 is refused as well, because the
    // limit is applied before the sign.
    if (v > 2147483647LL) return false;
  }
  *out = static_cast<int>(neg ? -v : v);
  return true;
}

// The enum below names positions in this table, so the two must change together. Lines are matched
// by prefix and the first hit wins; a row without a case in ParseHeaderLine is recognized and
// ignored. The bypass name has no colon, so its mere presence counts, whatever the value.
const char* const kHeaderNames[] = {
    "HTTP/",          "HOST:",           "Content-Length:",  "Content-Range:",
    "Connection:",    "Content-Encoding:", "Transfer-Encoding:", "Accept-Encoding:",
    "Location:",      "Content-Location:", "ETag:",            "If-Match:",
    "If-None-Match:", "If-Range:",       "X-Zelmo-Mode:",    "User-Agent:",
    "Range:",         "Content-Type:",   "DataLen:",         "Referer:",
    "Proxy-Connection:", "Proxy-Authenticate:", "WWW-Authenticate:", "\r\n",
    "X-Bypass-Cache"};
enum {
  H_STATUS = 0, H_CONTENT_LENGTH = 2, H_CONNECTION = 4, H_TRANSFER_ENCODING = 6,
  H_LOCATION = 8, H_CONTENT_TYPE = 17, H_PROXY_CONNECTION = 20,
  H_PROXY_AUTHENTICATE = 21, H_WWW_AUTHENTICATE = 22, H_END = 23, H_BYPASS = 24,
  H_COUNT = 25
};

int TableIndex(const char* value, const char* const* table, int n) {
  for (int i = 0; i < n; ++i)
    if (StartsWithNoCase(value, table[i])) return i;
  return -1;
}
// The position found is stored in the response head and compared with the HTTP_CODING_ and
// HTTP_CONN_ constants, so the order in both tables matters. Matching is by prefix: "close, x"
// gives 1, and an unknown word gives -1.
const char* const kCodings[] = {"identity", "chunked"};
const char* const kConnections[] = {"Keep-Alive", "Close"};

// Value of a header line: after the name and any spaces or tabs, without the
// trailing CR and LF.
void HeaderValue(const char* line, size_t nameLen, const char** value, size_t* len) {
  const char* v = line + nameLen;
  while (*v == ' ' || *v == '\t') ++v;
  size_t n = strlen(v);
  while (n > 0 && (v[n - 1] == '\r' || v[n - 1] == '\n')) --n;
  *value = v;
  *len = n;
}

// Text onto text: the buffer keeps one NUL-terminated string.
bool Put(CHTTPBuffer& b, const char* text) { return b.AppendCString(text) >= 0; }
// Bytes onto bytes, for texts built a character at a time (DetachText ends them).
bool PutBytes(CHTTPBuffer& b, const char* text, size_t n) { return b.Append(text, n) >= 0; }

bool AppendDecimal(CHTTPBuffer& b, uint32_t v) {
  char text[16];
  snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(v));
  return Put(b, text);
}

// Chunk size as "%x" reads it: white space, an optional 0x, hex digits; the
// rest of the line (extensions) is ignored. False without a number.
bool ScanChunkSize(const char* p, int64_t* out) {
  while (IsSpace(*p)) ++p;
  // The prefix is skipped only before a hex digit; "0x" alone reads as the digit 0 and stops at
  // the x.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      ((p[2] >= '0' && p[2] <= '9') || (Lower(p[2]) >= 'a' && Lower(p[2]) <= 'f')))
    p += 2;
  uint64_t v = 0;
  int digits = 0;
  for (;; ++p, ++digits) {
    char c = Lower(*p);
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      break;
    // "1a;name" gives 1, then 1 * 16 + 10 = 26, and ends at the semicolon.
    v = v * 16 + static_cast<unsigned>(d);
    // No real chunk comes near this; beyond it the count could overflow.
    if (v > (static_cast<uint64_t>(1) << 53)) return false;
  }
  if (digits == 0) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

}  // namespace

bool StartsWithNoCase(const char* text, const char* prefix) noexcept {
  if (!text || !prefix) return false;
  for (; *prefix; ++text, ++prefix)
    if (!*text || Lower(*text) != Lower(*prefix)) return false;
  return true;
}

bool CChallengeList::Add(const char* text, size_t length) {
  if (count_ >= kMax) return false;
  if (!SetText(&items_[count_], text, length)) return false;
  ++count_;
  return true;
}

void CChallengeList::Clear() noexcept {
  // A response's challenges must not hold memory beyond it.
  for (int i = 0; i < count_; ++i) items_[i] = CHTTPBuffer();
  count_ = 0;
}

void HttpResponseHead::Reset() noexcept {
  status = major = minor = 0;
  contentType.Clear();
  // -1 means not seen yet; ParseHeaderLine relies on it to let the first recognized value stand.
  transferCoding = connection = proxyConnection = -1;
  // Differs from 0: a missing length lets the body run until the peer closes, while 0 means an
  // empty body.
  contentLength = kNoContentLength;
  proxyChallenges.Clear();
  serverChallenges.Clear();
  location.Clear();
  endOfHead = bypass = false;
}

bool ComposeRequest(const HttpRequestHead& h, CHTTPBuffer* out) {
  if (!out) return false;
  out->Clear();
  bool connect = h.method && strcmp(h.method, "CONNECT") == 0;
  if (!Present(h.method) || !Present(h.host)) return false;
  if (!Present(h.path) && !connect) return false;
  // A line break inside any text would let it forge header lines.
  const char* texts[] = {h.method, h.absoluteHost, h.path, h.query, h.host,
                         h.contentType, h.connection, h.proxyConnection,
                         h.authorization, h.proxyAuthorization};
  for (const char* t : texts)
    if (HasCrLf(t)) return false;

  CHTTPBuffer& b = *out;
  bool ok = Put(b, h.method) && Put(b, " ");
  if (Present(h.absoluteHost)) {
    const char* scheme = h.scheme == 0 ? "http://" : h.scheme == 1 ? "https://" : "";
    ok = ok && Put(b, scheme) && Put(b, h.absoluteHost) && Put(b, ":") &&
         AppendDecimal(b, h.port);
  }
  if (Present(h.path)) ok = ok && Put(b, h.path);
  if (Present(h.query)) ok = ok && Put(b, "?") && Put(b, h.query);
  ok = ok && Put(b, " HTTP/1.1\r\n");
  ok = ok && Put(b, "Host: ") && Put(b, h.host) && Put(b, ":") &&
       AppendDecimal(b, h.port) && Put(b, "\r\n");
  if (Present(h.contentType))
    ok = ok && Put(b, "Content-Type: ") && Put(b, h.contentType) &&
         Put(b, "\r\n");
  // Zero is written out; only a negative length drops the line.
  if (h.contentLength >= 0)
    ok = ok && Put(b, "Content-Length: ") &&
         AppendDecimal(b, static_cast<uint32_t>(h.contentLength)) && Put(b, "\r\n");
  if (Present(h.connection))
    ok = ok && Put(b, "Connection: ") && Put(b, h.connection) &&
         Put(b, "\r\n");
  if (Present(h.proxyConnection))
    ok = ok && Put(b, "Proxy-Connection: ") && Put(b, h.proxyConnection) &&
         Put(b, "\r\n");
  // The space tells a complete value from the bare word "NTLM", which is only a record and must
  // not go out.
  if (h.authorization && strchr(h.authorization, ' '))
    ok = ok && Put(b, "Authorization: ") && Put(b, h.authorization) &&
         Put(b, "\r\n");
  if (h.proxyAuthorization && strchr(h.proxyAuthorization, ' '))
    ok = ok && Put(b, "Proxy-Authorization: ") && Put(b, h.proxyAuthorization) &&
         Put(b, "\r\n");
  ok = ok && Put(b, "\r\n");
  if (!ok) b.Clear();
  return ok;
}

namespace {

// The request text carries the authorization values: it lives in a buffer
// that zeroes what it frees, and only as long as the send.
int SendRequest(CTransport* t, const HttpRequestHead& req, const void* body, int bodyLength) {
  CHTTPBuffer text(nullptr, CBuffer::Holds::Secret);
  if (!ComposeRequest(req, &text)) return HTTP_E_INVALID;
  int n = static_cast<int>(text.GetLength() - 1);  // without its NUL
  if (t->WriteBuffered(text.GetData(), n) < 0) return HTTP_E_SEND;
  if (body && bodyLength > 0 && t->WriteBuffered(body, bodyLength) < 0) return HTTP_E_SEND;
  if (t->Flush() < 0) return HTTP_E_SEND;
  return 0;
}

}  // namespace

int ParseHeaderLine(HttpResponseHead* r, const char* line) {
  if (!r || !line) return HTTP_E_INVALID;
  int row = -1;
  for (int i = 0; i < H_COUNT; ++i) {
    if (StartsWithNoCase(line, kHeaderNames[i])) {
      row = i;
      break;
    }
  }
  if (row < 0) return 0;
  const char* value;
  size_t len;
  HeaderValue(line, strlen(kHeaderNames[row]), &value, &len);
  switch (row) {
    case H_STATUS: {
      // Starts past "HTTP/": "HTTP/1.1 200 OK" gives 1, 1 and 200, and the reason text is not
      // read.
      const char* p = line + 5;
      int major, minor, status;
      if (!ScanInt(p, &major) || *p++ != '.' || !ScanInt(p, &minor) ||
          !ScanInt(p, &status))
        return HTTP_E_BAD_RESPONSE;
      r->major = major;
      r->minor = minor;
      r->status = status;
      break;
    }
    case H_CONTENT_LENGTH: {
      uint64_t v = 0;
      size_t i = 0;
      if (i < len && value[i] == '+') ++i;
      size_t digits = 0;
      for (; i < len && value[i] >= '0' && value[i] <= '9'; ++i, ++digits) {
        v = v * 10 + static_cast<unsigned>(value[i] - '0');
        // A length the client cannot count is no length at all: reading it
        // as anything else would lose or invent bytes.
        if (v > 0xFFFFFFFFull) return HTTP_E_BAD_RESPONSE;
      }
      // Text after the digits is ignored, so "12 x" counts as 12. A value without digits counts as
      // 0, which means an empty body and not a missing length.
      r->contentLength = digits ? static_cast<uint32_t>(v) : 0;
      break;
    }
    case H_CONNECTION:
      // The first recognized value stands; an unknown one leaves -1, so a later line can still set
      // it. Content-Length and Location instead take the last line.
      if (r->connection < 0) r->connection = TableIndex(value, kConnections, 2);
      break;
    case H_PROXY_CONNECTION:
      if (r->proxyConnection < 0) r->proxyConnection = TableIndex(value, kConnections, 2);
      break;
    case H_TRANSFER_ENCODING:
      if (r->transferCoding < 0) r->transferCoding = TableIndex(value, kCodings, 2);
      break;
    case H_LOCATION:
      if (!SetText(&r->location, value, len)) return HTTP_E_NO_MEMORY;
      break;
    case H_CONTENT_TYPE:
      if (!SetText(&r->contentType, value, len)) return HTTP_E_NO_MEMORY;
      break;
    case H_PROXY_AUTHENTICATE:
      // A full list or a failed copy loses this challenge but not the response.
      r->proxyChallenges.Add(value, len);
      break;
    case H_WWW_AUTHENTICATE:
      r->serverChallenges.Add(value, len);
      break;
    case H_END:
      r->endOfHead = true;
      break;
    case H_BYPASS:
      r->bypass = true;
      break;
    default:
      break;
  }
  return 0;
}

int ReadResponseHead(CTransport* t, HttpResponseHead* r) {
  if (!t || !r) return HTTP_E_INVALID;
  r->Reset();
  // Not set back after an interim answer, so a run of 100s counts against the same limit.
  size_t total = 0;
  for (;;) {
    HttpText line = t->ReadLine();
    if (!line) return t->LastLineTooLong() ? HTTP_E_BAD_RESPONSE : HTTP_E_TRUNCATED;
    total += t->LastLineBytes();
    if (total > kMaxHeadBytes) {
      t->Close();
      return HTTP_E_BAD_RESPONSE;
    }
    int rc = ParseHeaderLine(r, line.get());
    if (rc != 0) {
      // The rest of the head is still unread, so the connection cannot serve another exchange.
      t->Close();
      return rc;
    }
    if (r->endOfHead) {
      if (r->status != 100) return 0;
      r->Reset();  // an interim answer: the real one follows
    }
  }
}

// The listed codes are tried first, then the ranges: 206 ends as HTTP_E_CLIENT, 503 as
// HTTP_E_SERVER and 304 as HTTP_E_NOT_FOUND. 201 counts as a redirect.
int StatusToError(int s) {
  switch (s) {
    case 200: case 203: case 204: case 205: return 0;
    case 201: case 301: case 302: case 307: return HTTP_E_REDIRECT;
    case 305: return HTTP_E_USE_PROXY;
    case 401: return HTTP_E_AUTH;
    case 403: return HTTP_E_FORBIDDEN;
    case 405: return HTTP_E_METHOD;
    case 407: return HTTP_E_PROXY_AUTH;
    case 404: return HTTP_E_NOT_FOUND;
    default: break;
  }
  if (s >= 500) return HTTP_E_SERVER;
  if (s >= 400 || (s >= 202 && s <= 299)) return HTTP_E_CLIENT;
  return HTTP_E_NOT_FOUND;  // below 200, the other 3xx
}

void CloseUnlessKeepAlive(CTransport* t, const HttpResponseHead& r) {
  if (!t) return;
  // Below HTTP/1.1 the connection is closed even if the peer said Keep-Alive; from 1.1 on it stays
  // open unless a header says Close.
  bool old = r.major < 1 || (r.major == 1 && r.minor < 1);
  if (old || r.connection == HTTP_CONN_CLOSE || r.proxyConnection == HTTP_CONN_CLOSE)
    t->Close();
}

// The body is left unread for the caller. A failure before ReadResponseHead leaves r as it was, so
// it may still describe an earlier answer.
int ExchangeOnce(CTransport* t, const HttpRequestHead& req, const void* body, int bodyLength,
                 HttpResponseHead* r) {
  if (!t || !r) return HTTP_E_INVALID;
  int rc = t->Reconnect();
  if (rc != 0) return rc;
  rc = SendRequest(t, req, body, bodyLength);
  if (rc != 0) return rc;
  rc = ReadResponseHead(t, r);
  if (rc != 0) return rc;
  return StatusToError(r->status);
}

int ExchangeRepeating(CTransport* t, const HttpRequestHead& req, HttpResponseHead* r) {
  if (!t || !r) return HTTP_E_INVALID;
  for (int i = 0; i < 10; ++i) {
    if (t->Reconnect() != 0) return HTTP_E_SEND;
    if (SendRequest(t, req, nullptr, 0) != 0) return HTTP_E_SEND;
    int rc = ReadResponseHead(t, r);
    if (rc != 0) return rc;
    // Clears the connection for the next request but keeps the head, whose challenges
    // NtlmAuthorization reads after a 401 or 407.
    rc = DrainBody(t, r);
    if (rc != 0) return rc;
    CloseUnlessKeepAlive(t, *r);
    rc = StatusToError(r->status);
    if (rc != 0) return rc;
    if (!r->bypass) return 0;
  }
  return HTTP_E_TOO_MANY_RETRIES;
}

// Gives the next part of the body on each call: 0 with count set, or HTTP_E_END once the body is
// complete. In st, consumed counts within the whole body or, when chunked, within the current
// chunk.
int ReadBodyPiece(HttpBodyState* st, void* buffer, int size, int* count) {
  if (count) *count = 0;
  if (!st || !st->transport || !st->head || !buffer || size <= 0 || !count)
    return HTTP_E_INVALID;
  CTransport* t = st->transport;
  const HttpResponseHead& h = *st->head;
  // These answers have no body whatever their headers say; waiting for one could hang or eat the
  // next head.
  if ((h.status >= 100 && h.status <= 199) || h.status == 204 || h.status == 304)
    return HTTP_E_END;
  if (st->complete) return HTTP_E_END;

  // Chunked takes precedence over a Content-Length; with another coding or none, the body is read
  // by length or until the close.
  if (h.transferCoding != HTTP_CODING_CHUNKED) {
    st->expected =
        h.contentLength == kNoContentLength ? -1 : static_cast<int64_t>(h.contentLength);
    int want = size;
    if (st->expected >= 0) {
      int64_t left = st->expected - st->consumed;
      if (left <= 0) {
        st->complete = true;
        return HTTP_E_END;
      }
      // Keeps from reading into the next response: with 10 expected and 8 consumed, a buffer of
      // 1024 asks for 2.
      if (left < want) want = static_cast<int>(left);
    }
    int got = 0;
    int rc = t->Receive(buffer, want, &got);
    if (rc == HTTP_E_END) {
      // The peer's close is the proper end only when no length was promised.
      if (st->expected >= 0) return HTTP_E_TRUNCATED;
      st->complete = true;
      return HTTP_E_END;
    }
    if (rc != 0) return rc;
    st->consumed += got;
    *count = got;
    return 0;
  }

  // Chunked.
  auto lineError = [t]() { return t->LastLineTooLong() ? HTTP_E_BAD_RESPONSE : HTTP_E_RECEIVE; };
  auto bad = [t]() {
    // After a malformed chunk it is not known where the next message starts, so the connection is
    // given up.
    t->Close();
    return HTTP_E_BAD_RESPONSE;
  };
  for (;;) {
    if (st->expected < 0) {
      st->pendingLine = t->ReadLine();
      if (!st->pendingLine) return lineError();
      int64_t v;
      if (!ScanChunkSize(st->pendingLine.get(), &v)) return bad();
      st->pendingLine.reset();
      st->expected = v;
      st->consumed = 0;
    }
    // A chunk may span calls: 5 bytes read with a buffer of 3 come as 3 and then 2, and the call
    // after that first reads the line that ends the chunk.
    if (st->consumed < st->expected) {
      int64_t left = st->expected - st->consumed;
      int want = left < size ? static_cast<int>(left) : size;
      int got = 0;
      int rc = t->Receive(buffer, want, &got);
      if (rc == HTTP_E_END) return HTTP_E_TRUNCATED;
      if (rc != 0) return rc;
      st->consumed += got;
      *count = got;
      return 0;
    }
    // The chunk is used up. After data a bare line end must follow; after the size 0 it ends the
    // body, with trailer lines allowed before it.
    st->pendingLine = t->ReadLine();
    if (!st->pendingLine) return lineError();
    bool crlf = strcmp(st->pendingLine.get(), "\r\n") == 0;
    size_t lineBytes = t->LastLineBytes();
    st->pendingLine.reset();
    if (crlf) {
      if (st->expected != 0) {
        st->expected = -1;
        continue;
      }
      st->complete = true;
      return HTTP_E_END;
    }
    if (st->expected != 0) return bad();
    // A trailer line after the last chunk: skipped, within the head limit.
    st->trailerBytes += lineBytes;
    if (st->trailerBytes > kMaxHeadBytes) return bad();
  }
}

// Reads the body and discards it. Without a length or chunks this lasts until the peer closes.
int DrainBody(CTransport* t, HttpResponseHead* r) {
  HttpBodyState st;
  st.transport = t;
  st.head = r;
  char buf[1024];
  for (;;) {
    int got = 0;
    int rc = ReadBodyPiece(&st, buf, sizeof(buf), &got);
    if (rc == HTTP_E_END) return 0;
    if (rc != 0) return rc;
  }
}

int ReadBodyInto(CTransport* t, HttpResponseHead* r, void* buffer, int capacity, int* count) {
  if (count) *count = 0;
  if (!t || !r || !buffer || capacity <= 0 || !count) return HTTP_E_INVALID;
  HttpBodyState st;
  st.transport = t;
  st.head = r;
  char* p = static_cast<char*>(buffer);
  int stored = 0;
  while (stored < capacity) {
    int got = 0;
    int rc = ReadBodyPiece(&st, p + stored, capacity - stored, &got);
    if (rc == HTTP_E_END) break;
    // count stays 0 here although bytes may already be in the buffer.
    if (rc != 0) return rc;
    stored += got;
  }
  *count = stored;
  return 0;
}

// "a b/c" becomes "a%20b%2Fc". Other characters pass unchanged, the percent sign included, so text
// already escaped is not escaped twice.
HttpText PercentEncodeQuery(const char* text) {
  if (!text) return HttpText();
  CHTTPBuffer b;
  if (!b.Reserve(strlen(text) + 1)) return HttpText();
  for (const char* p = text; *p; ++p) {
    bool ok;
    if (*p == ' ')
      ok = PutBytes(b, "%20", 3);
    else if (*p == '/')
      ok = PutBytes(b, "%2F", 3);
    else
      ok = PutBytes(b, p, 1);
    if (!ok) return HttpText();
  }
  return DetachText(&b);
}

// scheme is set to -1 first and written only after host and path exist, so it stays -1 on failure.
int ParseHttpUrl(const char* text, HttpUrl* url) {
  if (!text || !url) return HTTP_E_INVALID;
  url->scheme = -1;
  url->host.reset();
  url->path.reset();
  url->port = 0;
  HttpText copy = DupText(text);
  if (!copy) return HTTP_E_NO_MEMORY;
  for (char* p = copy.get(); *p; ++p)
    if (*p == '\\') *p = '/';
  int scheme;
  const char* rest;
  if (StartsWithNoCase(copy.get(), "http://")) {
    scheme = 0;
    rest = copy.get() + 7;
  } else if (StartsWithNoCase(copy.get(), "https://")) {
    scheme = 1;
    rest = copy.get() + 8;
  } else {
    return HTTP_E_BAD_URL;
  }
  // A control character would end up inside the request line.
  for (const char* p = rest; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return HTTP_E_BAD_URL;

  const char* slash = strchr(rest, '/');
  size_t authLen = slash ? static_cast<size_t>(slash - rest) : strlen(rest);
  CHTTPBuffer path;
  // A URL without a slash after the host gets the path "/".
  if (slash) {
    // Spaces are the one thing a server may send that cannot go on the wire
    // as it is.
    for (const char* p = slash; *p; ++p)
      if (!(*p == ' ' ? PutBytes(path, "%20", 3) : PutBytes(path, p, 1))) return HTTP_E_NO_MEMORY;
  } else if (!PutBytes(path, "/", 1)) {
    return HTTP_E_NO_MEMORY;
  }

  const char* host = rest;
  size_t hostLen = authLen;
  const char* portText = nullptr;
  size_t portLen = 0;
  // An IPv6 address contains colons, so brackets mark where it ends: "[::1]:8080" gives host
  // "::1", without the brackets, and port 8080.
  if (authLen > 0 && rest[0] == '[') {
    const char* close = static_cast<const char*>(memchr(rest, ']', authLen));
    if (!close) return HTTP_E_BAD_URL;
    host = rest + 1;
    hostLen = static_cast<size_t>(close - host);
    const char* after = close + 1;
    size_t afterLen = authLen - static_cast<size_t>(after - rest);
    if (afterLen > 0) {
      if (*after != ':') return HTTP_E_BAD_URL;
      portText = after + 1;
      portLen = afterLen - 1;
    }
  } else {
    const char* colon = static_cast<const char*>(memchr(rest, ':', authLen));
    if (colon) {
      hostLen = static_cast<size_t>(colon - rest);
      portText = colon + 1;
      portLen = authLen - hostLen - 1;
    }
  }
  uint32_t port = scheme == 1 ? 443 : 80;
  if (portText) {
    // A colon with nothing after it is an error, not the default port. Faulty ports return
    // HTTP_E_BAD_RESPONSE, where a bad scheme or host gives HTTP_E_BAD_URL.
    if (portLen == 0) return HTTP_E_BAD_RESPONSE;
    uint32_t v = 0;
    for (size_t i = 0; i < portLen; ++i) {
      char c = portText[i];
      // A port beyond 65535 would silently wrap to another port.
      if (c < '0' || c > '9') return HTTP_E_BAD_RESPONSE;
      v = v * 10 + static_cast<uint32_t>(c - '0');
      // Tested at each digit, so a long number is refused before v can overflow.
      if (v > 65535) return HTTP_E_BAD_RESPONSE;
    }
    port = v;
  }
  if (hostLen == 0) return HTTP_E_BAD_URL;
  CHTTPBuffer h;
  if (!PutBytes(h, host, hostLen)) return HTTP_E_NO_MEMORY;
  url->host = DetachText(&h);
  url->path = DetachText(&path);
  if (!url->host || !url->path) return HTTP_E_NO_MEMORY;
  url->scheme = scheme;
  url->port = port;
  return 0;
}

}  // namespace net
