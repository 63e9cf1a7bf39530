/*
 * Decides whether an MSI package may be installed, by checking its embedded signature, its content
 * and its signer in one pass. VerifyPackageSignature presets the outcome and hands it to a Check,
 * whose Run opens the package as structured storage, decodes the PKCS #7 message, verifies the
 * signer, recomputes the package digest and ends with the trust checks. Each step relies on the
 * ones before it, and the first that fails records its cause and ends the run. LockPackage stands
 * apart: its handle has to be taken before the check and kept afterwards, because the check works
 * from a path.
 */
#include "engine/package_signature.h"

#include <softpub.h>
#include <wintrust.h>

#include <cstring>
#include <memory>
#include <new>

#include "engine/content_hash.h"
#include "engine/crypt_owners.h"
#include "engine/indirect_data.h"
#include "engine/msi_digest.h"
#include "engine/signer_trust.h"
#include "sys/latebind.h"
#include "sys/text.h"

namespace engine {

namespace {

const DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// Authenticode signatures of a package are a few kilobytes; anything far
// larger is not read into memory.
const DWORD kMaxSignatureSize = 1024 * 1024;
// Kept apart from storage errors so that Run can give an oversized stream a cause of its own,
// different for each of the two streams.
const HRESULT kTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

struct CauseName {
  SignatureCause cause;
  const wchar_t* name;
};
// A cause without a row here is reported as "Unknown", so a new enumerator needs a row too.
const CauseName kCauseNames[] = {
    {SignatureCause::Ok, L"Ok"},
    {SignatureCause::ReadError, L"ReadError"},
    {SignatureCause::NoSignature, L"NoSignature"},
    {SignatureCause::BadSignatureBlob, L"BadSignatureBlob"},
    {SignatureCause::BadSignature, L"BadSignature"},
    {SignatureCause::UnsupportedDigest, L"UnsupportedDigest"},
    {SignatureCause::BadExtendedDigest, L"BadExtendedDigest"},
    {SignatureCause::DigestMismatch, L"DigestMismatch"},
    {SignatureCause::UntrustedChain, L"UntrustedChain"},
    {SignatureCause::ChainError, L"ChainError"},
    {SignatureCause::NotCodeSigning, L"NotCodeSigning"},
    {SignatureCause::NoPublisher, L"NoPublisher"},
    {SignatureCause::PublisherMismatch, L"PublisherMismatch"},
    {SignatureCause::SystemRejected, L"SystemRejected"},
    {SignatureCause::OutOfMemory, L"OutOfMemory"},
};

// A byte buffer of one size, allocated without throwing.
struct Bytes {
  std::unique_ptr<BYTE[]> data;
  DWORD size = 0;
  // A size of 0 still allocates one byte, so null data means only that memory ran out. The size is
  // set even then, so the result has to be tested before the buffer is used.
  bool Allocate(DWORD n) {
    data.reset(new (std::nothrow) BYTE[n ? n : 1]);
    size = n;
    return data != nullptr;
  }
};

// Reads a whole stream of the package's root. STG_E_FILENOTFOUND when it is
// missing; kTooLarge when it is larger than `limit`.
HRESULT ReadRootStream(IStorage* root, const wchar_t* name, DWORD limit, Bytes* out) {
  sys::ComRef<IStream> stream;
  // Structured storage opens a stream inside a storage only in exclusive share mode; other modes
  // are refused.
  HRESULT hr = root->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                stream.Receive());
  if (FAILED(hr)) return hr;
  STATSTG st = {};
  // Without the name there is no string in the STATSTG for us to free.
  hr = stream->Stat(&st, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  // Compares all 64 bits before LowPart is used alone below. A stream of 4 GiB plus 10 bytes has a
  // LowPart of 10 and would otherwise pass as a tiny one.
  if (st.cbSize.QuadPart > limit) return kTooLarge;
  if (!out->Allocate(st.cbSize.LowPart)) return E_OUTOFMEMORY;
  DWORD done = 0;
  // Read may deliver less than was asked for, so it is repeated. No bytes before the announced
  // size is reached means a damaged file, and stopping there prevents an endless loop. An empty
  // stream skips the loop and succeeds with size 0.
  while (done < out->size) {
    ULONG got = 0;
    hr = stream->Read(out->data.get() + done, out->size - done, &got);
    if (FAILED(hr)) return hr;
    if (got == 0) return STG_E_DOCFILECORRUPT;
    done += got;
  }
  return S_OK;
}

// One message parameter in a buffer of its own.
bool GetMsgParam(HCRYPTMSG msg, DWORD param, DWORD index, Bytes* out, DWORD* error) {
  DWORD size = 0;
  // The first call, without a buffer, only asks for the size; the second fills the buffer.
  if (!sys::late::CryptMsgGetParam(msg, param, index, nullptr, &size)) {
    *error = ::GetLastError();
    return false;
  }
  if (!out->Allocate(size)) {
    *error = ERROR_OUTOFMEMORY;
    return false;
  }
  if (!sys::late::CryptMsgGetParam(msg, param, index, out->data.get(), &size)) {
    *error = ::GetLastError();
    return false;
  }
  // The second call may write less than the first one announced, so the size actually written is
  // kept.
  out->size = size;
  return true;
}

// The signer's messageDigest attribute must be the digest of the signed
// content's value bytes (PKCS #7 digests the content octets without their
// identifier and length). The signature check covers the attributes; this
// ties them to the content we go on to read.
SignatureCause CheckMessageDigest(const CMSG_SIGNER_INFO& signer, const DerItem& content,
                                  DWORD* status) {
  // This is the algorithm the signer used on the signed content. The package digest names its own
  // algorithm inside that content, and Run looks it up separately.
  const DigestAlgorithm* alg = FindDigestAlgorithm(signer.HashAlgorithm.pszObjId);
  if (!alg) {
    *status = static_cast<DWORD>(NTE_BAD_ALGID);
    return SignatureCause::UnsupportedDigest;
  }
  const CRYPT_ATTRIBUTE* found = nullptr;
  for (DWORD i = 0; i < signer.AuthAttrs.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& a = signer.AuthAttrs.rgAttr[i];
    if (a.pszObjId && strcmp(a.pszObjId, szOID_PKCS_9_MESSAGE_DIGEST) == 0) {
      // A second messageDigest attribute, or one without exactly one value, would leave open which
      // digest counts, so it is refused rather than resolved by order.
      if (found || a.cValue != 1) {
        *status = static_cast<DWORD>(CRYPT_E_BAD_ENCODE);
        return SignatureCause::BadSignatureBlob;
      }
      found = &a;
    }
  }
  // A signature without authenticated attributes also ends here, since the loop then has nothing
  // to visit.
  if (!found) {
    *status = static_cast<DWORD>(CRYPT_E_HASH_VALUE);
    return SignatureCause::BadSignature;
  }
  DerItem attr;
  const uint8_t* p = found->rgValue[0].pbData;
  const uint8_t* end = p + found->rgValue[0].cbData;
  // The value must be one OCTET STRING (tag 0x04) that fills the attribute exactly; bytes left
  // over after it are refused.
  if (!DerRead(&p, end, &attr) || attr.tag != 0x04 || p != end) {
    *status = static_cast<DWORD>(CRYPT_E_BAD_ENCODE);
    return SignatureCause::BadSignatureBlob;
  }
  ContentHash hash;
  BYTE digest[64];
  DWORD size = 0;
  if (!hash.Start(*alg) || !hash.Add(content.value, static_cast<DWORD>(content.length)) ||
      !hash.Finish(digest, sizeof(digest), &size)) {
    *status = hash.Error();
    return SignatureCause::BadSignature;
  }
  // The length is compared first, so memcmp does not read past a short attribute value.
  if (attr.length != size || memcmp(attr.value, digest, size) != 0) {
    *status = static_cast<DWORD>(CRYPT_E_HASH_VALUE);
    return SignatureCause::BadSignature;
  }
  return SignatureCause::Ok;
}

// Wine's WinVerifyTrust accepts tampered packages and packages under an
// untrusted root (measured with Wine 8), so under Wine its answer is no
// evidence either way; Wine is known by ntdll's wine_get_version export.
bool RunningUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");  // borrowed: always loaded
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Asks Windows for its own opinion of the file at the path, without any window. Revocation is not
// checked and URL retrieval is limited to the cache, so the answer does not wait on the network.
LONG SystemVerdict(const wchar_t* path) {
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = path;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  LONG verdict = sys::late::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action,
                                           &data);
  // The verify call leaves state behind in `data`, which has to be released by a second call with
  // the same structure. The verdict is saved beforehand and the result of closing is ignored.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  sys::late::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return verdict;
}

// One run of the check. Both pointers are borrowed and must not be null; VerifyPackageSignature
// substitutes locals for those the caller leaves out.
class Check {
 public:
  Check(SignatureCheck* outcome, SignatureDetails* details)
      : outcome_(outcome), details_(details) {}

  // Returns false so that a step can record its cause and leave Run in one statement.
  bool Fail(SignatureCause cause, DWORD status) {
    outcome_->cause = cause;
    outcome_->status = status;
    return false;
  }

  bool Run(const wchar_t* path, const wchar_t* publisher) {
    // Tested before the file is touched: with no publisher to compare against, no package can
    // pass.
    if (!publisher || !*publisher) return Fail(SignatureCause::NoPublisher, 0);
    if (!path || !*path) return Fail(SignatureCause::ReadError, ERROR_INVALID_PARAMETER);

    sys::ComRef<IStorage> root;
    // This storage stays open until Run returns, and both the signature streams and the package
    // digest are read through it.
    HRESULT hr = sys::late::StgOpenStorage(path, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                           nullptr, 0, root.Receive());
    if (FAILED(hr) || !root) return Fail(SignatureCause::ReadError, static_cast<DWORD>(hr));

    Bytes signature;
    hr = ReadRootStream(root.Get(), kDigitalSignatureStream, kMaxSignatureSize, &signature);
    if (hr == STG_E_FILENOTFOUND) return Fail(SignatureCause::NoSignature, static_cast<DWORD>(hr));
    if (hr == kTooLarge) return Fail(SignatureCause::BadSignatureBlob, static_cast<DWORD>(hr));
    // A stream that exists but is empty counts as a malformed signature, not as an unsigned
    // package.
    if (SUCCEEDED(hr) && signature.size == 0)
      return Fail(SignatureCause::BadSignatureBlob, static_cast<DWORD>(TRUST_E_NOSIGNATURE));
    if (hr == E_OUTOFMEMORY) return Fail(SignatureCause::OutOfMemory, static_cast<DWORD>(hr));
    if (FAILED(hr)) return Fail(SignatureCause::ReadError, static_cast<DWORD>(hr));

    Bytes extended;
    bool hasExtended = false;
    // This stream is optional, and only its absence is tolerated. The limit of 64 bytes matches
    // the largest digest the details can hold; the exact length is checked once the algorithm is
    // known.
    hr = ReadRootStream(root.Get(), kMsiDigitalSignatureExStream, 64, &extended);
    if (SUCCEEDED(hr)) {
      hasExtended = true;
    } else if (hr == kTooLarge) {
      return Fail(SignatureCause::BadExtendedDigest, static_cast<DWORD>(hr));
    } else if (hr != STG_E_FILENOTFOUND) {
      return Fail(SignatureCause::ReadError, static_cast<DWORD>(hr));
    }

    // The PKCS #7 message and its one signer.
    CryptMsg msg(sys::late::CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr));
    if (!msg) return Fail(SignatureCause::BadSignatureBlob, ::GetLastError());
    // TRUE marks the final block: the whole message is passed at once.
    if (!sys::late::CryptMsgUpdate(msg.Get(), signature.data.get(), signature.size, TRUE))
      return Fail(SignatureCause::BadSignatureBlob, ::GetLastError());
    DWORD value = 0, size = sizeof(value), error = 0;
    if (!sys::late::CryptMsgGetParam(msg.Get(), CMSG_TYPE_PARAM, 0, &value, &size) ||
        value != CMSG_SIGNED)
      return Fail(SignatureCause::BadSignatureBlob, static_cast<DWORD>(CRYPT_E_INVALID_MSG_TYPE));
    Bytes innerType;
    if (!GetMsgParam(msg.Get(), CMSG_INNER_CONTENT_TYPE_PARAM, 0, &innerType, &error))
      return Fail(SignatureCause::BadSignatureBlob, error);
    // The terminating zero is confirmed before strcmp, which would otherwise run past the buffer.
    if (innerType.size == 0 || innerType.data[innerType.size - 1] != 0 ||
        strcmp(reinterpret_cast<const char*>(innerType.data.get()), kSpcIndirectDataOid) != 0)
      return Fail(SignatureCause::BadSignatureBlob,
                  static_cast<DWORD>(TRUST_E_SUBJECT_FORM_UNKNOWN));
    value = 0;
    size = sizeof(value);
    // Exactly one signer is accepted, because everything below asks for signer index 0 and a
    // second signer would go unexamined.
    if (!sys::late::CryptMsgGetParam(msg.Get(), CMSG_SIGNER_COUNT_PARAM, 0, &value, &size) ||
        value != 1)
      return Fail(SignatureCause::BadSignatureBlob, static_cast<DWORD>(TRUST_E_NOSIGNATURE));

    // The signed content: the package digest it names.
    Bytes content;
    if (!GetMsgParam(msg.Get(), CMSG_CONTENT_PARAM, 0, &content, &error))
      return Fail(SignatureCause::BadSignatureBlob, error);
    IndirectData indirect;
    DerItem contentItem;
    // DerRead moves the pointer it is given, so it gets a copy. The item it yields is the outer
    // element whose value bytes CheckMessageDigest hashes, while `indirect` holds the parsed
    // fields.
    const uint8_t* cp = content.data.get();
    if (!ParseIndirectData(content.data.get(), content.size, &indirect) ||
        !DerRead(&cp, content.data.get() + content.size, &contentItem))
      return Fail(SignatureCause::BadSignatureBlob, static_cast<DWORD>(CRYPT_E_ASN1_BADTAG));
    // The signed data must be of the kind used for installer packages. A genuine signature over
    // another kind of file, such as an executable, is refused here.
    if (strcmp(indirect.dataType, kSpcSipInfoOid) != 0)
      return Fail(SignatureCause::BadSignatureBlob,
                  static_cast<DWORD>(TRUST_E_SUBJECT_FORM_UNKNOWN));

    // The signer's certificate from the message, and its signature.
    CertStore msgStore(sys::late::CertOpenStore(CERT_STORE_PROV_MSG, kEncoding, 0, 0, msg.Get()));
    if (!msgStore) return Fail(SignatureCause::BadSignatureBlob, ::GetLastError());
    Bytes certId;
    if (!GetMsgParam(msg.Get(), CMSG_SIGNER_CERT_INFO_PARAM, 0, &certId, &error))
      return Fail(SignatureCause::BadSignatureBlob, error);
    // The certificate is looked up by the issuer and serial number the signer names. Finding it
    // proves nothing yet; the next call verifies the signature with its public key.
    CertContext signer(sys::late::CertGetSubjectCertificateFromStore(
        msgStore.Get(), kEncoding, reinterpret_cast<PCERT_INFO>(certId.data.get())));
    if (!signer) return Fail(SignatureCause::BadSignatureBlob, ::GetLastError());
    if (!sys::late::CryptMsgControl(msg.Get(), 0, CMSG_CTRL_VERIFY_SIGNATURE,
                                    signer.Get()->pCertInfo))
      return Fail(SignatureCause::BadSignature, ::GetLastError());
    Bytes signerInfo;
    if (!GetMsgParam(msg.Get(), CMSG_SIGNER_INFO_PARAM, 0, &signerInfo, &error))
      return Fail(SignatureCause::BadSignatureBlob, error);
    // Comes after the signature check because the attributes mean something only once the
    // signature over them holds.
    SignatureCause cause = CheckMessageDigest(
        *reinterpret_cast<const CMSG_SIGNER_INFO*>(signerInfo.data.get()), contentItem, &error);
    if (cause != SignatureCause::Ok) return Fail(cause, error);

    // The package as it lies on disk against the digest that was signed.
    const DigestAlgorithm* alg = FindDigestAlgorithm(indirect.digestOid);
    // Copied before the lookup result is tested, so the details name the algorithm even when it is
    // unsupported.
    sys::CopyText(details_->digestOid, indirect.digestOid);
    if (!alg) return Fail(SignatureCause::UnsupportedDigest, static_cast<DWORD>(NTE_BAD_ALGID));
    // The length has to match before the copy below, which takes alg->size bytes from the digest.
    // With SHA-256, for example, anything but 32 bytes is refused.
    if (indirect.digestLength != alg->size)
      return Fail(SignatureCause::BadSignatureBlob, static_cast<DWORD>(TRUST_E_BAD_DIGEST));
    memcpy(details_->expected, indirect.digest, alg->size);
    details_->expectedSize = alg->size;
    // Makes the memcmp with the prehash further down stay inside the stream's bytes.
    if (hasExtended && extended.size != alg->size)
      return Fail(SignatureCause::BadExtendedDigest, static_cast<DWORD>(TRUST_E_BAD_DIGEST));
    details_->extended = hasExtended;
    MsiDigest computed;
    HRESULT digestError = S_OK;
    // Whether the extended stream exists changes how the digest is computed, so the flag is passed
    // on.
    if (!ComputeMsiDigest(root.Get(), *alg, hasExtended, &computed, &digestError))
      return Fail(digestError == E_OUTOFMEMORY ? SignatureCause::OutOfMemory
                                               : SignatureCause::ReadError,
                  static_cast<DWORD>(digestError));
    // Stored before the comparisons, so that after a mismatch the details show both the expected
    // and the computed digest.
    memcpy(details_->computed, computed.digest, computed.size);
    details_->computedSize = computed.size;
    // Compared before the main digest, so a wrong extended stream is reported as such and not as a
    // general mismatch.
    if (hasExtended && memcmp(computed.prehash, extended.data.get(), alg->size) != 0)
      return Fail(SignatureCause::BadExtendedDigest, 0);
    if (computed.size != alg->size || memcmp(computed.digest, indirect.digest, alg->size) != 0)
      return Fail(SignatureCause::DigestMismatch, 0);

    // Whom the signature is from.
    cause = CheckSignerTrust(signer.Get(), msgStore.Get(), publisher, details_->signer,
                             sizeof(details_->signer) / sizeof(details_->signer[0]), &error);
    if (cause != SignatureCause::Ok) return Fail(cause, error);

    if (!RunningUnderWine()) {
      // The system can only add a refusal: this point is reached after all our own steps have
      // held.
      LONG verdict = SystemVerdict(path);
      if (verdict != ERROR_SUCCESS)
        return Fail(SignatureCause::SystemRejected, static_cast<DWORD>(verdict));
    }
    outcome_->cause = SignatureCause::Ok;
    outcome_->status = 0;
    return true;
  }

 private:
  SignatureCheck* outcome_;
  SignatureDetails* details_;
};

}  // namespace

const wchar_t* SignatureCauseName(SignatureCause cause) {
  for (const CauseName& c : kCauseNames)
    if (c.cause == cause) return c.name;
  return L"Unknown";
}

bool VerifyPackageSignature(const wchar_t* path, const wchar_t* trustedPublisher,
                            SignatureCheck* outcome, SignatureDetails* details) {
  SignatureCheck ignored;
  SignatureDetails scratch;
  if (!outcome) outcome = &ignored;
  if (!details) details = &scratch;
  // Clears the results of an earlier call, so sizes of 0 mark the parts this run did not reach.
  memset(details, 0, sizeof(*details));
  // A failure is preset, so the outcome reads as Ok only after Run has reached its end.
  outcome->cause = SignatureCause::ReadError;
  outcome->status = 0;
  Check check(outcome, details);
  return check.Run(path, trustedPublisher);
}

// Call this before VerifyPackageSignature, so that the path names the same file for the check and
// for the installation.
sys::FileHandle LockPackage(const wchar_t* path, DWORD* error) {
  // Readers may share it (the check and the Windows Installer read it);
  // nobody may write, rename or delete it while this handle lives.
  sys::FileHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Written on success too, as 0.
  if (error) *error = file ? 0 : ::GetLastError();
  return file;
}

}  // namespace engine
