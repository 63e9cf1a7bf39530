// The byte pipe under the HTTP client: one TCP connection to one host and
// port, opened by name with a time-out; no send or receive waits longer than
// that time-out.
//
// The HTTP message code talks only to the virtual operations and the buffered
// helpers below, never to the socket, so it builds without Windows too. A TLS
// transport derives from this class and overrides every virtual operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/httptext.h"
#include "net/httperror.h"

namespace net {

// One resolved address (owned chain, freed on Close and before each connect).
struct SAddrEntry {
  unsigned char addr[128];  // socket address bytes (room for any family)
  int addrLen;
  int family;
  int socktype;
  int protocol;
  SAddrEntry* next;
};
void FreeAddrChain(SAddrEntry* chain) noexcept;
struct AddrChainDeleter {
  void operator()(SAddrEntry* chain) const noexcept { FreeAddrChain(chain); }
};
using AddrChain = std::unique_ptr<SAddrEntry, AddrChainDeleter>;

// Resolves host (narrow text, at most 256 characters used) and port into an
// owned chain in resolver order; empty when nothing resolved. Windows only.
AddrChain ResolveHost(const char* host, uint32_t port);

class CTransport {
 public:
  static constexpr size_t kOutputSize = 4096;
  // Room for one line with its NUL: a line of up to kLineKeep - 1 bytes (LF
  // included) is read; a longer one ends the connection, so it is never
  // taken for a whole line and a peer that never sends an LF cannot keep the
  // reader busy.
  static constexpr size_t kLineKeep = 8192;
  static constexpr uintptr_t kInvalidSocket = ~static_cast<uintptr_t>(0);
  // A read of at least this much, with nothing read ahead, is received
  // straight into the caller's buffer: large enough that the receive is
  // worth its system call, and the copy out of the read-ahead is saved.
  static constexpr size_t kDirectReceive = 65536;

  CTransport() noexcept = default;
  CTransport(const CTransport&) = delete;
  CTransport& operator=(const CTransport&) = delete;

  // Slot 0: closes, frees the host text and the address chain.
  virtual ~CTransport();
  // Slot 1: 0, HTTP_E_CONNECT_ARGS, HTTP_E_RESOLVE or HTTP_E_CONNECT.
  virtual int Connect(const char* host, uint32_t port, uint32_t timeoutSeconds);
  // Slot 2.
  virtual void Close();
  // Slot 3: 0 at once when open; otherwise connects again like Connect.
  virtual int Reconnect();
  // Slot 4: every byte or nothing; the length, or -1 (closed afterwards).
  virtual int Send(const void* data, int length);
  // Slot 5: waits up to the time-out; 0, HTTP_E_RECEIVE or HTTP_E_END.
  virtual int Receive(void* buffer, int size, int* received);
  // Slot 6: does not wait; also HTTP_E_WOULD_BLOCK (connection stays open).
  virtual int ReceiveNow(void* buffer, int size, int* received);

  // The length, 0 for no data, -1 when a send inside failed.
  int WriteBuffered(const void* data, int length);
  // Bytes sent, 0 when nothing was pending, -1 on failure.
  int Flush();
  // The next line with its LF (and CR) still in place, or null when the
  // connection failed or the line did not fit (LastLineTooLong; transport
  // closed).
  HttpText ReadLine();
  // Bytes the last ReadLine took from the connection, kept or dropped.
  size_t LastLineBytes() const noexcept { return lastLineBytes_; }
  bool LastLineTooLong() const noexcept { return lastLineTooLong_; }

  bool IsOpen() const noexcept { return socket_ != kInvalidSocket; }
  // Present while connected (a TLS transport checks it).
  const SAddrEntry* AddressChain() const noexcept { return chain_.get(); }
  const char* Host() const noexcept { return TextOf(host_); }
  uint32_t Port() const noexcept { return port_; }
  uint32_t TimeoutMs() const noexcept { return timeoutMs_; }
  uint32_t Pending() const noexcept { return pending_; }

 protected:
  // Discards (and zeroes) output that was buffered but not sent.
  void DropPending() noexcept;
  int ConnectStored();

  uint32_t pending_ = 0;
  uintptr_t socket_ = kInvalidSocket;
  uint32_t timeoutMs_ = 0;
  unsigned char output_[kOutputSize] = {};
  CHTTPBuffer host_;
  uint32_t port_ = 0;
  AddrChain chain_;
  // Bytes received ahead of the reader. Reads smaller than kDirectReceive
  // are served from it: ReadLine asks for one byte at a time and HttpRead for
  // at most 32768, and under Wine every system call costs far more than
  // copying the bytes, so one large receive serves many small reads. Measured
  // under Wine 8 on loopback (256 MiB, written to a file in 32 KiB pieces):
  // recv of 32 KiB ~ 270 MB/s, 256 KiB ~ 590, 1 MiB ~ 900, 4 MiB no better (a
  // recv returns at most what the socket holds, about 1 MiB here). Fixed in
  // size (allocated on first use), so memory never grows with the response;
  // Close discards what it holds.
  static constexpr size_t kReadAhead = 1u << 20;
  std::unique_ptr<unsigned char[]> readAhead_;
  uint32_t readPos_ = 0;
  uint32_t readLen_ = 0;
  int TakeReadAhead(void* buffer, int size) noexcept;
  // For a layer that frames the bytes itself (TLS): bytes read ahead first,
  // otherwise one receive of at most size bytes straight into buffer, waiting
  // up to the time-out when wait is set (else HTTP_E_WOULD_BLOCK). Results as
  // Receive and ReceiveNow.
  int ReceiveDirect(void* buffer, int size, int* received, bool wait);
  // The opening both receives share: a misused call closes the transport and
  // fails; bytes already read ahead answer the call. True when *result holds
  // the answer.
  bool AnswerEarly(void* buffer, int size, int* received, int* result);

 private:
  // Sends the first n output bytes and zeroes them; n or -1.
  int SendOutput(int n);
  // One receive into `into`, the loop every receive shares.
  int ReceiveInto(void* into, int want, bool wait, int* received);
  size_t lastLineBytes_ = 0;
  bool lastLineTooLong_ = false;
};

}  // namespace net
