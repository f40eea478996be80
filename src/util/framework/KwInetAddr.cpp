/*
 * Holds an IPv4 address and port in a socket address, with a host name beside it while that name
 * still waits to be resolved. Setting an address tries the text as a dotted address first and goes
 * to the DNS manager only when that fails. Success on either path stores the address and clears
 * the name. Address and port are kept in network byte order, and the port is converted when set
 * and read.
 */
#include "KwInetAddr.h"

#include <cstdlib>
#include <cstring>

#include "KwDebug.h"
#include "KwDnsManager.h"
#include "KwError.h"
#include "KwLog.h"

CKwInetAddr CKwInetAddr::s_kwInetAddrNull;

CKwInetAddr::CKwInetAddr()
{
    Set(NULL, 0);
}

CKwInetAddr::CKwInetAddr(const char* aHostName, WORD aPort)
{
    Set(aHostName, aPort);
}

CKwInetAddr::CKwInetAddr(const char* aIpAddrAndPort)
{
    // Set (text) leaves the address alone on some failures: start from the null address.
    Set(NULL, 0);
    Set(aIpAddrAndPort);
}

CKwInetAddr::CKwInetAddr(const CKwInetAddr& aOther)
{
    std::memcpy(&m_SockAddr, &aOther.m_SockAddr, sizeof(m_SockAddr));
    m_strHostName = aOther.m_strHostName;
}

CKwInetAddr& CKwInetAddr::operator=(const CKwInetAddr& aOther)
{
    if (this != &aOther) {
        std::memcpy(&m_SockAddr, &aOther.m_SockAddr, sizeof(m_SockAddr));
        m_strHostName = aOther.m_strHostName;
    }
    return *this;
}

int CKwInetAddr::Set(const char* aHostName, WORD aPort)
{
    std::memset(&m_SockAddr, 0, sizeof(m_SockAddr));
    m_SockAddr.sin_family = AF_INET;
    m_SockAddr.sin_port = htons(aPort);

    if (SetIpAddrByString(aHostName) == KW_OK)
        return KW_OK;

    m_strHostName = aHostName;
    return TryResolve();
}

int CKwInetAddr::Set(const char* aIpAddrAndPort)
{
    KW_ASSERTE_RETURN(aIpAddrAndPort, KW_ERROR_INVALID_ARG);

    const char* pColon = std::strchr(aIpAddrAndPort, ':');
    size_t nAddrLen;
    WORD wPort = 0;
    if (pColon) {
        nAddrLen = (size_t)(pColon - aIpAddrAndPort);
        wPort = (WORD)std::atoi(pColon + 1);
    } else {
        KW_WARNING_TRACE("CKwInetAddr::Set, unknow aIpAddrAndPort=" << aIpAddrAndPort);
        nAddrLen = std::strlen(aIpAddrAndPort);
    }

    char szBuf[256];
    // At most 255 characters fit, as the last byte is needed for the terminator.
    KW_ASSERTE_RETURN((size_t)nAddrLen < sizeof(szBuf), KW_ERROR_NOT_AVAILABLE);
    std::memcpy(szBuf, aIpAddrAndPort, nAddrLen);
    szBuf[nAddrLen] = '\0';
    return Set(szBuf, wPort);
}

// On failure neither the address nor the host name changes, which lets Set go on to resolve the
// text as a name.
int CKwInetAddr::SetIpAddrByString(const char* aIpAddr)
{
    DWORD dwIp = 0;
    if (!IpAddrStringTo4Bytes(aIpAddr, dwIp))
        return KW_ERROR_FAILURE;
    m_SockAddr.sin_addr.s_addr = dwIp;
    m_strHostName.clear();
    return KW_OK;
}

int CKwInetAddr::SetIpAddrBy4Bytes(DWORD aIpAddr, BOOL aIsNetworkOrder)
{
    m_strHostName.clear();
    m_SockAddr.sin_addr.s_addr = aIsNetworkOrder ? aIpAddr : htonl(aIpAddr);
    return KW_OK;
}

int CKwInetAddr::SetPortA(WORD aPort)
{
    m_SockAddr.sin_port = htons(aPort);
    return KW_OK;
}

int CKwInetAddr::TryResolve()
{
    KW_ASSERTE_RETURN(!IsResolved(), KW_OK);

    CKwDnsManager* pManager = CKwDnsManager::Instance();
    if (!pManager) {
        KW_ERROR_TRACE("CKwInetAddr::TryResolve, no resolver. host=" << m_strHostName);
        return KW_ERROR_FAILURE;
    }
    CKwDnsRecord* pRecord = NULL;
    // Any result but KW_OK goes back to the caller with the host name kept, so resolving can be
    // tried again.
    int rv = pManager->AsyncResolve(pRecord, m_strHostName, NULL, 0, NULL);
    if (rv == KW_OK) {
        // A resolved record without addresses gives INADDR_NONE.
        m_SockAddr.sin_addr.s_addr = pRecord ? pRecord->GetFirstIpAddr() : INADDR_NONE;
        m_strHostName.clear();
        if (pRecord)
            pRecord->ReleaseReference();
    }
    return rv;
}

WORD CKwInetAddr::GetPort() const
{
    return ntohs(m_SockAddr.sin_port);
}

// In network byte order, unlike GetPort, which converts to host order.
DWORD CKwInetAddr::GetIpAddrIn4Bytes() const
{
    return m_SockAddr.sin_addr.s_addr;
}

CKwString CKwInetAddr::GetHostName() const
{
    return m_strHostName;
}

CKwString CKwInetAddr::GetIpDisplayName() const
{
    if (!IsResolved())
        return m_strHostName;
    return IpAddr4BytesToString(m_SockAddr.sin_addr.s_addr);
}

bool CKwInetAddr::operator==(const CKwInetAddr& aRight) const
{
    return m_SockAddr.sin_family == aRight.m_SockAddr.sin_family && m_SockAddr.sin_port == aRight.m_SockAddr.sin_port &&
           m_SockAddr.sin_addr.s_addr == aRight.m_SockAddr.sin_addr.s_addr;
}

bool CKwInetAddr::operator<(const CKwInetAddr& aRight) const
{
    if (m_SockAddr.sin_addr.s_addr != aRight.m_SockAddr.sin_addr.s_addr)
        return (DWORD)m_SockAddr.sin_addr.s_addr < (DWORD)aRight.m_SockAddr.sin_addr.s_addr;
    return (WORD)m_SockAddr.sin_port < (WORD)aRight.m_SockAddr.sin_port;
}

// Returns 1 for success and 0 for failure, not a KW_ code.
int CKwInetAddr::IpAddrStringTo4Bytes(const char* aIpStr, DWORD& aIpDword)
{
    aIpDword = 0;
    if (!aIpStr || !*aIpStr)
        return 1;
    aIpDword = inet_addr(aIpStr);
    // The parser's failure value is also the value of the broadcast address.
    if (aIpDword != INADDR_NONE || std::strcmp(aIpStr, "255.255.255.255") == 0)
        return 1;
    return 0;
}

CKwString CKwInetAddr::IpAddr4BytesToString(DWORD aIpAddr)
{
    in_addr addr;
    addr.s_addr = aIpAddr;
    const char* pText = inet_ntoa(addr);
    return pText ? CKwString(pText) : CKwString();
}
