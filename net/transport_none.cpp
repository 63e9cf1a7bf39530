// Socket operations of a build without Winsock (the native build of the
// message code): a transport there is always closed. Tests and fuzzers derive
// from CTransport and supply their own byte source.
#include <cstdlib>

#include "net/transport.h"

namespace net {

CTransport::~CTransport() = default;

int CTransport::Connect(const char* host, uint32_t port, uint32_t timeoutSeconds) {
  if (!host) return HTTP_E_CONNECT_ARGS;
  pending_ = 0;
  port_ = port;
  timeoutMs_ = timeoutSeconds * 1000;
  return HTTP_E_CONNECT;
}

int CTransport::ConnectStored() { return HTTP_E_CONNECT; }

void CTransport::Close() {
  socket_ = kInvalidSocket;
  pending_ = 0;
}

int CTransport::Reconnect() { return socket_ != kInvalidSocket ? 0 : HTTP_E_CONNECT; }

int CTransport::Send(const void*, int) {
  Close();
  return -1;
}

int CTransport::Receive(void*, int, int* received) {
  if (received) *received = 0;
  Close();
  return HTTP_E_RECEIVE;
}

int CTransport::ReceiveNow(void*, int, int* received) {
  if (received) *received = 0;
  Close();
  return HTTP_E_RECEIVE;
}

int CTransport::ReceiveDirect(void*, int, int* received, bool) {
  if (received) *received = 0;
  Close();
  return HTTP_E_RECEIVE;
}

}  // namespace net
