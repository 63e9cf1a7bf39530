// Response heads and bodies (length, chunked, until close) from any bytes,
// delivered in pieces of a size the input chooses. Nothing may crash, leak or
// read out of bounds; every body read must end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/httpmsg.h"
#include "tests/net/script_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t piece = (data[0] & 0x3F) + 1;
  int bufSize = (data[1] & 0x7F) + 1;
  bool silent = data[0] & 0x40;
  nettest::ScriptTransport t(std::string(reinterpret_cast<const char*>(data) + 2, size - 2),
                             piece);
  t.silent_ = silent;
  net::HttpResponseHead r;
  int rc = net::ReadResponseHead(&t, &r);
  if (rc != 0) return 0;
  net::StatusToError(r.status);
  if (r.location.GetLength() != 0) {
    net::HttpUrl url;
    net::ParseHttpUrl(net::TextOf(r.location), &url);
  }
  net::HttpBodyState st;
  st.transport = &t;
  st.head = &r;
  char buf[128];
  for (int i = 0; i < 1 << 20; ++i) {
    int got = 0;
    rc = net::ReadBodyPiece(&st, buf, bufSize, &got);
    if (rc != 0) break;
    if (got <= 0 || got > bufSize) __builtin_trap();
  }
  net::CloseUnlessKeepAlive(&t, r);
  // A second response on the same bytes, as a kept connection would read it.
  if (t.IsOpen() && net::ReadResponseHead(&t, &r) == 0) net::DrainBody(&t, &r);
  return 0;
}
