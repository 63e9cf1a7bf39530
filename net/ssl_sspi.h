// The security-support functions used by the TLS layer and by NTLM, called
// through the process's late-bound table so that a system without them gets
// SEC_E_UNSUPPORTED_FUNCTION instead of failing to start.
#pragma once

#include <windows.h>
#include <wincrypt.h>
#define SECURITY_WIN32
#include <security.h>
#include <schannel.h>
#include <sspi.h>

namespace net::sspi {

SECURITY_STATUS EnumerateSecurityPackagesW(unsigned long* count, PSecPkgInfoW* info);
SECURITY_STATUS AcquireCredentialsHandleW(SEC_WCHAR* principal, SEC_WCHAR* package, unsigned long use,
                                          void* logonId, void* authData, SEC_GET_KEY_FN getKey,
                                          void* getKeyArg, PCredHandle cred, PTimeStamp expiry);
SECURITY_STATUS AcquireCredentialsHandleA(SEC_CHAR* principal, SEC_CHAR* package, unsigned long use,
                                          void* logonId, void* authData, SEC_GET_KEY_FN getKey,
                                          void* getKeyArg, PCredHandle cred, PTimeStamp expiry);
SECURITY_STATUS InitializeSecurityContextW(PCredHandle cred, PCtxtHandle ctx, SEC_WCHAR* target,
                                           unsigned long req, unsigned long reserved1, unsigned long rep,
                                           PSecBufferDesc input, unsigned long reserved2,
                                           PCtxtHandle newCtx, PSecBufferDesc output,
                                           unsigned long* attrs, PTimeStamp expiry);
SECURITY_STATUS InitializeSecurityContextA(PCredHandle cred, PCtxtHandle ctx, SEC_CHAR* target,
                                           unsigned long req, unsigned long reserved1, unsigned long rep,
                                           PSecBufferDesc input, unsigned long reserved2,
                                           PCtxtHandle newCtx, PSecBufferDesc output,
                                           unsigned long* attrs, PTimeStamp expiry);
SECURITY_STATUS ApplyControlToken(PCtxtHandle ctx, PSecBufferDesc input);
SECURITY_STATUS QueryContextAttributesW(PCtxtHandle ctx, unsigned long attr, void* buffer);
SECURITY_STATUS EncryptMessage(PCtxtHandle ctx, unsigned long qop, PSecBufferDesc msg, unsigned long seq);
SECURITY_STATUS DecryptMessage(PCtxtHandle ctx, PSecBufferDesc msg, unsigned long seq, unsigned long* qop);
SECURITY_STATUS DeleteSecurityContext(PCtxtHandle ctx);
SECURITY_STATUS FreeCredentialsHandle(PCredHandle cred);
SECURITY_STATUS FreeContextBuffer(void* buffer);

}  // namespace net::sspi
