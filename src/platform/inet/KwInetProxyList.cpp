#include "internal/KwInetProxyList.h"

#include <atomic>
#include <cstdio>

#include "KwPlatformErrors.h"
#include "KwPlatformRegistry.h"

namespace {

std::string Lower(std::string aText)
{
    for (char& c : aText) {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return aText;
}

std::vector<std::string> Words(const std::string& aText)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : aText + " ") {
        if (c == ' ' || c == ';' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::string WithoutScheme(const std::string& aValue)
{
    size_t sep = aValue.find("://");
    return sep == std::string::npos ? aValue : aValue.substr(sep + 3);
}

// "*" matches any run of characters; letters in any case.
bool Matches(const char* aPattern, const char* aText)
{
    if (*aPattern == '\0')
        return *aText == '\0';
    if (*aPattern == '*')
        return Matches(aPattern + 1, aText) || (*aText != '\0' && Matches(aPattern, aText + 1));
    return *aText != '\0' && *aPattern == *aText && Matches(aPattern + 1, aText + 1);
}

bool QueryText(HKEY aKey, const char* aName, std::string& aValue)
{
    char buf[2048] = {0};
    DWORD dwSize = sizeof(buf) - 1;
    DWORD dwType = 0;
    if (RegQueryValueExA(aKey, aName, NULL, &dwType, reinterpret_cast<LPBYTE>(buf), &dwSize) != ERROR_SUCCESS)
        return false;
    aValue = buf;
    return true;
}

} // namespace

void CKwInetProxyList::Set(const std::string& aList, const std::string& aBypass)
{
    *this = CKwInetProxyList();
    for (const std::string& entry : Words(aList)) {
        size_t eq = entry.find('=');
        if (eq == std::string::npos) {
            m_strAll = "http://" + WithoutScheme(entry);
            continue;
        }
        std::string name = Lower(entry.substr(0, eq));
        std::string hostPort = WithoutScheme(entry.substr(eq + 1));
        if (hostPort.empty())
            continue;
        if (name == "http")
            m_strHttp = "http://" + hostPort;
        else if (name == "https")
            m_strHttps = "http://" + hostPort;
        else if (name == "socks")
            m_strSocks = "socks4://" + hostPort;
    }
    for (const std::string& entry : Words(aBypass)) {
        if (Lower(entry) == "<local>")
            m_bLocal = true;
        else
            m_Bypass.push_back(Lower(entry));
    }
}

CKwInetProxyList CKwInetProxyList::FromInternetSettings()
{
    CKwInetProxyList list;
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                      KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return list;
    DWORD dwEnable = 0;
    DWORD dwSize = sizeof(dwEnable);
    std::string server, bypass, script;
    if (RegQueryValueExA(hKey, "ProxyEnable", NULL, NULL, reinterpret_cast<LPBYTE>(&dwEnable), &dwSize) ==
            ERROR_SUCCESS &&
        dwEnable && QueryText(hKey, "ProxyServer", server)) {
        QueryText(hKey, "ProxyOverride", bypass);
        list.Set(server, bypass);
    }
    if (QueryText(hKey, "AutoConfigURL", script) && !script.empty()) {
        static std::atomic<bool> s_bSaid{false};
        if (!s_bSaid.exchange(true))
            std::fprintf(stderr, "kwinet: the proxy script of the Internet settings is not used\n");
    }
    RegCloseKey(hKey);
    return list;
}

bool CKwInetProxyList::Bypassed(const std::string& aHost) const
{
    std::string host = Lower(aHost);
    if (m_bLocal && host.find('.') == std::string::npos && host.find(':') == std::string::npos)
        return true;
    for (const std::string& pattern : m_Bypass) {
        if (Matches(pattern.c_str(), host.c_str()))
            return true;
    }
    return false;
}

std::string CKwInetProxyList::ProxyFor(bool aHttps, const std::string& aHost) const
{
    if (Bypassed(aHost))
        return std::string();
    const std::string& special = aHttps ? m_strHttps : m_strHttp;
    if (!special.empty())
        return special;
    if (!m_strAll.empty())
        return m_strAll;
    return m_strSocks;
}
