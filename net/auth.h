// Answering 401 and 407 challenges with Basic or NTLM (through SSPI), and the
// CONNECT tunnel for https behind a proxy.
#pragma once

#include <cstdint>
#include <string>

#include "net/httpmsg.h"
#include "net/httpops.h"
#include "net/transport.h"
#include "xml/secret_string.h"

namespace net {

class CTransportSSL;

enum : int { AUTH_SCHEME_NONE = -1, AUTH_SCHEME_BASIC = 0, AUTH_SCHEME_NTLM = 1 };

// The authorization values of one request. Each is empty, complete ("Basic "
// or "NTLM " and Base64, sent), or the bare word "NTLM" (never sent; records
// that NTLM authenticated the connection). The request head points into them.
// A value is a secret (Basic carries the password): its memory is zeroed
// before it is freed, also when it grows or is replaced.
struct AuthValues {
  SecretString server;
  SecretString proxy;
};

enum class AuthBodyMode { IntoBuffer, LeftForStream };

// Re-opens the tunnel when a challenge answer closed the connection inside it.
struct TunnelReopen {
  int (*fn)(void* context) = nullptr;
  void* context = nullptr;
};

// Where the body of a successful answer goes (into-buffer mode).
struct AuthBodySink {
  void* buffer = nullptr;
  int capacity = 0;
  int* stored = nullptr;
};

// Spaces and tabs between the words of a challenge.
bool ChallengeBlank(char c);
// The scheme word at the start of a challenge or value, matched whole and
// without regard to case.
bool ChallengeSchemeIs(const char* text, const char* scheme);
// What follows the scheme word, spaces and tabs skipped.
const char* ChallengeData(const char* text);

// The scheme of the best challenge (NTLM before Basic) and its data: the text
// after the first space, spaces and tabs skipped.
int ChooseChallenge(const CChallengeList& list, std::string* data);

// "Basic " + Base64(user ":" password) into the server or proxy value; 0, or
// HTTP_E_NO_MEMORY.
int BasicAuthorization(AuthValues* values, const char* user, const char* password, bool proxy);

// The two NTLM legs: negotiate through ExchangeRepeating with a copy of the
// request head, then the answer to the server's challenge into the server or
// proxy value. 0, HTTP_E_NO_MEMORY, or the challenge's code (HTTP_E_AUTH /
// HTTP_E_PROXY_AUTH) for any other failure.
int NtlmAuthorization(AuthValues* values, const HttpRequestHead& head, CTransport* transport,
                      HttpResponseHead* response, const char* user, const char* password,
                      bool proxy);

// One request to its end, answering at most one server and one proxy
// challenge. The head's authorization fields are set from `values`, which
// hold the (cut back) values afterwards for the caller to carry on.
int AuthenticatedExchange(CTransport* transport, const HttpCredentials* credentials,
                          HttpRequestHead* head, AuthValues* values, const void* body,
                          int bodyLength, HttpResponseHead* response, AuthBodyMode mode,
                          const AuthBodySink& sink, bool reused, const TunnelReopen* tunnel);

// CONNECT to head's host and port through the proxy the transport is
// connected to, answering a 407; the TLS mode is off meanwhile and restored
// after (which starts the handshake with the server when it was on).
int OpenTunnel(CTransportSSL* transport, const HttpCredentials* credentials,
               const HttpRequestHead& head, AuthValues* values);

// Everything needed to open the tunnel again on a new proxy connection, for
// TunnelReopen: connect to the proxy, CONNECT with the carried proxy value,
// then TLS to the server named in head.
struct TunnelRoute {
  CTransportSSL* transport = nullptr;
  const HttpCredentials* credentials = nullptr;
  const char* proxyHost = nullptr;
  uint32_t proxyPort = 0;
  uint32_t timeoutSeconds = 0;
  const HttpRequestHead* head = nullptr;
  AuthValues* carried = nullptr;
};
// TunnelReopen function for a TunnelRoute context; 0 or the error (proxy
// connection failures as HTTP_E_PROXY_RESOLVE / HTTP_E_PROXY_CONNECT).
int ReopenTunnel(void* route);

}  // namespace net
