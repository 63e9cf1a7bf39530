// CSslLayer driven over a plain blocking socket, against the Python TLS peer:
// real Schannel, real certificate validation, records split and gathered.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/ssllayer.h"

using net::CSslLayer;

namespace {

// Drives the TLS layer by hand over a blocking socket and checks its status codes, buffers and
// decrypted bytes. The layer never sees the socket: each step takes received bytes in and leaves
// bytes to send in its buffers, and a small client carries them between the two. That client
// connects to one fixed address, and the port decides how the peer behaves. The handshake must
// finish before a request is encrypted; the tests that use the layer or a credential alone need no
// peer.
struct WinsockEnv : ::testing::Environment {
  void SetUp() override {
    WSADATA d;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &d), 0);
  }
  void TearDown() override { WSACleanup(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new WinsockEnv);

class RawTls {
 public:
  // The address is fixed and the name is a separate argument, so a test can reach a good peer
  // while asking for a name its certificate lacks. A failed connect is only noted here and
  // reported by Handshake.
  explicit RawTls(int port, const wchar_t* name = L"127.0.0.41") {
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // A silent peer ends a receive after 15 seconds instead of hanging the test.
    DWORD tmo = 15000;
    setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&tmo), sizeof(tmo));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = inet_addr("127.0.0.41");
    connected_ = connect(s_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    layer_.SetServerName(name);
  }
  ~RawTls() { closesocket(s_); }

  bool SendPending() {
    // Handshake tokens go out before records. Take hands over up to 2048 bytes at a time and
    // returns 0 when that buffer is empty, so larger output needs several sends.
    for (int b : {CSslLayer::TOKEN_OUT, CSslLayer::OUT_RECORDS}) {
      char piece[2048];
      size_t n;
      while ((n = layer_.Take(b, piece, sizeof(piece))) != 0)
        if (send(s_, piece, static_cast<int>(n), 0) != static_cast<int>(n)) return false;
    }
    return true;
  }
  // Runs the handshake to its end; returns the final status.
  SECURITY_STATUS Handshake() {
    if (!connected_) return SEC_E_INTERNAL_ERROR;
    if (layer_.CreateCredential(net::SSL_PROTO_CLIENT_DEFAULT) != 0) return SEC_E_NO_CREDENTIALS;
    // The first step has no input and makes the client hello. Any result but the request to
    // continue is final.
    SECURITY_STATUS st = layer_.HandshakeStep(nullptr, 0);
    if (st != SEC_I_CONTINUE_NEEDED) return st;
    while (layer_.Handshaking()) {
      if (!SendPending()) return SEC_E_INTERNAL_ERROR;
      char buf[2048];
      int n = recv(s_, buf, sizeof(buf), 0);
      if (n <= 0) return SEC_E_INTERNAL_ERROR;
      st = layer_.HandshakeStep(buf, static_cast<size_t>(n));
      if (CSslLayer::HandshakeResult(st) == net::SSL_E_HANDSHAKE) return st;
    }
    // The last step can leave a token behind after the loop has ended; if it stayed unsent, the
    // peer would keep waiting for it.
    SendPending();
    return layer_.Status();
  }
  // Sends one GET and collects decrypted bytes until the peer stops. Returns
  // the layer result of the last decryption (0 when the peer just closed).
  int Get(const std::string& path, std::string* out, int* receives = nullptr) {
    std::string req = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    if (layer_.Encrypt(req.data(), req.size()) != SEC_E_OK || !SendPending()) return -1;
    int r = 0;
    for (;;) {
      char buf[2048];
      int n = recv(s_, buf, sizeof(buf), 0);
      if (n <= 0) break;
      if (receives) ++*receives;
      r = layer_.DecryptResult(layer_.Decrypt(buf, static_cast<size_t>(n)));
      // Smaller than a record can be, so one decryption may take several calls to empty. Taking
      // the bytes comes before the error check, so what was decrypted ahead of a bad record or an
      // alert is kept.
      char plain[700];
      size_t k;
      while ((k = layer_.Take(CSslLayer::PLAIN_IN, plain, sizeof(plain))) != 0) out->append(plain, k);
      if (r == net::SSL_E_DECRYPT || layer_.PeerClosed()) break;
    }
    // Still waiting for more data when the socket ends is not counted as a failure; the tests
    // compare the body to notice missing bytes.
    return r == net::SSL_E_MORE_DATA ? 0 : r;
  }
  CSslLayer& layer() { return layer_; }

 private:
  SOCKET s_;
  bool connected_ = false;
  CSslLayer layer_;
};

std::string Body(const std::string& response) {
  size_t p = response.find("\r\n\r\n");
  return p == std::string::npos ? std::string() : response.substr(p + 4);
}

// The period of 251 does not line up with the usual block sizes: byte 256 is 5, not 0, so blocks
// of 256 or 2048 bytes that are swapped or lost change the result.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

TEST(SslLayer, RecordSizeNeedsWholeRecord) {
  // The length bytes 0 and 2 give 2, so with the 5-byte header the record has 7 bytes. With fewer
  // at hand the size is reported as 0; the eighth byte already belongs to the next record and is
  // left out.
  const uint8_t rec[] = {23, 3, 3, 0, 2, 'a', 'b', 23};
  const uint8_t http[] = {'H', 'T', 'T', 'P', '/'};
  const uint8_t huge[] = {23, 3, 3, 0xff, 0xff};
  EXPECT_FALSE(net::TlsRecordMalformed(rec, sizeof(rec)));
  EXPECT_TRUE(net::TlsRecordMalformed(http, 1));
  EXPECT_TRUE(net::TlsRecordMalformed(huge, sizeof(huge)));
  EXPECT_EQ(net::TlsRecordSize(rec, 4), 0u);
  EXPECT_EQ(net::TlsRecordSize(rec, 6), 0u);
  EXPECT_EQ(net::TlsRecordSize(rec, 7), 7u);
  EXPECT_EQ(net::TlsRecordSize(rec, 8), 7u);
}

TEST(SslLayer, CredentialNeverOffersOldProtocols) {
  net::CSslCredential cred(net::SSL_PROTO_CLIENT_DEFAULT);
  ASSERT_EQ(cred.Acquire(), 0);
  EXPECT_TRUE(cred.Protocols() & SP_PROT_TLS1_2_CLIENT);
  EXPECT_EQ(cred.Protocols() & (SP_PROT_SSL2 | SP_PROT_SSL3 | SP_PROT_TLS1_0 | SP_PROT_TLS1_1), 0u);
  // The old flag bits mean nothing: a credential asking only for them fails.
  net::CSslCredential old(7);
  EXPECT_EQ(old.Acquire(), net::SSL_E_INIT);
}

TEST(SslLayer, UninitialisedAndServerModeRefused) {
  CSslLayer layer;
  EXPECT_EQ(layer.HandshakeStep(nullptr, 0), SEC_E_INTERNAL_ERROR);
  EXPECT_EQ(layer.AttachServerCredential(nullptr), net::SSL_E_UNSUPPORTED);
  EXPECT_EQ(layer.AttachClientCredential(nullptr), net::SSL_E_NULL);
  EXPECT_EQ(layer.Unsupported(), SEC_E_UNSUPPORTED_FUNCTION);
  char x[4];
  EXPECT_EQ(layer.Encrypt("x", 1), SEC_E_INVALID_HANDLE);
  EXPECT_EQ(layer.Take(1, x, sizeof(x)), 0u);
}

TEST(SslLayer, SharedCredentialOutlivesOneLayer) {
  auto cred = std::make_shared<net::CSslCredential>(net::SSL_PROTO_CLIENT_DEFAULT);
  {
    CSslLayer first;
    ASSERT_EQ(first.AttachClientCredential(cred), 0);
    EXPECT_TRUE(cred->Acquired());
    // The count goes from 1 to 2 on attaching, to 1 after Reset, to 2 again and back to 1 when the
    // layer is destroyed.
    EXPECT_EQ(cred.use_count(), 2);
    first.Reset();
    EXPECT_EQ(cred.use_count(), 1);
    ASSERT_EQ(first.AttachClientCredential(cred), 0);
  }
  // The layer's end drops only its share; the handle stays usable for the next.
  EXPECT_EQ(cred.use_count(), 1);
  EXPECT_TRUE(cred->Acquired());
  CSslLayer second;
  second.SetServerName(L"127.0.0.41");
  ASSERT_EQ(second.AttachClientCredential(cred), 0);
  EXPECT_EQ(second.HandshakeStep(nullptr, 0), SEC_I_CONTINUE_NEEDED);
}

struct PeerCase {
  const char* name;
  int port;
  const wchar_t* host;
  bool ok;
  long status;              // the layer's status after the handshake: the cause
  bool peerCloses = false;  // the peer hangs up inside the handshake
};

class SslPeers : public ::testing::TestWithParam<PeerCase> {};

TEST_P(SslPeers, HandshakeAndCertificate) {
  const PeerCase& c = GetParam();
  RawTls t(c.port, c.host);
  SECURITY_STATUS st = t.Handshake();
  EXPECT_EQ(t.layer().Status(), c.status) << std::hex << t.layer().Status();
  if (c.ok) {
    ASSERT_EQ(st, SEC_E_OK) << std::hex << st;
    std::string resp;
    EXPECT_EQ(t.Get("/bytes/100", &resp), 0);
    EXPECT_EQ(Body(resp), Pattern(100));
  } else {
    EXPECT_NE(st, SEC_E_OK);
    if (c.peerCloses) {
      // The layer waits for the rest; the socket's end is what fails it.
      EXPECT_EQ(st, SEC_E_INTERNAL_ERROR);
      EXPECT_EQ(t.layer().Status(), SEC_E_INCOMPLETE_MESSAGE);
      return;
    }
    EXPECT_FALSE(t.layer().Handshaking());
    EXPECT_EQ(CSslLayer::HandshakeResult(t.layer().Status()), net::SSL_E_HANDSHAKE);
    // Nothing may be encrypted for a peer that failed.
    EXPECT_NE(t.layer().Encrypt("GET", 3), SEC_E_OK);
    EXPECT_EQ(t.layer().Buf(CSslLayer::OUT_RECORDS).GetLength(), 0u);
  }
}

// A name mismatch is reached from both sides: a foreign name asked of the good peer, and the right
// name against a certificate for another host. Ports 4435 and 4436 differ in whether the peer
// sends the chain with its leaf, and of these two only the second is accepted.
INSTANTIATE_TEST_SUITE_P(
    Certificates, SslPeers,
    ::testing::Values(PeerCase{"good", 4431, L"127.0.0.41", true, SEC_E_OK},
                      PeerCase{"localhost_name", 4431, L"localhost", true, SEC_E_OK},
                      PeerCase{"other_name_asked", 4431, L"example.invalid", false, CERT_E_CN_NO_MATCH},
                      PeerCase{"no_name", 4431, L"", false, SEC_E_WRONG_PRINCIPAL},
                      PeerCase{"cert_for_other_host", 4432, L"127.0.0.41", false, CERT_E_CN_NO_MATCH},
                      PeerCase{"expired", 4433, L"127.0.0.41", false, CERT_E_EXPIRED},
                      PeerCase{"untrusted_root", 4434, L"127.0.0.41", false, CERT_E_UNTRUSTEDROOT},
                      PeerCase{"leaf_without_chain", 4435, L"127.0.0.41", false, CERT_E_CHAINING},
                      PeerCase{"leaf_with_chain", 4436, L"127.0.0.41", true, SEC_E_OK},
                      PeerCase{"truncated_handshake", 4437, L"127.0.0.41", false, SEC_E_INCOMPLETE_MESSAGE, true},
                      PeerCase{"not_tls", 4438, L"127.0.0.41", false, SEC_E_ILLEGAL_MESSAGE}),
    [](const ::testing::TestParamInfo<PeerCase>& i) { return std::string(i.param.name); });

TEST(SslLayer, RecordsSplitAcrossReceives) {
  RawTls t(4431);
  ASSERT_EQ(t.Handshake(), SEC_E_OK);
  std::string resp;
  int receives = 0;
  EXPECT_EQ(t.Get("/split/20000", &resp, &receives), 0);
  EXPECT_EQ(Body(resp), Pattern(20000));
  EXPECT_GT(receives, 10);
}

TEST(SslLayer, CoalescedRecordsDeliveredInOrder) {
  RawTls t(4431);
  ASSERT_EQ(t.Handshake(), SEC_E_OK);
  std::string resp;
  EXPECT_EQ(t.Get("/coalesce/40", &resp), 0);
  std::string want;
  for (int i = 0; i < 40; ++i) {
    char b[8];
    snprintf(b, sizeof(b), "<%04d>", i);
    // Six characters and the null fit in 8 bytes. The fixed-width numbers make a lost, repeated or
    // swapped record visible.
    want += b;
  }
  EXPECT_EQ(Body(resp), want);
}

TEST(SslLayer, LargeRequestIsCutIntoRecords) {
  RawTls t(4431);
  ASSERT_EQ(t.Handshake(), SEC_E_OK);
  std::string big(70000, 'q');
  ASSERT_EQ(t.layer().Encrypt(big.data(), big.size()), SEC_E_OK);
  // Five records of at most the maximum message size, each with its framing.
  size_t len = t.layer().Buf(CSslLayer::OUT_RECORDS).GetLength();
  // For 70000 bytes the result has to lie between 70025 and 70500: more than five 5-byte headers,
  // as each record also carries authentication data, but less than 100 bytes of framing per
  // record.
  EXPECT_GT(len, big.size() + 5 * 5);
  EXPECT_LT(len, big.size() + 5 * 100);
}

TEST(SslLayer, GarbageRecordFailsDecryption) {
  RawTls t(4431);
  ASSERT_EQ(t.Handshake(), SEC_E_OK);
  std::string resp;
  EXPECT_EQ(t.Get("/garbage", &resp), net::SSL_E_DECRYPT);
}

TEST(SslLayer, ClosingAlertMarksPeerClosed) {
  RawTls t(4431);
  ASSERT_EQ(t.Handshake(), SEC_E_OK);
  std::string resp;
  EXPECT_EQ(t.Get("/alert/1000", &resp), 0);
  EXPECT_TRUE(t.layer().PeerClosed());
  // Only 100 bytes precede the alert, though the path names 1000, and Get still returns 0. A
  // closing alert is no failure for the layer; whether the body is complete is for the caller to
  // judge.
  EXPECT_EQ(Body(resp), Pattern(100));
  EXPECT_EQ(t.layer().Decrypt(nullptr, 0), SEC_E_CONTEXT_EXPIRED);
}

}  // namespace
