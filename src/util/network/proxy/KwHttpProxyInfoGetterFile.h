#pragma once
// Proxy getters from files: a PAC script or an INS file, fetched once over HTTP (a plain channel: the fetch never
// goes through the browser's proxy; 120 s per try, six tries in the getter's life) or read from disk (file
// scheme). The PAC getter evaluates the script for the host of the first request after the fetch or a Reset and
// offers the answer's entries in order; the INS getter finds the script address in the INS file and hands
// everything to an inner PAC getter. The observer is told once, when the fetch has ended for good.
//
// Thread: the thread of the channel (the network thread for HTTP, the caller's for a file). The proxy manager
// calls GetProxyInfo and Reset under its lock.
#include <atomic>

#include "http/KwChannelFile.h"
#include "http/KwChannelHttpInterface.h"
#include "proxy/KwHttpProxyManager.h"
#include "KwNetworkExport.h"
#include "KwTimerWrapper.h"

class CPacResultAnaly;

class KW_NETWORK_EXPORT CKwHttpProxyInfoGetterFileBase : public IKwChannelSink,
                                                         public CKwTimerWrapperSink,
                                                         public IKwHttpProxyInfoGetter
{
public:
    CKwHttpProxyInfoGetterFileBase(CKwHttpProxyManager* aManager, IKwObserver* aObserver);

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    int StartUp(const CKwString& aData) override;

    // IKwChannelSink
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport*, CKwTransportParameter* = NULL) override {}
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    void OnConnect(int aReason, IKwChannel* aChannelId) override;
    // CKwTimerWrapperSink: the fetch's time-out.
    void OnTimer(CKwTimerWrapper* aId) override;

    DWORD GetState() const { return m_dwState; }
    DWORD GetRetryCount() const { return m_dwRetryCount; }

protected:
    ~CKwHttpProxyInfoGetterFileBase() override;
    // The fetched text: 0, or a code that makes the fetch fail.
    virtual int OnReceiveResonpse(CKwMessageBlock& aData) = 0;
    void TellObserver();

    CKwHttpProxyManager* m_pManager;
    std::atomic<LONG> m_lReference;
    IKwChannelHttpClient* m_pHttpChannel;
    DWORD m_dwState; // 2 fetching, 0 fetched, 1 failed
    CKwTimerWrapper m_Timer;
    IKwObserver* m_pObserver;
    DWORD m_dwRetryCount;
    CKwString m_strAddress;
    CKwChannelFile* m_pFileChannel;
};

class KW_NETWORK_EXPORT CKwHttpProxyInfoGetterPacFile : public CKwHttpProxyInfoGetterFileBase
{
public:
    CKwHttpProxyInfoGetterPacFile(CKwHttpProxyManager* aManager, IKwObserver* aObserver);

    int Reset(const CKwString& aHost, WORD aPort) override;
    int GetProxyInfo(const CKwString& aHost, WORD aPort, CKwHttpProxyInfo*& aPi) override;

protected:
    ~CKwHttpProxyInfoGetterPacFile() override;
    int OnReceiveResonpse(CKwMessageBlock& aData) override;

private:
    CKwString m_strPacFile;
    CPacResultAnaly* m_pAnaly;
};

class KW_NETWORK_EXPORT CKwHttpProxyInfoGetterInsFile : public CKwHttpProxyInfoGetterFileBase
{
public:
    CKwHttpProxyInfoGetterInsFile(CKwHttpProxyManager* aManager, IKwObserver* aObserver);

    int Reset(const CKwString& aHost, WORD aPort) override;
    int GetProxyInfo(const CKwString& aHost, WORD aPort, CKwHttpProxyInfo*& aPi) override;

    // The value of "aKey=" up to the line's end (a CR before the LF excluded); false when the key is missing.
    static bool FindValue(const CKwString& aText, const char* aKey, CKwString& aValue);

protected:
    ~CKwHttpProxyInfoGetterInsFile() override;
    int OnReceiveResonpse(CKwMessageBlock& aData) override;

private:
    // Forwards the inner getter's news to this getter's observer.
    class CInnerObserver : public IKwObserver
    {
    public:
        explicit CInnerObserver(CKwHttpProxyInfoGetterInsFile* aOwner) : m_pOwner(aOwner) {}
        void OnObserve(const char* aTopic, void* aData = NULL) override;

    private:
        CKwHttpProxyInfoGetterInsFile* m_pOwner;
    };

    CInnerObserver m_InnerObserver;
    IKwHttpProxyInfoGetter* m_pInner;
};
