// The package check against real signed packages (built by
// tests/packages/make_packages.sh at build time), Wine's structured storage
// and CryptoAPI. Arguments: the packages folder and the code-signing CA
// folder, as Unix paths (reached through Wine's Z: drive).
#include <windows.h>
#include <wincrypt.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/package_signature.h"

namespace {

std::wstring g_packages;  // Windows path, ends without a separator
std::wstring g_ca;
const wchar_t kPublisher[] = L"Korvan Test Publisher";

std::wstring WinPath(const char* unix) {
  std::wstring out = L"Z:";
  for (const char* p = unix; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  while (!out.empty() && out.back() == L'\\') out.pop_back();
  return out;
}

std::wstring Package(const char* variant) {
  std::wstring p = g_packages + L"\\";
  for (const char* c = variant; *c; ++c) p += static_cast<wchar_t>(*c);
  return p + L".msi";
}

std::string Narrow(const wchar_t* w) {
  std::string s;
  for (; *w; ++w) s += static_cast<char>(*w < 128 ? *w : '?');
  return s;
}

std::string Hex(const BYTE* data, DWORD size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (DWORD i = 0; i < size; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

struct Oracle {
  std::string current, calculated, prehash;
};

// digests.txt: "<variant> <digest in the signature> <digest osslsigncode
// calculates> <calculated pre-hash or ->".
std::map<std::string, Oracle> ReadOracle() {
  std::map<std::string, Oracle> out;
  FILE* f = _wfopen((g_packages + L"\\digests.txt").c_str(), L"r");
  if (!f) return out;
  char name[64], cur[160], calc[160], pre[160];
  while (fscanf(f, "%63s %159s %159s %159s", name, cur, calc, pre) == 4)
    out[name] = Oracle{cur, calc, pre};
  fclose(f);
  return out;
}

std::wstring TempFolder() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring d = std::wstring(dir) + L"ni-pkgsig-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(d.c_str(), nullptr);
  return d;
}

std::wstring CopyOf(const char* variant, const wchar_t* as) {
  std::wstring to = TempFolder() + L"\\" + as;
  SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(to.c_str());
  EXPECT_TRUE(CopyFileW(Package(variant).c_str(), to.c_str(), FALSE)) << variant;
  return to;
}

engine::SignatureCheck Verify(const std::wstring& path, const wchar_t* publisher = kPublisher,
                              engine::SignatureDetails* details = nullptr) {
  engine::SignatureCheck c = {engine::SignatureCause::Ok, 0xDEADBEEF};
  bool ok = engine::VerifyPackageSignature(path.c_str(), publisher, &c, details);
  EXPECT_EQ(ok, c.cause == engine::SignatureCause::Ok) << Narrow(path.c_str());
  return c;
}

#define EXPECT_OUTCOME(row, got)                                                       \
  do {                                                                                \
    EXPECT_STREQ(Narrow(engine::SignatureCauseName((got).cause)).c_str(),             \
                 Narrow(engine::SignatureCauseName((row).cause)).c_str())             \
        << (row).what;                                                                \
    EXPECT_EQ((got).status, (row).status) << (row).what << " status 0x" << std::hex    \
                                          << (got).status;                            \
  } while (0)

// What Wine's chain engine adds to every chain of the test certificates:
// they name no revocation source, so revocation is unknown and offline. The
// check tolerates these two bits (a revoked certificate still fails) and
// reports the chain's whole status.
const DWORD kRevocationUnknown =
    CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

struct Row {
  const char* what;
  const char* variant;  // null: `path` instead
  const wchar_t* path;
  const wchar_t* publisher;
  engine::SignatureCause cause;
  DWORD status;
};

}  // namespace

// One row per package variant and per kind of bad input: the exact cause and
// the exact status the failing step reported.
TEST(PackageSignature, EachVariantHasItsCause) {
  using C = engine::SignatureCause;
  const std::wstring missing = g_packages + L"\\no-such-package.msi";
  const std::wstring notStorage = g_packages + L"\\digests.txt";
  const Row rows[] = {
      {"valid", "valid", nullptr, kPublisher, C::Ok, 0},
      {"with MsiDigitalSignatureEx", "dse", nullptr, kPublisher, C::Ok, 0},
      {"SHA-1 digest", "sha1", nullptr, kPublisher, C::Ok, 0},
      {"without lang.cab", "nolang", nullptr, kPublisher, C::Ok, 0},
      {"hostile cabinet names (the check is about the signature)", "hostile", nullptr,
       kPublisher, C::Ok, 0},
      {"failing package", "fail", nullptr, kPublisher, C::Ok, 0},
      {"reboot package", "reboot", nullptr, kPublisher, C::Ok, 0},
      {"unsigned", "unsigned", nullptr, kPublisher, C::NoSignature,
       static_cast<DWORD>(STG_E_FILENOTFOUND)},
      {"one byte changed", "tampered", nullptr, kPublisher, C::DigestMismatch, 0},
      {"untrusted root", "untrusted", nullptr, kPublisher, C::UntrustedChain,
       CERT_TRUST_IS_UNTRUSTED_ROOT | kRevocationUnknown},
      {"other publisher", "otherpub", nullptr, kPublisher, C::PublisherMismatch, 0},
      {"expired signer", "expired", nullptr, kPublisher, C::ChainError,
       CERT_TRUST_IS_NOT_TIME_VALID | kRevocationUnknown},
      {"server certificate as signer", "serveronly", nullptr, kPublisher, C::NotCodeSigning,
       CERT_TRUST_IS_NOT_VALID_FOR_USAGE | kRevocationUnknown},
      {"publisher compared exactly (case)", "valid", nullptr, L"korvan test publisher",
       C::PublisherMismatch, 0},
      {"publisher compared exactly (prefix)", "valid", nullptr, L"Korvan Test",
       C::PublisherMismatch, 0},
      {"no publisher configured", "valid", nullptr, L"", C::NoPublisher, 0},
      {"missing file", nullptr, missing.c_str(), kPublisher, C::ReadError,
       static_cast<DWORD>(STG_E_FILENOTFOUND)},
      {"not a structured storage", nullptr, notStorage.c_str(), kPublisher, C::ReadError,
       static_cast<DWORD>(STG_E_FILEALREADYEXISTS)},
  };
  for (const Row& r : rows) {
    std::wstring path = r.variant ? Package(r.variant) : std::wstring(r.path);
    engine::SignatureCheck got = Verify(path, r.publisher);
    EXPECT_OUTCOME(r, got);
  }
}

// The digest the check computes is the one osslsigncode calculates for the
// same file, for every signed variant (also where it differs from the signed
// one), and the digest it reads from the signature is osslsigncode's too.
TEST(PackageSignature, DigestsAgreeWithOsslsigncode) {
  std::map<std::string, Oracle> oracle = ReadOracle();
  ASSERT_GE(oracle.size(), 12u) << "digests.txt missing or short";
  for (const auto& [variant, o] : oracle) {
    engine::SignatureDetails d;
    engine::SignatureCheck c = Verify(Package(variant.c_str()), kPublisher, &d);
    ASSERT_GT(d.computedSize, 0u) << variant << " " << Narrow(engine::SignatureCauseName(c.cause));
    EXPECT_EQ(Hex(d.computed, d.computedSize), o.calculated) << variant;
    EXPECT_EQ(Hex(d.expected, d.expectedSize), o.current) << variant;
    EXPECT_EQ(d.extended, o.prehash != "-") << variant;
    EXPECT_STREQ(d.digestOid, variant == "sha1" ? "1.3.14.3.2.26" : "2.16.840.1.101.3.4.2.1")
        << variant;
  }
  EXPECT_NE(oracle["tampered"].calculated, oracle["tampered"].current);
  EXPECT_NE(oracle["dse"].prehash, "-");
}

TEST(PackageSignature, DetailsNameTheSigner) {
  engine::SignatureDetails d;
  engine::SignatureCheck c = Verify(Package("otherpub"), kPublisher, &d);
  EXPECT_EQ(c.cause, engine::SignatureCause::PublisherMismatch);
  EXPECT_STREQ(d.signer, L"Other Test Publisher");
  c = Verify(Package("valid"), kPublisher, &d);
  EXPECT_EQ(c.cause, engine::SignatureCause::Ok);
  EXPECT_STREQ(d.signer, kPublisher);
}

namespace {

// Opens a copy of a package for writing through the system's structured
// storage, lets `edit` change it and commits.
template <typename F>
void Edit(const std::wstring& path, F edit) {
  IStorage* root = nullptr;
  HRESULT hr = StgOpenStorage(path.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                              nullptr, 0, &root);
  ASSERT_EQ(hr, S_OK) << Narrow(path.c_str());
  edit(root);
  EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  root->Release();
}

void PutStream(IStorage* storage, const wchar_t* name, const std::vector<BYTE>& bytes) {
  IStream* s = nullptr;
  ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                  &s),
            S_OK);
  ULONG done = 0;
  if (!bytes.empty()) {
    EXPECT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &done), S_OK);
  }
  ULARGE_INTEGER size;
  size.QuadPart = bytes.size();
  EXPECT_EQ(s->SetSize(size), S_OK);
  s->Release();
}

std::vector<BYTE> GetStream(IStorage* storage, const wchar_t* name) {
  std::vector<BYTE> out;
  IStream* s = nullptr;
  if (storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s) != S_OK)
    return out;
  BYTE buf[4096];
  ULONG got = 0;
  while (s->Read(buf, sizeof(buf), &got) == S_OK && got) out.insert(out.end(), buf, buf + got);
  s->Release();
  return out;
}

const wchar_t kSig[] = L"\x05" L"DigitalSignature";
const wchar_t kSigEx[] = L"\x05" L"MsiDigitalSignatureEx";

struct EditRow {
  const char* what;
  const char* variant;
  void (*edit)(IStorage*);
  engine::SignatureCause cause;
  DWORD status;
};

}  // namespace

// Changes made after signing through the structured storage itself (so the
// file stays a well-formed package): content, CLSID and the signature
// streams. A commit without a change keeps the package valid, so each row's
// outcome is the change's.
TEST(PackageSignature, ChangesAfterSigningAreFound) {
  using C = engine::SignatureCause;
  const EditRow rows[] = {
      {"committed without a change", "valid", [](IStorage*) {}, C::Ok, 0},
      {"committed without a change (extended)", "dse", [](IStorage*) {}, C::Ok, 0},
      {"stream added", "valid",
       [](IStorage* r) { PutStream(r, L"NiExtra", {1, 2, 3}); }, C::DigestMismatch, 0},
      {"empty stream added (no content: still the signed content)", "valid",
       [](IStorage* r) { PutStream(r, L"NiEmpty", {}); }, C::Ok, 0},
      {"empty stream added to an extended signature (metadata changed)", "dse",
       [](IStorage* r) { PutStream(r, L"NiEmpty", {}); }, C::BadExtendedDigest, 0},
      {"stream removed", "valid",
       [](IStorage* r) {
         // Stream names are stored encoded; the first stream the root lists
         // that is not a signature stream goes.
         IEnumSTATSTG* it = nullptr;
         ASSERT_EQ(r->EnumElements(0, nullptr, 0, &it), S_OK);
         STATSTG st;
         std::wstring victim;
         while (victim.empty() && it->Next(1, &st, nullptr) == S_OK) {
           if (st.type == STGTY_STREAM && st.pwcsName[0] != 5 && st.cbSize.QuadPart > 0)
             victim = st.pwcsName;
           CoTaskMemFree(st.pwcsName);
         }
         it->Release();
         ASSERT_FALSE(victim.empty());
         EXPECT_EQ(r->DestroyElement(victim.c_str()), S_OK);
       },
       C::DigestMismatch, 0},
      {"storage added", "valid",
       [](IStorage* r) {
         IStorage* sub = nullptr;
         ASSERT_EQ(r->CreateStorage(L"NiSub", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE,
                                    0, 0, &sub),
                   S_OK);
         PutStream(sub, L"Inner", {9});
         EXPECT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
         sub->Release();
       },
       C::DigestMismatch, 0},
      {"root CLSID changed", "valid",
       [](IStorage* r) { EXPECT_EQ(r->SetClass(CLSID_NULL), S_OK); }, C::DigestMismatch, 0},
      {"signature replaced by garbage", "valid",
       [](IStorage* r) { PutStream(r, kSig, std::vector<BYTE>(64, 0x5A)); }, C::BadSignatureBlob,
       static_cast<DWORD>(CRYPT_E_ASN1_BADTAG)},
      {"signature cut in half", "valid",
       [](IStorage* r) {
         std::vector<BYTE> sig = GetStream(r, kSig);
         ASSERT_GT(sig.size(), 100u);
         sig.resize(sig.size() / 2);
         PutStream(r, kSig, sig);
       },
       C::BadSignatureBlob, static_cast<DWORD>(CRYPT_E_ASN1_EOD)},
      {"signature stream empty", "valid", [](IStorage* r) { PutStream(r, kSig, {}); },
       C::BadSignatureBlob, static_cast<DWORD>(TRUST_E_NOSIGNATURE)},
      {"signature over 1 MiB", "valid",
       [](IStorage* r) { PutStream(r, kSig, std::vector<BYTE>(1024 * 1024 + 1, 0x30)); },
       C::BadSignatureBlob, static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE))},
      {"signature's last byte changed", "valid",
       [](IStorage* r) {
         std::vector<BYTE> sig = GetStream(r, kSig);
         ASSERT_FALSE(sig.empty());
         sig.back() ^= 0x01;
         PutStream(r, kSig, sig);
       },
       C::BadSignature, static_cast<DWORD>(NTE_BAD_SIGNATURE)},
      {"extended digest changed", "dse",
       [](IStorage* r) {
         std::vector<BYTE> ex = GetStream(r, kSigEx);
         ASSERT_EQ(ex.size(), 32u);
         ex[0] ^= 0x80;
         PutStream(r, kSigEx, ex);
       },
       C::BadExtendedDigest, 0},
      {"extended digest added to a plain signature", "valid",
       [](IStorage* r) { PutStream(r, kSigEx, std::vector<BYTE>(32, 7)); }, C::BadExtendedDigest,
       0},
      {"extended digest of the wrong size", "dse",
       [](IStorage* r) { PutStream(r, kSigEx, std::vector<BYTE>(20, 7)); }, C::BadExtendedDigest,
       static_cast<DWORD>(TRUST_E_BAD_DIGEST)},
      {"extended digest removed", "dse",
       [](IStorage* r) { EXPECT_EQ(r->DestroyElement(kSigEx), S_OK); }, C::DigestMismatch, 0},
  };
  int n = 0;
  for (const EditRow& r : rows) {
    std::wstring path = CopyOf(r.variant, (L"edit" + std::to_wstring(n++) + L".msi").c_str());
    Edit(path, r.edit);
    engine::SignatureCheck got = Verify(path);
    EXPECT_OUTCOME(r, got);
    DeleteFileW(path.c_str());
  }
}

namespace {

std::vector<BYTE> ReadPem(const wchar_t* name) {
  std::vector<BYTE> der;
  FILE* f = _wfopen((g_ca + L"\\" + name).c_str(), L"rb");
  if (!f) return der;
  std::string pem;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) pem.append(buf, n);
  fclose(f);
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                            nullptr))
    return der;
  der.resize(size);
  CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                       nullptr);
  der.resize(size);
  return der;
}

// The chain a current-user engine builds for a certificate, its issuer at
// hand: what a non-elevated program would trust. A new engine each time: an
// engine reads the Root store once, when it is made.
DWORD UserEngineStatus(const std::vector<BYTE>& der, const std::vector<BYTE>& issuer) {
  PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(),
                                                     static_cast<DWORD>(der.size()));
  if (!cert) return 0xFFFFFFFF;
  HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (extra)
    CertAddEncodedCertificateToStore(extra, X509_ASN_ENCODING, issuer.data(),
                                     static_cast<DWORD>(issuer.size()),
                                     CERT_STORE_ADD_ALWAYS, nullptr);
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof(para);
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  DWORD status = 0xFFFFFFFF;
  CERT_CHAIN_ENGINE_CONFIG config = {};
  config.cbSize = sizeof(config);
  HCERTCHAINENGINE userEngine = nullptr;
  if (CertCreateCertificateChainEngine(&config, &userEngine) &&
      CertGetCertificateChain(userEngine, cert, nullptr, extra, &para, 0, nullptr, &chain)) {
    status = chain->TrustStatus.dwErrorStatus;
    CertFreeCertificateChain(chain);
  }
  if (userEngine) CertFreeCertificateChainEngine(userEngine);
  if (extra) CertCloseStore(extra, 0);
  CertFreeCertificateContext(cert);
  return status;
}

// Puts a root into the current user's Root store for one scope and takes it
// out again (by the store, and by its registry key where the store keeps it).
class UserRoot {
 public:
  explicit UserRoot(const std::vector<BYTE>& der) : der_(der) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store) return;
    added_ = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                              static_cast<DWORD>(der.size()),
                                              CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
    CertCloseStore(store, 0);
  }
  ~UserRoot() {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    PCCERT_CONTEXT probe = CertCreateCertificateContext(X509_ASN_ENCODING, der_.data(),
                                                        static_cast<DWORD>(der_.size()));
    if (store && probe) {
      PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                        CERT_FIND_EXISTING, probe, nullptr);
      if (found) {
        EXPECT_TRUE(CertDeleteCertificateFromStore(found));
      }
    }
    if (probe) {
      BYTE thumb[20];
      DWORD size = sizeof(thumb);
      if (CertGetCertificateContextProperty(probe, CERT_SHA1_HASH_PROP_ID, thumb, &size)) {
        std::wstring key = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
        for (DWORD i = 0; i < size; ++i) {
          wchar_t hex[3];
          swprintf(hex, 3, L"%02X", thumb[i]);
          key += hex;
        }
        RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
      }
      CertFreeCertificateContext(probe);
    }
    if (store) CertCloseStore(store, 0);
  }
  bool Added() const { return added_; }

  // Whether a freshly opened user Root store still holds the certificate.
  static bool Present(const std::vector<BYTE>& der) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG,
                                     L"Root");
    PCCERT_CONTEXT probe = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(),
                                                        static_cast<DWORD>(der.size()));
    bool present = false;
    if (store && probe) {
      PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                        CERT_FIND_EXISTING, probe, nullptr);
      present = found != nullptr;
      if (found) CertFreeCertificateContext(found);
    }
    if (probe) CertFreeCertificateContext(probe);
    if (store) CertCloseStore(store, 0);
    return present;
  }

 private:
  std::vector<BYTE> der_;
  bool added_ = false;
};

}  // namespace

// A root the user added to the current user's Root store makes the signer
// trusted for the user's own programs, never for the installer.
TEST(PackageSignature, UserRootDoesNotMakeAPackageTrusted) {
  std::vector<BYTE> root = ReadPem(L"otherca.pem");
  std::vector<BYTE> signer = ReadPem(L"untrusted.pem");
  ASSERT_FALSE(root.empty());
  ASSERT_FALSE(signer.empty());
  ASSERT_TRUE(UserEngineStatus(signer, root) & CERT_TRUST_IS_UNTRUSTED_ROOT);
  {
    UserRoot added(root);
    ASSERT_TRUE(added.Added());
    // The user's engine now trusts the signer: the addition is real.
    EXPECT_FALSE(UserEngineStatus(signer, root) & CERT_TRUST_IS_UNTRUSTED_ROOT);
    engine::SignatureCheck got = Verify(Package("untrusted"));
    EXPECT_EQ(got.cause, engine::SignatureCause::UntrustedChain);
    EXPECT_TRUE(got.status & CERT_TRUST_IS_UNTRUSTED_ROOT) << std::hex << got.status;
    printf("untrusted package with the root in the user's store: status 0x%lx\n",
           static_cast<unsigned long>(got.status));
    EXPECT_TRUE(UserRoot::Present(root));
  }
  // Gone again for everything that opens the store from now on (this
  // process's default engine keeps the store it cached).
  EXPECT_FALSE(UserRoot::Present(root));
}

// The lock keeps the checked package as it was: readers (the check, the
// Windows Installer) may open it, nobody may write, rename or delete it.
TEST(PackageSignature, LockedPackageCannotBeChangedOrSwapped) {
  std::wstring path = CopyOf("valid", L"locked.msi");
  std::wstring other = TempFolder() + L"\\swapped.msi";
  DWORD error = 1;
  {
    sys::FileHandle lock = engine::LockPackage(path.c_str(), &error);
    ASSERT_TRUE(lock.IsValid());
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(Verify(path).cause, engine::SignatureCause::Ok);
    HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(w, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileExW(path.c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Verify(path).cause, engine::SignatureCause::Ok);
  }
  EXPECT_TRUE(DeleteFileW(path.c_str()));
  sys::FileHandle none = engine::LockPackage(path.c_str(), &error);
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

namespace {

// An unsigned package with what the built packages lack: a storage with a
// CLSID and streams (one level: osslsigncode 2.9 cannot sign a package with
// a storage inside a storage, measured), and root streams whose names order differently by
// UTF-16LE bytes than by code units (U+0100 before U+00FF) or are prefixes of
// each other. storage_oracle.sh signs it with osslsigncode and has the check
// compare digests.
int MakeStoragePackage(const std::wstring& to) {
  if (!CopyFileW(Package("unsigned").c_str(), to.c_str(), FALSE)) return 1;
  bool ok = true;
  Edit(to, [&](IStorage* r) {
    const GUID clsid = {0x4e490001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
    IStorage* sub = nullptr;
    ok = r->CreateStorage(L"NiSub", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                          &sub) == S_OK &&
         sub->SetClass(clsid) == S_OK;
    if (ok) {
      PutStream(sub, L"B", {1, 2, 3});
      PutStream(sub, L"A", std::vector<BYTE>(5000, 0x42));  // past the small-stream limit
      ok = sub->Commit(STGC_DEFAULT) == S_OK;
    }
    if (sub) sub->Release();
    PutStream(r, L"Ni", {1});
    PutStream(r, L"NiA", {2});
    PutStream(r, L"Nia", {3});
    PutStream(r, L"\x0100x", {4});
    PutStream(r, L"\x00FFx", {5});
  });
  return ok && !::testing::Test::HasFailure() ? 0 : 1;
}

}  // namespace

// The packages of storage_oracle.sh: storage.msi and storage-dse.msi, with
// osslsigncode's digests in storage-digests.txt (same format as digests.txt).
TEST(StorageOracle, DigestOfStoragesAndNameOrderAgreesWithOsslsigncode) {
  const char* dir = getenv("NI_STORAGE_PACKAGES");
  ASSERT_NE(dir, nullptr) << "run by storage_oracle.sh";
  std::wstring saved = g_packages;
  g_packages = WinPath(dir);
  std::map<std::string, Oracle> oracle;
  FILE* f = _wfopen((g_packages + L"\\storage-digests.txt").c_str(), L"r");
  ASSERT_NE(f, nullptr);
  char name[64], cur[160], calc[160], pre[160];
  while (fscanf(f, "%63s %159s %159s %159s", name, cur, calc, pre) == 4)
    oracle[name] = Oracle{cur, calc, pre};
  fclose(f);
  ASSERT_EQ(oracle.size(), 2u);
  for (const auto& [variant, o] : oracle) {
    engine::SignatureDetails d;
    engine::SignatureCheck c = Verify(Package(variant.c_str()), kPublisher, &d);
    EXPECT_EQ(c.cause, engine::SignatureCause::Ok) << variant << " "
        << Narrow(engine::SignatureCauseName(c.cause));
    EXPECT_EQ(Hex(d.computed, d.computedSize), o.calculated) << variant;
    EXPECT_EQ(o.calculated, o.current) << variant;
    EXPECT_EQ(d.extended, o.prehash != "-") << variant;
  }
  g_packages = saved;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 3) {
    fprintf(stderr,
            "usage: package_signature_test <packages dir> <code-signing CA dir> "
            "[--make-storage-package <out>]\n");
    return 2;
  }
  g_packages = WinPath(argv[1]);
  g_ca = WinPath(argv[2]);
  if (argc == 5 && strcmp(argv[3], "--make-storage-package") == 0)
    return MakeStoragePackage(WinPath(argv[4]));
  return RUN_ALL_TESTS();
}
