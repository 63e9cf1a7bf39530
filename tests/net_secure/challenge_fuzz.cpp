// Challenge texts as a peer may send them: the scheme choice and the Base64
// decoding must never misbehave, and decoding undoes encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/auth_base64.h"
#include "net/auth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string decoded;
  if (net::Base64Decode(text.c_str(), &decoded)) {
    std::string again, back;
    if (!net::Base64Append(&again, decoded.data(), decoded.size())) abort();
    if (!net::Base64Decode(again.c_str(), &back) || back != decoded) abort();
  }
  net::CChallengeList list;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    list.Add(text.data() + start, end - start);
    start = end + 1;
  }
  std::string chosen;
  int scheme = net::ChooseChallenge(list, &chosen);
  if (scheme < -1 || scheme > 1) abort();
  return 0;
}
