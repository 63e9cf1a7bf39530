// System functions reached through a table of their own instead of imports.
//
// Several functions the installer uses are missing on older Windows versions or
// live in libraries that may be absent. Each one is resolved on its first call
// from its library; when the library or the export is missing, a fallback of
// ours takes its place, so a caller never fails for lack of a function: it gets
// the fallback's result and handles it like that function's ordinary failure.
//
// Calls look like the system's own, only qualified: sys::late::AlphaBlend(...).
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#ifndef SECURITY_WIN32
#define SECURITY_WIN32
#endif
#include <sspi.h>
#include <wincrypt.h>
#include <fdi.h>
#include <usp10.h>
#include <shlobj.h>
#include <shellapi.h>
#include <msi.h>
#include <msiquery.h>
#include <objbase.h>
#include <ole2.h>
#include <wintrust.h>

namespace sys {
namespace late {

struct Entry;

// One per library (static: the exit handler reaches every record that was
// loaded). The module starts as "not tried", a marker distinct from
// null (null records that loading failed; it is not tried again).
struct Library {
  const wchar_t* name;
  const wchar_t* alternate;  // tried under the same record when name fails
  HMODULE module;
  Entry* bound;  // entries bound to this module, reset when it is freed
};

#define NI_LATE_NOT_TRIED (reinterpret_cast<HMODULE>(static_cast<LONG_PTR>(-1)))

// Loads the library from the system folder, at most once per process run;
// null when it is missing. A successful load registers an exit handler that
// frees it and marks it not tried again. Safe from several threads.
HMODULE Load(Library& lib);

// Frees a loaded library now instead of at exit: its bound entries go back
// to their first-call resolvers, so a later call loads it again. For a
// library whose work is done (msi.dll after the installation: it and what it
// loaded are about 3 MiB resident under Wine). The caller makes sure that no
// thread is calling into it. A library that was not loaded, or failed to
// load, is left as it is.
void Free(Library& lib);

// One per function. The target starts at the first-call resolver, becomes the
// export or the fallback on the first call, and is used directly afterwards.
// The target is read and written with atomic operations (a thread may call
// through it while another resolves it) but is a plain pointer, so that the
// whole table is initialised statically, before any constructor runs.
struct Entry {
  const char* name;  // exported name
  Library* lib;
  void* fallback;
  void* resolver;
  void* target;
  Entry* nextBound;  // written only under the table's lock
};

// Binds the entry; true when the export was found, false when the fallback
// took its place. Idempotent and safe from several threads: an entry that is
// bound already keeps its target and is linked into its library's list once.
bool Resolve(Entry& entry);

// The library records and functions of the table, from the one list.
#define NI_LATE_LIB(var, file, alt) extern Library var;
#define NI_LATE(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK) RET CC NAME PARAMS;
#define NI_LATE_PAIR(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK, PARTNER) RET CC NAME PARAMS;
#include "sys/latebind.inc"
#undef NI_LATE_LIB
#undef NI_LATE
#undef NI_LATE_PAIR

// The fallbacks themselves, callable directly so that they can be checked on a
// system where the real functions exist.
namespace fallback {
int WSAAPI getaddrinfo(const char* node, const char* service, const ADDRINFOA* hints,
                       ADDRINFOA** result);
void WSAAPI freeaddrinfo(ADDRINFOA* list);
int WSAAPI getnameinfo(const SOCKADDR* addr, socklen_t addrLen, char* host, DWORD hostLen,
                       char* serv, DWORD servLen, int flags);
INT WSAAPI GetAddrInfoW(PCWSTR node, PCWSTR service, const ADDRINFOW* hints,
                        PADDRINFOW* result);
VOID WSAAPI FreeAddrInfoW(PADDRINFOW list);
BOOL WINAPI AlphaBlend(HDC dst, int xDst, int yDst, int wDst, int hDst, HDC src, int xSrc,
                       int ySrc, int wSrc, int hSrc, BLENDFUNCTION blend);
}  // namespace fallback

// The table's entry for an exported name (null when there is none); tests look
// at its target to see whether and how it was bound.
Entry* Find(const char* exportName);

}  // namespace late
}  // namespace sys
