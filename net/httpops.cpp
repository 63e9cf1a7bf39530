#include "net/httpops.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "net/auth.h"
#include "net/tls_transport.h"
#include "sys/text.h"

namespace net {

namespace {

// ---- TLS transport, CONNECT tunnel and authentication ----

std::unique_ptr<CTransport> NewTransport() {
  return std::unique_ptr<CTransport>(new (std::nothrow) CTransportSSL());
}

// Every transport of this file is made by NewTransport.
CTransportSSL& Tls(CTransport& transport) { return static_cast<CTransportSSL&>(transport); }

int SetTransportTls(CTransport& transport, bool on, const char* serverHost) {
  return Tls(transport).SetTlsMode(on ? 1 : 0, serverHost);
}

std::string Narrow(const wchar_t* text) { return text ? sys::ToAnsi(text) : std::string(); }

int RunOperationImpl(bool post, const HttpEndpoint* ep, const HttpCredentials* credentials,
                     HttpRequestData* data, uint32_t timeout, HttpStream** out) {
  if (!ep) return HTTP_E_INVALID;
  const bool proxy = ep->proxyHost && *ep->proxyHost;
  std::string host = Narrow(ep->host);
  std::string path = Narrow(ep->path);
  std::string proxyHost = Narrow(ep->proxyHost);
  std::string query = data ? Narrow(data->query) : std::string();
  std::string contentType = data ? Narrow(data->contentType) : std::string();

  std::unique_ptr<CTransport> transport = NewTransport();
  // The stream object holds the response head from the start; a GET that
  // succeeds hands it to the caller, everything else frees it here.
  std::unique_ptr<HttpStream> stream(new (std::nothrow) HttpStream());
  if (!transport || !stream) return HTTP_E_NO_MEMORY;
  Tls(*transport).SetReuse(ep->tlsReuse);
  HttpResponseHead* response = &stream->head;

  if (post && !query.empty()) return HTTP_E_INVALID;
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  if (!query.empty()) {
    HttpText encoded = PercentEncodeQuery(query.c_str());
    if (!encoded) return HTTP_E_NO_MEMORY;
    path += "?";
    path += encoded.get();
  }
  uint32_t port = ep->port;
  int scheme = ep->secure == 1 ? 1 : 0;
  // The proxy authorization carried from one attempt to the next (the
  // server's is not carried across a redirect).
  AuthValues carried;

  const void* body = post && data ? data->body : nullptr;
  int bodyLength = post && data ? static_cast<int>(data->bodyLength) : 0;
  if (post && bodyLength < 0) return HTTP_E_INVALID;
  void* buffer = data ? data->response : nullptr;
  int capacity = data ? static_cast<int>(data->responseLength) : 0;
  if (post && data) data->responseLength = 0;

  for (int redirects = 0;; ++redirects) {
    response->Reset();
    if (host.empty()) return HTTP_E_INVALID;
    bool fresh = true;
    int rc;
    if (proxy) {
      if (!transport->IsOpen()) {
        // The proxy itself never gets a TLS handshake.
        SetTransportTls(*transport, false, host.c_str());
        rc = transport->Connect(proxyHost.c_str(), ep->proxyPort, timeout);
        if (rc == HTTP_E_RESOLVE) return HTTP_E_PROXY_RESOLVE;
        if (rc == HTTP_E_CONNECT) return HTTP_E_PROXY_CONNECT;
        if (rc != 0) return rc;
      } else {
        fresh = false;
      }
    } else {
      // Set before connecting, so that Connect runs the TLS set-up itself.
      SetTransportTls(*transport, scheme == 1, host.c_str());
      rc = transport->Connect(host.c_str(), port, timeout);
      if (rc != 0) return rc;
    }

    HttpRequestHead head;
    head.method = post ? "POST" : "GET";
    head.scheme = scheme;
    head.absoluteHost = proxy ? host.c_str() : nullptr;
    head.port = port;
    head.path = path.c_str();
    head.host = host.c_str();
    head.contentType = contentType.empty() ? nullptr : contentType.c_str();
    head.contentLength = post ? bodyLength : -1;
    head.connection = "Keep-Alive";
    head.proxyConnection = proxy ? "Keep-Alive" : nullptr;

    if (scheme == 1 && proxy) {
      if (fresh) {
        rc = OpenTunnel(&Tls(*transport), credentials, head, &carried);
        if (rc != 0) return rc;
      }
      // Inside the tunnel the request goes as to the server itself.
      head.absoluteHost = nullptr;
      head.proxyConnection = nullptr;
    }
    rc = SetTransportTls(*transport, scheme == 1, host.c_str());
    if (rc != 0) return rc;

    const bool tunnelled = scheme == 1 && proxy;
    AuthValues values;
    if (!tunnelled) values.proxy = carried.proxy;
    // A challenge answer that closes a tunnelled connection needs the tunnel
    // (and TLS) again before the request is repeated.
    TunnelRoute route;
    route.transport = &Tls(*transport);
    route.credentials = credentials;
    route.proxyHost = proxyHost.c_str();
    route.proxyPort = ep->proxyPort;
    route.timeoutSeconds = timeout;
    route.head = &head;
    route.carried = &carried;
    TunnelReopen reopen{ReopenTunnel, &route};
    int stored = 0;
    AuthBodySink sink{buffer, capacity, &stored};
    rc = AuthenticatedExchange(transport.get(), credentials, &head, &values, body, bodyLength, response,
                               post ? AuthBodyMode::IntoBuffer : AuthBodyMode::LeftForStream, sink, !fresh,
                               tunnelled ? &reopen : nullptr);
    if (!tunnelled) carried.proxy = values.proxy;

    if (rc == HTTP_E_REDIRECT) {
      if (response->location.GetLength() == 0) return HTTP_E_INVALID;
      if (redirects >= kMaxRedirects) return HTTP_E_TOO_MANY_RETRIES;
      HttpUrl url;
      rc = ParseHttpUrl(TextOf(response->location), &url);
      if (rc != 0) return rc;
      bool bothPlain = scheme == 0 && url.scheme == 0;
      scheme = url.scheme;
      host = url.host.get();
      port = url.port;
      path = url.path.get();
      // Without a proxy the next attempt connects to the new host. A proxy
      // connection is kept for plain targets; a tunnel reaches only the host
      // it was opened for, so it is closed and the next attempt opens anew.
      if (!proxy || !bothPlain) transport->Close();
      continue;
    }
    if (rc != 0) return rc;

    if (post) {
      if (data) data->responseLength = static_cast<uint32_t>(stored);
      return 0;
    }
    HttpStream* s = stream.release();
    s->transport = std::move(transport);
    s->phase = HttpPhase::Reading;
    s->body.transport = s->transport.get();
    s->body.head = &s->head;
    s->body.consumed = 0;
    s->body.expected = -1;
    *out = s;
    return 0;
  }
}

}  // namespace

namespace detail {
int RunOperation(bool post, const HttpEndpoint* endpoint, const HttpCredentials* credentials,
                 HttpRequestData* data, uint32_t timeoutSeconds, HttpStream** stream) {
  if (stream) *stream = nullptr;
  if (!post && !stream) return HTTP_E_INVALID;
  return RunOperationImpl(post, endpoint, credentials, data, timeoutSeconds, stream);
}
}  // namespace detail

int HttpTransact(const HttpEndpoint* endpoint, const HttpCredentials* credentials,
                 HttpRequestData* data) {
  if (!data || !data->response || data->responseLength == 0) {
    if (data) data->responseLength = 0;
    return HTTP_E_INVALID;
  }
  int rc = detail::RunOperation(true, endpoint, credentials, data, kTransactTimeout, nullptr);
  if (rc != 0) data->responseLength = 0;
  return rc;
}

int HttpOpen(const HttpEndpoint* endpoint, const HttpCredentials* credentials,
             const HttpRequestData* data, HttpStream** stream) {
  // Only the query and the content type are read; the copy keeps the body
  // and response fields out of a GET.
  HttpRequestData copy;
  if (data) {
    copy.query = data->query;
    copy.contentType = data->contentType;
  }
  return detail::RunOperation(false, endpoint, credentials, &copy, kOpenTimeout, stream);
}

int HttpRead(HttpStream* stream, void* buffer, int* count) {
  if (count) *count = 0;
  if (!stream) return HTTP_E_INVALID;
  if (!stream->transport || !stream->transport->IsOpen() || !buffer || !count ||
      stream->phase != HttpPhase::Reading) {
    stream->phase = HttpPhase::Failed;
    return HTTP_E_INVALID;
  }
  int rc = ReadBodyPiece(&stream->body, buffer, kHttpReadPiece, count);
  if (rc == 0) return 0;
  if (rc == HTTP_E_END) {
    stream->phase = HttpPhase::Complete;
    CloseUnlessKeepAlive(stream->transport.get(), stream->head);
    return HTTP_E_END;
  }
  stream->phase = HttpPhase::Failed;
  return rc;
}

int HttpClose(HttpStream* stream) {
  if (!stream) return HTTP_E_INVALID;
  if (stream->transport) stream->transport->Close();
  delete stream;
  return 0;
}

}  // namespace net
