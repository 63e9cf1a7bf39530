#include "sys/latebind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sys {
namespace late {

namespace {

// Libraries that were loaded and must be freed at exit. The table has thirteen
// libraries; the rest is room for records made by tests.
Library* g_loaded[32];
int g_loadedCount;
bool g_exitHandler;

void FreeLoadedLibraries() {
  for (int i = g_loadedCount - 1; i >= 0; --i) {
    Library* lib = g_loaded[i];
    for (Entry* e = lib->bound; e; e = e->nextBound) e->target = e->resolver;
    lib->bound = nullptr;
    if (lib->module && lib->module != NI_LATE_NOT_TRIED) ::FreeLibrary(lib->module);
    lib->module = NI_LATE_NOT_TRIED;
  }
  g_loadedCount = 0;
}

// Only from the system folder: a bare name would also search the folder of the
// executable, which for a downloaded installer is the user's download folder.
HMODULE LoadFromSystem(const wchar_t* name) {
  if (!name || !*name) return nullptr;
  wchar_t path[MAX_PATH + 64];
  UINT n = ::GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  size_t len = wcslen(name);
  if (n + 1 + len >= sizeof(path) / sizeof(path[0])) return nullptr;
  path[n] = L'\\';
  memcpy(path + n + 1, name, (len + 1) * sizeof(wchar_t));
  return ::LoadLibraryW(path);
}

}  // namespace

HMODULE Load(Library& lib) {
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

bool Resolve(Entry& entry) {
  HMODULE m = entry.lib ? Load(*entry.lib) : nullptr;
  FARPROC p = m ? ::GetProcAddress(m, entry.name) : nullptr;
  if (p) {
    entry.target = reinterpret_cast<void*>(p);
    entry.nextBound = entry.lib->bound;
    entry.lib->bound = &entry;
    return true;
  }
  entry.target = entry.fallback;
  return false;
}

#define NI_LIB(var, name, alt) Library var = {name, alt, NI_LATE_NOT_TRIED, nullptr};
NI_LIB(usp10, L"usp10.dll", nullptr)
NI_LIB(secur32, L"secur32.dll", L"Security.dll")
NI_LIB(crypt32, L"crypt32.dll", nullptr)
NI_LIB(cabinet, L"cabinet.dll", nullptr)
NI_LIB(oleacc, L"oleacc.dll", nullptr)
NI_LIB(shell32, L"shell32.dll", nullptr)
NI_LIB(ws2_32, L"ws2_32.dll", nullptr)
NI_LIB(kernel32, L"kernel32.dll", nullptr)
NI_LIB(user32, L"user32.dll", nullptr)
NI_LIB(msimg32, L"msimg32.dll", nullptr)
NI_LIB(msi, L"msi.dll", nullptr)
NI_LIB(ole32, L"ole32.dll", nullptr)
NI_LIB(wintrust, L"wintrust.dll", nullptr)
#undef NI_LIB

// One entry: its fallback, its first-call resolver and the public forwarder.
#define NI_LATE(LIB, RET, CC, NAME, PARAMS, ARGS, FALLBACK)                        \
  namespace {                                                                     \
  RET CC Fallback_##NAME PARAMS { FALLBACK }                                      \
  RET CC Resolve_##NAME PARAMS;                                                   \
  Entry e_##NAME = {#NAME, &LIB, reinterpret_cast<void*>(&Fallback_##NAME),       \
                    reinterpret_cast<void*>(&Resolve_##NAME),                     \
                    reinterpret_cast<void*>(&Resolve_##NAME), nullptr};           \
  RET CC Resolve_##NAME PARAMS {                                                  \
    Resolve(e_##NAME);                                                            \
    return reinterpret_cast<RET(CC*) PARAMS>(e_##NAME.target) ARGS;               \
  }                                                                               \
  }                                                                               \
  RET CC NAME PARAMS { return reinterpret_cast<RET(CC*) PARAMS>(e_##NAME.target) ARGS; }

// ---- usp10 ----
NI_LATE(usp10, HRESULT, WINAPI, ScriptItemize,
        (const WCHAR* a, int b, int c, const SCRIPT_CONTROL* d, const SCRIPT_STATE* e,
         SCRIPT_ITEM* f, int* g),
        (a, b, c, d, e, f, g), return S_FALSE;)
NI_LATE(usp10, HRESULT, WINAPI, ScriptBreak,
        (const WCHAR* a, int b, const SCRIPT_ANALYSIS* c, SCRIPT_LOGATTR* d), (a, b, c, d),
        return S_FALSE;)

// ---- secur32 / Security.dll ----
#define NI_SEC_FAIL return static_cast<SECURITY_STATUS>(SEC_E_UNSUPPORTED_FUNCTION);
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, AcquireCredentialsHandleW,
        (SEC_WCHAR * a, SEC_WCHAR* b, unsigned long c, void* d, void* e, SEC_GET_KEY_FN f,
         void* g, PCredHandle h, PTimeStamp i),
        (a, b, c, d, e, f, g, h, i), NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, AcquireCredentialsHandleA,
        (SEC_CHAR * a, SEC_CHAR* b, unsigned long c, void* d, void* e, SEC_GET_KEY_FN f,
         void* g, PCredHandle h, PTimeStamp i),
        (a, b, c, d, e, f, g, h, i), NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, InitializeSecurityContextW,
        (PCredHandle a, PCtxtHandle b, SEC_WCHAR* c, unsigned long d, unsigned long e,
         unsigned long f, PSecBufferDesc g, unsigned long h, PCtxtHandle i, PSecBufferDesc j,
         unsigned long* k, PTimeStamp l),
        (a, b, c, d, e, f, g, h, i, j, k, l), NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, InitializeSecurityContextA,
        (PCredHandle a, PCtxtHandle b, SEC_CHAR* c, unsigned long d, unsigned long e,
         unsigned long f, PSecBufferDesc g, unsigned long h, PCtxtHandle i, PSecBufferDesc j,
         unsigned long* k, PTimeStamp l),
        (a, b, c, d, e, f, g, h, i, j, k, l), NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, AcceptSecurityContext,
        (PCredHandle a, PCtxtHandle b, PSecBufferDesc c, unsigned long d, unsigned long e,
         PCtxtHandle f, PSecBufferDesc g, unsigned long* h, PTimeStamp i),
        (a, b, c, d, e, f, g, h, i), NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, ApplyControlToken,
        (PCtxtHandle a, PSecBufferDesc b), (a, b), NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, QueryContextAttributesW,
        (PCtxtHandle a, unsigned long b, void* c), (a, b, c), NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, EncryptMessage,
        (PCtxtHandle a, unsigned long b, PSecBufferDesc c, unsigned long d), (a, b, c, d),
        NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, DecryptMessage,
        (PCtxtHandle a, PSecBufferDesc b, unsigned long c, unsigned long* d), (a, b, c, d),
        NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, DeleteSecurityContext, (PCtxtHandle a), (a),
        NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, FreeCredentialsHandle, (PCredHandle a), (a),
        NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, FreeContextBuffer, (void* a), (a), NI_SEC_FAIL)
NI_LATE(secur32, SECURITY_STATUS, SEC_ENTRY, EnumerateSecurityPackagesW,
        (unsigned long* a, PSecPkgInfoW* b), (a, b), NI_SEC_FAIL)
#undef NI_SEC_FAIL

// ---- crypt32 ----
NI_LATE(crypt32, PCCERT_CONTEXT, WINAPI, CertDuplicateCertificateContext, (PCCERT_CONTEXT a),
        (a), return nullptr;)
NI_LATE(crypt32, BOOL, WINAPI, CertFreeCertificateContext, (PCCERT_CONTEXT a), (a),
        return FALSE;)

// ---- the package signature check: ole32, crypt32, wintrust ----
#define NI_NOT_FOUND(VALUE)                   \
  ::SetLastError(ERROR_PROC_NOT_FOUND);       \
  return VALUE;
NI_LATE(ole32, HRESULT, WINAPI, StgOpenStorage,
        (const WCHAR* a, IStorage* b, DWORD c, SNB d, DWORD e, IStorage** f),
        (a, b, c, d, e, f), if (f) *f = nullptr;
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);)
NI_LATE(ole32, void, WINAPI, CoTaskMemFree, (LPVOID a), (a), (void)a;)
NI_LATE(crypt32, HCRYPTMSG, WINAPI, CryptMsgOpenToDecode,
        (DWORD a, DWORD b, DWORD c, HCRYPTPROV_LEGACY d, PCERT_INFO e, PCMSG_STREAM_INFO f),
        (a, b, c, d, e, f), NI_NOT_FOUND(nullptr))
NI_LATE(crypt32, BOOL, WINAPI, CryptMsgUpdate, (HCRYPTMSG a, const BYTE* b, DWORD c, BOOL d),
        (a, b, c, d), NI_NOT_FOUND(FALSE))
NI_LATE(crypt32, BOOL, WINAPI, CryptMsgGetParam,
        (HCRYPTMSG a, DWORD b, DWORD c, void* d, DWORD* e), (a, b, c, d, e),
        NI_NOT_FOUND(FALSE))
NI_LATE(crypt32, BOOL, WINAPI, CryptMsgControl, (HCRYPTMSG a, DWORD b, DWORD c, const void* d),
        (a, b, c, d), NI_NOT_FOUND(FALSE))
NI_LATE(crypt32, BOOL, WINAPI, CryptMsgClose, (HCRYPTMSG a), (a), NI_NOT_FOUND(FALSE))
NI_LATE(crypt32, HCERTSTORE, WINAPI, CertOpenStore,
        (LPCSTR a, DWORD b, HCRYPTPROV_LEGACY c, DWORD d, const void* e), (a, b, c, d, e),
        NI_NOT_FOUND(nullptr))
NI_LATE(crypt32, BOOL, WINAPI, CertCloseStore, (HCERTSTORE a, DWORD b), (a, b),
        NI_NOT_FOUND(FALSE))
NI_LATE(crypt32, PCCERT_CONTEXT, WINAPI, CertGetSubjectCertificateFromStore,
        (HCERTSTORE a, DWORD b, PCERT_INFO c), (a, b, c), NI_NOT_FOUND(nullptr))
NI_LATE(crypt32, PCCERT_CONTEXT, WINAPI, CertFindCertificateInStore,
        (HCERTSTORE a, DWORD b, DWORD c, DWORD d, const void* e, PCCERT_CONTEXT f),
        (a, b, c, d, e, f), NI_NOT_FOUND(nullptr))
NI_LATE(crypt32, BOOL, WINAPI, CertCreateCertificateChainEngine,
        (PCERT_CHAIN_ENGINE_CONFIG a, HCERTCHAINENGINE* b), (a, b), if (b) *b = nullptr;
        NI_NOT_FOUND(FALSE))
NI_LATE(crypt32, VOID, WINAPI, CertFreeCertificateChainEngine, (HCERTCHAINENGINE a), (a),
        (void)a;)
NI_LATE(crypt32, BOOL, WINAPI, CertGetCertificateChain,
        (HCERTCHAINENGINE a, PCCERT_CONTEXT b, LPFILETIME c, HCERTSTORE d, PCERT_CHAIN_PARA e,
         DWORD f, LPVOID g, PCCERT_CHAIN_CONTEXT* h),
        (a, b, c, d, e, f, g, h), if (h) *h = nullptr;
        NI_NOT_FOUND(FALSE))
NI_LATE(crypt32, VOID, WINAPI, CertFreeCertificateChain, (PCCERT_CHAIN_CONTEXT a), (a),
        (void)a;)
NI_LATE(crypt32, DWORD, WINAPI, CertGetNameStringW,
        (PCCERT_CONTEXT a, DWORD b, DWORD c, void* d, LPWSTR e, DWORD f), (a, b, c, d, e, f),
        if (e && f) *e = 0;
        return 0;)
NI_LATE(crypt32, BOOL, WINAPI, CertGetEnhancedKeyUsage,
        (PCCERT_CONTEXT a, DWORD b, PCERT_ENHKEY_USAGE c, DWORD* d), (a, b, c, d),
        NI_NOT_FOUND(FALSE))
NI_LATE(wintrust, LONG, WINAPI, WinVerifyTrust, (HWND a, GUID* b, LPVOID c), (a, b, c),
        return static_cast<LONG>(TRUST_E_PROVIDER_UNKNOWN);)
#undef NI_NOT_FOUND

// ---- cabinet ----
NI_LATE(cabinet, HFDI, DIAMONDAPI, FDICreate,
        (PFNALLOC a, PFNFREE b, PFNOPEN c, PFNREAD d, PFNWRITE e, PFNCLOSE f, PFNSEEK g,
         int h, PERF i),
        (a, b, c, d, e, f, g, h, i), return nullptr;)
NI_LATE(cabinet, BOOL, DIAMONDAPI, FDICopy,
        (HFDI a, char* b, char* c, int d, PFNFDINOTIFY e, PFNFDIDECRYPT f, void* g),
        (a, b, c, d, e, f, g), return FALSE;)
NI_LATE(cabinet, BOOL, DIAMONDAPI, FDIDestroy, (HFDI a), (a), return FALSE;)

// ---- msi ----
#define NI_MSI_FAIL return ERROR_CALL_NOT_IMPLEMENTED;
NI_LATE(msi, UINT, WINAPI, MsiOpenDatabaseW, (LPCWSTR a, LPCWSTR b, MSIHANDLE* c), (a, b, c),
        NI_MSI_FAIL)
NI_LATE(msi, UINT, WINAPI, MsiDatabaseOpenViewW, (MSIHANDLE a, LPCWSTR b, MSIHANDLE* c),
        (a, b, c), NI_MSI_FAIL)
NI_LATE(msi, UINT, WINAPI, MsiViewExecute, (MSIHANDLE a, MSIHANDLE b), (a, b), NI_MSI_FAIL)
NI_LATE(msi, UINT, WINAPI, MsiViewFetch, (MSIHANDLE a, MSIHANDLE* b), (a, b), NI_MSI_FAIL)
NI_LATE(msi, UINT, WINAPI, MsiViewClose, (MSIHANDLE a), (a), NI_MSI_FAIL)
NI_LATE(msi, UINT, WINAPI, MsiRecordReadStream, (MSIHANDLE a, UINT b, char* c, DWORD* d),
        (a, b, c, d), NI_MSI_FAIL)
NI_LATE(msi, UINT, WINAPI, MsiCloseHandle, (MSIHANDLE a), (a), NI_MSI_FAIL)
NI_LATE(msi, INSTALLUILEVEL, WINAPI, MsiSetInternalUI, (INSTALLUILEVEL a, HWND* b), (a, b),
        return INSTALLUILEVEL_NOCHANGE;)
NI_LATE(msi, INSTALLUI_HANDLERW, WINAPI, MsiSetExternalUIW,
        (INSTALLUI_HANDLERW a, DWORD b, LPVOID c), (a, b, c), return nullptr;)
NI_LATE(msi, UINT, WINAPI, MsiInstallProductW, (LPCWSTR a, LPCWSTR b), (a, b), NI_MSI_FAIL)
#undef NI_MSI_FAIL

// ---- oleacc ----
NI_LATE(oleacc, HRESULT, WINAPI, AccessibleObjectFromWindow,
        (HWND a, DWORD b, REFIID c, void** d), (a, b, c, d), return E_NOINTERFACE;)

// ---- shell32 ----
NI_LATE(shell32, BOOL, WINAPI, SHGetPathFromIDListW, (PCIDLIST_ABSOLUTE a, LPWSTR b), (a, b),
        return FALSE;)
NI_LATE(shell32, PIDLIST_ABSOLUTE, WINAPI, SHBrowseForFolderW, (LPBROWSEINFOW a), (a),
        return nullptr;)
NI_LATE(shell32, DWORD_PTR, WINAPI, SHGetFileInfoW,
        (LPCWSTR a, DWORD b, SHFILEINFOW* c, UINT d, UINT e), (a, b, c, d, e), return 0;)

// ---- kernel32 ----
NI_LATE(kernel32, BOOL, WINAPI, IsWow64Process, (HANDLE a, PBOOL b), (a, b), return FALSE;)
NI_LATE(kernel32, BOOL, WINAPI, GetDiskFreeSpaceExW,
        (LPCWSTR a, PULARGE_INTEGER b, PULARGE_INTEGER c, PULARGE_INTEGER d), (a, b, c, d),
        return FALSE;)

// ---- user32 ----
NI_LATE(user32, BOOL, WINAPI, TrackMouseEvent, (LPTRACKMOUSEEVENT a), (a), return FALSE;)

// ---- msimg32 ----
NI_LATE(msimg32, BOOL, WINAPI, AlphaBlend,
        (HDC a, int b, int c, int d, int e, HDC f, int g, int h, int i, int j, BLENDFUNCTION k),
        (a, b, c, d, e, f, g, h, i, j, k), return fallback::AlphaBlend(a, b, c, d, e, f, g, h, i, j, k);)

// ---- ws2_32: the resolver pairs ----
// Both functions of a pair come from the same implementation: when either is
// missing from the library, both use the emulation.
namespace {
INT WSAAPI ResolveGetAddrInfoW(PCWSTR, PCWSTR, const ADDRINFOW*, PADDRINFOW*);
VOID WSAAPI ResolveFreeAddrInfoW(PADDRINFOW);
int WSAAPI Resolve_getaddrinfo(const char*, const char*, const ADDRINFOA*, ADDRINFOA**);
void WSAAPI Resolve_freeaddrinfo(ADDRINFOA*);
int WSAAPI Resolve_getnameinfo(const SOCKADDR*, socklen_t, char*, DWORD, char*, DWORD, int);

#define NI_WS_ENTRY(NAME, FB, RES)                                                   \
  Entry e_##NAME = {#NAME, &ws2_32, reinterpret_cast<void*>(&fallback::FB),          \
                    reinterpret_cast<void*>(&RES), reinterpret_cast<void*>(&RES),    \
                    nullptr};
NI_WS_ENTRY(GetAddrInfoW, GetAddrInfoW, ResolveGetAddrInfoW)
NI_WS_ENTRY(FreeAddrInfoW, FreeAddrInfoW, ResolveFreeAddrInfoW)
NI_WS_ENTRY(getaddrinfo, getaddrinfo, Resolve_getaddrinfo)
NI_WS_ENTRY(freeaddrinfo, freeaddrinfo, Resolve_freeaddrinfo)
NI_WS_ENTRY(getnameinfo, getnameinfo, Resolve_getnameinfo)
#undef NI_WS_ENTRY

void ResolvePair(Entry& a, Entry& b) {
  if (a.target != a.resolver && b.target != b.resolver) return;
  bool fa = Resolve(a);
  bool fb = Resolve(b);
  if (fa != fb) {
    // Unbind the half that was found; it must not free what the other made.
    Entry& found = fa ? a : b;
    Library* lib = found.lib;
    for (Entry** p = &lib->bound; *p; p = &(*p)->nextBound) {
      if (*p == &found) {
        *p = found.nextBound;
        break;
      }
    }
    found.target = found.fallback;
  }
}

INT WSAAPI ResolveGetAddrInfoW(PCWSTR a, PCWSTR b, const ADDRINFOW* c, PADDRINFOW* d) {
  ResolvePair(e_GetAddrInfoW, e_FreeAddrInfoW);
  return reinterpret_cast<INT(WSAAPI*)(PCWSTR, PCWSTR, const ADDRINFOW*, PADDRINFOW*)>(
      e_GetAddrInfoW.target)(a, b, c, d);
}
VOID WSAAPI ResolveFreeAddrInfoW(PADDRINFOW a) {
  ResolvePair(e_GetAddrInfoW, e_FreeAddrInfoW);
  reinterpret_cast<VOID(WSAAPI*)(PADDRINFOW)>(e_FreeAddrInfoW.target)(a);
}
int WSAAPI Resolve_getaddrinfo(const char* a, const char* b, const ADDRINFOA* c,
                               ADDRINFOA** d) {
  ResolvePair(e_getaddrinfo, e_freeaddrinfo);
  return reinterpret_cast<int(WSAAPI*)(const char*, const char*, const ADDRINFOA*,
                                       ADDRINFOA**)>(e_getaddrinfo.target)(a, b, c, d);
}
void WSAAPI Resolve_freeaddrinfo(ADDRINFOA* a) {
  ResolvePair(e_getaddrinfo, e_freeaddrinfo);
  reinterpret_cast<void(WSAAPI*)(ADDRINFOA*)>(e_freeaddrinfo.target)(a);
}
int WSAAPI Resolve_getnameinfo(const SOCKADDR* a, socklen_t b, char* c, DWORD d, char* e,
                               DWORD f, int g) {
  Resolve(e_getnameinfo);
  return reinterpret_cast<int(WSAAPI*)(const SOCKADDR*, socklen_t, char*, DWORD, char*,
                                       DWORD, int)>(e_getnameinfo.target)(a, b, c, d, e, f,
                                                                          g);
}
}  // namespace

INT WSAAPI GetAddrInfoW(PCWSTR a, PCWSTR b, const ADDRINFOW* c, PADDRINFOW* d) {
  return reinterpret_cast<INT(WSAAPI*)(PCWSTR, PCWSTR, const ADDRINFOW*, PADDRINFOW*)>(
      e_GetAddrInfoW.target)(a, b, c, d);
}
VOID WSAAPI FreeAddrInfoW(PADDRINFOW a) {
  reinterpret_cast<VOID(WSAAPI*)(PADDRINFOW)>(e_FreeAddrInfoW.target)(a);
}
int WSAAPI getaddrinfo(const char* a, const char* b, const ADDRINFOA* c, ADDRINFOA** d) {
  return reinterpret_cast<int(WSAAPI*)(const char*, const char*, const ADDRINFOA*,
                                       ADDRINFOA**)>(e_getaddrinfo.target)(a, b, c, d);
}
void WSAAPI freeaddrinfo(ADDRINFOA* a) {
  reinterpret_cast<void(WSAAPI*)(ADDRINFOA*)>(e_freeaddrinfo.target)(a);
}
int WSAAPI getnameinfo(const SOCKADDR* a, socklen_t b, char* c, DWORD d, char* e, DWORD f,
                       int g) {
  return reinterpret_cast<int(WSAAPI*)(const SOCKADDR*, socklen_t, char*, DWORD, char*,
                                       DWORD, int)>(e_getnameinfo.target)(a, b, c, d, e, f,
                                                                          g);
}

Entry* Find(const char* exportName) {
  static Entry* const all[] = {
      &e_ScriptItemize, &e_ScriptBreak, &e_AcquireCredentialsHandleW,
      &e_AcquireCredentialsHandleA, &e_InitializeSecurityContextW,
      &e_InitializeSecurityContextA, &e_AcceptSecurityContext, &e_ApplyControlToken,
      &e_QueryContextAttributesW, &e_EncryptMessage, &e_DecryptMessage,
      &e_DeleteSecurityContext, &e_FreeCredentialsHandle, &e_FreeContextBuffer,
      &e_EnumerateSecurityPackagesW, &e_CertDuplicateCertificateContext,
      &e_CertFreeCertificateContext, &e_FDICreate, &e_FDICopy, &e_FDIDestroy,
      &e_MsiOpenDatabaseW, &e_MsiDatabaseOpenViewW, &e_MsiViewExecute, &e_MsiViewFetch,
      &e_MsiViewClose, &e_MsiRecordReadStream, &e_MsiCloseHandle, &e_MsiSetInternalUI,
      &e_MsiSetExternalUIW, &e_MsiInstallProductW,
      &e_AccessibleObjectFromWindow, &e_SHGetPathFromIDListW, &e_SHBrowseForFolderW,
      &e_SHGetFileInfoW, &e_getaddrinfo, &e_freeaddrinfo, &e_getnameinfo, &e_GetAddrInfoW,
      &e_FreeAddrInfoW, &e_IsWow64Process, &e_GetDiskFreeSpaceExW, &e_TrackMouseEvent,
      &e_AlphaBlend,
      // the package signature check
      &e_StgOpenStorage, &e_CoTaskMemFree, &e_CryptMsgOpenToDecode, &e_CryptMsgUpdate,
      &e_CryptMsgGetParam, &e_CryptMsgControl, &e_CryptMsgClose, &e_CertOpenStore,
      &e_CertCloseStore, &e_CertGetSubjectCertificateFromStore,
      &e_CertFindCertificateInStore, &e_CertCreateCertificateChainEngine,
      &e_CertFreeCertificateChainEngine, &e_CertGetCertificateChain,
      &e_CertFreeCertificateChain, &e_CertGetNameStringW, &e_CertGetEnhancedKeyUsage,
      &e_WinVerifyTrust};
  if (!exportName) return nullptr;
  for (Entry* e : all)
    if (strcmp(e->name, exportName) == 0) return e;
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
