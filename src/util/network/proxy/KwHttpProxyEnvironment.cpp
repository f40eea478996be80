#include "proxy/KwHttpProxyEnvironment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "KwError.h"
#include "KwLog.h"

namespace {

enum
{
    kSlotHttps = 0,
    kSlotHttp = 1,
    kSlotSocks = 2,
    kSlotCount = 3
};

bool KwIsControlOrBlank(unsigned char aChar)
{
    return aChar <= 0x20 || aChar == 0x7F;
}

CKwString KwLower(const CKwString& aText)
{
    CKwString out = aText;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int KwHexValue(char aChar)
{
    if (aChar >= '0' && aChar <= '9')
        return aChar - '0';
    if (aChar >= 'a' && aChar <= 'f')
        return aChar - 'a' + 10;
    if (aChar >= 'A' && aChar <= 'F')
        return aChar - 'A' + 10;
    return -1;
}

// "%XX" escapes decoded; false for a broken escape or a control character in the result (it would reach a header).
bool KwPercentDecode(const CKwString& aText, CKwString& aOut)
{
    aOut.clear();
    for (size_t i = 0; i < aText.size(); ++i) {
        char c = aText[i];
        if (c == '%') {
            if (i + 2 >= aText.size())
                return false;
            int nHigh = KwHexValue(aText[i + 1]);
            int nLow = KwHexValue(aText[i + 2]);
            if (nHigh < 0 || nLow < 0)
                return false;
            c = static_cast<char>(nHigh * 16 + nLow);
            i += 2;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
        aOut.push_back(c);
    }
    return true;
}

void KwWipe(CKwString& aSecret)
{
    std::fill(aSecret.begin(), aSecret.end(), '\0');
    aSecret.clear();
}

bool KwIsIPv4(const CKwString& aHost)
{
    int nParts = 0;
    size_t nDigits = 0;
    for (char c : aHost) {
        if (c == '.') {
            if (nDigits == 0)
                return false;
            ++nParts;
            nDigits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++nDigits > 3)
                return false;
        } else {
            return false;
        }
    }
    return nDigits > 0 && nParts == 3;
}

CKwString KwWithoutTrailingDots(CKwString aName)
{
    while (!aName.empty() && aName.back() == '.')
        aName.pop_back();
    return aName;
}

} // namespace

CKwHttpProxyEnvironment::CKwHttpProxyEnvironment(Lookup aLookup) : m_Lookup(std::move(aLookup)) {}

CKwHttpProxyEnvironment::~CKwHttpProxyEnvironment()
{
    for (CProxy& proxy : m_Proxies)
        KwWipe(proxy.m_strPassword);
}

const char* CKwHttpProxyEnvironment::Get(const char* aLower, const char* aUpper) const
{
    auto lookup = [this](const char* aName) -> const char* { return m_Lookup ? m_Lookup(aName) : std::getenv(aName); };
    const char* pValue = lookup(aLower);
    if (!pValue && aUpper)
        pValue = lookup(aUpper);
    return pValue && *pValue ? pValue : NULL;
}

int CKwHttpProxyEnvironment::ParseProxyUrl(const CKwString& aValue, CProxy& aProxy, const char*& aWhy)
{
    aWhy = "";
    aProxy.m_Type = CKwHttpProxyInfo::HTTP_PROXY;
    aProxy.m_strHost.clear();
    aProxy.m_wPort = 0;
    KwWipe(aProxy.m_strUserName);
    KwWipe(aProxy.m_strPassword);
    auto refuse = [&](const char* aReason) {
        aWhy = aReason;
        aProxy.m_strHost.clear();
        KwWipe(aProxy.m_strUserName);
        KwWipe(aProxy.m_strPassword);
        return KW_ERROR_INVALID_ARG;
    };
    for (char c : aValue)
        if (KwIsControlOrBlank(static_cast<unsigned char>(c)))
            return refuse("a control character or blank");

    CKwString strRest = aValue;
    size_t nScheme = strRest.find("://");
    if (nScheme != CKwString::npos) {
        CKwString strScheme = KwLower(strRest.substr(0, nScheme));
        if (strScheme == "http")
            aProxy.m_Type = CKwHttpProxyInfo::HTTP_PROXY;
        else if (strScheme == "socks4" || strScheme == "socks4a" || strScheme == "socks")
            aProxy.m_Type = CKwHttpProxyInfo::SOCKS_PROXY;
        else if (strScheme == "socks5" || strScheme == "socks5h")
            aProxy.m_Type = CKwHttpProxyInfo::SOCKS5_PROXY;
        else if (strScheme == "https")
            return refuse("TLS to the proxy is not supported");
        else
            return refuse("an unknown scheme");
        strRest = strRest.substr(nScheme + 3);
    }
    if (!strRest.empty() && strRest.back() == '/')
        strRest.pop_back();
    if (strRest.find_first_of("/?#") != CKwString::npos)
        return refuse("a path");

    size_t nAt = strRest.rfind('@');
    if (nAt != CKwString::npos) {
        CKwString strUserInfo = strRest.substr(0, nAt);
        size_t nColon = strUserInfo.find(':');
        CKwString strUser = strUserInfo.substr(0, nColon);
        CKwString strPassword = nColon == CKwString::npos ? CKwString() : strUserInfo.substr(nColon + 1);
        bool bDecoded =
            KwPercentDecode(strUser, aProxy.m_strUserName) && KwPercentDecode(strPassword, aProxy.m_strPassword);
        KwWipe(strPassword);
        KwWipe(strUserInfo);
        if (!bDecoded)
            return refuse("a broken escape or a control character in the credentials");
        if (aProxy.m_strUserName.empty())
            return refuse("credentials without a user name");
        strRest = strRest.substr(nAt + 1);
    }

    if (!strRest.empty() && strRest[0] == '[')
        return refuse("an IPv6 host");
    size_t nColon = strRest.find(':');
    if (nColon != CKwString::npos && strRest.find(':', nColon + 1) != CKwString::npos)
        return refuse("an IPv6 host");
    CKwString strHost = strRest.substr(0, nColon);
    if (strHost.empty())
        return refuse("no host");
    for (char c : strHost)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
            return refuse("a character that no host name has");
    long lPort = 0;
    if (nColon != CKwString::npos) {
        CKwString strPort = strRest.substr(nColon + 1);
        if (strPort.empty() || strPort.size() > 5 || strPort.find_first_not_of("0123456789") != CKwString::npos)
            return refuse("a port outside 1..65535");
        lPort = std::strtol(strPort.c_str(), NULL, 10);
        if (lPort < 1 || lPort > 65535)
            return refuse("a port outside 1..65535");
    }
    aProxy.m_strHost = strHost;
    aProxy.m_wPort = lPort != 0 ? static_cast<WORD>(lPort)
                                : static_cast<WORD>(aProxy.m_Type < CKwHttpProxyInfo::SOCKS_PROXY ? 80 : 1080);
    return KW_OK;
}

CKwString CKwHttpProxyEnvironment::Masked(const CKwString& aValue)
{
    size_t nScheme = aValue.find("://");
    size_t nStart = nScheme == CKwString::npos ? 0 : nScheme + 3;
    size_t nAt = aValue.rfind('@');
    CKwString strOut =
        nAt == CKwString::npos || nAt < nStart ? aValue : aValue.substr(0, nStart) + "***" + aValue.substr(nAt);
    // A line feed in a value must not start a log line of its own.
    for (char& c : strOut)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return strOut;
}

int CKwHttpProxyEnvironment::Read()
{
    m_strManual.clear();
    m_strByPass.clear();
    for (CProxy& proxy : m_Proxies)
        KwWipe(proxy.m_strPassword);
    m_Proxies.clear();

    const bool bCgi = (m_Lookup ? m_Lookup("REQUEST_METHOD") : std::getenv("REQUEST_METHOD")) != NULL;
    struct CVariable
    {
        const char* m_szLower;
        const char* m_szUpper;
        int m_nSlot;
    };
    // Most specific first: all_proxy only fills what the others left.
    const CVariable variables[] = {
        {"https_proxy", "HTTPS_PROXY", kSlotHttps},
        {"http_proxy", "HTTP_PROXY", kSlotHttp},
        {"all_proxy", "ALL_PROXY", kSlotHttp},
    };
    CKwString entries[kSlotCount];
    for (const CVariable& variable : variables) {
        const char* pLower = m_Lookup ? m_Lookup(variable.m_szLower) : std::getenv(variable.m_szLower);
        const char* pName = pLower ? variable.m_szLower : variable.m_szUpper;
        const char* pValue = Get(variable.m_szLower, variable.m_szUpper);
        if (!pValue)
            continue;
        if (bCgi && !pLower && variable.m_nSlot == kSlotHttp && std::strcmp(pName, "HTTP_PROXY") == 0) {
            KW_WARNING_TRACE("CKwHttpProxyEnvironment::Read, HTTP_PROXY passed over in a CGI program.");
            continue;
        }
        CProxy proxy;
        const char* pWhy = "";
        if (ParseProxyUrl(pValue, proxy, pWhy) != KW_OK) {
            KW_ERROR_TRACE("CKwHttpProxyEnvironment::Read, " << pName << " refused, " << pWhy << ": "
                                                             << Masked(pValue));
            continue;
        }
        bool bSocks = proxy.m_Type == CKwHttpProxyInfo::SOCKS_PROXY || proxy.m_Type == CKwHttpProxyInfo::SOCKS5_PROXY;
        int nSlot = bSocks ? kSlotSocks : variable.m_nSlot;
        bool bNamed = std::any_of(m_Proxies.begin(), m_Proxies.end(), [&proxy](const CProxy& aOther) {
            return aOther.m_strHost == proxy.m_strHost && aOther.m_wPort == proxy.m_wPort;
        });
        if (!entries[nSlot].empty() || bNamed) {
            KW_INFO_TRACE("CKwHttpProxyEnvironment::Read, " << pName << " passed over, its kind or proxy is named.");
            KwWipe(proxy.m_strPassword);
            continue;
        }
        if (bSocks && !proxy.m_strUserName.empty()) {
            KW_WARNING_TRACE("CKwHttpProxyEnvironment::Read, " << pName
                                                               << " names credentials for a SOCKS proxy; "
                                                                  "they are not used.");
            KwWipe(proxy.m_strUserName);
            KwWipe(proxy.m_strPassword);
        }
        const char* pPrefix = proxy.m_Type == CKwHttpProxyInfo::SOCKS5_PROXY  ? "socks5="
                              : proxy.m_Type == CKwHttpProxyInfo::SOCKS_PROXY ? "socks="
                              : nSlot == kSlotHttps                           ? "https="
                                                                              : "http=";
        entries[nSlot] = pPrefix + proxy.m_strHost + ":" + std::to_string(proxy.m_wPort);
        m_Proxies.push_back(proxy);
        KwWipe(proxy.m_strPassword);
    }
    for (const CKwString& entry : entries) {
        if (entry.empty())
            continue;
        if (!m_strManual.empty())
            m_strManual += ";";
        m_strManual += entry;
    }

    if (const char* pNoProxy = Get("no_proxy", "NO_PROXY")) {
        CKwString strNoProxy = pNoProxy;
        bool bControl = std::any_of(strNoProxy.begin(), strNoProxy.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
        });
        if (bControl)
            KW_ERROR_TRACE(
                "CKwHttpProxyEnvironment::Read, no_proxy refused, a control character: " << Masked(strNoProxy));
        else
            m_strByPass = strNoProxy;
    }
    return m_strManual.empty() ? 0 : 1;
}

int CKwHttpProxyEnvironment::TakeCredentials(const CKwString& aHost, WORD aPort, CKwString& aUserName,
                                             CKwString& aPassword)
{
    for (CProxy& proxy : m_Proxies) {
        if (proxy.m_strHost == aHost && proxy.m_wPort == aPort && !proxy.m_strUserName.empty()) {
            aUserName = proxy.m_strUserName;
            aPassword = proxy.m_strPassword;
            KwWipe(proxy.m_strUserName);
            KwWipe(proxy.m_strPassword);
            return 1;
        }
    }
    return 0;
}

bool CKwHttpProxyEnvironment::IsNoProxy(const CKwString& aNoProxy, const CKwString& aHost, WORD aPort)
{
    const CKwString strHost = KwWithoutTrailingDots(KwLower(aHost));
    if (strHost.empty())
        return false;
    const bool bIp = KwIsIPv4(strHost);
    size_t nAt = 0;
    while (nAt < aNoProxy.size()) {
        size_t nEnd = aNoProxy.find_first_of(", \t", nAt);
        if (nEnd == CKwString::npos)
            nEnd = aNoProxy.size();
        CKwString strEntry = aNoProxy.substr(nAt, nEnd - nAt);
        nAt = nEnd + 1;
        if (strEntry == "*")
            return true;
        size_t nColon = strEntry.rfind(':');
        if (nColon != CKwString::npos && strEntry.find(':') == nColon && nColon + 1 < strEntry.size() &&
            strEntry.find_first_not_of("0123456789", nColon + 1) == CKwString::npos) {
            long lPort = std::strtol(strEntry.c_str() + nColon + 1, NULL, 10);
            if (lPort != aPort)
                continue;
            strEntry.erase(nColon);
        }
        size_t nName = strEntry.find_first_not_of('.');
        CKwString strName =
            nName == CKwString::npos ? CKwString() : KwWithoutTrailingDots(KwLower(strEntry.substr(nName)));
        if (strName.empty())
            continue;
        if (strHost == strName)
            return true;
        if (!bIp && strHost.size() > strName.size() &&
            strHost.compare(strHost.size() - strName.size(), strName.size(), strName) == 0 &&
            strHost[strHost.size() - strName.size() - 1] == '.')
            return true;
    }
    return false;
}
