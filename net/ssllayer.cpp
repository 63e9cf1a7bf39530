#include "net/ssllayer.h"

#include "net/tls_reuse.h"
#include "sys/cert_handle.h"

#include <cstring>
#include <new>
#include <utility>

namespace net {
namespace {

constexpr size_t kPiece = 2048;
// SECURITY_FLAG_IGNORE_REVOCATION of the HTTPS policy data.
constexpr DWORD kPolicyIgnoresRevocation = 0x00000080;
// The SSL policy itself must not fail a chain whose revocation is undecided.
constexpr DWORD kIgnoreRevocationUnknown = CERT_CHAIN_POLICY_IGNORE_END_REV_UNKNOWN_FLAG |
                                           CERT_CHAIN_POLICY_IGNORE_CTL_SIGNER_REV_UNKNOWN_FLAG |
                                           CERT_CHAIN_POLICY_IGNORE_CA_REV_UNKNOWN_FLAG |
                                           CERT_CHAIN_POLICY_IGNORE_ROOT_REV_UNKNOWN_FLAG;
// The largest body a record may have: 2^14 bytes of data plus 2048 of expansion.
constexpr size_t kMaxRecordBody = 16384 + 2048;
constexpr unsigned long kContextFlags = ISC_REQ_STREAM | ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                        ISC_REQ_USE_SUPPLIED_CREDS | ISC_REQ_MANUAL_CRED_VALIDATION;

// Makes room for at least `need` bytes behind the data and returns all the
// room there is (0 when memory ran out), so a token may use the whole block.
size_t RoomBehind(CBuffer& b, size_t need) {
  if (!b.Reserve(need)) return 0;
  size_t room = b.GetCapacity() - b.GetLength();
  // Never grows: at worst the data moves to the block's start, and then the
  // room up to the block's end is all behind it.
  if (!b.Reserve(room)) return need;
  return room;
}

}  // namespace

bool TlsRecordMalformed(const uint8_t* p, size_t n) {
  if (n >= 1 && (p[0] < 20 || p[0] > 24)) return true;
  if (n >= 2 && p[1] != 3) return true;
  return n >= 5 && ((size_t(p[3]) << 8) | p[4]) > kMaxRecordBody;
}

size_t TlsRecordSize(const uint8_t* p, size_t n) {
  if (n < 5) return 0;
  size_t size = 5 + ((size_t(p[3]) << 8) | p[4]);
  return size <= n ? size : 0;
}

// --- credential -------------------------------------------------------------

CSslCredential::~CSslCredential() {
  if (acquired_) sspi::FreeCredentialsHandle(&handle_);
}

int CSslCredential::Acquire() {
  if (acquired_) return 0;
  DWORD protocols = 0;
  if (flags_ & SSL_PROTO_TLS12) protocols |= SP_PROT_TLS1_2_CLIENT;
  if (flags_ & SSL_PROTO_TLS13) protocols |= SP_PROT_TLS1_3_CLIENT;
  if (!protocols) return SSL_E_INIT;

  wchar_t package[64] = L"Microsoft Unified Security Protocol Provider";
  unsigned long count = 0;
  PSecPkgInfoW infos = nullptr;
  if (sspi::EnumerateSecurityPackagesW(&count, &infos) == SEC_E_OK && infos) {
    for (unsigned long i = 0; i < count; ++i) {
      if (infos[i].Name && ::lstrcmpiW(infos[i].Name, L"Schannel") == 0) {
        ::lstrcpyW(package, L"Schannel");
        break;
      }
    }
    sspi::FreeContextBuffer(infos);
  }

  SCHANNEL_CRED sc{};
  sc.dwVersion = SCHANNEL_CRED_VERSION;
  // The layer validates the server certificate itself once the handshake is done.
  sc.dwFlags = SCH_CRED_NO_DEFAULT_CREDS | SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_SERVERNAME_CHECK;
  for (;;) {
    sc.grbitEnabledProtocols = protocols;
    TimeStamp expiry;
    SECURITY_STATUS s = sspi::AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &sc,
                                                        nullptr, nullptr, &handle_, &expiry);
    if (s == SEC_E_OK) break;
    // Providers that do not know TLS 1.3 refuse the whole set; TLS 1.2 alone
    // is the floor, never anything older.
    if ((protocols & SP_PROT_TLS1_3_CLIENT) && (protocols & ~SP_PROT_TLS1_3_CLIENT)) {
      protocols &= ~SP_PROT_TLS1_3_CLIENT;
      continue;
    }
    SecInvalidateHandle(&handle_);
    return SSL_E_INIT;
  }
  acquired_ = true;
  protocols_ = protocols;
  return 0;
}

// --- layer ------------------------------------------------------------------

CSslLayer::~CSslLayer() { Reset(); }

void CSslLayer::ReleaseContext() {
  if (haveContext_) sspi::DeleteSecurityContext(&context_);
  SecInvalidateHandle(&context_);
  haveContext_ = false;
}

void CSslLayer::Reset() {
  ReleaseContext();
  cred_.reset();
  status_ = STATUS_NONE;
  steps_ = 0;
  initialized_ = false;
  peerClosed_ = false;
  haveSizes_ = false;
  for (auto& b : bufs_) b = CBuffer();
}

int CSslLayer::Initialize() {
  if (!cred_) return SSL_E_NULL;
  if (!(cred_->Flags() & SSL_PROTO_CLIENT_DEFAULT)) return SSL_E_INIT;
  if (cred_->Acquire() != 0) return SSL_E_INIT;
  for (auto& b : bufs_) {
    b = CBuffer();
    if (!b.Reserve(kPiece)) return SSL_E_NO_MEMORY;
  }
  initialized_ = true;
  return 0;
}

int CSslLayer::AttachServerCredential(std::shared_ptr<CSslCredential>) { return SSL_E_UNSUPPORTED; }

int CSslLayer::CreateCredential(unsigned flags) {
  std::shared_ptr<CSslCredential> cred(new (std::nothrow) CSslCredential(flags));
  if (!cred) return SSL_E_NO_MEMORY;
  return AttachClientCredential(std::move(cred));
}

int CSslLayer::AttachClientCredential(std::shared_ptr<CSslCredential> cred) {
  if (!cred) return SSL_E_NULL;
  Reset();
  cred_ = std::move(cred);
  return Initialize();
}

SECURITY_STATUS CSslLayer::CopyPeerCertificate(PCCERT_CONTEXT* cert) {
  if (!cert) return SEC_E_INVALID_PARAMETER;
  *cert = nullptr;
  if (!haveContext_) return SEC_E_INVALID_HANDLE;
  return sspi::QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, cert);
}

size_t CSslLayer::Take(int buffer, void* dst, size_t size) {
  if (buffer < 0 || buffer > 5 || !dst) return 0;
  CBuffer& b = bufs_[buffer];
  size_t n = size < b.GetLength() ? size : b.GetLength();
  if (n) {
    std::memcpy(dst, b.GetData(), n);
    b.Consume(n);
  }
  return n;
}

SECURITY_STATUS CSslLayer::CheckCertificate(PCCERT_CONTEXT cert) {
  if (!cert) return SEC_E_CERT_UNKNOWN;
  if (host_.empty()) return SEC_E_WRONG_PRINCIPAL;

  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {serverAuth};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof(para);
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  sys::ChainContext chain;
  // The machine's chain engine: its roots are the machine's Root store, which
  // a standard user cannot add to (the current user's engine also trusts the
  // user's own roots, and this process runs elevated). Revocation is checked
  // for every certificate but the root where the certificates say where to
  // look; a revocation server that cannot be reached leaves the status
  // "unknown" / "offline", which does not fail the check below (only a
  // certificate known to be revoked does). The certificates the server sent
  // beside its own are in the context's store.
  const DWORD flags = CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
  if (!sspi::CertGetCertificateChain(HCCE_LOCAL_MACHINE, cert, nullptr, cert->hCertStore, &para, flags, nullptr,
                                     chain.Receive()) ||
      !chain)
    return SEC_E_CERT_UNKNOWN;

  HTTPSPolicyCallbackData https{};
  https.cbStruct = sizeof(https);
  https.dwAuthType = AUTHTYPE_SERVER;
  https.pwszServerName = const_cast<wchar_t*>(host_.c_str());
  // Measured under Wine: the SSL policy fails a chain whose revocation is
  // undecided with CERT_E_REVOCATION_FAILURE whatever the policy flags say;
  // only this check flag keeps it to the other checks. A certificate known
  // to be revoked still fails below, through the chain's trust status.
  https.fdwChecks = kPolicyIgnoresRevocation;
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof(policy);
  policy.dwFlags = kIgnoreRevocationUnknown;
  policy.pvExtraPolicyPara = &https;
  CERT_CHAIN_POLICY_STATUS result{};
  result.cbSize = sizeof(result);
  SECURITY_STATUS s = SEC_E_OK;
  if (!sspi::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.Get(), &policy, &result)) {
    s = SEC_E_CERT_UNKNOWN;
  } else if (result.dwError != 0) {
    s = static_cast<SECURITY_STATUS>(result.dwError);
  } else {
    // The policy alone lets a chain through that stops short of any root
    // (a leaf whose issuer is unknown); every trust error bit counts.
    // Revocation that could not be decided is carried on with (see above).
    DWORD e = chain.Get()->TrustStatus.dwErrorStatus & ~(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
    if (e & CERT_TRUST_IS_REVOKED) s = CRYPT_E_REVOKED;
    else if (e & CERT_TRUST_IS_NOT_TIME_VALID) s = CERT_E_EXPIRED;
    else if (e & CERT_TRUST_IS_UNTRUSTED_ROOT) s = CERT_E_UNTRUSTEDROOT;
    else if (e != CERT_TRUST_NO_ERROR) s = CERT_E_CHAINING;
  }
  return s;
}

SECURITY_STATUS CSslLayer::CallInitialize(bool withInput, bool* gotToken, size_t* extra) {
  *gotToken = false;
  *extra = 0;
  CBuffer& in = bufs_[HANDSHAKE_IN];
  CBuffer& out = bufs_[TOKEN_OUT];
  for (;;) {
    SecBuffer inBufs[2] = {{static_cast<unsigned long>(in.GetLength()), SECBUFFER_TOKEN, in.GetData()},
                           {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDesc = {SECBUFFER_VERSION, 2, inBufs};
    size_t room = RoomBehind(out, kPiece);
    if (!room) return SEC_E_INSUFFICIENT_MEMORY;
    SecBuffer outBuf = {static_cast<unsigned long>(room), SECBUFFER_TOKEN, out.GetData() + out.GetLength()};
    SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, &outBuf};
    unsigned long attrs = 0;
    TimeStamp expiry;
    wchar_t* target = const_cast<wchar_t*>(host_.c_str());
    SECURITY_STATUS s = sspi::InitializeSecurityContextW(
        cred_->Handle(), haveContext_ ? &context_ : nullptr, target, kContextFlags, 0, 0,
        withInput ? &inDesc : nullptr, 0, &context_, &outDesc, &attrs, &expiry);
    if (!haveContext_ && (s == SEC_E_OK || s == SEC_I_CONTINUE_NEEDED || s == SEC_E_INCOMPLETE_MESSAGE))
      haveContext_ = SecIsValidHandle(&context_);
    if (s == SEC_E_BUFFER_TOO_SMALL) {
      size_t grow = (out.GetCapacity() * 4) / kPiece * kPiece;
      if (grow > (1u << 20) || !out.Reserve(grow)) return SEC_E_INSUFFICIENT_MEMORY;
      continue;
    }
    if ((s == SEC_E_OK || s == SEC_I_CONTINUE_NEEDED) && outBuf.pvBuffer && outBuf.cbBuffer) {
      out.SetLength(out.GetLength() + outBuf.cbBuffer);
      *gotToken = true;
    }
    if (withInput && inBufs[1].BufferType == SECBUFFER_EXTRA && inBufs[1].cbBuffer <= in.GetLength())
      *extra = inBufs[1].cbBuffer;
    return s;
  }
}

SECURITY_STATUS CSslLayer::HandshakeStep(const void* data, size_t len) {
  if (!initialized_) return SEC_E_INTERNAL_ERROR;
  if (!Handshaking()) return status_;
  CBuffer& raw = bufs_[RAW_IN];
  CBuffer& hs = bufs_[HANDSHAKE_IN];
  if (data && len && raw.Append(data, len) < 0) return status_ = SEC_E_INSUFFICIENT_MEMORY;

  bool first = !haveContext_;
  if (!first) {
    // Whole records go to the next step in arrival order; the rest waits. Under
    // TLS 1.3 the encrypted handshake comes as records of type 23, so every
    // type takes this path until the handshake is done.
    size_t n;
    // A peer that answers with something other than TLS records fails at once
    // instead of leaving the step waiting for a record that never ends.
    if (TlsRecordMalformed(raw.GetData(), raw.GetLength())) return status_ = SEC_E_ILLEGAL_MESSAGE;
    while ((n = TlsRecordSize(raw.GetData(), raw.GetLength())) != 0) {
      if (hs.Append(raw.GetData(), n) < 0) return status_ = SEC_E_INSUFFICIENT_MEMORY;
      raw.Consume(n);
    }
    if (!hs.GetLength()) return status_ = SEC_E_INCOMPLETE_MESSAGE;
  }
  for (;;) {
    bool gotToken = false;
    size_t extra = 0;
    SECURITY_STATUS s = CallInitialize(!first, &gotToken, &extra);
    first = false;
    if (s == SEC_E_INCOMPLETE_MESSAGE) return status_ = SEC_E_INCOMPLETE_MESSAGE;
    if (s != SEC_E_OK && s != SEC_I_CONTINUE_NEEDED) {
      // SEC_I_INCOMPLETE_CREDENTIALS (a client certificate asked for) is a
      // failure too: this client has none.
      return status_ = (s == SEC_I_INCOMPLETE_CREDENTIALS ? SEC_E_NO_CREDENTIALS : s);
    }
    hs.Consume(hs.GetLength() - extra);
    if (s == SEC_E_OK) {
      ++steps_;
      return status_ = Finish();
    }
    if (gotToken) {
      ++steps_;
      status_ = SEC_I_CONTINUE_NEEDED;
    }
    if (!TlsRecordSize(hs.GetData(), hs.GetLength())) {
      if (!gotToken) status_ = SEC_E_INCOMPLETE_MESSAGE;
      return status_;
    }
  }
}

SECURITY_STATUS CSslLayer::Finish() {
  CBuffer& hs = bufs_[HANDSHAKE_IN];
  CBuffer& raw = bufs_[RAW_IN];
  CBuffer& cipher = bufs_[CIPHER_IN];
  // What came behind the last handshake record is application data.
  if (cipher.Append(hs.GetData(), hs.GetLength()) < 0 || cipher.Append(raw.GetData(), raw.GetLength()) < 0) return SEC_E_INSUFFICIENT_MEMORY;
  hs.Clear();
  raw.Clear();
  SECURITY_STATUS s = sspi::QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
  if (s != SEC_E_OK) return s;
  if (!sizes_.cbMaximumMessage) return SEC_E_INTERNAL_ERROR;
  haveSizes_ = true;
  sys::CertContext leaf;
  if (sspi::QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, leaf.Receive()) != SEC_E_OK ||
      !leaf)
    return SEC_E_CERT_UNKNOWN;
  const CERT_CONTEXT* cert = leaf.Get();
  // The same leaf already checked in full for this host by an earlier
  // connection of the process needs no second chain.
  const uint64_t now = ::GetTickCount();
  const bool known = reuse_ && reuse_->Verified(cert->pbCertEncoded, cert->cbCertEncoded, host_, now);
  s = known ? SEC_E_OK : CheckCertificate(cert);
  if (!known && s == SEC_E_OK && reuse_) reuse_->RememberVerified(cert->pbCertEncoded, cert->cbCertEncoded, host_, now);
  if (s != SEC_E_OK) {
    // Nothing produced for a peer we do not trust may leave.
    bufs_[TOKEN_OUT].Clear();
    bufs_[OUT_RECORDS].Clear();
  }
  return s;
}

SECURITY_STATUS CSslLayer::Encrypt(const void* data, size_t len) {
  if (!Established() || !haveSizes_) return SEC_E_INVALID_HANDLE;
  if (!data && len) return SEC_E_INVALID_PARAMETER;
  CBuffer& out = bufs_[OUT_RECORDS];
  const auto* src = static_cast<const uint8_t*>(data);
  // No empty records: nothing to send makes nothing.
  for (size_t off = 0; off < len;) {
    size_t piece = len - off < sizes_.cbMaximumMessage ? len - off : sizes_.cbMaximumMessage;
    if (!out.Reserve(sizes_.cbHeader + piece + sizes_.cbTrailer)) return SEC_E_INSUFFICIENT_MEMORY;
    uint8_t* p = out.GetData() + out.GetLength();
    if (piece) std::memcpy(p + sizes_.cbHeader, src + off, piece);
    SecBuffer b[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, p},
                      {static_cast<unsigned long>(piece), SECBUFFER_DATA, p + sizes_.cbHeader},
                      {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, p + sizes_.cbHeader + piece},
                      {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc = {SECBUFFER_VERSION, 4, b};
    SECURITY_STATUS s = sspi::EncryptMessage(&context_, 0, &desc, 0);
    if (s != SEC_E_OK) return s;
    // A trailer shorter than its maximum lets the next record start right behind it.
    out.SetLength(out.GetLength() + b[0].cbBuffer + b[1].cbBuffer + b[2].cbBuffer);
    off += piece;
  }
  return SEC_E_OK;
}

SECURITY_STATUS CSslLayer::Decrypt(const void* data, size_t len) {
  if (peerClosed_) return SEC_E_CONTEXT_EXPIRED;
  if (!Established()) return SEC_E_INVALID_HANDLE;
  if (data && len && bufs_[CIPHER_IN].Append(data, len) < 0) return SEC_E_INSUFFICIENT_MEMORY;
  return DecryptPending();
}

SECURITY_STATUS CSslLayer::DecryptPending() {
  CBuffer& cipher = bufs_[CIPHER_IN];
  CBuffer& plain = bufs_[PLAIN_IN];
  bool decrypted = false;
  while (cipher.GetLength()) {
    if (peerClosed_) return SEC_E_CONTEXT_EXPIRED;
    if (TlsRecordMalformed(cipher.GetData(), cipher.GetLength())) return SEC_E_DECRYPT_FAILURE;
    const size_t record = TlsRecordSize(cipher.GetData(), cipher.GetLength());
    if (!record) break;
    const uint8_t type = cipher.GetData()[0];
    // One record per call, however many wait behind it: Wine's provider
    // allocates a block the size of the whole input for every call, which
    // for a large read costs more than the decryption itself.
    SecBuffer b[4] = {{static_cast<unsigned long>(record), SECBUFFER_DATA, cipher.GetData()},
                      {0, SECBUFFER_EMPTY, nullptr},
                      {0, SECBUFFER_EMPTY, nullptr},
                      {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc = {SECBUFFER_VERSION, 4, b};
    SECURITY_STATUS s = sspi::DecryptMessage(&context_, &desc, 0, nullptr);
    if (s == SEC_E_INCOMPLETE_MESSAGE) break;
    if (s == SEC_I_CONTEXT_EXPIRED || s == SEC_E_CONTEXT_EXPIRED) {
      peerClosed_ = true;
      cipher.Clear();
      return SEC_E_CONTEXT_EXPIRED;
    }
    if (s != SEC_E_OK && s != SEC_I_RENEGOTIATE) return s;
    SecBuffer* dataBuf = nullptr;
    SecBuffer* extraBuf = nullptr;
    for (auto& x : b) {
      if (x.BufferType == SECBUFFER_DATA && !dataBuf) dataBuf = &x;
      if (x.BufferType == SECBUFFER_EXTRA && !extraBuf) extraBuf = &x;
    }
    if (s == SEC_E_OK && !dataBuf) return SEC_E_INTERNAL_ERROR;
    // Some providers hand a closing alert back as an empty record instead of
    // SEC_I_CONTEXT_EXPIRED; after the handshake any alert ends the connection.
    if (s == SEC_E_OK && type == 21 && !dataBuf->cbBuffer) {
      peerClosed_ = true;
      cipher.Clear();
      return SEC_E_CONTEXT_EXPIRED;
    }
    if (dataBuf && dataBuf->cbBuffer && plain.Append(dataBuf->pvBuffer, dataBuf->cbBuffer) < 0)
      return SEC_E_INSUFFICIENT_MEMORY;
    if (s == SEC_E_OK) decrypted = true;
    size_t extra = extraBuf && extraBuf->cbBuffer <= record ? extraBuf->cbBuffer : 0;
    cipher.Consume(record - extra);
    if (s == SEC_I_RENEGOTIATE) {
      s = Renegotiate();
      if (s != SEC_E_OK) return s;
    }
  }
  return decrypted ? SEC_E_OK : SEC_E_INCOMPLETE_MESSAGE;
}

// Post-handshake messages (TLS 1.3 tickets and key updates) go back through
// the context; a renegotiation that wants a new handshake is not supported.
SECURITY_STATUS CSslLayer::Renegotiate() {
  CBuffer& cipher = bufs_[CIPHER_IN];
  CBuffer& hs = bufs_[HANDSHAKE_IN];
  hs.Clear();
  if (hs.Append(cipher.GetData(), cipher.GetLength()) < 0) return SEC_E_INSUFFICIENT_MEMORY;
  cipher.Clear();
  bool gotToken = false;
  size_t extra = 0;
  SECURITY_STATUS s = CallInitialize(true, &gotToken, &extra);
  if (s != SEC_E_OK) {
    hs.Clear();
    return s == SEC_I_CONTINUE_NEEDED ? SEC_E_UNSUPPORTED_FUNCTION : s;
  }
  bool ok = cipher.Append(hs.GetData() + hs.GetLength() - extra, extra) >= 0;
  hs.Clear();
  return ok ? SEC_E_OK : SEC_E_INSUFFICIENT_MEMORY;
}

SECURITY_STATUS CSslLayer::Unsupported() { return SEC_E_UNSUPPORTED_FUNCTION; }

SECURITY_STATUS CSslLayer::Shutdown() {
  if (!haveContext_) return SEC_E_INVALID_HANDLE;
  DWORD type = SCHANNEL_SHUTDOWN;
  SecBuffer b = {sizeof(type), SECBUFFER_TOKEN, &type};
  SecBufferDesc desc = {SECBUFFER_VERSION, 1, &b};
  SECURITY_STATUS s = sspi::ApplyControlToken(&context_, &desc);
  if (s != SEC_E_OK) return s;
  bool gotToken = false;
  size_t extra = 0;
  bufs_[HANDSHAKE_IN].Clear();
  s = CallInitialize(false, &gotToken, &extra);
  return s == SEC_I_CONTINUE_NEEDED ? SEC_E_OK : s;
}

int CSslLayer::HandshakeResult(SECURITY_STATUS s) {
  if (s == SEC_E_OK || s == SEC_I_CONTINUE_NEEDED) return 0;
  if (s == SEC_E_INCOMPLETE_MESSAGE) return SSL_E_MORE_DATA;
  return SSL_E_HANDSHAKE;
}

int CSslLayer::DecryptResult(SECURITY_STATUS s) const {
  if (s == SEC_E_OK || (s == SEC_E_CONTEXT_EXPIRED && peerClosed_)) return 0;
  if (s == SEC_E_INCOMPLETE_MESSAGE) return SSL_E_MORE_DATA;
  return SSL_E_DECRYPT;
}

}  // namespace net
