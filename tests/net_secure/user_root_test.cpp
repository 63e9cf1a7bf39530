// A root that a standard user adds to the current user's Root store does not
// make a TLS server trusted: the certificate check builds the chain with the
// machine's chain engine. The peer's "untrusted" leaf is signed by a root that
// only this test ever adds (to the current user's store, removed again after).
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/httpmsg.h"
#include "net/tls_transport.h"
#include "tests/net/test_support.h"

using namespace net;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new nettest::WinsockEnv);

constexpr const char* kHost = "127.0.0.180";
// The leaf names 127.0.0.1-149; the connection goes to this test's own
// address under a name the leaf holds, so that only the root is in question.
constexpr const char* kName = "127.0.0.1";
constexpr uint32_t kUntrustedPort = 4434;

// A PEM file of the build tree's test certificates, as DER.
std::vector<BYTE> ReadCertificate(const char* name) {
  const char* build = std::getenv("NI_BUILD_DIR");
  if (!build) return {};
  std::string path = std::string("Z:") + build + "/testca/" + name;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string pem;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) pem.append(chunk, n);
  std::fclose(f);
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
    return {};
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr))
    return {};
  der.resize(size);
  return der;
}

struct StoreCloser {
  void operator()(void* s) const { CertCloseStore(static_cast<HCERTSTORE>(s), 0); }
};
using Store = std::unique_ptr<void, StoreCloser>;
struct CertFreer {
  void operator()(const CERT_CONTEXT* c) const { CertFreeCertificateContext(c); }
};
using Cert = std::unique_ptr<const CERT_CONTEXT, CertFreer>;

Store UserRoot() {
  return Store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root"));
}

// The root in the current user's Root store for the life of the object.
class UserRootAdded {
 public:
  explicit UserRootAdded(const std::vector<BYTE>& der) {
    Store store = UserRoot();
    if (!store || der.empty()) return;
    PCCERT_CONTEXT added = nullptr;
    ok_ = CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(),
                                           static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                           &added) != FALSE;
    Cert own(added);
    if (ok_) {
      hash_.resize(20);
      DWORD n = 20;
      ok_ = CertGetCertificateContextProperty(added, CERT_SHA1_HASH_PROP_ID, hash_.data(), &n) && n == 20;
    }
  }
  ~UserRootAdded() {
    if (hash_.empty()) return;
    Store store = UserRoot();
    CRYPT_HASH_BLOB blob{20, hash_.data()};
    if (!store) return;
    PCCERT_CONTEXT c =
        CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
    if (c) CertDeleteCertificateFromStore(c);  // frees c
    // Measured under Wine: after the deletion alone the root is still in the
    // store when it is opened again; its registry entry has to go as well.
    std::wstring key = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
    for (BYTE b : hash_) {
      wchar_t hex[3];
      swprintf(hex, 3, L"%02X", b);
      key += hex;
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  std::vector<BYTE> hash_;
};

// The trust errors of the leaf's chain as the given engine builds it.
DWORD ChainErrors(HCERTCHAINENGINE engine, const std::vector<BYTE>& leafDer) {
  Cert leaf(CertCreateCertificateContext(X509_ASN_ENCODING, leafDer.data(), static_cast<DWORD>(leafDer.size())));
  if (!leaf) return ~0u;
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!CertGetCertificateChain(engine, leaf.get(), nullptr, nullptr, &para, 0, nullptr, &chain)) return ~0u;
  DWORD errors = chain->TrustStatus.dwErrorStatus;
  CertFreeCertificateChain(chain);
  return errors;
}

// One request over TLS to the peer's untrusted leaf: the exchange's code and
// the status the transport kept.
std::pair<int, long> Connect() {
  CTransportSSL t;
  if (t.SetTlsMode(1, kName) != 0) return {-1, 0};
  if (t.Connect(kHost, kUntrustedPort, 10) != 0) return {-2, 0};
  HttpResponseHead resp;
  int r = ExchangeOnce(&t, nettest::KeepAliveGet(kHost, kUntrustedPort, "/bytes/5"), nullptr, 0, &resp);
  return {r, t.LastStatus()};
}

void ExpectOnlyTheUserEngineTrusts(const std::vector<BYTE>& leaf) {
  // What a planted root buys whoever asks the current user's engine: the
  // leaf's chain is whole and trusted there.
  EXPECT_EQ(ChainErrors(HCCE_CURRENT_USER, leaf), static_cast<DWORD>(CERT_TRUST_NO_ERROR));
  // The certificate check asks the machine's engine and refuses the server.
  EXPECT_EQ(Connect(), std::make_pair(static_cast<int>(HTTP_E_SEND), static_cast<long>(CERT_E_UNTRUSTEDROOT)));
}

// Wine's chain engines read the stores once, when a process first uses
// them (measured: a root added after the first chain was built stays unseen
// by both engines). So the root goes in before anything here builds a chain,
// and the server's untrusted-root case without it is the TLS peer table's.
TEST(UserRoot, DoesNotMakeTheServerTrusted) {
  const std::vector<BYTE> root = ReadCertificate("otherca.pem");
  const std::vector<BYTE> leaf = ReadCertificate("untrusted.pem");
  ASSERT_FALSE(root.empty());
  ASSERT_FALSE(leaf.empty());
  {
    UserRootAdded added(root);
    ASSERT_TRUE(added.ok());
    ExpectOnlyTheUserEngineTrusts(leaf);
  }
  // The prefix's store is as it was for the tests after this one.
  Store store = UserRoot();
  ASSERT_TRUE(store);
  Cert left(CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_A,
                                       "NI Untrusted Root", nullptr));
  EXPECT_FALSE(left);
}

}  // namespace
