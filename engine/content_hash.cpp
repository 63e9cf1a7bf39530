/*
 * Looks up a digest algorithm by identifier and runs one digest at a time over data fed in pieces.
 * Start must succeed before Add or Finish, and an open hash handle is what marks a digest as
 * running. Finish closes that handle, so the next digest needs another Start, which reuses the
 * provider already acquired.
 */
#include "engine/content_hash.h"

#include <cstring>

namespace engine {

namespace {

const DigestAlgorithm kAlgorithms[] = {
    {"1.3.14.3.2.26", CALG_SHA1, 20},
    {"2.16.840.1.101.3.4.2.1", CALG_SHA_256, 32},
    {"2.16.840.1.101.3.4.2.2", CALG_SHA_384, 48},
    {"2.16.840.1.101.3.4.2.3", CALG_SHA_512, 64},
};

}  // namespace

const DigestAlgorithm* FindDigestAlgorithm(const char* oid) {
  if (!oid) return nullptr;
  for (const DigestAlgorithm& a : kAlgorithms)
    if (strcmp(a.oid, oid) == 0) return &a;
  return nullptr;
}

bool ContentHash::Fail() {
  // Read before the hash is closed, because closing may overwrite the thread's last error. Later
  // Add and Finish calls then return false without touching this code.
  error_ = ::GetLastError();
  if (error_ == 0) error_ = static_cast<DWORD>(NTE_FAIL);
  hash_.Close();
  return false;
}

bool ContentHash::Start(const DigestAlgorithm& algorithm) {
  hash_.Close();
  error_ = 0;
  // The AES provider type is the one that offers the SHA-2 family.
  if (!prov_ && !::CryptAcquireContextW(prov_.Receive(), nullptr, nullptr, PROV_RSA_AES,
                                        CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
    return Fail();
  if (!::CryptCreateHash(prov_.Get(), algorithm.alg, 0, 0, hash_.Receive())) return Fail();
  return true;
}

bool ContentHash::Add(const void* data, DWORD size) {
  if (!hash_) return false;
  if (size == 0) return true;
  if (!::CryptHashData(hash_.Get(), static_cast<const BYTE*>(data), size, 0)) return Fail();
  return true;
}

bool ContentHash::Finish(BYTE* out, DWORD capacity, DWORD* size) {
  if (!hash_) return false;
  DWORD n = capacity;
  if (!::CryptGetHashParam(hash_.Get(), HP_HASHVAL, out, &n, 0)) return Fail();
  *size = n;
  hash_.Close();
  return true;
}

}  // namespace engine
