// The parts of the transport that only use its virtual operations: buffered
// writing and line reading. Platform-free.
#include <cstring>

#include "net/transport.h"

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
      if (Send(output_, static_cast<int>(kOutputSize)) != static_cast<int>(kOutputSize))
        return -1;
      pending_ = 0;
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
  int n = static_cast<int>(pending_);
  if (Send(output_, n) != n) return -1;
  pending_ = 0;
  return n;
}

HttpText CTransport::ReadLine() {
  lastLineBytes_ = 0;
  lastLineTooLong_ = false;
  CHTTPBuffer line;
  if (!line.Reserve(0)) {
    // Without any memory the line cannot be returned; still take it off the
    // connection so the stream stays in step.
  }
  for (;;) {
    unsigned char c;
    int got = 0;
    if (Receive(&c, 1, &got) != 0 || got != 1) return HttpText();
    ++lastLineBytes_;
    // Room is always left for the LF, so a kept line still ends in one.
    if (c == '\n' || line.GetLength() + 2 < kLineKeep) line.Append(&c, 1);
    if (c == '\n') break;
    if (lastLineBytes_ >= kLineLimit) {
      lastLineTooLong_ = true;
      Close();
      return HttpText();
    }
  }
  return DetachText(&line);
}

}  // namespace net
