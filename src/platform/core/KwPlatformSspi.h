#pragma once
// The security support provider interface with one package, "NTLM", client side only (messages in
// KwPlatformNtlm.h). The library "security.dll" (and "secur32.dll") that callers load by name is a small module
// beside kwplatform whose functions are these.
//
// Credentials: an identity (SEC_WINNT_AUTH_IDENTITY_A, ANSI texts taken as UTF-8), or none for the logged-on
// user: GetUserNameA with the computer name as domain and an empty password (the stand-in keeps no password of
// the session, so that first try is refused by a proxy that checks, and the caller asks the user). Secrets are
// kept only inside the credentials handle and wiped when it is freed.
// InitializeSecurityContextA: without a context the negotiate message and SEC_I_CONTINUE_NEEDED; with the
// context and the server's challenge the authenticate message and SEC_E_OK. CompleteAuthToken is never needed.
// Handles may be used from any thread (one lock).
#include "KwPlatformTypes.h"

typedef LONG SECURITY_STATUS;
typedef CHAR SEC_CHAR;

struct SecHandle
{
    ULONG_PTR dwLower;
    ULONG_PTR dwUpper;
};
typedef SecHandle* PSecHandle;
typedef SecHandle CredHandle;
typedef PSecHandle PCredHandle;
typedef SecHandle CtxtHandle;
typedef PSecHandle PCtxtHandle;
typedef LARGE_INTEGER TimeStamp;
typedef TimeStamp* PTimeStamp;

struct SecBuffer
{
    ULONG cbBuffer;
    ULONG BufferType;
    void* pvBuffer;
};
typedef SecBuffer* PSecBuffer;

struct SecBufferDesc
{
    ULONG ulVersion;
    ULONG cBuffers;
    PSecBuffer pBuffers;
};
typedef SecBufferDesc* PSecBufferDesc;

struct SecPkgInfoA
{
    ULONG fCapabilities;
    USHORT wVersion;
    USHORT wRPCID;
    ULONG cbMaxToken;
    SEC_CHAR* Name;
    SEC_CHAR* Comment;
};
typedef SecPkgInfoA* PSecPkgInfoA;

struct SEC_WINNT_AUTH_IDENTITY_A
{
    unsigned char* User;
    ULONG UserLength;
    unsigned char* Domain;
    ULONG DomainLength;
    unsigned char* Password;
    ULONG PasswordLength;
    ULONG Flags;
};

typedef void(WINAPI* SEC_GET_KEY_FN)(void* aArg, void* aPrincipal, ULONG aKeyVer, void** aKey,
                                     SECURITY_STATUS* aStatus);

#define SEC_WINNT_AUTH_IDENTITY_ANSI 0x1u
#define SEC_WINNT_AUTH_IDENTITY_UNICODE 0x2u
#define SECPKG_CRED_INBOUND 0x1u
#define SECPKG_CRED_OUTBOUND 0x2u
#define SECURITY_NATIVE_DREP 0x10u
#define SECURITY_NETWORK_DREP 0x0u
#define SECBUFFER_VERSION 0u
#define SECBUFFER_EMPTY 0u
#define SECBUFFER_DATA 1u
#define SECBUFFER_TOKEN 2u
#define SECPKG_FLAG_CONNECTION 0x10u

extern "C" {
KW_PLATFORM_EXPORT SECURITY_STATUS WINAPI QuerySecurityPackageInfoA(SEC_CHAR* aPackageName, PSecPkgInfoA* aInfo);
KW_PLATFORM_EXPORT SECURITY_STATUS WINAPI EnumerateSecurityPackagesA(ULONG* aCount, PSecPkgInfoA* aPackages);
KW_PLATFORM_EXPORT SECURITY_STATUS WINAPI FreeContextBuffer(void* aBuffer);
KW_PLATFORM_EXPORT SECURITY_STATUS WINAPI AcquireCredentialsHandleA(SEC_CHAR* aPrincipal, SEC_CHAR* aPackage,
                                                                    ULONG aCredentialUse, void* aLogonId,
                                                                    void* aAuthData, SEC_GET_KEY_FN aGetKeyFn,
                                                                    void* aGetKeyArgument, PCredHandle aCredential,
                                                                    PTimeStamp aExpiry);
KW_PLATFORM_EXPORT SECURITY_STATUS WINAPI FreeCredentialsHandle(PCredHandle aCredential);
KW_PLATFORM_EXPORT SECURITY_STATUS WINAPI InitializeSecurityContextA(PCredHandle aCredential, PCtxtHandle aContext,
                                                                     SEC_CHAR* aTargetName, ULONG aContextReq,
                                                                     ULONG aReserved1, ULONG aTargetDataRep,
                                                                     PSecBufferDesc aInput, ULONG aReserved2,
                                                                     PCtxtHandle aNewContext, PSecBufferDesc aOutput,
                                                                     ULONG* aContextAttr, PTimeStamp aExpiry);
KW_PLATFORM_EXPORT SECURITY_STATUS WINAPI CompleteAuthToken(PCtxtHandle aContext, PSecBufferDesc aToken);
KW_PLATFORM_EXPORT SECURITY_STATUS WINAPI DeleteSecurityContext(PCtxtHandle aContext);
}

// The function types, for callers that look the functions up by name.
typedef SECURITY_STATUS(WINAPI* FREE_CREDENTIALS_HANDLE_FN)(PCredHandle);
typedef SECURITY_STATUS(WINAPI* QUERY_SECURITY_PACKAGE_INFO_FN_A)(SEC_CHAR*, PSecPkgInfoA*);
typedef SECURITY_STATUS(WINAPI* ACQUIRE_CREDENTIALS_HANDLE_FN_A)(SEC_CHAR*, SEC_CHAR*, ULONG, void*, void*,
                                                                 SEC_GET_KEY_FN, void*, PCredHandle, PTimeStamp);
typedef SECURITY_STATUS(WINAPI* FREE_CONTEXT_BUFFER_FN)(void*);
typedef SECURITY_STATUS(WINAPI* INITIALIZE_SECURITY_CONTEXT_FN_A)(PCredHandle, PCtxtHandle, SEC_CHAR*, ULONG, ULONG,
                                                                  ULONG, PSecBufferDesc, ULONG, PCtxtHandle,
                                                                  PSecBufferDesc, ULONG*, PTimeStamp);
typedef SECURITY_STATUS(WINAPI* COMPLETE_AUTH_TOKEN_FN)(PCtxtHandle, PSecBufferDesc);
typedef SECURITY_STATUS(WINAPI* ENUMERATE_SECURITY_PACKAGES_FN_A)(ULONG*, PSecPkgInfoA*);
typedef SECURITY_STATUS(WINAPI* DELETE_SECURITY_CONTEXT_FN)(PCtxtHandle);

// Test hooks: how many credentials handles and contexts are open now.
KW_PLATFORM_EXPORT int KwPlatformSspiOpenCredentials();
KW_PLATFORM_EXPORT int KwPlatformSspiOpenContexts();
