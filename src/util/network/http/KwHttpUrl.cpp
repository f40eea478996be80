#include "http/KwHttpUrl.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

#include "internal/KwHttpTextCheck.h"
#include "KwLog.h"

const char* const CKwHttpUrl::s_pszSchemeHttp = "http";
const char* const CKwHttpUrl::s_pszSchemeHttps = "https";
const char* const CKwHttpUrl::s_pszSchemeFile = "file";

CKwHttpUrl::CKwHttpUrl() : m_wPort(0) {}

CKwHttpUrl::CKwHttpUrl(const CKwHttpUrl& aOther)
    : CKwReferenceControlT<CKwMutexNullSingleThread>(), m_strCachedSpec(aOther.m_strCachedSpec),
      m_strScheme(aOther.m_strScheme), m_strPath(aOther.m_strPath), m_strHost(aOther.m_strHost), m_wPort(aOther.m_wPort)
{}

CKwHttpUrl& CKwHttpUrl::operator=(const CKwHttpUrl& aOther)
{
    if (this != &aOther) {
        m_strCachedSpec = aOther.m_strCachedSpec;
        m_strScheme = aOther.m_strScheme;
        m_strPath = aOther.m_strPath;
        m_strHost = aOther.m_strHost;
        m_wPort = aOther.m_wPort;
    }
    return *this;
}

CKwHttpUrl::~CKwHttpUrl() {}

int CKwHttpUrl::Init(const CKwString& aUrl)
{
    CKwString::size_type nStart = aUrl.find_first_not_of(' ');
    if (nStart == CKwString::npos)
        return 0;
    const char* pszRest = aUrl.c_str() + nStart;
    size_t nRest = aUrl.size() - nStart;

    static const struct
    {
        const char* m_pszPrefix;
        const char* m_pszScheme;
    } s_Prefixes[] = {{"http://", s_pszSchemeHttp}, {"https://", s_pszSchemeHttps}, {"file://", s_pszSchemeFile}};
    const char* pszScheme = NULL;
    for (const auto& prefix : s_Prefixes) {
        size_t nLen = ::strlen(prefix.m_pszPrefix);
        if (nRest >= nLen && ::strncasecmp(pszRest, prefix.m_pszPrefix, nLen) == 0) {
            pszScheme = prefix.m_pszScheme;
            pszRest += nLen;
            nRest -= nLen;
            break;
        }
    }
    if (!pszScheme)
        return 0;
    m_strScheme = pszScheme;
    m_strCachedSpec.clear();

    CKwString strRest(pszRest, nRest);
    CKwString::size_type nSlash = strRest.find('/');

    if (m_strScheme != s_pszSchemeFile) {
        CKwString strNameAndPort = nSlash == CKwString::npos ? strRest : strRest.substr(0, nSlash);
        CKwString strPath = nSlash == CKwString::npos ? CKwString("/") : strRest.substr(nSlash);
        if (!SetNameAndPort(strNameAndPort))
            return 0;
        if (KwHttpHasControlChar(strPath, true) || KwHttpHasDotDotSegment(strPath, "/")) {
            KW_WARNING_TRACE_THIS("CKwHttpUrl::Init, unsafe path refused. url=" << aUrl);
            return 0;
        }
        SetPath(strPath);
        return 1;
    }

    CKwString strPath;
    if (nSlash == CKwString::npos) {
        strPath = strRest;
    } else {
        // "file:///C:/x" and "file://C:/x" name the drive path; "file://share/f" keeps its first part.
        CKwString::size_type nFrom = 0;
        if (nSlash >= 2 && strRest[nSlash - 1] == ':' && ::isalpha((unsigned char)strRest[nSlash - 2]))
            nFrom = nSlash - 2; // a drive letter and its colon
        else if (nSlash == 0 && strRest.size() > 1 && ::isalpha((unsigned char)strRest[1]))
            nFrom = 1;
        strPath = strRest.substr(nFrom);
    }
    for (char& c : strPath) {
        if (c == '/')
            c = '\\';
    }
    // A local path with spaces is ordinary; control bytes and ".." are not.
    if (KwHttpHasControlChar(strPath) || KwHttpHasDotDotSegment(strPath, "\\")) {
        KW_WARNING_TRACE_THIS("CKwHttpUrl::Init, unsafe file path refused. url=" << aUrl);
        return 0;
    }
    m_strPath = strPath;
    return 1;
}

void CKwHttpUrl::SetPortA(WORD aPort)
{
    m_wPort = aPort == 0 ? GetDefaultPort() : aPort;
    m_strCachedSpec.clear();
}

void CKwHttpUrl::SetPath(const CKwString& aPath)
{
    m_strPath = aPath.empty() ? CKwString("/") : aPath;
    m_strCachedSpec.clear();
}

int CKwHttpUrl::SetNameAndPort(const CKwString& aNameAndPort)
{
    if (aNameAndPort.empty())
        return 0;
    CKwString::size_type nColon = aNameAndPort.find(':');
    if (nColon == CKwString::npos) {
        m_strHost = aNameAndPort;
        SetPortA(0);
    } else {
        m_strHost = aNameAndPort.substr(0, nColon);
        SetPortA((WORD)::atoi(aNameAndPort.c_str() + nColon + 1));
    }
    if (m_strHost.empty())
        return 0;
    if (KwHttpHasControlChar(m_strHost, true)) {
        KW_WARNING_TRACE_THIS("CKwHttpUrl::SetNameAndPort, unsafe host refused. host=" << m_strHost);
        return 0;
    }
    m_strCachedSpec.clear();
    return 1;
}

CKwString CKwHttpUrl::GetNameAndPort(int aForcePort) const
{
    CKwString strText = m_strHost;
    if (aForcePort || m_wPort != GetDefaultPort()) {
        strText += ':';
        strText += std::to_string(m_wPort);
    }
    return strText;
}

CKwString CKwHttpUrl::GetAsciiSpec()
{
    if (m_strCachedSpec.empty()) {
        m_strCachedSpec.reserve(64);
        m_strCachedSpec = m_strScheme;
        m_strCachedSpec += "://";
        m_strCachedSpec += GetNameAndPort(0);
        if (m_strPath.empty() || m_strPath[0] != '/')
            m_strCachedSpec += '/';
        m_strCachedSpec += m_strPath;
    }
    return m_strCachedSpec;
}

WORD CKwHttpUrl::GetDefaultPort() const
{
    if (m_strScheme == s_pszSchemeHttp)
        return 80;
    if (m_strScheme == s_pszSchemeHttps)
        return 443;
    return 0;
}
