// The parts of the transport that only use its virtual operations: buffered
// writing and line reading. Platform-free.
#include <cstring>

#include "net/transport.h"
#include "xml/wipe.h"

namespace net {

void FreeAddrChain(SAddrEntry* chain) noexcept {
  while (chain) {
    SAddrEntry* next = chain->next;
    delete chain;
    chain = next;
  }
}

int CTransport::TakeReadAhead(void* buffer, int size) noexcept {
  uint32_t avail = readLen_ - readPos_;
  if (avail == 0 || size <= 0) return 0;
  uint32_t n = static_cast<uint32_t>(size) < avail ? static_cast<uint32_t>(size) : avail;
  memcpy(buffer, readAhead_.get() + readPos_, n);
  readPos_ += n;
  if (readPos_ == readLen_) readPos_ = readLen_ = 0;
  return static_cast<int>(n);
}

// Output holds request texts with their authorization values: what has been
// handed on (or failed to go) is zeroed, never left behind in the transport.
void CTransport::DropPending() noexcept {
  WipeBytes(output_, pending_);
  pending_ = 0;
}

int CTransport::SendOutput(int n) {
  int sent = Send(output_, n);
  WipeBytes(output_, static_cast<size_t>(n));
  pending_ = 0;
  return sent == n ? n : -1;
}

int CTransport::WriteBuffered(const void* data, int length) {
  if (!data || length <= 0) return 0;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  size_t left = static_cast<size_t>(length);
  if (pending_ + left <= kOutputSize) {
    memcpy(output_ + pending_, p, left);
    pending_ += static_cast<uint32_t>(left);
    return length;
  }
  while (left > 0) {
    if (pending_ == kOutputSize) {
      if (SendOutput(static_cast<int>(kOutputSize)) < 0) return -1;
      continue;
    }
    size_t n = kOutputSize - pending_;
    if (n > left) n = left;
    memcpy(output_ + pending_, p, n);
    pending_ += static_cast<uint32_t>(n);
    p += n;
    left -= n;
  }
  return length;
}

int CTransport::Flush() {
  if (pending_ == 0) return 0;
  return SendOutput(static_cast<int>(pending_));
}

HttpText CTransport::ReadLine() {
  lastLineBytes_ = 0;
  lastLineTooLong_ = false;
  CHTTPBuffer line;
  for (;;) {
    unsigned char c;
    int got = 0;
    if (Receive(&c, 1, &got) != 0 || got != 1) return HttpText();
    ++lastLineBytes_;
    // A line is kept whole or not at all: one cut short and read as if whole
    // would send a long Location to another address. Room stays for the LF
    // and the NUL.
    if (c != '\n' && line.GetLength() + 2 >= kLineKeep) {
      lastLineTooLong_ = true;
      Close();
      return HttpText();
    }
    if (line.Append(&c, 1) < 0) {
      Close();
      return HttpText();
    }
    if (c == '\n') break;
  }
  return DetachText(&line);
}

}  // namespace net
