#pragma once
// The process-wide source of proxies for connections through the browser's proxy. It reads the browser's
// settings once (KwHttpProxySetting.h) into up to three getters, in precedence order: the WPAD script, the
// automatic configuration address (PAC script or INS file), the manual proxies. It keeps every distinct proxy it
// handed out in one list (entry 0: a direct connection), so a proxy and the credentials typed for it serve every
// later connection until a user reports that it failed (RestartProxyInfo). It is also the channels' credentials
// source: the prompt asks for a proxy's (or server's) credentials, which go only into that proxy's description.
//
// Thread: every operation but GetAuthInfoFromDialog takes the recursive lock; getters call CreateProxyInfo from
// inside GetProxyInfo on the same thread. Observers are told outside the lock, on the thread of the download that
// ended. GetAuthInfoFromDialog runs on the asking channel's thread.
#include <list>
#include <vector>

#include "KwDnsManager.h"
#include "proxy/KwHttpAuthInfoSource.h"
#include "proxy/KwHttpProxyInfo.h"
#include "KwNetworkExport.h"
#include "KwString.h"
#include "KwUtilClasses.h"

class CKwHttpProxyManager;
class CKwHttpProxySettingWin32;
class IKwHttpAuthInfoGetter;

// One source of proxies. The interlocked count's last release deletes it.
class KW_NETWORK_EXPORT IKwHttpProxyInfoGetter
{
public:
    virtual DWORD AddReference() = 0;
    virtual DWORD ReleaseReference() = 0;
    virtual ~IKwHttpProxyInfoGetter() {}
    // 0 when started (a download may still run); anything else drops the getter.
    virtual int StartUp(const CKwString& aData) = 0;
    // Nonzero when there are proxies to offer for this host again.
    virtual int Reset(const CKwString& aHost, WORD aPort) = 0;
    // 0: aPi holds a proxy (null: direct) with a reference for the caller; 1: exhausted; 2: still downloading.
    virtual int GetProxyInfo(const CKwString& aHost, WORD aPort, CKwHttpProxyInfo*& aPi) = 0;
};

class CKwHttpProxyManager : public IKwObserver, public IKwHttpAuthInfoSource
{
public:
    static CKwHttpProxyManager* Instance();
    // The singleton when it exists already, else NULL (nothing is made).
    static CKwHttpProxyManager* ExistingInstance();
    // Tests: Instance() and ExistingInstance() answer aManager (not owned) while it is set; NULL goes back to the
    // singleton.
    static void UseInstance(CKwHttpProxyManager* aManager);

    // The settings are read here, once; aSetting (owned) replaces the browser settings reader (tests).
    explicit CKwHttpProxyManager(CKwHttpProxySettingWin32* aSetting = NULL);
    ~CKwHttpProxyManager() override;

    int InitGetterArray();
    int GetProxyInfo(const CKwString& aHost, WORD aPort, CKwHttpProxyInfo*& aPi);
    int RestartProxyInfo(const CKwString& aHost, WORD aPort);
    int CreateProxyInfo(const CKwString& aHostAndPort, CKwHttpProxyInfo::PROXY_TYPE aType, CKwHttpProxyInfo*& aPi);
    int AddObserver(IKwObserver* aObserver);
    int RemoveObserver(IKwObserver* aObserver);

    // IKwObserver: a file getter's download ended.
    void OnObserve(const char* aTopic, void* aData = NULL) override;
    // IKwHttpAuthInfoSource
    int GetAuthInfoFromDialog(const CKwString& aChallenge, CKwHttpProxyInfo* aPi, IKwObserver* aObserver) override;
    void InterruptGetAuthInfoBlocked(IKwObserver* aObserver) override;

    IKwHttpAuthInfoGetter* GetAuthInfoGetter() const { return m_pAuthInfoGetter; }
    int GetBrowserType() const { return m_nBrowserType; }
    // The configuration text of getter aIndex (0 WPAD, 1 automatic configuration, 2 manual) and whether the
    // getter exists.
    CKwString GetConfigText(int aIndex) const { return m_strConfig[aIndex]; }
    bool HasGetter(int aIndex) const { return m_pGetters[aIndex] != NULL; }
    // The prompt text for a challenge: "host:port", a line feed, the realm.
    static CKwString MakePromptText(const CKwString& aChallenge, const CKwHttpProxyInfo& aPi);

private:
    CKwString m_strConfig[3];
    CKwString m_strByPass;
    IKwHttpProxyInfoGetter* m_pGetters[3];
    int m_bExhausted[3];
    CKwMutexThreadRecursive m_Lock;
    std::vector<CKwHttpProxyInfo*> m_ProxyList;
    size_t m_nCurrent; // == m_ProxyList.size(): none selected
    int m_nBrowserType;
    CKwHttpProxySettingWin32* m_pSetting;
    std::list<IKwObserver*> m_Observers;
    IKwHttpAuthInfoGetter* m_pAuthInfoGetter;
};
