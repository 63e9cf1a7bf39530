#include "net/tls_reuse.h"

#include <cstring>
#include <new>

namespace net {

std::shared_ptr<CSslCredential> CTlsReuse::Credential(unsigned flags) {
  std::lock_guard<std::mutex> hold(lock_);
  if (credential_ && credential_->Flags() == flags) return credential_;
  std::shared_ptr<CSslCredential> made(new (std::nothrow) CSslCredential(flags));
  // Acquired here, under the lock, so that connections on other threads only
  // ever see a ready credential.
  if (!made || made->Acquire() != 0) return nullptr;
  credential_ = made;
  return made;
}

bool CTlsReuse::Verified(const uint8_t* leaf, size_t length, const std::wstring& host,
                         uint64_t nowMs) {
  if (!leaf || !length || host.empty()) return false;
  std::lock_guard<std::mutex> hold(lock_);
  for (const Entry& e : verified_) {
    if (e.host != host || e.leaf.size() != length) continue;
    if (std::memcmp(e.leaf.data(), leaf, length) != 0) continue;
    if (nowMs < e.atMs || nowMs - e.atMs >= kVerifiedMs) return false;
    ++hits_;
    return true;
  }
  return false;
}

void CTlsReuse::RememberVerified(const uint8_t* leaf, size_t length, const std::wstring& host,
                                 uint64_t nowMs) {
  if (!leaf || !length || host.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  Entry* slot = nullptr;
  for (Entry& e : verified_)
    if (e.host == host) slot = &e;  // one leaf per host: a new one replaces it
  if (!slot && verified_.size() >= kMaxVerified) {
    slot = &verified_[0];
    for (Entry& e : verified_)
      if (e.atMs < slot->atMs) slot = &e;
  }
  try {
    if (!slot) {
      verified_.emplace_back();
      slot = &verified_.back();
    }
    slot->leaf.assign(leaf, leaf + length);
    slot->host = host;
    slot->atMs = nowMs;
  } catch (const std::bad_alloc&) {
    // Without memory nothing is remembered; the next connection checks again.
    verified_.clear();
  }
}

unsigned CTlsReuse::Hits() const {
  std::lock_guard<std::mutex> hold(lock_);
  return hits_;
}

}  // namespace net
