#include "sys/latebind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sys {
namespace late {

namespace {

// Guards loading, binding and the exit handler's unbinding. A spin lock that
// needs no initialisation: it works before any constructor has run and on
// systems without the newer one-time initialisation calls, and resolution
// happens once per entry, so it is almost never contended.
LONG g_lock;

class TableLock {
 public:
  TableLock() noexcept {
    while (::InterlockedCompareExchange(&g_lock, 1, 0) != 0) ::Sleep(0);
  }
  ~TableLock() { ::InterlockedExchange(&g_lock, 0); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

void* TargetNow(const Entry& e) { return __atomic_load_n(&e.target, __ATOMIC_ACQUIRE); }
void SetTarget(Entry& e, void* target) { __atomic_store_n(&e.target, target, __ATOMIC_RELEASE); }

// Libraries that were loaded and must be freed at exit. The table has fifteen
// libraries; the rest is room for records made by tests.
Library* g_loaded[32];
int g_loadedCount;
bool g_exitHandler;

// Under the table's lock: the library's entries back to their resolvers,
// the module freed, the record not tried again.
void ReleaseLocked(Library* lib) {
  for (Entry* e = lib->bound; e;) {
    Entry* next = e->nextBound;
    e->nextBound = nullptr;
    SetTarget(*e, e->resolver);
    e = next;
  }
  lib->bound = nullptr;
  if (lib->module && lib->module != NI_LATE_NOT_TRIED) ::FreeLibrary(lib->module);
  lib->module = NI_LATE_NOT_TRIED;
}

void FreeLoadedLibraries() {
  TableLock lock;
  for (int i = g_loadedCount - 1; i >= 0; --i) ReleaseLocked(g_loaded[i]);
  g_loadedCount = 0;
}

// The flag exists where kernel32 exports AddDllDirectory (Windows 8, and 7
// or Vista with the loader update); elsewhere LoadLibraryExW refuses it.
bool SystemSearchFlagWorks() {
  HMODULE k = ::GetModuleHandleW(L"kernel32.dll");
  return k && ::GetProcAddress(k, "AddDllDirectory");
}

// Only from the system folder: a bare name would also search the folder of the
// executable, which for a downloaded installer is the user's download folder.
// The library's own dependencies are searched for like it: in the system
// folder only (LOAD_LIBRARY_SEARCH_SYSTEM32) or, on older systems, from the
// library's folder first (a full path with LOAD_WITH_ALTERED_SEARCH_PATH
// replaces the executable's folder by the library's).
HMODULE LoadFromSystem(const wchar_t* name) {
  if (!name || !*name) return nullptr;
  if (SystemSearchFlagWorks()) return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  wchar_t path[MAX_PATH + 64];
  UINT n = ::GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  size_t len = wcslen(name);
  if (n + 1 + len >= sizeof(path) / sizeof(path[0])) return nullptr;
  path[n] = L'\\';
  memcpy(path + n + 1, name, (len + 1) * sizeof(wchar_t));
  return ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadLocked(Library& lib) {
  if (lib.module == NI_LATE_NOT_TRIED) {
    HMODULE m = LoadFromSystem(lib.name);
    if (!m) m = LoadFromSystem(lib.alternate);
    lib.module = m;
    if (m) {
      if (!g_exitHandler) {
        g_exitHandler = true;
        atexit(FreeLoadedLibraries);
      }
      if (g_loadedCount < static_cast<int>(sizeof(g_loaded) / sizeof(g_loaded[0])))
        g_loaded[g_loadedCount++] = &lib;
    }
  }
  return lib.module;
}

}  // namespace

void Free(Library& lib) {
  TableLock lock;
  if (!lib.module || lib.module == NI_LATE_NOT_TRIED) return;
  ReleaseLocked(&lib);
  for (int i = 0; i < g_loadedCount; ++i) {
    if (g_loaded[i] != &lib) continue;
    for (int j = i + 1; j < g_loadedCount; ++j) g_loaded[j - 1] = g_loaded[j];
    --g_loadedCount;
    break;
  }
}

namespace {

bool Bound(const Entry& entry) { return TargetNow(entry) != entry.resolver; }

bool ResolveLocked(Entry& entry) {
  // A second resolution (two threads that made the first call together, or a
  // caller resolving again) keeps what the first one bound; linking the entry
  // again would make it its own successor and the exit handler loop for ever.
  if (Bound(entry)) return TargetNow(entry) != entry.fallback;
  HMODULE m = entry.lib ? LoadLocked(*entry.lib) : nullptr;
  FARPROC p = m ? ::GetProcAddress(m, entry.name) : nullptr;
  if (p) {
    entry.nextBound = entry.lib->bound;
    entry.lib->bound = &entry;
    SetTarget(entry, reinterpret_cast<void*>(p));
    return true;
  }
  SetTarget(entry, entry.fallback);
  return false;
}

void Unbind(Entry& entry) {
  for (Entry** p = &entry.lib->bound; *p; p = &(*p)->nextBound) {
    if (*p == &entry) {
      *p = entry.nextBound;
      break;
    }
  }
  entry.nextBound = nullptr;
  SetTarget(entry, entry.fallback);
}

// Both functions of a pair come from the same implementation: when either is
// missing from the library, both use the emulation.
void ResolvePair(Entry& a, Entry& b) {
  if (Bound(a) && Bound(b)) return;
  TableLock lock;
  if (Bound(a) && Bound(b)) return;
  bool fa = ResolveLocked(a);
  bool fb = ResolveLocked(b);
  // The half that was found must not free what the other made.
  if (fa != fb) Unbind(fa ? a : b);
}

template <typename Fn>
Fn TargetOf(const Entry& e) {
  return reinterpret_cast<Fn>(TargetNow(e));
}

}  // namespace

HMODULE Load(Library& lib) {
  TableLock lock;
  return LoadLocked(lib);
}

bool Resolve(Entry& entry) {
  if (Bound(entry)) return TargetNow(entry) != entry.fallback;
  TableLock lock;
  return ResolveLocked(entry);
}

#define NI_LATE_SEC_FAIL return static_cast<SECURITY_STATUS>(SEC_E_UNSUPPORTED_FUNCTION);

// The library records.
#define NI_LATE_LIB(var, file, alt) Library var = {file, alt, NI_LATE_NOT_TRIED, nullptr};
#define NI_LATE(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK)
#define NI_LATE_PAIR(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK, PARTNER)
#include "sys/latebind.inc"
#undef NI_LATE_LIB
#undef NI_LATE
#undef NI_LATE_PAIR

namespace {

// One index per entry, so that an entry (and a pair's partner) is reached
// before its definition.
enum EntryId : int {
#define NI_LATE_LIB(var, file, alt)
#define NI_LATE(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK) kId_##NAME,
#define NI_LATE_PAIR(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK, PARTNER) kId_##NAME,
#include "sys/latebind.inc"
#undef NI_LATE_LIB
#undef NI_LATE
#undef NI_LATE_PAIR
  kEntryCount
};

extern Entry g_entries[kEntryCount];

// Each entry's fallback and first-call resolver.
#define NI_LATE_LIB(var, file, alt)
#define NI_LATE(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK)      \
  RET CC Fallback_##NAME PARAMS { FALLBACK }                     \
  RET CC Resolve_##NAME PARAMS {                                 \
    Resolve(g_entries[kId_##NAME]);                              \
    return TargetOf<RET(CC*) PARAMS>(g_entries[kId_##NAME]) ARGS; \
  }
#define NI_LATE_PAIR(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK, PARTNER) \
  RET CC Fallback_##NAME PARAMS { FALLBACK }                               \
  RET CC Resolve_##NAME PARAMS {                                           \
    ResolvePair(g_entries[kId_##NAME], g_entries[kId_##PARTNER]);          \
    return TargetOf<RET(CC*) PARAMS>(g_entries[kId_##NAME]) ARGS;           \
  }
#include "sys/latebind.inc"
#undef NI_LATE
#undef NI_LATE_PAIR

#define NI_LATE_ENTRY(LIB, NAME)                                                                 \
  {#NAME, &LIB, reinterpret_cast<void*>(&Fallback_##NAME), reinterpret_cast<void*>(&Resolve_##NAME), \
   reinterpret_cast<void*>(&Resolve_##NAME), nullptr},
#define NI_LATE(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK) NI_LATE_ENTRY(LIB, NAME)
#define NI_LATE_PAIR(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK, PARTNER) NI_LATE_ENTRY(LIB, NAME)
Entry g_entries[kEntryCount] = {
#include "sys/latebind.inc"
};
#undef NI_LATE
#undef NI_LATE_PAIR
#undef NI_LATE_ENTRY

}  // namespace

// The public forwarders: one indirect call through the current target.
#define NI_LATE(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK) \
  RET CC NAME PARAMS { return TargetOf<RET(CC*) PARAMS>(g_entries[kId_##NAME]) ARGS; }
#define NI_LATE_PAIR(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK, PARTNER) \
  NI_LATE(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK)
#include "sys/latebind.inc"
#undef NI_LATE_LIB
#undef NI_LATE
#undef NI_LATE_PAIR
#undef NI_LATE_SEC_FAIL

Entry* Find(const char* exportName) {
  if (!exportName) return nullptr;
  for (Entry& e : g_entries)
    if (strcmp(e.name, exportName) == 0) return &e;
  return nullptr;
}

// ======================================================================
// Fallbacks that do real work.
// ======================================================================
namespace fallback {

namespace {

// One list node with its socket address behind it, in one allocation, so the
// list is freed node by node without knowing the address family.
template <typename AI>
struct Node {
  AI ai;
  SOCKADDR_STORAGE addr;
};

template <typename AI>
AI* NewNode(const SOCKADDR* addr, int len, int socktype, int protocol) {
  Node<AI>* n = static_cast<Node<AI>*>(calloc(1, sizeof(Node<AI>)));
  if (!n) return nullptr;
  memcpy(&n->addr, addr, static_cast<size_t>(len));
  n->ai.ai_family = addr->sa_family;
  n->ai.ai_socktype = socktype;
  n->ai.ai_protocol = protocol;
  n->ai.ai_addrlen = static_cast<size_t>(len);
  n->ai.ai_addr = reinterpret_cast<SOCKADDR*>(&n->addr);
  return &n->ai;
}

template <typename AI>
void FreeList(AI* list) {
  while (list) {
    AI* next = list->ai_next;
    free(list->ai_canonname);
    free(list);  // the node begins with its addrinfo
    list = next;
  }
}

bool ParsePort(const char* service, int socktype, u_short* port) {
  if (!service || !*service) {
    *port = 0;
    return true;
  }
  char* end = nullptr;
  unsigned long v = strtoul(service, &end, 10);
  if (end && *end == 0 && service[0] >= '0' && service[0] <= '9') {
    if (v > 65535) return false;
    *port = static_cast<u_short>(v);
    return true;
  }
  servent* s = ::getservbyname(service, socktype == SOCK_DGRAM ? "udp" : "tcp");
  if (!s) return false;
  *port = ntohs(s->s_port);
  return true;
}

// The common part of both resolvers: the older IPv4 resolver for names,
// numeric IPv4 and IPv6 addresses by the string converter.
template <typename AI>
int Emulate(const char* node, const char* service, const AI* hints, AI** result,
            char** canon) {
  if (!result) return EAI_FAIL;
  *result = nullptr;
  *canon = nullptr;
  if (!node && !service) return EAI_NONAME;
  int family = hints ? hints->ai_family : AF_UNSPEC;
  int flags = hints ? hints->ai_flags : 0;
  int socktype = hints && hints->ai_socktype ? hints->ai_socktype : SOCK_STREAM;
  int protocol = hints && hints->ai_protocol ? hints->ai_protocol
                                             : (socktype == SOCK_DGRAM ? IPPROTO_UDP
                                                                       : IPPROTO_TCP);
  if (family != AF_UNSPEC && family != AF_INET && family != AF_INET6) return EAI_FAMILY;
  u_short port = 0;
  if (!ParsePort(service, socktype, &port)) return EAI_SERVICE;

  AI* head = nullptr;
  AI** tail = &head;
  auto add = [&](const SOCKADDR* sa, int len) -> bool {
    AI* n = NewNode<AI>(sa, len, socktype, protocol);
    if (!n) return false;
    *tail = n;
    tail = &n->ai_next;
    return true;
  };

  if (!node) {
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr.s_addr = htonl((flags & AI_PASSIVE) ? INADDR_ANY : INADDR_LOOPBACK);
    if (family == AF_INET6) return EAI_NONAME;
    if (!add(reinterpret_cast<SOCKADDR*>(&sin), sizeof(sin))) return EAI_MEMORY;
    *result = head;
    return 0;
  }

  // Numeric IPv4.
  unsigned long v4 = ::inet_addr(node);
  if (v4 != INADDR_NONE || strcmp(node, "255.255.255.255") == 0) {
    if (family == AF_INET6) return EAI_NONAME;
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr.s_addr = v4;
    if (!add(reinterpret_cast<SOCKADDR*>(&sin), sizeof(sin))) return EAI_MEMORY;
    *result = head;
    return 0;
  }
  // Numeric IPv6, where the system's stack knows it.
  if (strchr(node, ':')) {
    if (family == AF_INET) return EAI_NONAME;
    char copy[64];
    if (strlen(node) >= sizeof(copy)) return EAI_NONAME;
    strcpy(copy, node);
    sockaddr_in6 sin6 = {};
    INT len = sizeof(sin6);
    if (::WSAStringToAddressA(copy, AF_INET6, nullptr, reinterpret_cast<SOCKADDR*>(&sin6),
                              &len) != 0)
      return EAI_NONAME;
    sin6.sin6_port = htons(port);
    if (!add(reinterpret_cast<SOCKADDR*>(&sin6), sizeof(sin6))) return EAI_MEMORY;
    *result = head;
    return 0;
  }
  if (flags & AI_NUMERICHOST) return EAI_NONAME;
  if (family == AF_INET6) return EAI_NONAME;

  hostent* he = ::gethostbyname(node);
  if (!he || he->h_addrtype != AF_INET || he->h_length != 4 || !he->h_addr_list)
    return EAI_NONAME;
  for (char** a = he->h_addr_list; *a; ++a) {
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    memcpy(&sin.sin_addr, *a, 4);
    if (!add(reinterpret_cast<SOCKADDR*>(&sin), sizeof(sin))) {
      FreeList(head);
      return EAI_MEMORY;
    }
  }
  if (!head) return EAI_NONAME;
  if ((flags & AI_CANONNAME) && he->h_name) *canon = _strdup(he->h_name);
  *result = head;
  return 0;
}

}  // namespace

int WSAAPI getaddrinfo(const char* node, const char* service, const ADDRINFOA* hints,
                       ADDRINFOA** result) {
  char* canon = nullptr;
  int rc = Emulate(node, service, hints, result, &canon);
  if (rc == 0) (*result)->ai_canonname = canon;
  return rc;
}

void WSAAPI freeaddrinfo(ADDRINFOA* list) { FreeList(list); }

INT WSAAPI GetAddrInfoW(PCWSTR node, PCWSTR service, const ADDRINFOW* hints,
                        PADDRINFOW* result) {
  if (!result) return EAI_FAIL;
  *result = nullptr;
  // Host names and services handed to the older resolver are narrow text.
  auto narrow = [](PCWSTR w, char* out, int cap) -> bool {
    if (!w) return true;
    return ::WideCharToMultiByte(CP_ACP, 0, w, -1, out, cap, nullptr, nullptr) > 0;
  };
  char n[1025], s[64];
  if (!narrow(node, n, sizeof(n)) || !narrow(service, s, sizeof(s))) return EAI_NONAME;
  char* canon = nullptr;
  int rc = Emulate(node ? n : nullptr, service ? s : nullptr, hints, result, &canon);
  if (rc == 0 && canon) {
    int len = ::MultiByteToWideChar(CP_ACP, 0, canon, -1, nullptr, 0);
    wchar_t* w = len > 0 ? static_cast<wchar_t*>(calloc(static_cast<size_t>(len),
                                                        sizeof(wchar_t)))
                         : nullptr;
    if (w) ::MultiByteToWideChar(CP_ACP, 0, canon, -1, w, len);
    (*result)->ai_canonname = w;
  }
  free(canon);
  return rc;
}

VOID WSAAPI FreeAddrInfoW(PADDRINFOW list) { FreeList(list); }

int WSAAPI getnameinfo(const SOCKADDR* addr, socklen_t addrLen, char* host, DWORD hostLen,
                       char* serv, DWORD servLen, int flags) {
  if (!addr || (!host && !serv)) return EAI_NONAME;
  if (addr->sa_family == AF_INET6) {
    if (addrLen < static_cast<socklen_t>(sizeof(sockaddr_in6))) return EAI_FAIL;
    const sockaddr_in6* sin6 = reinterpret_cast<const sockaddr_in6*>(addr);
    if (host && hostLen) {
      if (flags & NI_NAMEREQD) return EAI_NONAME;
      char text[64];
      DWORD len = sizeof(text);
      sockaddr_in6 copy = *sin6;
      copy.sin6_port = 0;
      if (::WSAAddressToStringA(reinterpret_cast<SOCKADDR*>(&copy), sizeof(copy), nullptr,
                                text, &len) != 0)
        return EAI_FAIL;
      if (strlen(text) + 1 > hostLen) return EAI_FAIL;
      strcpy(host, text);
    }
    if (serv && servLen) {
      char text[16];
      snprintf(text, sizeof(text), "%u", ntohs(sin6->sin6_port));
      if (strlen(text) + 1 > servLen) return EAI_FAIL;
      strcpy(serv, text);
    }
    return 0;
  }
  if (addr->sa_family != AF_INET) return EAI_FAMILY;
  if (addrLen < static_cast<socklen_t>(sizeof(sockaddr_in))) return EAI_FAIL;
  const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(addr);
  if (host && hostLen) {
    const char* text = nullptr;
    if (!(flags & NI_NUMERICHOST)) {
      hostent* he = ::gethostbyaddr(reinterpret_cast<const char*>(&sin->sin_addr), 4,
                                    AF_INET);
      if (he && he->h_name) text = he->h_name;
    }
    if (!text) {
      if (flags & NI_NAMEREQD) return EAI_NONAME;
      text = ::inet_ntoa(sin->sin_addr);
    }
    if (!text || strlen(text) + 1 > hostLen) return EAI_FAIL;
    strcpy(host, text);
  }
  if (serv && servLen) {
    char text[32];
    servent* se = nullptr;
    if (!(flags & NI_NUMERICSERV))
      se = ::getservbyport(sin->sin_port, (flags & NI_DGRAM) ? "udp" : "tcp");
    if (se && se->s_name)
      snprintf(text, sizeof(text), "%s", se->s_name);
    else
      snprintf(text, sizeof(text), "%u", ntohs(sin->sin_port));
    if (strlen(text) + 1 > servLen) return EAI_FAIL;
    strcpy(serv, text);
  }
  return 0;
}

// Draws only the case the product uses: per-pixel alpha, premultiplied, no
// stretching, from a 32-bit DIB section selected into the source.
BOOL WINAPI AlphaBlend(HDC dst, int xDst, int yDst, int wDst, int hDst, HDC src, int xSrc,
                       int ySrc, int wSrc, int hSrc, BLENDFUNCTION blend) {
  if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 ||
      blend.AlphaFormat != AC_SRC_ALPHA)
    return FALSE;
  if (wDst != wSrc || hDst != hSrc || wDst <= 0 || hDst <= 0) return FALSE;
  if (!dst || !src || xSrc < 0 || ySrc < 0) return FALSE;
  HGDIOBJ bmp = ::GetCurrentObject(src, OBJ_BITMAP);
  DIBSECTION ds;
  if (!bmp || ::GetObjectW(bmp, sizeof(ds), &ds) != sizeof(ds)) return FALSE;
  if (ds.dsBm.bmBitsPixel != 32 || !ds.dsBm.bmBits) return FALSE;  // not a 32-bit DIB
  const LONG bmW = ds.dsBm.bmWidth;
  const LONG bmH = ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight;
  if (static_cast<LONGLONG>(xSrc) + wSrc > bmW || static_cast<LONGLONG>(ySrc) + hSrc > bmH)
    return FALSE;

  // Both rectangles are copied into top-down bitmaps of our own: the source's
  // row order cannot be told reliably from what GetObject reports, and a copy
  // between 32-bit DIBs keeps the alpha bytes.
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = wDst;
  bi.bmiHeader.biHeight = -hDst;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* dbits = nullptr;
  void* sbits = nullptr;
  HBITMAP dtmp = ::CreateDIBSection(dst, &bi, DIB_RGB_COLORS, &dbits, nullptr, 0);
  HBITMAP stmp = ::CreateDIBSection(dst, &bi, DIB_RGB_COLORS, &sbits, nullptr, 0);
  HDC dmem = ::CreateCompatibleDC(dst);
  HDC smem = ::CreateCompatibleDC(dst);
  BOOL ok = dtmp && stmp && dbits && sbits && dmem && smem;
  HGDIOBJ dold = nullptr, sold = nullptr;
  if (ok) {
    dold = ::SelectObject(dmem, dtmp);
    sold = ::SelectObject(smem, stmp);
    ok = ::BitBlt(dmem, 0, 0, wDst, hDst, dst, xDst, yDst, SRCCOPY) &&
         ::BitBlt(smem, 0, 0, wDst, hDst, src, xSrc, ySrc, SRCCOPY);
  }
  if (ok) {
    ::GdiFlush();
    BYTE* d = static_cast<BYTE*>(dbits);
    const BYTE* s = static_cast<const BYTE*>(sbits);
    const size_t count = static_cast<size_t>(wDst) * static_cast<size_t>(hDst);
    for (size_t i = 0; i < count; ++i, s += 4, d += 4) {
      unsigned inv = 255u - s[3];
      for (int c = 0; c < 3; ++c) {
        unsigned v = d[c] * inv / 255u + s[c];
        d[c] = static_cast<BYTE>(v > 255u ? 255u : v);
      }
      d[3] = 255;
    }
    ok = ::BitBlt(dst, xDst, yDst, wDst, hDst, dmem, 0, 0, SRCCOPY);
  }
  if (dold) ::SelectObject(dmem, dold);
  if (sold) ::SelectObject(smem, sold);
  if (dmem) ::DeleteDC(dmem);
  if (smem) ::DeleteDC(smem);
  if (dtmp) ::DeleteObject(dtmp);
  if (stmp) ::DeleteObject(stmp);
  return ok ? TRUE : FALSE;
}

}  // namespace fallback

}  // namespace late
}  // namespace sys
