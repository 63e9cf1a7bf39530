// Digests of package content through the system's CryptoAPI provider.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include "engine/crypt_owners.h"

namespace engine {

// A digest algorithm a signature may name, by its object identifier.
struct DigestAlgorithm {
  const char* oid;
  ALG_ID alg;
  DWORD size;  // bytes
};

// The algorithms the package check computes (SHA-1 and the SHA-2 family);
// null for any other identifier (MD5 among them: too weak to trust).
const DigestAlgorithm* FindDigestAlgorithm(const char* oid);

// One running digest. Every call returns false after the first failure; the
// Win32 error of that failure stays in Error().
class ContentHash {
 public:
  bool Start(const DigestAlgorithm& algorithm);
  bool Add(const void* data, DWORD size);
  // Writes the digest (at most `capacity` bytes) and ends this digest.
  bool Finish(BYTE* out, DWORD capacity, DWORD* size);
  DWORD Error() const { return error_; }

 private:
  bool Fail();
  CryptProv prov_;
  CryptHash hash_;
  DWORD error_ = 0;
};

}  // namespace engine
