// A transport whose peer is a script of bytes, for the platform-free message
// code: the native build has no sockets, so this is the one stand-in there.
// Everything above the transport's virtual operations is the real code.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "net/transport.h"

namespace nettest {

class ScriptTransport : public net::CTransport {
 public:
  explicit ScriptTransport(std::string input = std::string(), size_t piece = 1 << 20)
      : input_(std::move(input)), piece_(piece) {
    socket_ = 1;  // open
  }

  // Bytes the peer "sends"; when they are used up the peer closes, unless
  // silent, where a receive fails as a time-out would.
  std::string input_;
  size_t pos_ = 0;
  size_t piece_;
  bool silent_ = false;
  // Generated body bytes behind the input (large bodies without storing them).
  uint64_t generated_ = 0;
  uint64_t generatedSent_ = 0;
  std::string sent_;
  std::vector<int> sends_;  // length of each Send
  int failSendAfter_ = -1;  // number of sends that succeed before one fails
  int closes_ = 0;
  int reconnects_ = 0;
  bool reopenOnReconnect_ = true;

  // The transport's output buffer as it is now (to see what stays behind).
  std::string OutputBytes() const {
    return std::string(reinterpret_cast<const char*>(output_), kOutputSize);
  }

  int Connect(const char*, uint32_t, uint32_t) override {
    socket_ = 1;
    return 0;
  }
  void Close() override {
    if (socket_ != kInvalidSocket) ++closes_;
    socket_ = kInvalidSocket;
    pending_ = 0;
  }
  int Reconnect() override {
    if (IsOpen()) return 0;
    if (!reopenOnReconnect_) return net::HTTP_E_CONNECT;
    ++reconnects_;
    socket_ = 1;
    return 0;
  }
  int Send(const void* data, int length) override {
    if (!IsOpen() || failSendAfter_ == 0) {
      Close();
      return -1;
    }
    if (failSendAfter_ > 0) --failSendAfter_;
    sent_.append(static_cast<const char*>(data), static_cast<size_t>(length));
    sends_.push_back(length);
    return length;
  }
  int Receive(void* buffer, int size, int* received) override {
    *received = 0;
    if (!IsOpen()) return net::HTTP_E_RECEIVE;
    size_t avail = input_.size() - pos_;
    if (avail == 0 && generatedSent_ < generated_) {
      uint64_t left = generated_ - generatedSent_;
      size_t n = static_cast<size_t>(std::min<uint64_t>(
          left, std::min<uint64_t>(piece_, static_cast<uint64_t>(size))));
      memset(buffer, 'g', n);
      generatedSent_ += n;
      *received = static_cast<int>(n);
      return 0;
    }
    if (avail == 0) {
      Close();
      return silent_ ? net::HTTP_E_RECEIVE : net::HTTP_E_END;
    }
    size_t n = std::min({avail, piece_, static_cast<size_t>(size)});
    memcpy(buffer, input_.data() + pos_, n);
    pos_ += n;
    *received = static_cast<int>(n);
    return 0;
  }
  int ReceiveNow(void* buffer, int size, int* received) override {
    return Receive(buffer, size, received);
  }
};

}  // namespace nettest
