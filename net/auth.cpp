/*
 * Answers 401 and 407 challenges by turning credentials into header values and sending the request
 * again. AuthenticatedExchange drives the work: it sends, sorts the outcome, picks a scheme and
 * has the Basic or NTLM function fill one AuthValues member, which the next turn sends. The
 * request head holds bare pointers into those strings, so Point has to run after a value changes
 * and before the head is used again. ReopenTunnel connects to the proxy and then calls OpenTunnel,
 * whose CONNECT runs through the same loop.
 */
#include "net/auth.h"

#include <new>

#include "net/auth_base64.h"
#include "net/ssl_sspi.h"
#include "net/tls_transport.h"
#include "sys/text.h"

namespace net {
namespace {

bool IsNtlmValue(const std::string& v) { return ChallengeSchemeIs(v.c_str(), "NTLM"); }

// After each exchange an NTLM value only records that NTLM is in use: the
// connection it authenticated needs no second answer.
void CutBack(std::string* v) {
  // Cuts "NTLM abcd" down to the mark "NTLM"; a Basic value stays whole, because the next request
  // needs it again.
  if (IsNtlmValue(*v)) v->assign("NTLM");
}

// Only a request to a proxy carries its target in absolute form.
bool GoesToProxy(const HttpRequestHead& head) { return head.absoluteHost != nullptr; }

const char* Ptr(const std::string& v) { return v.empty() ? nullptr : v.c_str(); }

void Point(HttpRequestHead* head, const AuthValues& values) {
  head->authorization = Ptr(values.server);
  head->proxyAuthorization = Ptr(values.proxy);
}

// Owns what one NTLM exchange acquires from SSPI.
struct NtlmSession {
  CredHandle cred;
  CtxtHandle ctx;
  bool haveCred = false;
  bool haveCtx = false;
  // Both handles start invalid, and the flags, set after SSPI succeeds, decide what is released.
  // The context goes before the credential it was made from.
  NtlmSession() {
    SecInvalidateHandle(&cred);
    SecInvalidateHandle(&ctx);
  }
  ~NtlmSession() {
    if (haveCtx) sspi::DeleteSecurityContext(&ctx);
    if (haveCred) sspi::FreeCredentialsHandle(&cred);
  }
  NtlmSession(const NtlmSession&) = delete;
  NtlmSession& operator=(const NtlmSession&) = delete;
};

// An output token that SSPI allocated.
struct OutToken {
  // Starts without memory: SSPI supplies it under ISC_REQ_ALLOCATE_MEMORY, and it goes back
  // through FreeContextBuffer.
  SecBuffer buf{0, SECBUFFER_TOKEN, nullptr};
  SecBufferDesc desc{SECBUFFER_VERSION, 1, &buf};
  ~OutToken() {
    if (buf.pvBuffer) sspi::FreeContextBuffer(buf.pvBuffer);
  }
};

}  // namespace

// User "a" and password "b" give "a:b" and so "Basic YTpi"; null counts as empty text. The value
// is built aside and swapped in last, so a failure leaves the old one in place.
int BasicAuthorization(AuthValues* values, const char* user, const char* password, bool proxy) {
  std::string& out = proxy ? values->proxy : values->server;
  try {
    std::string plain = user ? user : "";
    plain += ':';
    plain += password ? password : "";
    std::string v = "Basic ";
    bool ok = Base64Append(&v, plain.data(), plain.size());
    // The clear text does not outlive its encoding.
    SecureZeroMemory(&plain[0], plain.size());
    if (!ok) return HTTP_E_NO_MEMORY;
    out.swap(v);
  } catch (const std::bad_alloc&) {
    return HTTP_E_NO_MEMORY;
  }
  return 0;
}

int NtlmAuthorization(AuthValues* values, const HttpRequestHead& head, CTransport* transport,
                      HttpResponseHead* response, const char* user, const char* password, bool proxy) {
  const int code = proxy ? HTTP_E_PROXY_AUTH : HTTP_E_AUTH;
  if (!values || !transport || !response) return code;
  try {
    std::string name = user ? user : "";
    std::string domain;
    std::string secret = password ? password : "";
    // "CORP/ann" and "CORP\ann" both give domain "CORP" and name "ann"; without a separator the
    // domain is empty.
    for (char& c : name)
      if (c == '/') c = '\\';
    size_t slash = name.find('\\');
    if (slash != std::string::npos) {
      domain = name.substr(0, slash);
      name.erase(0, slash + 1);
    }
    SEC_WINNT_AUTH_IDENTITY_A id{};
    id.User = reinterpret_cast<unsigned char*>(&name[0]);
    id.UserLength = static_cast<unsigned long>(name.size());
    id.Domain = reinterpret_cast<unsigned char*>(&domain[0]);
    id.DomainLength = static_cast<unsigned long>(domain.size());
    id.Password = reinterpret_cast<unsigned char*>(&secret[0]);
    id.PasswordLength = static_cast<unsigned long>(secret.size());
    id.Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;

    NtlmSession session;
    TimeStamp expiry;
    char package[] = "NTLM";
    SECURITY_STATUS s = sspi::AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &id,
                                                        nullptr, nullptr, &session.cred, &expiry);
    // id points into secret, so the wipe has to wait for the call above, but it comes before the
    // status check so that a refusal clears it too.
    SecureZeroMemory(&secret[0], secret.size());
    if (s != SEC_E_OK) return code;
    session.haveCred = true;

    std::string target = transport->Host() ? transport->Host() : "";
    const unsigned long flags = ISC_REQ_DELEGATE | ISC_REQ_ALLOCATE_MEMORY;
    unsigned long attrs = 0;
    OutToken negotiate;
    s = sspi::InitializeSecurityContextA(&session.cred, nullptr, &target[0], flags, 0, SECURITY_NATIVE_DREP,
                                         nullptr, 0, &session.ctx, &negotiate.desc, &attrs, &expiry);
    // A context can exist even where the next line gives up, so it is recorded first for the
    // destructor.
    if (s == SEC_E_OK || s == SEC_I_CONTINUE_NEEDED) session.haveCtx = true;
    if (s != SEC_I_CONTINUE_NEEDED || !negotiate.buf.pvBuffer || !negotiate.buf.cbBuffer) return code;

    std::string first = "NTLM ";
    if (!Base64Append(&first, negotiate.buf.pvBuffer, negotiate.buf.cbBuffer)) return HTTP_E_NO_MEMORY;
    // The negotiate leg carries no body.
    HttpRequestHead leg = head;
    leg.contentType = nullptr;
    // ExchangeRepeating sends no body, so the length must say 0; the length of a real body would
    // leave the peer waiting for bytes.
    leg.contentLength = 0;
    if (proxy) {
      leg.proxyAuthorization = first.c_str();
      leg.proxyConnection = "Keep-Alive";
    } else {
      leg.authorization = first.c_str();
      leg.connection = "Keep-Alive";
    }
    // This leg has to be refused with the same kind of challenge; a 200 gives 0 and ends as a
    // failure. The body is already drained, so the connection is free for the answer.
    if (ExchangeRepeating(transport, leg, response) != code) return code;

    const CChallengeList& list = proxy ? response->proxyChallenges : response->serverChallenges;
    const char* challenge = nullptr;
    for (int i = 0; i < list.Count() && !challenge; ++i) {
      const char* t = TextOf(list.At(i));
      while (ChallengeBlank(*t)) ++t;
      // A bare "NTLM" also ends the search, but with empty data, which the check below turns into
      // a failure.
      if (ChallengeSchemeIs(t, "NTLM")) challenge = ChallengeData(t);
    }
    std::string token;
    if (!challenge || !*challenge || !Base64Decode(challenge, &token) || token.empty()) return code;

    SecBuffer in{static_cast<unsigned long>(token.size()), SECBUFFER_TOKEN, &token[0]};
    SecBufferDesc inDesc{SECBUFFER_VERSION, 1, &in};
    OutToken answer;
    s = sspi::InitializeSecurityContextA(&session.cred, &session.ctx, &target[0], flags, 0, SECURITY_NATIVE_DREP,
                                         &inDesc, 0, &session.ctx, &answer.desc, &attrs, &expiry);
    if (s != SEC_E_OK || !answer.buf.pvBuffer || !answer.buf.cbBuffer) return code;
    std::string v = "NTLM ";
    if (!Base64Append(&v, answer.buf.pvBuffer, answer.buf.cbBuffer)) return HTTP_E_NO_MEMORY;
    (proxy ? values->proxy : values->server).swap(v);
    return 0;
  } catch (const std::bad_alloc&) {
    return HTTP_E_NO_MEMORY;
  }
}

// A turn of the loop sends unless renegotiate is set, leaves on a final outcome, and otherwise
// puts a new value in place for the next turn.
int AuthenticatedExchange(CTransport* t, const HttpCredentials* credentials, HttpRequestHead* head,
                          AuthValues* values, const void* body, int bodyLength, HttpResponseHead* response,
                          AuthBodyMode mode, const AuthBodySink& sink, bool reused, const TunnelReopen* tunnel) {
  if (!t || !head || !values || !response) return HTTP_E_INVALID;
  const bool isGet = head->method && std::char_traits<char>::compare(head->method, "GET", 4) == 0;
  const bool isPost = head->method && std::char_traits<char>::compare(head->method, "POST", 5) == 0;
  if (isPost && head->query && *head->query) return HTTP_E_INVALID;
  if (isGet && body && bodyLength > 0) return HTTP_E_INVALID;
  if (isGet) head->contentLength = -1;

  bool answeredServer = false;
  bool answeredProxy = false;
  int code = 0;
  // A value that says NTLM authenticates a connection, not a request: on a new
  // connection (or for the server, always) the handshake runs again first.
  bool renegotiate = false;
  // code is set as though the challenge had just arrived, and the answering half of the loop runs
  // without a send. This uses up that side's one answer, so a 401 to the request that follows is
  // final.
  if (IsNtlmValue(values->server)) {
    code = HTTP_E_AUTH;
    renegotiate = true;
  } else if (!reused && IsNtlmValue(values->proxy)) {
    code = HTTP_E_PROXY_AUTH;
    renegotiate = true;
  }

  int sends = 0;
  int rc = 0;
  for (;;) {
    if (!renegotiate) {
      if (++sends > kMaxBypassSends) {
        rc = HTTP_E_TOO_MANY_RETRIES;
        break;
      }
      Point(head, *values);
      rc = ExchangeOnce(t, *head, body, bodyLength, response);
      CutBack(&values->server);
      CutBack(&values->proxy);
      // Transport errors and status errors share one number range. A send that fails after a 401
      // still finds that old head in response with endOfHead set, but HTTP_E_SEND is not what 401
      // maps to, so the comparison tells them apart.
      bool mapped = response->endOfHead && rc == StatusToError(response->status);
      if (!mapped) break;  // the transport failed; nothing more to read
      if (rc != HTTP_E_AUTH && rc != HTTP_E_PROXY_AUTH) {
        if (rc != 0) {
          DrainBody(t, response);
          CloseUnlessKeepAlive(t, *response);
          break;
        }
        // A successful answer marked for bypass is thrown away and the request sent again. Its
        // body must be read to the end first, or the next head would be looked for inside it.
        if (response->bypass) {
          rc = DrainBody(t, response);
          if (rc != 0) break;
          CloseUnlessKeepAlive(t, *response);
          continue;
        }
        // With LeftForStream the body stays on the connection for the caller, so it is neither
        // read nor closed here.
        if (mode == AuthBodyMode::IntoBuffer) {
          rc = ReadBodyInto(t, response, sink.buffer, sink.capacity, sink.stored);
          if (rc == 0) CloseUnlessKeepAlive(t, *response);
        }
        break;
      }
      code = rc;
    }

    const bool proxy = code == HTTP_E_PROXY_AUTH;
    bool& answered = proxy ? answeredProxy : answeredServer;
    const wchar_t* wuser = credentials ? (proxy ? credentials->proxyUser : credentials->user) : nullptr;
    const wchar_t* wpass = credentials ? (proxy ? credentials->proxyPassword : credentials->password) : nullptr;
    // A 407 is answered only on a hop that really goes to the proxy (a request
    // in absolute form, CONNECT included): inside a tunnel or without a proxy
    // it comes from the origin, which must never see the proxy's secret. And
    // nothing at all is sent for a side that has no credentials here (the
    // caller withholds the server's from another host or scheme).
    if (answered || (proxy && !GoesToProxy(*head)) || !wuser) {
      if (!renegotiate) {
        DrainBody(t, response);
        CloseUnlessKeepAlive(t, *response);
      }
      rc = code;
      break;
    }
    CChallengeList single;
    const CChallengeList* list = proxy ? &response->proxyChallenges : &response->serverChallenges;
    if (renegotiate) {
      const std::string& current = proxy ? values->proxy : values->server;
      // No challenge was received yet, so the bare "NTLM" value takes its place and
      // ChooseChallenge picks NTLM from it.
      single.Add(current.c_str(), current.size());
      list = &single;
    } else {
      DrainBody(t, response);
      CloseUnlessKeepAlive(t, *response);
      // Reconnecting alone would reach the proxy without a tunnel, so a closed connection is first
      // rebuilt through the callback.
      if (tunnel && tunnel->fn && !t->IsOpen()) {
        rc = tunnel->fn(tunnel->context);
        if (rc != 0) break;
      }
    }
    std::string data;
    int scheme = ChooseChallenge(*list, &data);
    (proxy ? values->proxy : values->server).clear();
    if (scheme == AUTH_SCHEME_NONE) {
      rc = code;
      break;
    }
    std::string user = wuser ? sys::ToAnsi(wuser) : std::string();
    std::string pass = wpass ? sys::ToAnsi(wpass) : std::string();
    if (scheme == AUTH_SCHEME_BASIC) {
      rc = BasicAuthorization(values, user.c_str(), pass.c_str(), proxy);
    } else {
      // The NTLM leg copies the head, whose pointer must first follow the value just cleared.
      Point(head, *values);
      rc = NtlmAuthorization(values, *head, t, response, user.c_str(), pass.c_str(), proxy);
    }
    if (!pass.empty()) SecureZeroMemory(&pass[0], pass.size());
    if (rc != 0) break;
    answered = true;
    renegotiate = false;
  }
  Point(head, *values);
  return rc;
}

int OpenTunnel(CTransportSSL* t, const HttpCredentials* credentials, const HttpRequestHead& head,
               AuthValues* values) {
  if (!t || !values) return HTTP_E_INVALID;
  const int mode = t->TlsMode();
  t->SetTlsMode(0, head.host);
  HttpRequestHead c;
  c.method = "CONNECT";
  c.scheme = 2;  // no scheme text: the target is host and port only
  // Gives the target "h:443" for host "h" and port 443, and makes GoesToProxy true so that a 407
  // gets answered.
  c.absoluteHost = head.host;
  c.port = head.port;
  c.host = head.host;
  c.contentLength = 0;
  c.proxyConnection = "Keep-Alive";
  AuthValues v;
  // Only the proxy value goes along: the server's must not be shown to the proxy.
  v.proxy = values->proxy;
  HttpResponseHead response;
  // reused is false, so a carried bare "NTLM" runs its handshake again. LeftForStream is needed
  // because the bytes after a good answer belong to the tunnel.
  int rc = AuthenticatedExchange(t, credentials, &c, &v, nullptr, 0, &response, AuthBodyMode::LeftForStream,
                                 AuthBodySink{}, false, nullptr);
  values->proxy = v.proxy;
  int restore = t->SetTlsMode(mode, head.host);
  return rc != 0 ? rc : restore;
}

int ReopenTunnel(void* context) {
  auto* r = static_cast<TunnelRoute*>(context);
  if (!r || !r->transport || !r->head || !r->carried) return HTTP_E_INVALID;
  // Saved here because OpenTunnel will find the mode at 0 and restore just that; the last line
  // sets the real one.
  const int mode = r->transport->TlsMode();
  // The proxy itself never gets a TLS handshake.
  r->transport->SetTlsMode(0, r->head->host);
  int rc = r->transport->Connect(r->proxyHost, r->proxyPort, r->timeoutSeconds);
  if (rc == HTTP_E_RESOLVE) return HTTP_E_PROXY_RESOLVE;
  if (rc == HTTP_E_CONNECT) return HTTP_E_PROXY_CONNECT;
  if (rc != 0) return rc;
  rc = OpenTunnel(r->transport, r->credentials, *r->head, r->carried);
  if (rc != 0) return rc;
  return r->transport->SetTlsMode(mode, r->head->host);
}

}  // namespace net
