#pragma once
// A parsed URL of one of three schemes (http, https, file) with the text forms the HTTP client needs: the
// request path, the host-and-port text of the Host header and of a CONNECT line, and the full text sent to a
// proxy. Other libraries copy and destroy URLs in their own code, so the members and their copy stay as they are.
//
// Outside text is checked on the way in: Init refuses a host or an http path with control bytes or spaces, and
// any path with a ".." segment, so that a URL from a setting cannot split a request or step out of a folder.
//
// Thread: one thread; the reference count is the single-thread one and the last release deletes at once.
// A URL is normally made by CKwChannelManager::CreateUrl, which hands it out with one reference.
#include "KwNetworkExport.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "KwString.h"

class CKwHttpUrl : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    CKwHttpUrl();
    // The five members are copied; the reference count is not (a copy starts at 0).
    CKwHttpUrl(const CKwHttpUrl& aOther);
    CKwHttpUrl& operator=(const CKwHttpUrl& aOther);
    // The one member other libraries import.
    KW_NETWORK_EXPORT ~CKwHttpUrl() override;

    // 1 parsed, 0 refused. A refused text may have changed the scheme (and the port): callers discard the URL.
    [[nodiscard]] int Init(const CKwString& aUrl);

    CKwString GetScheme() const { return m_strScheme; }
    CKwString GetHostName() const { return m_strHost; }
    CKwString GetPath() const { return m_strPath; }
    WORD GetPort() const { return m_wPort; }

    // 0 means the scheme's default port.
    void SetPortA(WORD aPort);
    // Empty means "/".
    void SetPath(const CKwString& aPath);
    // "host" or "host:port"; 1 when the host is not empty, 0 otherwise (the members changed all the same, as
    // they do for a host with control bytes or spaces, which also gives 0).
    int SetNameAndPort(const CKwString& aNameAndPort);
    // The host, then ":" and the port when forced or not the scheme's default.
    CKwString GetNameAndPort(int aForcePort) const;
    // The full text, built once and kept until a setter changes the URL.
    CKwString GetAsciiSpec();

    static const char* const s_pszSchemeHttp;
    static const char* const s_pszSchemeHttps;
    static const char* const s_pszSchemeFile;

private:
    WORD GetDefaultPort() const;

    CKwString m_strCachedSpec;
    CKwString m_strScheme;
    CKwString m_strPath;
    CKwString m_strHost;
    WORD m_wPort;
};
