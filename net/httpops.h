// The HTTP operations the rest of the installer calls: post a document and
// read the whole answer, or open a GET and stream its body piece by piece.
// Each operation builds its own transport, follows redirects and frees all it
// made before returning (except the stream, which the caller closes).
//
// Texts are UTF-16 on this side and go to the wire in the ANSI code page.
#pragma once

#include <cstdint>
#include <memory>

#include "net/httperror.h"
#include "net/httpmsg.h"
#include "net/transport.h"

namespace net {

class CTlsReuse;

struct HttpEndpoint {
  const wchar_t* host = nullptr;  // name or numeric address
  uint32_t port = 80;
  const wchar_t* path = nullptr;  // "/" is put in front when missing
  const wchar_t* proxyHost = nullptr;  // null or empty: direct
  uint32_t proxyPort = 0;
  uint8_t secure = 0;  // 1: https
  // Optional: TLS work shared with the caller's other operations (credential,
  // checked certificates). Borrowed: the caller keeps it alive until the
  // operation, or the stream it opened, is closed.
  CTlsReuse* tlsReuse = nullptr;
};

struct HttpCredentials {
  const wchar_t* user = nullptr;
  const wchar_t* password = nullptr;
  const wchar_t* proxyUser = nullptr;
  const wchar_t* proxyPassword = nullptr;
};

struct HttpRequestData {
  uint32_t bodyLength = 0;  // POST only
  const void* body = nullptr;
  const wchar_t* query = nullptr;  // appended after "?", percent-encoded; GET only
  const wchar_t* contentType = nullptr;
  // HttpTransact only: capacity on entry, bytes stored on return.
  uint32_t responseLength = 0;
  void* response = nullptr;
};

enum class HttpPhase { Reading, Complete, Failed };

struct HttpStream {
  std::unique_ptr<CTransport> transport;
  HttpResponseHead head;
  HttpPhase phase = HttpPhase::Reading;
  HttpBodyState body;
};

// Pieces that HttpRead asks for; the caller's buffer holds at least this much.
constexpr int kHttpReadPiece = 32768;
constexpr int kHttpDirectRead = static_cast<int>(CTransport::kDirectReceive);
// Socket time-outs of the two operations, in seconds.
constexpr uint32_t kTransactTimeout = 20;
constexpr uint32_t kOpenTimeout = 60;
// Redirects one operation follows; one more ends it with
// HTTP_E_TOO_MANY_RETRIES, the code of the other repetition limit.
constexpr int kMaxRedirects = 10;
// Sends of one request while the server asks to bypass its cache.
constexpr int kMaxBypassSends = 10;

int HttpTransact(const HttpEndpoint* endpoint, const HttpCredentials* credentials,
                 HttpRequestData* data);
int HttpOpen(const HttpEndpoint* endpoint, const HttpCredentials* credentials,
             const HttpRequestData* data, HttpStream** stream);
int HttpRead(HttpStream* stream, void* buffer, int* count);
// HttpRead with a larger piece: at most `capacity` bytes (at least
// kHttpReadPiece), still what one receive delivered. A caller that gathers
// the body into large blocks receives straight into them: from
// kHttpDirectRead bytes on, the transport skips its read-ahead copy.
int HttpReadSome(HttpStream* stream, void* buffer, int capacity, int* count);
int HttpClose(HttpStream* stream);

namespace detail {
// The operation with its time-out as a parameter: the public operations pass
// the shipped values; tests use it with a short one for silent peers.
int RunOperation(bool post, const HttpEndpoint* endpoint, const HttpCredentials* credentials,
                 HttpRequestData* data, uint32_t timeoutSeconds, HttpStream** stream);
}  // namespace detail

}  // namespace net
