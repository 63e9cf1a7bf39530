// The downloaded package's Authenticode check.
//
// The installer runs elevated and the package comes over plain HTTP, so the
// package is installed only when its own signature holds: the PKCS#7 signature
// verifies, the digest it carries equals the digest of the package as it lies
// on disk, the signer's chain ends in a root of the machine's Root store (never
// a user's), and the signer is the pinned publisher. Wine's WinVerifyTrust
// accepts tampered packages and packages under an untrusted root, so this
// check does the work itself; on real Windows WinVerifyTrust must agree too.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sys/handle.h"

namespace engine {

// Why a package passed or failed; each failure names the first step that did
// not hold, so the caller (and a test) can tell them apart.
enum class SignatureCause : uint32_t {
  Ok = 0,
  ReadError,          // file missing, locked or not a structured storage
  NoSignature,        // no "\x05DigitalSignature" stream
  BadSignatureBlob,   // the stream is no Authenticode PKCS#7 (or not one signer)
  BadSignature,       // the signer's signature or message digest does not verify
  UnsupportedDigest,  // the signed digest uses an algorithm we do not compute
  BadExtendedDigest,  // "\x05MsiDigitalSignatureEx" differs from the metadata
  DigestMismatch,     // the package content is not what was signed
  UntrustedChain,     // the chain does not end in a root the machine trusts
  ChainError,         // any other chain error (time, revocation, usage, ...)
  NotCodeSigning,     // the signer certificate is not for code signing
  NoPublisher,        // no trusted publisher is configured
  PublisherMismatch,  // the signer is not the trusted publisher
  SystemRejected,     // WinVerifyTrust rejected it (real Windows only)
  OutOfMemory,
};

// A short English name of the cause, for logs and test output.
const wchar_t* SignatureCauseName(SignatureCause cause);

struct SignatureCheck {
  SignatureCause cause;
  // What the failing step reported: a Win32 error or HRESULT for reading,
  // decoding and WinVerifyTrust; CERT_TRUST_STATUS.dwErrorStatus for chain
  // causes; 0 when the step has no code of its own (a digest mismatch).
  DWORD status;
};

// What the check found, for diagnostics and tests (filled as far as the check
// got; sizes are 0 for parts it did not reach).
struct SignatureDetails {
  char digestOid[64];         // digest algorithm named by the signed content
  BYTE expected[64];          // digest the signature carries
  DWORD expectedSize;
  BYTE computed[64];          // digest of the package as read
  DWORD computedSize;
  bool extended;              // "\x05MsiDigitalSignatureEx" present and checked
  wchar_t signer[256];        // signer's common name (or simple display name)
};

// Checks the package at `path` against `trustedPublisher` (compared, exactly,
// with the signer certificate's common name or its simple display name).
// True only when every step held; `outcome` always receives the cause.
bool VerifyPackageSignature(const wchar_t* path, const wchar_t* trustedPublisher,
                            SignatureCheck* outcome, SignatureDetails* details = nullptr);

// Opens the package for reading with write and delete sharing denied, so it
// cannot be changed or swapped from before the check to the end of the
// installation while the returned owner lives. Invalid on failure, with the
// Win32 error in *error.
sys::FileHandle LockPackage(const wchar_t* path, DWORD* error);

}  // namespace engine
