// Forwarders from the TLS and NTLM code to the security-support library.
#include "net/ssl_sspi.h"

namespace net::sspi {
namespace {

// Resolved once; "Security.dll" stands in on systems without secur32.
FARPROC Find(const char* name) {
  // The initializer runs on the first lookup, and C++ makes other threads wait for it. A failed
  // load is remembered too and not tried again. The handle is not freed here, so the addresses
  // found through it stay valid.
  static HMODULE lib = [] {
    HMODULE h = ::LoadLibraryW(L"secur32.dll");
    return h ? h : ::LoadLibraryW(L"Security.dll");
  }();
  // Null stands both for no library and for a library without this export; callers cannot tell the
  // two apart.
  return lib ? ::GetProcAddress(lib, name) : nullptr;
}

// Fn has to match the export's real signature and calling convention, since nothing checks the
// cast.
template <typename Fn>
Fn Get(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(Find(name)));
}

}  // namespace

// Expands to a whole function body: each wrapper looks its export up on its first call and keeps
// the result, even a null one. The name serves as both the type and the export string, so it must
// be the exact exported name, with its W or A. The leading :: picks the SDK's declaration over the
// wrapper of the same name, and decltype only reads its type, so no import arises from it.
#define NI_SSPI_CALL(name, ...)                                     \
  static const auto fn = Get<decltype(&::name)>(#name);             \
  return fn ? fn(__VA_ARGS__) : SEC_E_UNSUPPORTED_FUNCTION

// On success the package list belongs to the security library and goes back through
// FreeContextBuffer. When the export is missing, the outputs are not written, here as in the other
// wrappers.
SECURITY_STATUS EnumerateSecurityPackagesW(unsigned long* count, PSecPkgInfoW* info) {
  NI_SSPI_CALL(EnumerateSecurityPackagesW, count, info);
}
SECURITY_STATUS AcquireCredentialsHandleW(SEC_WCHAR* principal, SEC_WCHAR* package, unsigned long use,
                                          void* logonId, void* authData, SEC_GET_KEY_FN getKey,
                                          void* getKeyArg, PCredHandle cred, PTimeStamp expiry) {
  NI_SSPI_CALL(AcquireCredentialsHandleW, principal, package, use, logonId, authData, getKey, getKeyArg,
               cred, expiry);
}
// Has its own lookup, apart from the W form, so one can be present while the other is not.
SECURITY_STATUS AcquireCredentialsHandleA(SEC_CHAR* principal, SEC_CHAR* package, unsigned long use,
                                          void* logonId, void* authData, SEC_GET_KEY_FN getKey,
                                          void* getKeyArg, PCredHandle cred, PTimeStamp expiry) {
  NI_SSPI_CALL(AcquireCredentialsHandleA, principal, package, use, logonId, authData, getKey, getKeyArg,
               cred, expiry);
}
// The first call of a handshake passes a null ctx and receives the context in newCtx; later calls
// pass that context back in.
SECURITY_STATUS InitializeSecurityContextW(PCredHandle cred, PCtxtHandle ctx, SEC_WCHAR* target,
                                           unsigned long req, unsigned long reserved1, unsigned long rep,
                                           PSecBufferDesc input, unsigned long reserved2,
                                           PCtxtHandle newCtx, PSecBufferDesc output,
                                           unsigned long* attrs, PTimeStamp expiry) {
  NI_SSPI_CALL(InitializeSecurityContextW, cred, ctx, target, req, reserved1, rep, input, reserved2,
               newCtx, output, attrs, expiry);
}
SECURITY_STATUS InitializeSecurityContextA(PCredHandle cred, PCtxtHandle ctx, SEC_CHAR* target,
                                           unsigned long req, unsigned long reserved1, unsigned long rep,
                                           PSecBufferDesc input, unsigned long reserved2,
                                           PCtxtHandle newCtx, PSecBufferDesc output,
                                           unsigned long* attrs, PTimeStamp expiry) {
  NI_SSPI_CALL(InitializeSecurityContextA, cred, ctx, target, req, reserved1, rep, input, reserved2,
               newCtx, output, attrs, expiry);
}
// Only hands the token to the context; for a Schannel shutdown, the bytes for the peer come from a
// following InitializeSecurityContext call.
SECURITY_STATUS ApplyControlToken(PCtxtHandle ctx, PSecBufferDesc input) {
  NI_SSPI_CALL(ApplyControlToken, ctx, input);
}
// The attribute decides which structure buffer must point to; the void pointer lets a wrong one
// through unnoticed.
SECURITY_STATUS QueryContextAttributesW(PCtxtHandle ctx, unsigned long attr, void* buffer) {
  NI_SSPI_CALL(QueryContextAttributesW, ctx, attr, buffer);
}
SECURITY_STATUS EncryptMessage(PCtxtHandle ctx, unsigned long qop, PSecBufferDesc msg, unsigned long seq) {
  NI_SSPI_CALL(EncryptMessage, ctx, qop, msg, seq);
}
// Unlike in EncryptMessage, qop is an output here and comes last, after the sequence number.
SECURITY_STATUS DecryptMessage(PCtxtHandle ctx, PSecBufferDesc msg, unsigned long seq, unsigned long* qop) {
  NI_SSPI_CALL(DecryptMessage, ctx, msg, seq, qop);
}
SECURITY_STATUS DeleteSecurityContext(PCtxtHandle ctx) { NI_SSPI_CALL(DeleteSecurityContext, ctx); }
SECURITY_STATUS FreeCredentialsHandle(PCredHandle cred) { NI_SSPI_CALL(FreeCredentialsHandle, cred); }
SECURITY_STATUS FreeContextBuffer(void* buffer) { NI_SSPI_CALL(FreeContextBuffer, buffer); }

#undef NI_SSPI_CALL

}  // namespace net::sspi
