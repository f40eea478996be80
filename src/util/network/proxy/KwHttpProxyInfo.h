#pragma once
// One proxy server: where it is, what kind it is, and the credentials and authentication scheme that go with it.
// Credentials kept here are sent only to this proxy (or, for a description a channel made of its server, to that
// server): a description is the unit in which they are stored and shared.
//
// Threads: shared by reference between threads (interlocked count; the last release deletes); the texts are
// changed only on the network thread. Other libraries copy descriptions in their own code, so the members and
// their copy stay as they are.
#include "KwPlatformThreads.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CKwHttpProxyInfo
{
public:
    enum PROXY_TYPE
    {
        HTTP_PROXY = 1,
        HTTPS_PROXY = 2,
        SOCKS_PROXY = 3,
        SOCKS5_PROXY = 4
    };

    CKwHttpProxyInfo();
    // Everything but the reference count (a copy starts at 0).
    CKwHttpProxyInfo(const CKwHttpProxyInfo& aOther);
    CKwHttpProxyInfo& operator=(const CKwHttpProxyInfo& aOther);
    virtual ~CKwHttpProxyInfo();

    // The host loses its spaces (0x20) at both ends. 0, or 10008 for an empty host (nothing else changes). Port 0
    // means the type's default (80 below SOCKS, 1080 for SOCKS). The remembered scheme is forgotten; the
    // credentials stay.
    int Init(const CKwString& aHost, WORD aPort, PROXY_TYPE aType);
    // "host" or "host:port" (port as atoi gives it, 16 bits), then the form above.
    int Init(const CKwString& aHostAndPort, PROXY_TYPE aType);
    // The same object, or the same host (bytes, case counts) and port; type and credentials are not compared.
    int Equal(const CKwHttpProxyInfo& aOther) const;

    CKwString GetHostName() const { return m_strHostName; }
    CKwString GetUserNameA() const { return m_strUserName; }
    CKwString GetPasswd() const { return m_strPassword; }
    CKwString GetAuthScheme() const { return m_strAuthScheme; }
    void SetUserName(const CKwString& aUserName) { m_strUserName = aUserName; }
    void SetPasswd(const CKwString& aPassword) { m_strPassword = aPassword; }
    void SetAuthScheme(const CKwString& aScheme) { m_strAuthScheme = aScheme; }
    WORD GetPort() const { return m_wPort; }
    PROXY_TYPE GetProxyType() const { return m_Type; }
    int IsFirstTryWithoutUserName() const { return m_bFirstTryWithoutUserName; }
    void SetFirstTryedWithoutUserName() { m_bFirstTryWithoutUserName = 0; }

    DWORD AddReference();
    DWORD ReleaseReference();

protected:
    // The last release: deletes the object.
    virtual void OnReferenceDestroy();

private:
    volatile LONG m_lReference;
    CKwString m_strUserName;
    CKwString m_strPassword;
    CKwString m_strAuthScheme;
    CKwString m_strHostName;
    WORD m_wPort;
    int m_bFirstTryWithoutUserName;
    PROXY_TYPE m_Type;
};
