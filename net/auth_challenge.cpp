// Challenge texts: which scheme a peer offers and the data that follows it.
// Platform-free.
#include <new>
#include <string>

#include "net/auth.h"

namespace net {

bool ChallengeBlank(char c) { return c == ' ' || c == '\t'; }

// The character after the word has to end it: "NTLM abcd" matches "NTLM", "NTLMv2" does not.
bool ChallengeSchemeIs(const char* text, const char* scheme) {
  if (!StartsWithNoCase(text, scheme)) return false;
  char next = text[std::char_traits<char>::length(scheme)];
  return next == 0 || ChallengeBlank(next) || next == '\r' || next == '\n';
}

// A scheme word alone gives the empty string, never null.
const char* ChallengeData(const char* text) {
  const char* p = text;
  while (*p && !ChallengeBlank(*p)) ++p;
  while (ChallengeBlank(*p)) ++p;
  return p;
}

int ChooseChallenge(const CChallengeList& list, std::string* data) {
  int best = AUTH_SCHEME_NONE;
  const char* bestText = nullptr;
  for (int i = 0; i < list.Count(); ++i) {
    const char* text = TextOf(list.At(i));
    while (ChallengeBlank(*text)) ++text;
    int scheme = AUTH_SCHEME_NONE;
    if (ChallengeSchemeIs(text, "NTLM")) scheme = AUTH_SCHEME_NTLM;
    else if (ChallengeSchemeIs(text, "BASIC")) scheme = AUTH_SCHEME_BASIC;
    // The constants run from -1 for none through 0 for Basic to 1 for NTLM, so the larger number
    // wins, and of two equal schemes the first stays. "Basic" followed by "NTLM" gives NTLM.
    if (scheme > best) {
      best = scheme;
      bestText = text;
    }
  }
  if (data) {
    data->clear();
    if (bestText) {
      const char* d = ChallengeData(bestText);
      size_t n = std::char_traits<char>::length(d);
      while (n && (d[n - 1] == '\r' || d[n - 1] == '\n' || ChallengeBlank(d[n - 1]))) --n;
      try {
        data->assign(d, n);
      } catch (const std::bad_alloc&) {
        // The scheme is still returned, without its data.
        data->clear();
      }
    }
  }
  return best;
}

}  // namespace net
