#pragma once
// A WinINet proxy list and bypass list, and which proxy an address goes through (as a libcurl proxy text).
#include <string>
#include <vector>

class CKwInetProxyList
{
public:
    // aList: entries apart by spaces or ";" ("HTTP=HTTP://h:p", "HTTPS=HTTPS://h:p", "SOCKS=h:p", "h:p"; names in
    // any case, the scheme prefix optional); aBypass: "<local>" and host patterns with "*", apart the same way.
    void Set(const std::string& aList, const std::string& aBypass);
    // The user's Internet settings in the registry (ProxyEnable, ProxyServer, ProxyOverride); direct without them.
    static CKwInetProxyList FromInternetSettings();

    // "" (direct), "http://h:p" (an HTTP proxy; https through CONNECT) or "socks4://h:p".
    std::string ProxyFor(bool aHttps, const std::string& aHost) const;
    bool Empty() const { return m_strHttp.empty() && m_strHttps.empty() && m_strSocks.empty() && m_strAll.empty(); }

private:
    bool Bypassed(const std::string& aHost) const;

    std::string m_strHttp, m_strHttps, m_strSocks, m_strAll;
    std::vector<std::string> m_Bypass;
    bool m_bLocal = false;
};
