// What the TLS connections of one process may share, so that the second and
// later connections skip work the first one did: the Schannel credential
// (acquired once, for every connection) and the leaf certificates whose chain
// already passed the check for a host. The caller owns one object for as long
// as it makes connections and hands it to the operations through
// HttpEndpoint; operations on several threads may share it.
//
// Measured under Wine 8 on loopback (one connection to the TLS test peer):
// the credential costs ~0.03 ms, building and checking the chain ~3.3 ms of a
// ~22 ms connection set-up (the handshake step with the server's answer ~8
// ms, the rest is the peer).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/ssllayer.h"

namespace net {

class CTlsReuse {
 public:
  // A remembered check is trusted for this long: a certificate revoked or a
  // root removed meanwhile is noticed by the next connection after it.
  static constexpr uint64_t kVerifiedMs = 5 * 60 * 1000;
  // Hosts remembered at once; the oldest makes room for a new one.
  static constexpr size_t kMaxVerified = 8;

  CTlsReuse() = default;
  CTlsReuse(const CTlsReuse&) = delete;
  CTlsReuse& operator=(const CTlsReuse&) = delete;

  // The shared client credential for these protocol flags, acquired; null
  // when it cannot be acquired (nothing is kept then). A credential for other
  // flags replaces the kept one.
  std::shared_ptr<CSslCredential> Credential(unsigned flags);

  // True when exactly this leaf certificate passed the full check for host
  // less than kVerifiedMs ago (nowMs: GetTickCount64 or a test's clock).
  bool Verified(const uint8_t* leaf, size_t length, const std::wstring& host, uint64_t nowMs);
  // Remembers a leaf that has just passed the full check for host.
  void RememberVerified(const uint8_t* leaf, size_t length, const std::wstring& host, uint64_t nowMs);

  // Checks answered from memory so far (for tests and benchmarks).
  unsigned Hits() const;

 private:
  struct Entry {
    std::vector<uint8_t> leaf;
    std::wstring host;
    uint64_t atMs = 0;
  };
  mutable std::mutex lock_;
  std::shared_ptr<CSslCredential> credential_;
  std::vector<Entry> verified_;
  unsigned hits_ = 0;
};

}  // namespace net
