#pragma once
// The system's proxy settings on Linux: the variables http_proxy, https_proxy, all_proxy and no_proxy of the
// environment, each in lower or upper case. The lower case wins whenever it is set, even empty (which then names
// no proxy), as curl has it; an empty value is no proxy. The browser settings reader takes them as the manual
// settings when no browser names a proxy (browser type KW_PROXY_SETTING_ENVIRONMENT).
//
// A value is "[scheme://][user[:password]@]host[:port][/]". Schemes: http (also when there is none), socks4,
// socks4a and socks (SOCKS 4), socks5 and socks5h (SOCKS 5), in any case. A missing port is the description's
// default (80 for HTTP, 1080 for SOCKS). Anything else (another scheme, https to the proxy, a path, an IPv6 host,
// a port outside 1..65535, control characters or blanks) is refused with a level-0 log line and the variable is
// passed over. HTTP_PROXY in upper case is passed over in a CGI program (REQUEST_METHOD set), where a request's
// "Proxy:" header may have set it.
//
// The manual text offers https_proxy's proxy as "https=", http_proxy's as "http=", a SOCKS one as "socks=" or
// "socks5="; all_proxy fills a kind only when no specific variable did, and a proxy named twice is offered once.
// Credentials are percent-decoded and kept with the proxy they were given with (its host and port) until its
// description takes them, never in the manual text and never logged (a logged value shows "***" for them);
// SOCKS proxies get none.
//
// no_proxy: entries cut at commas and blanks; "*" sends every host directly; a leading dot is dropped; a name
// matches the host itself and the hosts of its domain, without regard to case; an IPv4 host matches only an equal
// entry; "name:port" matches that port only.
//
// Thread: any; one object per reading. The lookup is called inside Read only.
#include <functional>
#include <vector>

#include "proxy/KwHttpProxyInfo.h"
#include "KwNetworkExport.h"
#include "KwString.h"

// The browser type of settings read from the environment (after 0..4 of the browsers).
constexpr int KW_PROXY_SETTING_ENVIRONMENT = 5;

class KW_NETWORK_EXPORT CKwHttpProxyEnvironment
{
public:
    // The value of a variable, or NULL when it is not set.
    typedef std::function<const char*(const char*)> Lookup;

    struct CProxy
    {
        CKwHttpProxyInfo::PROXY_TYPE m_Type;
        CKwString m_strHost;
        WORD m_wPort; // the default port filled in
        CKwString m_strUserName;
        CKwString m_strPassword;
    };

    // An empty lookup reads the process's environment.
    explicit CKwHttpProxyEnvironment(Lookup aLookup = Lookup());
    ~CKwHttpProxyEnvironment();
    CKwHttpProxyEnvironment(const CKwHttpProxyEnvironment&) = delete;
    CKwHttpProxyEnvironment& operator=(const CKwHttpProxyEnvironment&) = delete;

    void SetLookup(Lookup aLookup) { m_Lookup = std::move(aLookup); }

    // Reads the variables: 1 when one names a proxy, else 0.
    int Read();
    // "https=host:port;http=host:port;socks5=host:port" as the manual getter reads it.
    const CKwString& GetManual() const { return m_strManual; }
    // no_proxy as it stands.
    const CKwString& GetByPass() const { return m_strByPass; }
    // The credentials given with the proxy at aHost:aPort: 1 with them, else 0. They are handed out once and then
    // forgotten here: the proxy's description keeps them from then on.
    int TakeCredentials(const CKwString& aHost, WORD aPort, CKwString& aUserName, CKwString& aPassword);

    // One value: KW_OK with aProxy, or KW_ERROR_INVALID_ARG with the reason (no secret in it) in aWhy.
    [[nodiscard]] static int ParseProxyUrl(const CKwString& aValue, CProxy& aProxy, const char*& aWhy);
    // The value as it may be logged: what stands before its last "@" after the scheme becomes "***".
    static CKwString Masked(const CKwString& aValue);
    // Whether the no_proxy list aNoProxy sends aHost (port aPort) directly.
    static bool IsNoProxy(const CKwString& aNoProxy, const CKwString& aHost, WORD aPort);

private:
    // The variable in lower case when set, else in upper case; NULL when neither is set or the value is empty.
    const char* Get(const char* aLower, const char* aUpper) const;

    Lookup m_Lookup;
    CKwString m_strManual;
    CKwString m_strByPass;
    std::vector<CProxy> m_Proxies;
};
