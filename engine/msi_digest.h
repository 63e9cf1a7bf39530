// The content digest of a Windows Installer package as its Authenticode
// signature covers it: a walk over the package's structured storage.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "engine/content_hash.h"

namespace engine {

// Names of the signature streams at the package's root; the digest leaves
// them out.
extern const wchar_t kDigitalSignatureStream[];     // "\x05DigitalSignature"
extern const wchar_t kMsiDigitalSignatureExStream[];  // "\x05MsiDigitalSignatureEx"

struct MsiDigest {
  BYTE digest[64];
  DWORD size;
  BYTE prehash[64];  // the metadata pre-hash, when asked for
  DWORD prehashSize;
};

// Computes the digest of `root` with `algorithm`:
//   content: every stream's bytes and, after a storage's children, the
//   storage's CLSID, recursively, children in the order of their names'
//   UTF-16LE bytes (terminator included: a name sorts before its
//   extensions), the root's signature streams left out;
//   withPrehash: first the digest of the metadata (per storage its name,
//   CLSID, state bits and times, then per child stream its name, the low 32
//   bits of its size, state bits and times; the root contributes CLSID and
//   state bits only), as MsiDigitalSignatureEx signatures require.
// False on a storage error (HRESULT in *error), an unreadable or oversized
// structure (STG_E_DOCFILECORRUPT) or a digest failure (its error).
bool ComputeMsiDigest(IStorage* root, const DigestAlgorithm& algorithm, bool withPrehash,
                      MsiDigest* out, HRESULT* error);

}  // namespace engine
