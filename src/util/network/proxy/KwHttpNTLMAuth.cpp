#include "proxy/KwHttpNTLMAuth.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwUtils.h"

namespace {

// The library and its functions, shared by every NTLM authenticator.
struct KwSspiLibrary
{
    std::mutex m_lock;
    HMODULE m_hLibrary = NULL;
    FREE_CREDENTIALS_HANDLE_FN m_pFreeCredentialsHandle = NULL;
    QUERY_SECURITY_PACKAGE_INFO_FN_A m_pQuerySecurityPackageInfo = NULL;
    ACQUIRE_CREDENTIALS_HANDLE_FN_A m_pAcquireCredentialsHandle = NULL;
    FREE_CONTEXT_BUFFER_FN m_pFreeContextBuffer = NULL;
    INITIALIZE_SECURITY_CONTEXT_FN_A m_pInitializeSecurityContext = NULL;
    COMPLETE_AUTH_TOKEN_FN m_pCompleteAuthToken = NULL;
    ENUMERATE_SECURITY_PACKAGES_FN_A m_pEnumerateSecurityPackages = NULL;
    DELETE_SECURITY_CONTEXT_FN m_pDeleteSecurityContext = NULL;
    ULONG m_cbMaxToken = 0;
    char m_szComputerName[16] = {0};
};

KwSspiLibrary& KwSspi()
{
    static KwSspiLibrary* library = new KwSspiLibrary;
    return *library;
}

void KwForget(KwSspiLibrary& aLibrary)
{
    FreeLibrary(aLibrary.m_hLibrary);
    aLibrary.m_hLibrary = NULL;
}

} // namespace

CKwHttpNTLMAuth::CKwHttpNTLMAuth()
    : IKwHttpAuthenticator(2), m_bFirstStep(1), m_hCredentials{0, 0}, m_bHaveCredentials(0),
      m_cbMaxToken(0), m_hContext{0, 0}, m_bHaveContext(0), m_bEncode(1)
{}

CKwHttpNTLMAuth::~CKwHttpNTLMAuth()
{
    KwSspiLibrary& library = KwSspi();
    // The context is given back too: each authentication would otherwise keep one for the life of the process.
    if (m_bHaveContext && library.m_pDeleteSecurityContext)
        library.m_pDeleteSecurityContext(&m_hContext);
    if (m_bHaveCredentials && library.m_pFreeCredentialsHandle)
        library.m_pFreeCredentialsHandle(&m_hCredentials);
}

int CKwHttpNTLMAuth::InitAuthorizationHeader()
{
    KwSspiLibrary& library = KwSspi();
    std::lock_guard<std::mutex> guard(library.m_lock);
    if (library.m_hLibrary)
        return 1;
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version))
        return 0;
    const char* pszDLL = NULL;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT)
        pszDLL = "security.dll";
    else if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        pszDLL = "secur32.dll";
    else
        return 0;
    library.m_hLibrary = LoadLibraryA(pszDLL);
    if (!library.m_hLibrary) {
        KW_ERROR_TRACE_THIS("CKwHttpNTLMAuth::InitAuthorizationHeader, LoadLibrary failed! lpszDLL=" << pszDLL);
        return 0;
    }
    HMODULE h = library.m_hLibrary;
    library.m_pFreeCredentialsHandle =
        reinterpret_cast<FREE_CREDENTIALS_HANDLE_FN>(GetProcAddress(h, "FreeCredentialsHandle"));
    library.m_pQuerySecurityPackageInfo =
        reinterpret_cast<QUERY_SECURITY_PACKAGE_INFO_FN_A>(GetProcAddress(h, "QuerySecurityPackageInfoA"));
    library.m_pAcquireCredentialsHandle =
        reinterpret_cast<ACQUIRE_CREDENTIALS_HANDLE_FN_A>(GetProcAddress(h, "AcquireCredentialsHandleA"));
    library.m_pFreeContextBuffer = reinterpret_cast<FREE_CONTEXT_BUFFER_FN>(GetProcAddress(h, "FreeContextBuffer"));
    library.m_pInitializeSecurityContext =
        reinterpret_cast<INITIALIZE_SECURITY_CONTEXT_FN_A>(GetProcAddress(h, "InitializeSecurityContextA"));
    library.m_pCompleteAuthToken = reinterpret_cast<COMPLETE_AUTH_TOKEN_FN>(GetProcAddress(h, "CompleteAuthToken"));
    library.m_pEnumerateSecurityPackages =
        reinterpret_cast<ENUMERATE_SECURITY_PACKAGES_FN_A>(GetProcAddress(h, "EnumerateSecurityPackagesA"));
    library.m_pDeleteSecurityContext =
        reinterpret_cast<DELETE_SECURITY_CONTEXT_FN>(GetProcAddress(h, "DeleteSecurityContext"));
    if (!library.m_pFreeCredentialsHandle || !library.m_pQuerySecurityPackageInfo ||
        !library.m_pAcquireCredentialsHandle || !library.m_pFreeContextBuffer ||
        !library.m_pInitializeSecurityContext || !library.m_pEnumerateSecurityPackages) {
        KW_ERROR_TRACE_THIS("CKwHttpNTLMAuth::InitAuthorizationHeader, LoadLibrary failed! lpszDLL=" << pszDLL);
        KwForget(library);
        return 0;
    }
    PSecPkgInfoA pInfo = NULL;
    char szPackage[] = "NTLM";
    SECURITY_STATUS ss = library.m_pQuerySecurityPackageInfo(szPackage, &pInfo);
    if (ss != SEC_E_OK) {
        KW_ERROR_TRACE_THIS("CKwHttpNTLMAuth::InitAuthorizationHeader, QuerySecurityPackageInfo failed! ss=" << ss);
        KwForget(library);
        return 0;
    }
    library.m_cbMaxToken = pInfo->cbMaxToken;
    library.m_pFreeContextBuffer(pInfo);
    return 1;
}

CKwString CKwHttpNTLMAuth::do_GenerateCredentials(IKwChannelHttpClient* aChannel, const char* aChallenge,
                                                  const char* aUserName, const char* aPassword)
{
    KW_ASSERTE_RETURN(aChannel && aChallenge && aUserName, CKwString());
    KW_INFO_TRACE_THIS("CKwHttpNTLMAuth::do_GenerateCredentials, aUsername=" << aUserName
                                                                             << " aChallenge=" << aChallenge);
    if (::strncasecmp(aChallenge, "NTLM", 4) != 0 || !InitAuthorizationHeader())
        return CKwString();
    KwSspiLibrary& library = KwSspi();
    if (!library.m_szComputerName[0]) {
        DWORD dwSize = sizeof(library.m_szComputerName);
        GetComputerNameA(library.m_szComputerName, &dwSize);
    }

    const char* pToken = aChallenge + 4;
    while (*pToken == ' ' || *pToken == '\t')
        ++pToken;
    CKwString strInput;
    if (*pToken)
        KwBase64Decode(pToken, strInput);

    if (m_bFirstStep) {
        CKwString strUser = aUserName;
        CKwString strDomain;
        CKwString strPassword = aPassword ? aPassword : "";
        SEC_WINNT_AUTH_IDENTITY_A identity;
        std::memset(&identity, 0, sizeof(identity));
        if (!strUser.empty()) {
            CKwString::size_type nSlash = strUser.find('\\');
            if (nSlash != CKwString::npos) {
                strDomain = strUser.substr(0, nSlash);
                strUser = strUser.substr(nSlash + 1);
            } else {
                strDomain = library.m_szComputerName;
            }
            identity.User = reinterpret_cast<unsigned char*>(&strUser[0]);
            identity.UserLength = static_cast<ULONG>(strUser.size());
            identity.Domain = reinterpret_cast<unsigned char*>(&strDomain[0]);
            identity.DomainLength = static_cast<ULONG>(strDomain.size());
            identity.Password = reinterpret_cast<unsigned char*>(&strPassword[0]);
            identity.PasswordLength = static_cast<ULONG>(strPassword.size());
            identity.Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;
        }
        char szPackage[] = "NTLM";
        TimeStamp expiry;
        SECURITY_STATUS ss = library.m_pAcquireCredentialsHandle(NULL, szPackage, SECPKG_CRED_OUTBOUND, NULL,
                                                                 strUser.empty() ? NULL : &identity, NULL, NULL,
                                                                 &m_hCredentials, &expiry);
        std::fill(strPassword.begin(), strPassword.end(), '\0');
        if (ss != SEC_E_OK) {
            KW_ERROR_TRACE_THIS("CKwHttpNTLMAuth::do_GenerateCredentials, AcquireCredentialsHandle failed! ss=" << ss);
            return CKwString();
        }
        m_bHaveCredentials = 1;
        m_cbMaxToken = library.m_cbMaxToken;
    } else if (strInput.empty()) {
        return CKwString();
    }

    std::vector<char> output(m_cbMaxToken ? m_cbMaxToken : 1);
    SecBuffer outBuffer = {m_cbMaxToken, SECBUFFER_TOKEN, output.data()};
    SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, &outBuffer};
    SecBuffer inBuffer = {static_cast<ULONG>(strInput.size()), SECBUFFER_TOKEN, &strInput[0]};
    SecBufferDesc inDesc = {SECBUFFER_VERSION, 1, &inBuffer};
    char szTarget[] = "InetSvcs";
    ULONG ulAttributes = 0;
    TimeStamp expiry;
    SECURITY_STATUS ss = library.m_pInitializeSecurityContext(
        &m_hCredentials, m_bFirstStep ? NULL : &m_hContext, szTarget, 0, 0, SECURITY_NATIVE_DREP,
        m_bFirstStep ? NULL : &inDesc, 0, &m_hContext, &outDesc, &ulAttributes, &expiry);
    if (ss < 0) {
        KW_ERROR_TRACE_THIS("CKwHttpNTLMAuth::do_GenerateCredentials, InitializeSecurityContext failed! ss="
                            << (ss == SEC_E_LOGON_DENIED ? 1326 : ss));
        return CKwString();
    }
    m_bHaveContext = 1;
    if (ss == SEC_I_COMPLETE_NEEDED || ss == SEC_I_COMPLETE_AND_CONTINUE) {
        if (!library.m_pCompleteAuthToken)
            return CKwString();
        ss = library.m_pCompleteAuthToken(&m_hContext, &outDesc);
        if (ss < 0) {
            KW_ERROR_TRACE_THIS("CKwHttpNTLMAuth::do_GenerateCredentials, CompleteAuthToken failed! ss=" << ss);
            return CKwString();
        }
    }
    CKwString strEncoded;
    KwBase64Encode(reinterpret_cast<const unsigned char*>(output.data()), outBuffer.cbBuffer, strEncoded);
    m_bFirstStep = 0;
    return "NTLM " + strEncoded;
}
