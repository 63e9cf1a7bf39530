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
// frees it and marks it not tried again.
HMODULE Load(Library& lib);

// One per function. The target starts at the first-call resolver, becomes the
// export or the fallback on the first call, and is used directly afterwards.
struct Entry {
  const char* name;  // exported name
  Library* lib;
  void* fallback;
  void* resolver;
  void* target;
  Entry* nextBound;
};

// Binds the entry; true when the export was found, false when the fallback
// took its place.
bool Resolve(Entry& entry);

// The library records of the table (exposed so tests can see their state).
extern Library usp10, secur32, crypt32, cabinet, oleacc, shell32, ws2_32, kernel32,
    user32, msimg32, msi;
extern Library ole32, wintrust;  // the package signature check

// ---- usp10.dll (fallback: S_FALSE) ----
HRESULT WINAPI ScriptItemize(const WCHAR* chars, int count, int maxItems,
                             const SCRIPT_CONTROL* control, const SCRIPT_STATE* state,
                             SCRIPT_ITEM* items, int* itemCount);
HRESULT WINAPI ScriptBreak(const WCHAR* chars, int count, const SCRIPT_ANALYSIS* analysis,
                           SCRIPT_LOGATTR* attrs);

// ---- secur32.dll, then Security.dll (fallback: SEC_E_UNSUPPORTED_FUNCTION) ----
SECURITY_STATUS SEC_ENTRY AcquireCredentialsHandleW(
    SEC_WCHAR* principal, SEC_WCHAR* package, unsigned long use, void* logonId,
    void* authData, SEC_GET_KEY_FN getKey, void* getKeyArg, PCredHandle cred,
    PTimeStamp expiry);
SECURITY_STATUS SEC_ENTRY AcquireCredentialsHandleA(
    SEC_CHAR* principal, SEC_CHAR* package, unsigned long use, void* logonId,
    void* authData, SEC_GET_KEY_FN getKey, void* getKeyArg, PCredHandle cred,
    PTimeStamp expiry);
SECURITY_STATUS SEC_ENTRY InitializeSecurityContextW(
    PCredHandle cred, PCtxtHandle context, SEC_WCHAR* target, unsigned long req,
    unsigned long reserved1, unsigned long dataRep, PSecBufferDesc input,
    unsigned long reserved2, PCtxtHandle newContext, PSecBufferDesc output,
    unsigned long* attrs, PTimeStamp expiry);
SECURITY_STATUS SEC_ENTRY InitializeSecurityContextA(
    PCredHandle cred, PCtxtHandle context, SEC_CHAR* target, unsigned long req,
    unsigned long reserved1, unsigned long dataRep, PSecBufferDesc input,
    unsigned long reserved2, PCtxtHandle newContext, PSecBufferDesc output,
    unsigned long* attrs, PTimeStamp expiry);
SECURITY_STATUS SEC_ENTRY AcceptSecurityContext(
    PCredHandle cred, PCtxtHandle context, PSecBufferDesc input, unsigned long req,
    unsigned long dataRep, PCtxtHandle newContext, PSecBufferDesc output,
    unsigned long* attrs, PTimeStamp expiry);
SECURITY_STATUS SEC_ENTRY ApplyControlToken(PCtxtHandle context, PSecBufferDesc input);
SECURITY_STATUS SEC_ENTRY QueryContextAttributesW(PCtxtHandle context,
                                                  unsigned long attribute, void* buffer);
SECURITY_STATUS SEC_ENTRY EncryptMessage(PCtxtHandle context, unsigned long qop,
                                         PSecBufferDesc message, unsigned long seq);
SECURITY_STATUS SEC_ENTRY DecryptMessage(PCtxtHandle context, PSecBufferDesc message,
                                         unsigned long seq, unsigned long* qop);
SECURITY_STATUS SEC_ENTRY DeleteSecurityContext(PCtxtHandle context);
SECURITY_STATUS SEC_ENTRY FreeCredentialsHandle(PCredHandle cred);
SECURITY_STATUS SEC_ENTRY FreeContextBuffer(void* buffer);
SECURITY_STATUS SEC_ENTRY EnumerateSecurityPackagesW(unsigned long* count,
                                                     PSecPkgInfoW* packages);

// ---- crypt32.dll (fallback: 0) ----
PCCERT_CONTEXT WINAPI CertDuplicateCertificateContext(PCCERT_CONTEXT cert);
BOOL WINAPI CertFreeCertificateContext(PCCERT_CONTEXT cert);

// ---- the package signature check: ole32.dll, crypt32.dll, wintrust.dll ----
// Fallbacks: HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), null or FALSE with that
// error set, 0 names; WinVerifyTrust: TRUST_E_PROVIDER_UNKNOWN.
HRESULT WINAPI StgOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode,
                              SNB exclude, DWORD reserved, IStorage** storage);
void WINAPI CoTaskMemFree(LPVOID memory);
HCRYPTMSG WINAPI CryptMsgOpenToDecode(DWORD encoding, DWORD flags, DWORD msgType,
                                      HCRYPTPROV_LEGACY prov, PCERT_INFO recipient,
                                      PCMSG_STREAM_INFO stream);
BOOL WINAPI CryptMsgUpdate(HCRYPTMSG msg, const BYTE* data, DWORD size, BOOL final);
BOOL WINAPI CryptMsgGetParam(HCRYPTMSG msg, DWORD param, DWORD index, void* data,
                             DWORD* size);
BOOL WINAPI CryptMsgControl(HCRYPTMSG msg, DWORD flags, DWORD control, const void* para);
BOOL WINAPI CryptMsgClose(HCRYPTMSG msg);
HCERTSTORE WINAPI CertOpenStore(LPCSTR provider, DWORD encoding, HCRYPTPROV_LEGACY prov,
                                DWORD flags, const void* para);
BOOL WINAPI CertCloseStore(HCERTSTORE store, DWORD flags);
PCCERT_CONTEXT WINAPI CertGetSubjectCertificateFromStore(HCERTSTORE store, DWORD encoding,
                                                        PCERT_INFO id);
PCCERT_CONTEXT WINAPI CertFindCertificateInStore(HCERTSTORE store, DWORD encoding,
                                                DWORD findFlags, DWORD findType,
                                                const void* para, PCCERT_CONTEXT previous);
BOOL WINAPI CertCreateCertificateChainEngine(PCERT_CHAIN_ENGINE_CONFIG config,
                                             HCERTCHAINENGINE* engine);
VOID WINAPI CertFreeCertificateChainEngine(HCERTCHAINENGINE engine);
BOOL WINAPI CertGetCertificateChain(HCERTCHAINENGINE engine, PCCERT_CONTEXT cert,
                                    LPFILETIME time, HCERTSTORE additional,
                                    PCERT_CHAIN_PARA para, DWORD flags, LPVOID reserved,
                                    PCCERT_CHAIN_CONTEXT* chain);
VOID WINAPI CertFreeCertificateChain(PCCERT_CHAIN_CONTEXT chain);
DWORD WINAPI CertGetNameStringW(PCCERT_CONTEXT cert, DWORD type, DWORD flags,
                                void* typePara, LPWSTR name, DWORD capacity);
BOOL WINAPI CertGetEnhancedKeyUsage(PCCERT_CONTEXT cert, DWORD flags,
                                    PCERT_ENHKEY_USAGE usage, DWORD* size);
LONG WINAPI WinVerifyTrust(HWND window, GUID* action, LPVOID data);

// ---- cabinet.dll (fallbacks: null, FALSE) ----
HFDI DIAMONDAPI FDICreate(PFNALLOC alloc, PFNFREE free, PFNOPEN open, PFNREAD read,
                          PFNWRITE write, PFNCLOSE close, PFNSEEK seek, int cpuType,
                          PERF perf);
BOOL DIAMONDAPI FDICopy(HFDI fdi, char* cabinet, char* cabPath, int flags,
                        PFNFDINOTIFY notify, PFNFDIDECRYPT decrypt, void* user);
BOOL DIAMONDAPI FDIDestroy(HFDI fdi);

// ---- msi.dll (fallbacks: ERROR_CALL_NOT_IMPLEMENTED, INSTALLUILEVEL_NOCHANGE, null) ----
// Not a known DLL: a bare-name import would be looked up in the download
// folder first.
UINT WINAPI MsiOpenDatabaseW(LPCWSTR path, LPCWSTR persist, MSIHANDLE* database);
UINT WINAPI MsiDatabaseOpenViewW(MSIHANDLE database, LPCWSTR query, MSIHANDLE* view);
UINT WINAPI MsiViewExecute(MSIHANDLE view, MSIHANDLE record);
UINT WINAPI MsiViewFetch(MSIHANDLE view, MSIHANDLE* record);
UINT WINAPI MsiViewClose(MSIHANDLE view);
UINT WINAPI MsiRecordReadStream(MSIHANDLE record, UINT field, char* buffer, DWORD* size);
UINT WINAPI MsiCloseHandle(MSIHANDLE handle);
INSTALLUILEVEL WINAPI MsiSetInternalUI(INSTALLUILEVEL level, HWND* window);
INSTALLUI_HANDLERW WINAPI MsiSetExternalUIW(INSTALLUI_HANDLERW handler, DWORD filter,
                                            LPVOID context);
UINT WINAPI MsiInstallProductW(LPCWSTR package, LPCWSTR commandLine);

// ---- oleacc.dll (fallback: E_NOINTERFACE) ----
HRESULT WINAPI AccessibleObjectFromWindow(HWND hwnd, DWORD id, REFIID riid, void** object);

// ---- shell32.dll (fallbacks: FALSE, null, 0) ----
BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE idl, LPWSTR path);
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW info);
DWORD_PTR WINAPI SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info,
                                UINT infoSize, UINT flags);

// ---- ws2_32.dll (fallback: our emulation on the IPv4 resolver) ----
// getaddrinfo/freeaddrinfo and GetAddrInfoW/FreeAddrInfoW are bound as pairs:
// a list is always freed by the implementation that made it.
int WSAAPI getaddrinfo(const char* node, const char* service, const ADDRINFOA* hints,
                       ADDRINFOA** result);
void WSAAPI freeaddrinfo(ADDRINFOA* list);
int WSAAPI getnameinfo(const SOCKADDR* addr, socklen_t addrLen, char* host, DWORD hostLen,
                       char* serv, DWORD servLen, int flags);
INT WSAAPI GetAddrInfoW(PCWSTR node, PCWSTR service, const ADDRINFOW* hints,
                        PADDRINFOW* result);
VOID WSAAPI FreeAddrInfoW(PADDRINFOW list);

// ---- kernel32.dll ----
BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64);  // fallback: FALSE
BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR dir, PULARGE_INTEGER freeToCaller,
                                PULARGE_INTEGER total, PULARGE_INTEGER totalFree);

// ---- user32.dll (fallback: FALSE) ----
BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT event);

// ---- msimg32.dll (fallback: our own blending) ----
BOOL WINAPI AlphaBlend(HDC dst, int xDst, int yDst, int wDst, int hDst, HDC src, int xSrc,
                       int ySrc, int wSrc, int hSrc, BLENDFUNCTION blend);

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
