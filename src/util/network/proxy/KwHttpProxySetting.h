#pragma once
// The proxy settings of the user's default browser, and the manual getter that hands out the proxies they name.
//
// CKwHttpProxySettingWin32 finds the default browser from the registry's http open command, then reads Internet
// Explorer's values (registry) or the Netscape, Mozilla or Firefox preferences ("prefs.js", found through
// KwHttpMozillaProfile.h, read through a file channel). It reports the WPAD address, the automatic configuration
// address, the manual proxy text ("http=host:port;https=...;socks=...") and the bypass list.
// CKwHttpProxyInfoGetterManual offers the manual proxies in the order https, http, socks (or socks5), and sends
// the hosts of the bypass list directly.
//
// When no browser names a proxy (none recognised, or no address and no manual text), the system's settings, the
// environment's proxy variables (KwHttpProxyEnvironment.h), are the manual settings, with browser type
// KW_PROXY_SETTING_ENVIRONMENT and no_proxy's rules for the bypass list. Credentials given there stay in the reader
// until the manager makes the description of their proxy (TakeProxyCredentials).
//
// Thread: the proxy manager's (under its lock). The readers of outside bytes (the connection-settings value and
// the preferences text) are bounded and checked; they are static so that fuzz targets reach them.
#include <atomic>
#include <vector>

#include "http/KwChannelHttpInterface.h"
#include "proxy/KwHttpProxyEnvironment.h"
#include "proxy/KwHttpProxyManager.h"
#include "KwNetworkExport.h"
#include "KwReferenceControl.h"
#include "KwString.h"

class CKwChannelFile;
class CKwHttpProxySettingWin32;

// Reads a preferences file delivered by a file channel into a setting object.
class KW_NETWORK_EXPORT CNetscapePrefGet : public IKwChannelSink, public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    explicit CNetscapePrefGet(CKwHttpProxySettingWin32* aSetting);
    // Opens the file and reads it inside the call. 0, or the failure (logged).
    int Start(const CKwString& aPathName);

    // IKwChannelSink
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    void OnConnect(int aReason, IKwChannel* aChannelId) override;

    // The preferences text: fills aSetting's texts as the proxy mode says; returns the mode (0 without one).
    [[nodiscard]] static int ParsePrefs(const CKwString& aText, CKwString& aWpad, CKwString& aAutoConfigURL,
                                        CKwString& aManual, CKwString& aByPass);

protected:
    ~CNetscapePrefGet() override;

private:
    CKwHttpProxySettingWin32* m_pSetting;
    CKwChannelFile* m_pChannel;
};

class KW_NETWORK_EXPORT CKwHttpProxySettingWin32
{
public:
    CKwHttpProxySettingWin32();
    virtual ~CKwHttpProxySettingWin32();

    // Nonzero when settings were read.
    virtual int GetProxySetting(CKwString& aWpad, CKwString& aAutoConfigURL, CKwString& aManual, CKwString& aByPass,
                                int& aBrowserType);

    [[nodiscard]] int Init();
    int GetDefaultBrowser();
    int GetIESetting();
    int GetIEWpadSetting();
    int GetNetscapeSetting(int aBrowserType);
    // The environment's proxies as the manual settings: 1 when one is named, else 0 (nothing changes).
    int GetEnvironmentSetting();
    // Credentials the settings give for the proxy at aHost:aPort, once: 1 with them, else 0.
    virtual int TakeProxyCredentials(const CKwString& aHost, WORD aPort, CKwString& aUserName, CKwString& aPassword);

    // The WPAD address of a "DefaultConnectionSettings" value: 1 with aWpad set (empty when detection is off);
    // 0 when the value is cut short or lies about a length.
    [[nodiscard]] static int ParseConnectionSettings(const char* aData, DWORD aLength, CKwString& aWpad);

    int m_BrowserType;
    CKwString m_strWpad;
    CKwString m_strAutoConfigURL;
    CKwString m_strManual;
    CKwString m_strByPass;
    // The system's settings; tests give it a lookup of their own.
    CKwHttpProxyEnvironment m_Environment;

private:
    CNetscapePrefGet* m_pPrefGet;
};

class CKwHttpProxyInfoGetterManual : public IKwHttpProxyInfoGetter
{
public:
    explicit CKwHttpProxyInfoGetterManual(CKwHttpProxyManager* aManager);

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    int StartUp(const CKwString& aData) override;
    int Reset(const CKwString& aHost, WORD aPort) override;
    int GetProxyInfo(const CKwString& aHost, WORD aPort, CKwHttpProxyInfo*& aPi) override;

    // Cuts the bypass list into entries at ",", ";" and white space (browser type KW_PROXY_SETTING_ENVIRONMENT:
    // keeps it for no_proxy's rules).
    void SetByPass(const CKwString& aByPass, int aBrowserType);
    // Whether the host (and port) is to be reached directly.
    bool IsByPass(const CKwString& aHost, WORD aPort) const;

private:
    struct CByPass
    {
        CKwString m_strName;
        WORD m_wPort;
    };

    std::atomic<LONG> m_lReference;
    CKwHttpProxyManager* m_pManager;
    CKwString m_strManual;
    int m_nStep;
    std::vector<CByPass> m_ByPass;
    CKwString m_strByPass; // the whole list, for no_proxy's rules
    int m_nBrowserType;
};
