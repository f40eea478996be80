#include "KwPlatformSspi.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "KwPlatformFiles.h"
#include "KwPlatformNtlm.h"

namespace {

constexpr ULONG kKwMaxToken = 2888;
const char kKwPackage[] = "NTLM";
const char kKwComment[] = "NTLM Security Package";

struct KwCredential
{
    KwNtlmCredentials m_credentials;
};

struct KwContext
{
    ULONG_PTR m_credential;
    bool m_bDone = false;
};

struct KwSspiState
{
    std::mutex m_lock;
    std::map<ULONG_PTR, KwCredential> m_credentials;
    std::map<ULONG_PTR, KwContext> m_contexts;
    ULONG_PTR m_next = 1;
};

KwSspiState& SspiState()
{
    static KwSspiState* state = new KwSspiState;
    return *state;
}

void KwWipe(std::string& aSecret)
{
    if (!aSecret.empty())
        OPENSSL_cleanse(&aSecret[0], aSecret.size());
    aSecret.clear();
}

std::string KwText(const unsigned char* aText, ULONG aLength)
{
    return aText ? std::string(reinterpret_cast<const char*>(aText), aLength) : std::string();
}

// Package information in one block that FreeContextBuffer frees.
PSecPkgInfoA KwNewPackageInfo()
{
    size_t bytes = sizeof(SecPkgInfoA) + sizeof(kKwPackage) + sizeof(kKwComment);
    char* block = static_cast<char*>(std::malloc(bytes));
    if (!block)
        return NULL;
    PSecPkgInfoA info = reinterpret_cast<PSecPkgInfoA>(block);
    char* name = block + sizeof(SecPkgInfoA);
    char* comment = name + sizeof(kKwPackage);
    std::memcpy(name, kKwPackage, sizeof(kKwPackage));
    std::memcpy(comment, kKwComment, sizeof(kKwComment));
    info->fCapabilities = SECPKG_FLAG_CONNECTION;
    info->wVersion = 1;
    info->wRPCID = 10;
    info->cbMaxToken = kKwMaxToken;
    info->Name = name;
    info->Comment = comment;
    return info;
}

PSecBuffer KwTokenBuffer(PSecBufferDesc aDesc)
{
    if (!aDesc || !aDesc->pBuffers)
        return NULL;
    for (ULONG i = 0; i < aDesc->cBuffers; ++i)
        if ((aDesc->pBuffers[i].BufferType & 0xFFFFu) == SECBUFFER_TOKEN)
            return &aDesc->pBuffers[i];
    return NULL;
}

std::string KwComputerName()
{
    char name[64] = {0};
    DWORD size = sizeof(name);
    return GetComputerNameA(name, &size) ? std::string(name) : std::string();
}

} // namespace

SECURITY_STATUS WINAPI QuerySecurityPackageInfoA(SEC_CHAR* aPackageName, PSecPkgInfoA* aInfo)
{
    if (!aInfo)
        return SEC_E_INTERNAL_ERROR;
    *aInfo = NULL;
    if (!aPackageName || std::strcmp(aPackageName, kKwPackage) != 0)
        return SEC_E_SECPKG_NOT_FOUND;
    *aInfo = KwNewPackageInfo();
    return *aInfo ? SEC_E_OK : SEC_E_INSUFFICIENT_MEMORY;
}

SECURITY_STATUS WINAPI EnumerateSecurityPackagesA(ULONG* aCount, PSecPkgInfoA* aPackages)
{
    if (!aCount || !aPackages)
        return SEC_E_INTERNAL_ERROR;
    *aPackages = KwNewPackageInfo();
    *aCount = *aPackages ? 1 : 0;
    return *aPackages ? SEC_E_OK : SEC_E_INSUFFICIENT_MEMORY;
}

SECURITY_STATUS WINAPI FreeContextBuffer(void* aBuffer)
{
    std::free(aBuffer);
    return SEC_E_OK;
}

SECURITY_STATUS WINAPI AcquireCredentialsHandleA(SEC_CHAR*, SEC_CHAR* aPackage, ULONG aCredentialUse, void*,
                                                 void* aAuthData, SEC_GET_KEY_FN, void*, PCredHandle aCredential,
                                                 PTimeStamp aExpiry)
{
    if (!aCredential)
        return SEC_E_INTERNAL_ERROR;
    if (!aPackage || std::strcmp(aPackage, kKwPackage) != 0)
        return SEC_E_SECPKG_NOT_FOUND;
    if (!(aCredentialUse & SECPKG_CRED_OUTBOUND))
        return SEC_E_UNSUPPORTED_FUNCTION; // this package only speaks as a client
    KwCredential credential;
    if (aAuthData) {
        const SEC_WINNT_AUTH_IDENTITY_A* identity = static_cast<const SEC_WINNT_AUTH_IDENTITY_A*>(aAuthData);
        if (!(identity->Flags & SEC_WINNT_AUTH_IDENTITY_ANSI))
            return SEC_E_UNSUPPORTED_FUNCTION;
        credential.m_credentials.m_user = KwText(identity->User, identity->UserLength);
        credential.m_credentials.m_domain = KwText(identity->Domain, identity->DomainLength);
        credential.m_credentials.m_password = KwText(identity->Password, identity->PasswordLength);
    } else {
        char user[256] = {0};
        DWORD size = sizeof(user);
        if (!GetUserNameA(user, &size))
            return SEC_E_NO_CREDENTIALS;
        credential.m_credentials.m_user = user;
        credential.m_credentials.m_domain = KwComputerName();
    }
    credential.m_credentials.m_workstation = KwComputerName();
    KwSspiState& state = SspiState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    ULONG_PTR id = state.m_next++;
    state.m_credentials[id] = credential;
    KwWipe(credential.m_credentials.m_password);
    aCredential->dwLower = id;
    aCredential->dwUpper = 0;
    if (aExpiry)
        aExpiry->QuadPart = 0x7FFFFFFFFFFFFFFFll;
    return SEC_E_OK;
}

SECURITY_STATUS WINAPI FreeCredentialsHandle(PCredHandle aCredential)
{
    if (!aCredential)
        return SEC_E_INVALID_HANDLE;
    KwSspiState& state = SspiState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    auto found = state.m_credentials.find(aCredential->dwLower);
    if (found == state.m_credentials.end())
        return SEC_E_INVALID_HANDLE;
    KwWipe(found->second.m_credentials.m_password);
    state.m_credentials.erase(found);
    return SEC_E_OK;
}

SECURITY_STATUS WINAPI InitializeSecurityContextA(PCredHandle aCredential, PCtxtHandle aContext, SEC_CHAR*, ULONG,
                                                  ULONG, ULONG, PSecBufferDesc aInput, ULONG, PCtxtHandle aNewContext,
                                                  PSecBufferDesc aOutput, ULONG* aContextAttr, PTimeStamp aExpiry)
{
    PSecBuffer output = KwTokenBuffer(aOutput);
    if (!output || !output->pvBuffer)
        return SEC_E_INTERNAL_ERROR;
    if (aContextAttr)
        *aContextAttr = 0;
    if (aExpiry)
        aExpiry->QuadPart = 0x7FFFFFFFFFFFFFFFll;
    KwSspiState& state = SspiState();
    std::unique_lock<std::mutex> guard(state.m_lock);
    std::string token;
    SECURITY_STATUS status;
    if (!aContext) {
        if (!aCredential || state.m_credentials.find(aCredential->dwLower) == state.m_credentials.end())
            return SEC_E_INVALID_HANDLE;
        if (!aNewContext)
            return SEC_E_INTERNAL_ERROR;
        token = KwNtlmNegotiateMessage();
        if (token.size() > output->cbBuffer)
            return SEC_E_BUFFER_TOO_SMALL;
        ULONG_PTR id = state.m_next++;
        state.m_contexts[id] = KwContext{aCredential->dwLower, false};
        aNewContext->dwLower = id;
        aNewContext->dwUpper = 0;
        status = SEC_I_CONTINUE_NEEDED;
    } else {
        auto context = state.m_contexts.find(aContext->dwLower);
        if (context == state.m_contexts.end() || context->second.m_bDone)
            return SEC_E_INVALID_HANDLE;
        auto credential = state.m_credentials.find(context->second.m_credential);
        if (credential == state.m_credentials.end())
            return SEC_E_INVALID_HANDLE;
        PSecBuffer input = KwTokenBuffer(aInput);
        KwNtlmChallenge challenge;
        if (!input || !input->pvBuffer ||
            !KwNtlmParseChallenge(std::string(static_cast<const char*>(input->pvBuffer), input->cbBuffer), challenge))
            return SEC_E_INVALID_TOKEN;
        KwNtlmCredentials credentials = credential->second.m_credentials;
        guard.unlock();
        BYTE clientChallenge[8];
        ULONGLONG time = 0;
        KwNtlmNextInputs(clientChallenge, time);
        token = KwNtlmAuthenticateMessage(challenge, credentials, clientChallenge, time);
        KwWipe(credentials.m_password);
        guard.lock();
        if (token.size() > output->cbBuffer)
            return SEC_E_BUFFER_TOO_SMALL;
        auto again = state.m_contexts.find(aContext->dwLower);
        if (again != state.m_contexts.end())
            again->second.m_bDone = true;
        if (aNewContext && aNewContext != aContext)
            *aNewContext = *aContext;
        status = SEC_E_OK;
    }
    std::memcpy(output->pvBuffer, token.data(), token.size());
    output->cbBuffer = static_cast<ULONG>(token.size());
    return status;
}

SECURITY_STATUS WINAPI CompleteAuthToken(PCtxtHandle, PSecBufferDesc)
{
    return SEC_E_OK;
}

SECURITY_STATUS WINAPI DeleteSecurityContext(PCtxtHandle aContext)
{
    if (!aContext)
        return SEC_E_INVALID_HANDLE;
    KwSspiState& state = SspiState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    return state.m_contexts.erase(aContext->dwLower) ? SEC_E_OK : SEC_E_INVALID_HANDLE;
}

int KwPlatformSspiOpenCredentials()
{
    KwSspiState& state = SspiState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    return static_cast<int>(state.m_credentials.size());
}

int KwPlatformSspiOpenContexts()
{
    KwSspiState& state = SspiState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    return static_cast<int>(state.m_contexts.size());
}
