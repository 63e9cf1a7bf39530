// HTTP/1.1 wire format of the client: request heads as they go on the wire,
// response heads with their header table, bodies by length, chunked or until
// close, status mapping and the keep-alive rules. Platform-free: it works on a
// CTransport through its virtual operations only. All text here is narrow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/httptext.h"
#include "net/httperror.h"
#include "net/transport.h"

namespace net {

// One request. Texts belong to whoever filled them; null or empty is absent.
struct HttpRequestHead {
  const char* method = nullptr;        // "GET", "POST" or "CONNECT"
  int scheme = 0;                      // 0 "http://", 1 "https://", else none
  const char* absoluteHost = nullptr;  // absolute request target when set
  uint32_t port = 0;
  const char* path = nullptr;  // begins with "/"; may be absent for CONNECT
  const char* query = nullptr;
  const char* host = nullptr;  // Host header, written with ":port"
  const char* contentType = nullptr;
  int32_t contentLength = -1;  // -1: no Content-Length line
  const char* connection = nullptr;
  const char* proxyConnection = nullptr;
  // Written only when they contain a space; the bare word "NTLM" is a marker
  // kept between requests and never sent.
  const char* authorization = nullptr;
  const char* proxyAuthorization = nullptr;
};

// The challenge texts of one kind, in arrival order. Bounded: a response
// cannot make the client keep more than kMax of them.
class CChallengeList {
 public:
  static constexpr int kMax = 16;
  int Count() const noexcept { return count_; }
  const CHTTPBuffer& At(int i) const noexcept { return items_[i]; }
  // False when the list is full or memory ran out (the text is not kept).
  bool Add(const char* text, size_t length);
  void Clear() noexcept;

 private:
  CHTTPBuffer items_[kMax];
  int count_ = 0;
};

enum : int { HTTP_CODING_IDENTITY = 0, HTTP_CODING_CHUNKED = 1 };
enum : int { HTTP_CONN_KEEP_ALIVE = 0, HTTP_CONN_CLOSE = 1 };
constexpr uint32_t kNoContentLength = 0xFFFFFFFFu;

struct HttpResponseHead {
  int status = 0;
  int major = 0;
  int minor = 0;
  CHTTPBuffer contentType;
  int transferCoding = -1;
  int connection = -1;
  int proxyConnection = -1;
  uint32_t contentLength = kNoContentLength;
  CChallengeList proxyChallenges;
  CChallengeList serverChallenges;
  CHTTPBuffer location;
  bool endOfHead = false;
  bool bypass = false;

  void Reset() noexcept;
};

// Reading one body in pieces.
struct HttpBodyState {
  CTransport* transport = nullptr;
  HttpResponseHead* head = nullptr;
  int64_t consumed = 0;
  int64_t expected = -1;  // content length, or the open chunk's size; -1: none
  HttpText pendingLine;
  size_t trailerBytes = 0;
  bool complete = false;
};

// Everything of one head, interim answers included, that the reader takes in.
constexpr size_t kMaxHeadBytes = 262144;

// The head as it goes on the wire, as one NUL-terminated text in *out (which
// the caller makes a secret buffer when the head carries authorization).
// False, with *out empty, for a head that cannot be sent or no memory.
bool ComposeRequest(const HttpRequestHead& head, CHTTPBuffer* out);
int ExchangeOnce(CTransport* transport, const HttpRequestHead& request, const void* body,
                 int bodyLength, HttpResponseHead* response);
int ExchangeRepeating(CTransport* transport, const HttpRequestHead& request,
                      HttpResponseHead* response);
int ReadResponseHead(CTransport* transport, HttpResponseHead* response);
int ParseHeaderLine(HttpResponseHead* response, const char* line);
int StatusToError(int status);
void CloseUnlessKeepAlive(CTransport* transport, const HttpResponseHead& response);
int ReadBodyPiece(HttpBodyState* state, void* buffer, int size, int* count);
int DrainBody(CTransport* transport, HttpResponseHead* response);
int ReadBodyInto(CTransport* transport, HttpResponseHead* response, void* buffer,
                 int capacity, int* count);
HttpText PercentEncodeQuery(const char* text);

struct HttpUrl {
  int scheme = -1;  // 0 http, 1 https
  HttpText host;
  uint32_t port = 0;
  HttpText path;
};
int ParseHttpUrl(const char* text, HttpUrl* url);

// Prefix comparison without regard to case (ASCII only; no locale).
bool StartsWithNoCase(const char* text, const char* prefix) noexcept;

}  // namespace net
