#include "engine/signer_trust.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "engine/crypt_owners.h"
#include "sys/latebind.h"
#include "sys/text.h"

namespace engine {

namespace {

const DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// CERT_CHAIN_ENGINE_CONFIG as Windows 7 and later know it (the headers for
// our Vista baseline stop before the exclusive root store).
struct EngineConfigWithExclusiveRoot {
  CERT_CHAIN_ENGINE_CONFIG base;
  HCERTSTORE hExclusiveRoot;
  HCERTSTORE hExclusiveTrustedPeople;
};

CertStore OpenMachineRoot() {
  return CertStore(sys::late::CertOpenStore(
      CERT_STORE_PROV_SYSTEM_W, 0, 0,
      CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG,
      L"ROOT"));
}

// An engine whose only trusted roots are the machine's: the process runs
// elevated, and the current user's Root store is writable by the user.
// Windows 7 and later take the machine store as the exclusive root; older
// systems restrict the machine engine's roots to it.
bool MakeEngine(HCERTSTORE machineRoot, ChainEngine* engine, DWORD* error) {
  EngineConfigWithExclusiveRoot config = {};
  config.base.cbSize = sizeof(config);
  config.base.dwFlags = CERT_CHAIN_USE_LOCAL_MACHINE_STORE;
  config.hExclusiveRoot = machineRoot;
  if (sys::late::CertCreateCertificateChainEngine(&config.base, engine->Receive())) return true;
  CERT_CHAIN_ENGINE_CONFIG older = {};
  older.cbSize = sizeof(older);
  older.dwFlags = CERT_CHAIN_USE_LOCAL_MACHINE_STORE;
  older.hRestrictedRoot = machineRoot;
  if (sys::late::CertCreateCertificateChainEngine(&older, engine->Receive())) return true;
  *error = ::GetLastError();
  return false;
}

// Problems of revocation checking that mean "could not be asked" (no
// distribution point in a test or offline network) rather than "revoked";
// a revoked certificate still fails.
const DWORD kRevocationUnknown =
    CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

SignatureCause ChainCause(DWORD errorStatus) {
  if (errorStatus & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
    return SignatureCause::UntrustedChain;
  if (errorStatus & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return SignatureCause::NotCodeSigning;
  return SignatureCause::ChainError;
}

bool HasCodeSigningUsage(PCCERT_CONTEXT cert, DWORD* error) {
  DWORD size = 0;
  if (!sys::late::CertGetEnhancedKeyUsage(cert, 0, nullptr, &size) || size == 0) {
    *error = ::GetLastError();
    return false;
  }
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
  if (!buffer) {
    *error = ERROR_OUTOFMEMORY;
    return false;
  }
  PCERT_ENHKEY_USAGE usage = reinterpret_cast<PCERT_ENHKEY_USAGE>(buffer.get());
  if (!sys::late::CertGetEnhancedKeyUsage(cert, 0, usage, &size)) {
    *error = ::GetLastError();
    return false;
  }
  // No usage listed means "every usage" to the system; a package signer must
  // name code signing explicitly.
  for (DWORD i = 0; i < usage->cUsageIdentifier; ++i)
    if (usage->rgpszUsageIdentifier[i] &&
        strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_CODE_SIGNING) == 0)
      return true;
  *error = static_cast<DWORD>(CERT_E_WRONG_USAGE);
  return false;
}

bool NameIs(PCCERT_CONTEXT cert, DWORD type, void* typePara, const wchar_t* publisher,
            wchar_t* name, size_t capacity) {
  wchar_t text[256];
  DWORD n = sys::late::CertGetNameStringW(cert, type, 0, typePara, text, 256);
  if (n <= 1) return false;
  text[255] = 0;
  if (name && capacity && !name[0]) sys::CopyText(name, capacity, text);
  return wcscmp(text, publisher) == 0;
}

}  // namespace

SignatureCause CheckSignerTrust(PCCERT_CONTEXT signer, HCERTSTORE extra,
                                const wchar_t* publisher, wchar_t* name, size_t capacity,
                                DWORD* status) {
  *status = 0;
  if (name && capacity) name[0] = 0;
  CertStore machineRoot = OpenMachineRoot();
  if (!machineRoot) {
    *status = ::GetLastError();
    return SignatureCause::UntrustedChain;
  }
  ChainEngine engine;
  if (!MakeEngine(machineRoot.Get(), &engine, status)) return SignatureCause::ChainError;

  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_CODE_SIGNING)};
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof(para);
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  ChainContext chain;
  if (!sys::late::CertGetCertificateChain(
          engine.Get(), signer, nullptr, extra, &para,
          CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY,
          nullptr, chain.Receive()) ||
      !chain) {
    *status = ::GetLastError();
    return SignatureCause::ChainError;
  }
  DWORD errors = chain.Get()->TrustStatus.dwErrorStatus & ~kRevocationUnknown;
  if (errors != CERT_TRUST_NO_ERROR) {
    *status = chain.Get()->TrustStatus.dwErrorStatus;
    return ChainCause(errors);
  }
  // The engine's verdict is not taken alone: the chain's top must itself be
  // in the machine's Root store (Wine's engine, for one, may not honour the
  // exclusive root).
  if (chain.Get()->cChain != 1 || !chain.Get()->rgpChain[0] ||
      chain.Get()->rgpChain[0]->cElement == 0) {
    *status = CERT_TRUST_IS_PARTIAL_CHAIN;
    return SignatureCause::UntrustedChain;
  }
  const CERT_SIMPLE_CHAIN* simple = chain.Get()->rgpChain[0];
  PCCERT_CONTEXT top = simple->rgpElement[simple->cElement - 1]->pCertContext;
  CertContext inRoot(sys::late::CertFindCertificateInStore(machineRoot.Get(), kEncoding, 0,
                                                           CERT_FIND_EXISTING, top, nullptr));
  if (!inRoot) {
    *status = CERT_TRUST_IS_UNTRUSTED_ROOT;
    return SignatureCause::UntrustedChain;
  }
  DWORD usageError = 0;
  if (!HasCodeSigningUsage(signer, &usageError)) {
    *status = usageError;
    return SignatureCause::NotCodeSigning;
  }
  bool matches = NameIs(signer, CERT_NAME_ATTR_TYPE, const_cast<char*>(szOID_COMMON_NAME),
                        publisher, name, capacity) ||
                 NameIs(signer, CERT_NAME_SIMPLE_DISPLAY_TYPE, nullptr, publisher, name,
                        capacity);
  if (!matches) return SignatureCause::PublisherMismatch;
  return SignatureCause::Ok;
}

}  // namespace engine
