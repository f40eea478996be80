/*
 * Holds one proxy's address, kind and login texts behind an intrusive count that starts at 0, so
 * whoever creates an object with new takes the first reference with AddReference. The text form of
 * Init splits host from port and hands both to the three-argument form, which does the checking
 * and fills in defaults.
 */
#include "proxy/KwHttpProxyInfo.h"

#include <cstdlib>

#include "KwError.h"

CKwHttpProxyInfo::CKwHttpProxyInfo() : m_lReference(0), m_wPort(0), m_bFirstTryWithoutUserName(1), m_Type(HTTP_PROXY) {}

CKwHttpProxyInfo::CKwHttpProxyInfo(const CKwHttpProxyInfo& aOther)
    : m_lReference(0), m_strUserName(aOther.m_strUserName), m_strPassword(aOther.m_strPassword),
      m_strAuthScheme(aOther.m_strAuthScheme), m_strHostName(aOther.m_strHostName), m_wPort(aOther.m_wPort),
      m_bFirstTryWithoutUserName(aOther.m_bFirstTryWithoutUserName), m_Type(aOther.m_Type)
{}

// The count is left alone: it belongs to the holders of this object, not to the value being
// assigned.
CKwHttpProxyInfo& CKwHttpProxyInfo::operator=(const CKwHttpProxyInfo& aOther)
{
    if (this != &aOther) {
        m_strUserName = aOther.m_strUserName;
        m_strPassword = aOther.m_strPassword;
        m_strAuthScheme = aOther.m_strAuthScheme;
        m_strHostName = aOther.m_strHostName;
        m_wPort = aOther.m_wPort;
        m_bFirstTryWithoutUserName = aOther.m_bFirstTryWithoutUserName;
        m_Type = aOther.m_Type;
    }
    return *this;
}

CKwHttpProxyInfo::~CKwHttpProxyInfo() {}

int CKwHttpProxyInfo::Init(const CKwString& aHost, WORD aPort, PROXY_TYPE aType)
{
    CKwString::size_type nBegin = aHost.find_first_not_of(' ');
    CKwString::size_type nEnd = aHost.find_last_not_of(' ');
    // A host of spaces alone gives npos, which substr must not receive. For " a b " the bounds are
    // 1 and 3, so three characters, "a b", remain.
    m_strHostName = nBegin == CKwString::npos ? CKwString() : aHost.substr(nBegin, nEnd - nBegin + 1);
    if (m_strHostName.empty())
        return KW_ERROR_INVALID_ARG;
    m_Type = aType;
    // Relies on the enum's order: HTTP_PROXY and HTTPS_PROXY lie below SOCKS_PROXY and get 80,
    // while SOCKS_PROXY and SOCKS5_PROXY get 1080.
    m_wPort = aPort != 0 ? aPort : (WORD)(aType < SOCKS_PROXY ? 80 : 1080);
    m_strAuthScheme.clear();
    return KW_OK;
}

int CKwHttpProxyInfo::Init(const CKwString& aHostAndPort, PROXY_TYPE aType)
{
    CKwString::size_type nColon = aHostAndPort.find(':');
    if (nColon == CKwString::npos)
        return Init(aHostAndPort, 0, aType);
    // "proxy:8080" splits at index 5 into "proxy" and 8080. With "proxy:" atoi yields 0, so the
    // type's default port applies.
    return Init(aHostAndPort.substr(0, nColon), (WORD)::atoi(aHostAndPort.c_str() + nColon + 1), aType);
}

int CKwHttpProxyInfo::Equal(const CKwHttpProxyInfo& aOther) const
{
    if (this == &aOther)
        return 1;
    return m_strHostName == aOther.m_strHostName && m_wPort == aOther.m_wPort ? 1 : 0;
}

DWORD CKwHttpProxyInfo::AddReference()
{
    return (DWORD)InterlockedIncrement(&m_lReference);
}

DWORD CKwHttpProxyInfo::ReleaseReference()
{
    // The result is kept in a local because the object may be gone after OnReferenceDestroy, and
    // m_lReference with it.
    LONG lCount = InterlockedDecrement(&m_lReference);
    if (lCount == 0)
        OnReferenceDestroy();
    return (DWORD)(lCount < 0 ? 0 : lCount);
}

void CKwHttpProxyInfo::OnReferenceDestroy()
{
    delete this;
}
