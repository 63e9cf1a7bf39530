// Schannel client credentials and one TLS security context with the byte
// buffers that carry handshake tokens and records between SSPI and a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/ssl_sspi.h"
#include "xml/buffer.h"

namespace net {

class CTlsReuse;

// The layer's own results; the transport maps them onto its codes.
enum : int {
  SSL_E_INIT = 200,
  SSL_E_UNSUPPORTED = 201,
  SSL_E_NULL = 202,
  SSL_E_NO_MEMORY = 204,
  SSL_E_HANDSHAKE = 206,
  SSL_E_DECRYPT = 208,
  SSL_E_MORE_DATA = 209,
};

// Protocols a credential may offer. Only TLS 1.2 and later are ever enabled;
// older versions have no flag at all.
enum : unsigned {
  SSL_PROTO_TLS12 = 0x08,
  SSL_PROTO_TLS13 = 0x10,
  SSL_PROTO_CLIENT_DEFAULT = SSL_PROTO_TLS12 | SSL_PROTO_TLS13,
};

class CSslCredential {
 public:
  explicit CSslCredential(unsigned flags) : flags_(flags) { SecInvalidateHandle(&handle_); }
  virtual ~CSslCredential();
  // Acquires outbound Schannel credentials once; 0 or SSL_E_INIT.
  virtual int Acquire();

  CSslCredential(const CSslCredential&) = delete;
  CSslCredential& operator=(const CSslCredential&) = delete;

  unsigned Flags() const { return flags_; }
  bool Acquired() const { return acquired_; }
  CredHandle* Handle() { return &handle_; }
  // The SP_PROT_* bits the credential was acquired with (0 before).
  DWORD Protocols() const { return protocols_; }

 private:
  unsigned flags_;
  CredHandle handle_;
  bool acquired_ = false;
  DWORD protocols_ = 0;
};

// Length of the whole TLS record at the start of p (header included), or 0
// when fewer bytes than one record are there.
size_t TlsRecordSize(const uint8_t* p, size_t n);
// True when the bytes at p cannot begin a TLS record (wrong type or version,
// or a length beyond what a record may carry).
bool TlsRecordMalformed(const uint8_t* p, size_t n);

class CSslLayer {
 public:
  enum Buffer { OUT_RECORDS = 0, PLAIN_IN = 1, TOKEN_OUT = 2, CIPHER_IN = 3, HANDSHAKE_IN = 4, RAW_IN = 5 };
  static constexpr long STATUS_NONE = -1;

  CSslLayer() { SecInvalidateHandle(&context_); }

  // Validates the peer certificate for the stored server name: 0 or an
  // SSPI/certificate error. Runs when the handshake has completed.
  virtual SECURITY_STATUS CheckCertificate(PCCERT_CONTEXT cert);
  virtual int Initialize();
  virtual ~CSslLayer();
  // Server mode is not part of this client.
  virtual int AttachServerCredential(std::shared_ptr<CSslCredential> cred);
  virtual int CreateCredential(unsigned flags);
  // The layer keeps its share of the credential until Reset; a credential
  // kept for several connections stays with whoever else holds a share.
  virtual int AttachClientCredential(std::shared_ptr<CSslCredential> cred);
  virtual void Reset();
  // Copies out the peer certificate; the caller frees it.
  virtual SECURITY_STATUS CopyPeerCertificate(PCCERT_CONTEXT* cert);
  // Moves at most size bytes out of one buffer; returns the count.
  virtual size_t Take(int buffer, void* dst, size_t size);
  virtual SECURITY_STATUS HandshakeStep(const void* data, size_t len);
  virtual SECURITY_STATUS Encrypt(const void* data, size_t len);
  virtual SECURITY_STATUS Decrypt(const void* data, size_t len);
  virtual SECURITY_STATUS Unsupported();
  virtual SECURITY_STATUS Shutdown();

  CSslLayer(const CSslLayer&) = delete;
  CSslLayer& operator=(const CSslLayer&) = delete;

  // The name sent as server name indication and checked in the certificate.
  void SetServerName(const wchar_t* host) { host_ = host ? host : L""; }
  const std::wstring& ServerName() const { return host_; }
  // Checks that connections of this process already made are remembered
  // there and asked first (null: every connection checks in full). Borrowed:
  // its owner outlives the layer.
  void SetReuse(CTlsReuse* reuse) { reuse_ = reuse; }

  long Status() const { return status_; }
  bool Established() const { return status_ == SEC_E_OK; }
  bool Handshaking() const {
    return status_ == STATUS_NONE || status_ == SEC_I_CONTINUE_NEEDED || status_ == SEC_E_INCOMPLETE_MESSAGE;
  }
  bool PeerClosed() const { return peerClosed_; }
  int Steps() const { return steps_; }
  CBuffer& Buf(int i) { return bufs_[i]; }

  // Maps a handshake or decryption status onto the layer's codes.
  static int HandshakeResult(SECURITY_STATUS s);
  int DecryptResult(SECURITY_STATUS s) const;

 private:
  SECURITY_STATUS CallInitialize(bool withInput, bool* gotToken, size_t* extra);
  SECURITY_STATUS Finish();
  SECURITY_STATUS DecryptPending();
  SECURITY_STATUS Renegotiate();
  void ReleaseContext();

  std::shared_ptr<CSslCredential> cred_;
  CtxtHandle context_;
  bool haveContext_ = false;
  long status_ = STATUS_NONE;
  int steps_ = 0;
  bool initialized_ = false;
  bool peerClosed_ = false;
  SecPkgContext_StreamSizes sizes_{};
  bool haveSizes_ = false;
  std::wstring host_;
  CTlsReuse* reuse_ = nullptr;  // borrowed, see SetReuse
  // One per Buffer. Taking bytes from the front only moves the data pointer,
  // so serving one-byte reads out of a large record costs nothing.
  CBuffer bufs_[6];
};

}  // namespace net
