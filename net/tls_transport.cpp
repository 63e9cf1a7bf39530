#include "net/tls_transport.h"

#include <new>

#include "net/tls_reuse.h"
#include "sys/text.h"

namespace net {

CTransportSSL::~CTransportSSL() { DropLayer(); }

void CTransportSSL::Close() {
  DropLayer();
  CTransport::Close();
}

int CTransportSSL::Connect(const char* host, uint32_t port, uint32_t timeoutSeconds) {
  DropLayer();
  int r = CTransport::Connect(host, port, timeoutSeconds);
  if (r != 0 || tlsMode_ != 1) return r;
  return StartTls();
}

int CTransportSSL::Reconnect() {
  if (IsOpen()) return 0;
  DropLayer();
  int r = CTransport::Reconnect();
  if (r != 0 || tlsMode_ != 1) return r;
  return StartTls();
}

int CTransportSSL::SetTlsMode(int mode, const char* serverHost) {
  serverName_ = sys::FromAnsi(serverHost ? serverHost : "");
  if (layer_) layer_->SetServerName(serverName_.c_str());
  if (mode == tlsMode_) return 0;
  tlsMode_ = mode;
  DropPending();
  if (mode == 1) return IsOpen() ? StartTls() : 0;
  DropLayer();
  return 0;
}

int CTransportSSL::StartTls() {
  DropLayer();
  lastStatus_ = CSslLayer::STATUS_NONE;
  if (!IsOpen() || !AddressChain()) return HTTP_E_CONNECT;
  auto* layer = new (std::nothrow) CSslLayer;
  if (!layer) {
    Close();
    return HTTP_E_CONNECT;
  }
  layer_.reset(layer);
  layer_->SetServerName(serverName_.c_str());
  layer_->SetReuse(reuse_);
  int made;
  if (reuse_) {
    std::shared_ptr<CSslCredential> shared = reuse_->Credential(SSL_PROTO_CLIENT_DEFAULT);
    made = shared ? layer_->AttachClientCredential(std::move(shared)) : SSL_E_INIT;
  } else {
    made = layer_->CreateCredential(SSL_PROTO_CLIENT_DEFAULT);
  }
  if (made != 0 ||
      layer_->HandshakeStep(nullptr, 0) != SEC_I_CONTINUE_NEEDED) {
    // A connection that was meant to be private never carries plain text.
    Close();
    return HTTP_E_CONNECT;
  }
  return 0;
}

// Handshake tokens first, then records, in pieces the plain send takes whole.
// A failed send has closed the transport (and deleted the layer) already.
bool CTransportSSL::SendPending() {
  for (int b : {CSslLayer::TOKEN_OUT, CSslLayer::OUT_RECORDS}) {
    for (;;) {
      if (!layer_) return false;
      CBuffer& buf = layer_->Buf(b);
      if (!buf.GetLength()) break;
      int n = buf.GetLength() < size_t(kSendPiece) ? static_cast<int>(buf.GetLength()) : kSendPiece;
      if (CTransport::Send(buf.GetData(), n) != n) return false;
      if (layer_) layer_->Buf(b).Consume(static_cast<size_t>(n));
    }
  }
  return layer_ != nullptr;
}

int CTransportSSL::ReceiveRaw(int b, bool wait) {
  CBuffer& buf = layer_->Buf(b);
  if (!buf.Reserve(kReadPiece)) {
    Close();
    return HTTP_E_RECEIVE;
  }
  int n = 0;
  uint8_t* dst = buf.GetData() + buf.GetLength();
  int r = ReceiveDirect(dst, kReadPiece, &n, wait);
  // A failed read may have closed the transport, and with it the layer.
  if (r != 0) return r;
  if (!layer_) return HTTP_E_RECEIVE;
  CBuffer& held = layer_->Buf(b);
  held.SetLength(held.GetLength() + static_cast<size_t>(n));
  return 0;
}

bool CTransportSSL::CompleteHandshake() {
  while (layer_ && layer_->Handshaking()) {
    if (!SendPending()) return false;
    if (ReceiveRaw(CSslLayer::RAW_IN, true) != 0) {
      Close();
      return false;
    }
    int r = CSslLayer::HandshakeResult(layer_->HandshakeStep(nullptr, 0));
    if (r != 0 && r != SSL_E_MORE_DATA) break;
  }
  if (!layer_ || !layer_->Established()) {
    // Includes a rejected certificate: nothing more goes to that peer.
    Close();
    return false;
  }
  return SendPending();
}

int CTransportSSL::Send(const void* data, int length) {
  if (tlsMode_ != 1) return CTransport::Send(data, length);
  if (!layer_ || length < 0 || (!data && length > 0)) return -1;
  if (layer_->Handshaking() && !CompleteHandshake()) return -1;
  if (!layer_ || !layer_->Established()) return -1;
  if (layer_->Encrypt(data, static_cast<size_t>(length)) != SEC_E_OK) {
    Close();
    return -1;
  }
  if (!SendPending()) {
    Close();
    return -1;
  }
  return length;
}

int CTransportSSL::Receive(void* buffer, int size, int* received) {
  if (tlsMode_ != 1) return CTransport::Receive(buffer, size, received);
  return ReceiveTls(buffer, size, received, true);
}

int CTransportSSL::ReceiveNow(void* buffer, int size, int* received) {
  if (tlsMode_ != 1) return CTransport::ReceiveNow(buffer, size, received);
  return ReceiveTls(buffer, size, received, false);
}

int CTransportSSL::ReceiveTls(void* buffer, int size, int* received, bool wait) {
  if (received) *received = 0;
  if (!received || !buffer || size <= 0) return HTTP_E_RECEIVE;
  for (;;) {
    if (!layer_) return HTTP_E_RECEIVE;
    CBuffer& plain = layer_->Buf(CSslLayer::PLAIN_IN);
    if (plain.GetLength()) {
      *received = static_cast<int>(layer_->Take(CSslLayer::PLAIN_IN, buffer, static_cast<size_t>(size)));
      return 0;
    }
    // Over TLS the peer's closing alert is the authenticated end of the
    // stream (the end of a body that lasts until the connection closes); a
    // bare TCP close could be anyone's cut and is a receive error (below).
    if (layer_->PeerClosed()) {
      Close();
      return HTTP_E_END;
    }
    if (!layer_->Handshaking() && !layer_->Established()) {
      Close();
      return HTTP_E_RECEIVE;
    }
    int r;
    if (layer_->Established() && layer_->Buf(CSslLayer::CIPHER_IN).GetLength()) {
      // Records that came with the end of the handshake or with earlier data.
      r = layer_->DecryptResult(layer_->Decrypt(nullptr, 0));
      if (r == 0 && !layer_->Buf(CSslLayer::PLAIN_IN).GetLength() && !layer_->PeerClosed()) r = SSL_E_DECRYPT;
      if (r == 0 || r == SSL_E_DECRYPT) {
        if (r == SSL_E_DECRYPT) {
          Close();
          return HTTP_E_RECEIVE;
        }
        continue;
      }
    }
    const bool handshaking = layer_->Handshaking();
    r = ReceiveRaw(handshaking ? CSslLayer::RAW_IN : CSslLayer::CIPHER_IN, wait);
    if (r == HTTP_E_END) return HTTP_E_RECEIVE;
    if (r != 0) return r;
    if (handshaking) {
      r = CSslLayer::HandshakeResult(layer_->HandshakeStep(nullptr, 0));
      if (r == SSL_E_MORE_DATA) continue;
      if (r != 0 || !SendPending()) {
        Close();
        return HTTP_E_RECEIVE;
      }
      continue;
    }
    r = layer_->DecryptResult(layer_->Decrypt(nullptr, 0));
    if (r == SSL_E_MORE_DATA) continue;
    if (r == 0 && layer_->PeerClosed()) continue;  // data before the alert first, then the end
    // A failed record or an empty one: no data.
    if (r != 0 || !layer_->Buf(CSslLayer::PLAIN_IN).GetLength()) {
      Close();
      return HTTP_E_RECEIVE;
    }
  }
}

}  // namespace net
