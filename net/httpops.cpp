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

enum class Scheme { Http, Https };

Scheme SchemeOf(int wire) { return wire == 1 ? Scheme::Https : Scheme::Http; }
int WireScheme(Scheme s) { return s == Scheme::Https ? 1 : 0; }

int SetTransportTls(CTransport& transport, Scheme scheme, const char* serverHost) {
  return Tls(transport).SetTlsMode(scheme == Scheme::Https ? 1 : 0, serverHost);
}

std::string Narrow(const wchar_t* text) { return text ? sys::ToAnsi(text) : std::string(); }

// Where one attempt goes: the endpoint first, then each redirect's Location.
struct Target {
  Scheme scheme = Scheme::Http;
  std::string host;
  uint32_t port = 0;
  std::string path;

  bool SameOrigin(const Target& o) const {
    return scheme == o.scheme && port == o.port && _stricmp(host.c_str(), o.host.c_str()) == 0;
  }
};

// One operation: connect (to the proxy or the server, once per connection),
// exchange the request with its challenges, follow a redirect, repeat.
class Operation {
 public:
  Operation(bool post, const HttpEndpoint& ep, const HttpCredentials* credentials, HttpRequestData* data,
            uint32_t timeout)
      : post_(post), ep_(ep), credentials_(credentials), data_(data), timeout_(timeout) {}

  int Run(HttpStream** out) {
    int rc = Prepare();
    if (rc != 0) return rc;
    for (int redirects = 0;; ++redirects) {
      response_->Reset();
      if (target_.host.empty()) return HTTP_E_INVALID;
      bool fresh = true;
      rc = ConnectOnce(&fresh);
      if (rc != 0) return rc;
      rc = Exchange(fresh);
      if (rc != HTTP_E_REDIRECT) break;
      rc = FollowRedirect(redirects);
      if (rc != 0) return rc;
    }
    if (rc != 0) return rc;
    return Finish(out);
  }

 private:
  bool Proxied() const { return !proxyHost_.empty(); }
  bool Tunnelled() const { return target_.scheme == Scheme::Https && Proxied(); }

  int Prepare() {
    transport_ = NewTransport();
    // The stream object holds the response head from the start; a GET that
    // succeeds hands it to the caller, everything else frees it here.
    stream_.reset(new (std::nothrow) HttpStream());
    if (!transport_ || !stream_) return HTTP_E_NO_MEMORY;
    Tls(*transport_).SetReuse(ep_.tlsReuse);
    response_ = &stream_->head;
    proxyHost_ = Narrow(ep_.proxyHost);
    target_.scheme = ep_.secure == 1 ? Scheme::Https : Scheme::Http;
    target_.host = Narrow(ep_.host);
    target_.port = ep_.port;
    target_.path = Narrow(ep_.path);
    origin_ = target_;
    std::string query = data_ ? Narrow(data_->query) : std::string();
    contentType_ = data_ ? Narrow(data_->contentType) : std::string();
    if (post_ && !query.empty()) return HTTP_E_INVALID;
    if (target_.path.empty() || target_.path[0] != '/') target_.path.insert(0, "/");
    if (!query.empty()) {
      HttpText encoded = PercentEncodeQuery(query.c_str());
      if (!encoded) return HTTP_E_NO_MEMORY;
      target_.path += "?";
      target_.path += encoded.get();
    }
    body_ = post_ && data_ ? data_->body : nullptr;
    bodyLength_ = post_ && data_ ? static_cast<int>(data_->bodyLength) : 0;
    if (post_ && bodyLength_ < 0) return HTTP_E_INVALID;
    buffer_ = data_ ? data_->response : nullptr;
    capacity_ = data_ ? static_cast<int>(data_->responseLength) : 0;
    if (post_ && data_) data_->responseLength = 0;
    return 0;
  }

  // A proxy connection is kept across attempts while it stays open (fresh is
  // false then); a direct one is made for every attempt.
  int ConnectOnce(bool* fresh) {
    *fresh = true;
    if (!Proxied()) {
      // Set before connecting, so that Connect runs the TLS set-up itself.
      SetTransportTls(*transport_, target_.scheme, target_.host.c_str());
      return transport_->Connect(target_.host.c_str(), target_.port, timeout_);
    }
    if (transport_->IsOpen()) {
      *fresh = false;
      return 0;
    }
    // The proxy itself never gets a TLS handshake.
    SetTransportTls(*transport_, Scheme::Http, target_.host.c_str());
    int rc = transport_->Connect(proxyHost_.c_str(), ep_.proxyPort, timeout_);
    if (rc == HTTP_E_RESOLVE) return HTTP_E_PROXY_RESOLVE;
    if (rc == HTTP_E_CONNECT) return HTTP_E_PROXY_CONNECT;
    return rc;
  }

  // The server's credentials go only to the host, port and scheme they were
  // given for; after a redirect elsewhere (https to http included) a 401 ends
  // the operation instead. The proxy's stay: they only ever answer the proxy.
  HttpCredentials CredentialsHere() const {
    HttpCredentials c;
    if (!credentials_) return c;
    c = *credentials_;
    if (!target_.SameOrigin(origin_)) {
      c.user = nullptr;
      c.password = nullptr;
    }
    return c;
  }

  int Exchange(bool fresh) {
    HttpRequestHead head;
    head.method = post_ ? "POST" : "GET";
    head.scheme = WireScheme(target_.scheme);
    head.absoluteHost = Proxied() ? target_.host.c_str() : nullptr;
    head.port = target_.port;
    head.path = target_.path.c_str();
    head.host = target_.host.c_str();
    head.contentType = contentType_.empty() ? nullptr : contentType_.c_str();
    head.contentLength = post_ ? bodyLength_ : -1;
    head.connection = "Keep-Alive";
    head.proxyConnection = Proxied() ? "Keep-Alive" : nullptr;

    const HttpCredentials credentials = CredentialsHere();
    const bool tunnelled = Tunnelled();
    if (tunnelled) {
      if (fresh) {
        int rc = OpenTunnel(&Tls(*transport_), &credentials, head, &carried_);
        if (rc != 0) return rc;
      }
      // Inside the tunnel the request goes as to the server itself.
      head.absoluteHost = nullptr;
      head.proxyConnection = nullptr;
    }
    int rc = SetTransportTls(*transport_, target_.scheme, target_.host.c_str());
    if (rc != 0) return rc;

    AuthValues values;
    if (!tunnelled) values.proxy = carried_.proxy;
    // A challenge answer that closes a tunnelled connection needs the tunnel
    // (and TLS) again before the request is repeated.
    TunnelRoute route;
    route.transport = &Tls(*transport_);
    route.credentials = &credentials;
    route.proxyHost = proxyHost_.c_str();
    route.proxyPort = ep_.proxyPort;
    route.timeoutSeconds = timeout_;
    route.head = &head;
    route.carried = &carried_;
    TunnelReopen reopen{ReopenTunnel, &route};
    AuthBodySink sink{buffer_, capacity_, &stored_};
    rc = AuthenticatedExchange(transport_.get(), &credentials, &head, &values, body_, bodyLength_, response_,
                               post_ ? AuthBodyMode::IntoBuffer : AuthBodyMode::LeftForStream, sink, !fresh,
                               tunnelled ? &reopen : nullptr);
    if (!tunnelled) carried_.proxy = values.proxy;
    return rc;
  }

  int FollowRedirect(int redirectsSoFar) {
    if (response_->location.GetLength() == 0) return HTTP_E_INVALID;
    if (redirectsSoFar >= kMaxRedirects) return HTTP_E_TOO_MANY_RETRIES;
    HttpUrl url;
    int rc = ParseHttpUrl(TextOf(response_->location), &url);
    if (rc != 0) return rc;
    const bool bothPlain = target_.scheme == Scheme::Http && url.scheme == 0;
    target_.scheme = SchemeOf(url.scheme);
    target_.host = url.host.get();
    target_.port = url.port;
    target_.path = url.path.get();
    // Without a proxy the next attempt connects to the new host. A proxy
    // connection is kept for plain targets; a tunnel reaches only the host
    // it was opened for, so it is closed and the next attempt opens anew.
    if (!Proxied() || !bothPlain) transport_->Close();
    return 0;
  }

  int Finish(HttpStream** out) {
    if (post_) {
      if (data_) data_->responseLength = static_cast<uint32_t>(stored_);
      return 0;
    }
    HttpStream* s = stream_.release();
    s->transport = std::move(transport_);
    s->phase = HttpPhase::Reading;
    s->body.transport = s->transport.get();
    s->body.head = &s->head;
    s->body.consumed = 0;
    s->body.expected = -1;
    *out = s;
    return 0;
  }

  const bool post_;
  const HttpEndpoint& ep_;
  const HttpCredentials* credentials_;
  HttpRequestData* data_;
  const uint32_t timeout_;

  std::unique_ptr<CTransport> transport_;
  std::unique_ptr<HttpStream> stream_;
  HttpResponseHead* response_ = nullptr;
  std::string proxyHost_;
  Target origin_;  // what the server's credentials were given for
  Target target_;
  std::string contentType_;
  const void* body_ = nullptr;
  int bodyLength_ = 0;
  void* buffer_ = nullptr;
  int capacity_ = 0;
  int stored_ = 0;
  // The proxy authorization carried from one attempt to the next (the
  // server's is not carried across a redirect).
  AuthValues carried_;
};

int RunOperationImpl(bool post, const HttpEndpoint* ep, const HttpCredentials* credentials,
                     HttpRequestData* data, uint32_t timeout, HttpStream** out) {
  if (!ep) return HTTP_E_INVALID;
  Operation op(post, *ep, credentials, data, timeout);
  return op.Run(out);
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
  return HttpReadSome(stream, buffer, kHttpReadPiece, count);
}

int HttpReadSome(HttpStream* stream, void* buffer, int capacity, int* count) {
  if (count) *count = 0;
  if (!stream) return HTTP_E_INVALID;
  if (!stream->transport || !stream->transport->IsOpen() || !buffer || !count ||
      capacity < kHttpReadPiece || stream->phase != HttpPhase::Reading) {
    stream->phase = HttpPhase::Failed;
    return HTTP_E_INVALID;
  }
  int rc = ReadBodyPiece(&stream->body, buffer, capacity, count);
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
