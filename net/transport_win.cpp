// The transport's socket operations over non-blocking Winsock. Winsock itself
// is started and cleaned up by the engine; a transport only lives in between.
#include <cstdlib>
#include <cstring>
#include <new>

#include "net/transport.h"
#include "sys/latebind.h"

namespace net {

namespace {

SOCKET Sock(uintptr_t s) { return static_cast<SOCKET>(s); }

// Splits the milliseconds because tv_usec holds only the part below a second: 1500 ms becomes 1 s
// and 500000 us.
timeval ToTimeval(uint32_t ms) {
  timeval tv;
  tv.tv_sec = static_cast<long>(ms / 1000);
  tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
  return tv;
}

// Waits until the socket is readable (or writable); false on time-out or error.
bool WaitFor(SOCKET s, bool write, uint32_t ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv = ToTimeval(ms);
  // Winsock ignores the first argument of select. A time of 0 ms makes this a poll that returns at
  // once.
  int n = ::select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &tv);
  return n > 0 && FD_ISSET(s, &set);
}

// On success the socket stays non-blocking, which the send and receive loops below rely on. On
// failure the socket is left open, and the caller closes it.
bool ConnectWithTimeout(SOCKET s, const SAddrEntry& a, uint32_t ms) {
  u_long on = 1;
  if (::ioctlsocket(s, FIONBIO, &on) != 0) return false;
  if (::connect(s, reinterpret_cast<const sockaddr*>(a.addr), a.addrLen) == 0) return true;
  int err = ::WSAGetLastError();
  if (err != WSAEWOULDBLOCK && err != WSAEINPROGRESS) return false;
  fd_set wr, ex;
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  FD_SET(s, &wr);
  // Winsock reports a failed non-blocking connect in the exception set, not the write set. Without
  // this a refused connection would be noticed only when the time-out ran out.
  FD_SET(s, &ex);
  timeval tv = ToTimeval(ms);
  int n = ::select(0, nullptr, &wr, &ex, &tv);
  if (n <= 0 || !FD_ISSET(s, &wr)) return false;
  int pending = 0;
  int len = sizeof(pending);
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &len) != 0)
    return false;
  return pending == 0;
}

}  // namespace

AddrChain ResolveHost(const char* host, uint32_t port) {
  if (!host) return nullptr;
  // At most 256 characters of the host are used.
  wchar_t whost[257];
  char narrow[257];
  size_t n = strlen(host);
  if (n > 256) n = 256;
  memcpy(narrow, host, n);
  narrow[n] = 0;
  if (n == 0) return nullptr;
  if (::MultiByteToWideChar(CP_ACP, 0, narrow, -1, whost, 257) <= 0) return nullptr;
  wchar_t wport[16];
  {
    char p[16];
    int len = 0;
    uint32_t v = port;
    char rev[16];
    // Digits come out lowest first, so port 443 gives "344" in rev and is turned round below. The
    // do loop lets port 0 still give "0", and a 32-bit value has at most 10 digits, so 16 places
    // hold it with its NUL.
    do {
      rev[len++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    for (int i = 0; i < len; ++i) p[i] = rev[len - 1 - i];
    for (int i = 0; i < len; ++i) wport[i] = static_cast<wchar_t>(p[i]);
    wport[len] = 0;
  }
  ADDRINFOW hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  PADDRINFOW list = nullptr;
  if (sys::late::GetAddrInfoW(whost, wport, &hints, &list) != 0 || !list) {
    if (list) sys::late::FreeAddrInfoW(list);
    return nullptr;
  }
  SAddrEntry* head = nullptr;
  // tail points at the link to fill next, so entries are appended in resolver order without
  // walking the chain.
  SAddrEntry** tail = &head;
  bool ok = true;
  for (PADDRINFOW ai = list; ai; ai = ai->ai_next) {
    // An address that would not fit in addr is skipped; the others are still used.
    if (!ai->ai_addr || ai->ai_addrlen == 0 || ai->ai_addrlen > sizeof(SAddrEntry::addr))
      continue;
    SAddrEntry* e = new (std::nothrow) SAddrEntry();
    if (!e) {
      ok = false;
      break;
    }
    memcpy(e->addr, ai->ai_addr, ai->ai_addrlen);
    e->addrLen = static_cast<int>(ai->ai_addrlen);
    e->family = ai->ai_family;
    e->socktype = ai->ai_socktype;
    e->protocol = ai->ai_protocol;
    e->next = nullptr;
    *tail = e;
    tail = &e->next;
  }
  sys::late::FreeAddrInfoW(list);
  AddrChain chain(head);
  // Running out of memory drops the entries already copied, so the caller gets the complete list
  // or none.
  if (!ok) chain.reset();
  return chain;
}

CTransport::~CTransport() {
  CTransport::Close();
  // Close returns early when there is no socket, so output buffered on a closed transport is wiped
  // here.
  DropPending();
}

int CTransport::Connect(const char* host, uint32_t port, uint32_t timeoutSeconds) {
  if (!host) return HTTP_E_CONNECT_ARGS;
  if (IsOpen()) Close();
  DropPending();
  // The caller may pass the stored text itself, as Host() returns it; it is then kept and not
  // copied onto itself.
  if (host != TextOf(host_)) {
    size_t n = strlen(host);
    if (n > 256) n = 256;
    if (!SetText(&host_, host, n)) return HTTP_E_NO_MEMORY;
  }
  port_ = port;
  timeoutMs_ = timeoutSeconds * 1000;
  return ConnectStored();
}

// Tries the addresses in order until one connects. Each gets the full time-out, so three silent
// addresses at 30 s each can take 90 s.
int CTransport::ConnectStored() {
  chain_.reset();
  AddrChain list = ResolveHost(TextOf(host_), port_);
  if (!list) return HTTP_E_RESOLVE;
  SAddrEntry* before = nullptr;
  for (SAddrEntry* e = list.get(); e; before = e, e = e->next) {
    SOCKET s = ::socket(e->family, e->socktype, e->protocol);
    if (s == INVALID_SOCKET) continue;
    if (!ConnectWithTimeout(s, *e, timeoutMs_)) {
      ::closesocket(s);
      continue;
    }
    // Keep the chain from the connected entry on; what came before goes
    // with `list`.
    if (before) {
      // Cuts the chain so that each entry has one owner. With A, B, C and B connected, list frees
      // A while chain_ holds B and C; without the cut both would free B and C.
      before->next = nullptr;
      chain_.reset(e);
    } else {
      chain_ = std::move(list);
    }
    socket_ = static_cast<uintptr_t>(s);
    BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                 sizeof(one));
    return 0;
  }
  return HTTP_E_CONNECT;
}

void CTransport::Close() {
  // Makes a repeated Close harmless, which matters because failing operations close the transport
  // and their callers may close it again.
  if (socket_ == kInvalidSocket) return;
  chain_.reset();
  ::closesocket(Sock(socket_));
  socket_ = kInvalidSocket;
  DropPending();
  readPos_ = readLen_ = 0;
}

int CTransport::Reconnect() {
  if (socket_ != kInvalidSocket) return 0;
  if (host_.GetLength() == 0) return HTTP_E_CONNECT_ARGS;
  DropPending();
  return ConnectStored();
}

// The time-out limits each wait for buffer space, not the whole call. After a failure part of the
// data may already have gone, so the connection is closed and not used again.
int CTransport::Send(const void* data, int length) {
  if (socket_ == kInvalidSocket || (!data && length > 0) || length < 0) {
    Close();
    return -1;
  }
  SOCKET s = Sock(socket_);
  const char* p = static_cast<const char*>(data);
  int left = length;
  while (left > 0) {
    // The socket is tried first: a wait is only needed when its send buffer
    // is full, and skipping it saves a system call per piece.
    int n = ::send(s, p, left, 0);
    if (n > 0) {
      p += n;
      left -= n;
      continue;
    }
    if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK &&
        WaitFor(s, true, timeoutMs_))
      continue;
    Close();
    return -1;
  }
  return length;
}

bool CTransport::AnswerEarly(void* buffer, int size, int* received, int* result) {
  if (received) *received = 0;
  if (socket_ == kInvalidSocket || !buffer || size <= 0 || !received) {
    Close();
    *result = HTTP_E_RECEIVE;
    return true;
  }
  // Bytes read ahead must go out before any new receive, or the stream would be delivered out of
  // order.
  if (int n = TakeReadAhead(buffer, size)) {
    *received = n;
    *result = 0;
    return true;
  }
  return false;
}

int CTransport::ReceiveInto(void* into, int want, bool wait, int* received) {
  SOCKET s = Sock(socket_);
  for (;;) {
    // Data that is already there is taken without a wait; only an empty
    // socket waits, and never longer than the time-out.
    int n = ::recv(s, static_cast<char*>(into), want, 0);
    if (n > 0) {
      *received = n;
      return 0;
    }
    // Zero bytes means the peer has ended its side in an orderly way, which callers can tell from
    // an error by HTTP_E_END.
    if (n == 0) {
      Close();
      return HTTP_E_END;
    }
    if (::WSAGetLastError() == WSAEWOULDBLOCK) {
      // The only failure here that leaves the connection open, so the caller can try again later.
      if (!wait) return HTTP_E_WOULD_BLOCK;
      if (WaitFor(s, false, timeoutMs_)) continue;
    }
    Close();
    return HTTP_E_RECEIVE;
  }
}

int CTransport::Receive(void* buffer, int size, int* received) {
  int early = 0;
  if (AnswerEarly(buffer, size, received, &early)) return early;
  // Small reads fill the read-ahead buffer; large ones go straight into the
  // caller's buffer.
  if (static_cast<size_t>(size) >= kDirectReceive) return ReceiveInto(buffer, size, true, received);
  if (!readAhead_) readAhead_.reset(new (std::nothrow) unsigned char[kReadAhead]);  // null: direct
  if (!readAhead_) return ReceiveInto(buffer, size, true, received);
  int n = 0;
  // AnswerEarly found the read-ahead empty, so overwriting it loses nothing. If 3000 bytes arrive
  // for a one-byte read, the caller gets 1 and 2999 wait for later calls.
  int rc = ReceiveInto(readAhead_.get(), static_cast<int>(kReadAhead), true, &n);
  if (rc != 0) return rc;
  readPos_ = 0;
  readLen_ = static_cast<uint32_t>(n);
  *received = TakeReadAhead(buffer, size);
  return 0;
}

int CTransport::ReceiveNow(void* buffer, int size, int* received) {
  int early = 0;
  if (AnswerEarly(buffer, size, received, &early)) return early;
  return ReceiveInto(buffer, size, false, received);
}

// Never fills the read-ahead, whatever the size, so new bytes land in the caller's buffer without
// a second copy.
int CTransport::ReceiveDirect(void* buffer, int size, int* received, bool wait) {
  int early = 0;
  if (AnswerEarly(buffer, size, received, &early)) return early;
  return ReceiveInto(buffer, size, wait, received);
}

}  // namespace net
