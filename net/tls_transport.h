// The transport every HTTP request uses: a plain CTransport while its TLS mode
// is off, a TLS client over the same socket (through Schannel) while it is on.
#pragma once

#include <memory>
#include <string>

#include "net/ssllayer.h"
#include "net/transport.h"

namespace net {

class CTransportSSL : public CTransport {
 public:
  // Handshake tokens and records leave in pieces of this size.
  static constexpr int kSendPiece = 2048;
  // Raw reads take at most this much, straight into the layer's buffer (not
  // through the plain read-ahead), and every whole record in it is decrypted
  // in one go; decrypted data waits in the layer, so one-byte line reads are
  // served from memory. Measured under Wine 8 (256 MiB on loopback): the
  // provider's decryption costs ~14 ms CPU per MB whatever the read size, so
  // 2 KiB, 64 KiB and 1 MiB reads all give 50-65 MB/s; 1 MiB reads only add
  // 4 MiB of working set and slow short downloads, 64 KiB keeps both low.
  static constexpr int kReadPiece = 65536;

  CTransportSSL() noexcept = default;
  ~CTransportSSL() override;
  int Connect(const char* host, uint32_t port, uint32_t timeoutSeconds) override;
  void Close() override;
  int Reconnect() override;
  int Send(const void* data, int length) override;
  int Receive(void* buffer, int size, int* received) override;
  int ReceiveNow(void* buffer, int size, int* received) override;

  // Stores the server name (always) and switches TLS on (1) or off; 0 or
  // HTTP_E_CONNECT. Switching on over an open connection starts TLS at once.
  int SetTlsMode(int mode, const char* serverHost);
  // New credential and layer, first handshake step; 0 or HTTP_E_CONNECT.
  int StartTls();
  // Runs the handshake to its end and validates the server; false on failure
  // (the transport is closed then).
  bool CompleteHandshake();

  // Credential and checks shared with the process's other connections (null:
  // this connection makes its own). Borrowed: its owner outlives the transport.
  void SetReuse(CTlsReuse* reuse) noexcept { reuse_ = reuse; }

  int TlsMode() const noexcept { return tlsMode_; }
  // The layer's handshake status when it was last dropped (a rejected
  // certificate's CERT_E_* or the SSPI error, SEC_E_OK when the handshake had
  // completed), kept beside the plain code the failure gave;
  // CSslLayer::STATUS_NONE before any TLS connection.
  long LastStatus() const noexcept { return lastStatus_; }
  CSslLayer* Layer() noexcept { return layer_.get(); }
  const std::wstring& ServerName() const noexcept { return serverName_; }

 private:
  int ReceiveTls(void* buffer, int size, int* received, bool wait);
  bool SendPending();
  // One raw read appended to the layer's buffer b; 0 or the plain code.
  int ReceiveRaw(int b, bool wait);
  void DropLayer() noexcept {
    if (layer_) lastStatus_ = layer_->Status();
    layer_.reset();
  }

  int tlsMode_ = 0;
  std::unique_ptr<CSslLayer> layer_;
  std::wstring serverName_;
  CTlsReuse* reuse_ = nullptr;  // borrowed, see SetReuse
  long lastStatus_ = CSslLayer::STATUS_NONE;
};

}  // namespace net
