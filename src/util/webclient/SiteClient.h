#pragma once
// A site: a base address, its mode (asynchronous by default), proxy and login, the pending asynchronous requests
// and the 20-second scan that reports requests without progress for two minutes. Used on the client's thread; a
// synchronous site may be used from one other thread once the client is bound.
#include <vector>

#include "IHttpClient.h"
#include "KwReferenceControl.h"
#include "KwTimerWrapper.h"
#include "RequestItem.h"
#include "ResponseRecord.h"

class CSiteClient : public CKwReferenceControlT<CKwMutexThread>, public CKwTimerWrapperSink, public ISiteClient
{
public:
    CSiteClient();
    ~CSiteClient() override;

    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexThread>::ReleaseReference(); }

    int OpenWith(ISiteClientSink* aSink) override;
    int Request(DWORD& aRequest, CKwString& aObjectName, CKwString aMethod, CKwString aHeader, const char* aBody,
                DWORD aBodyLength) override;
    int Cancel(DWORD aRequest) override;
    int RequestSync(CKwString& aResponse, CKwString& aObjectName, CKwString aMethod, CKwString aHeader,
                    const char* aBody, DWORD aBodyLength) override;
    int SetProxy(CKwString aName, CKwString aPassword, CKwString aUrl, WORD aPort, int aType) override;
    int TestProxy() override;
    int SetOption(int aOption, int* aValue) override;
    DWORD GetLastStatus() override { return m_dwLastStatus; }

    void SetLogin(const CKwString& aUserName, const CKwString& aPassword);
    // The pending request with that handle, or null.
    CRequestItem* FindRequest(DWORD aRequest);

    // Drops the pending request; with aNotify the sink hears 10006 unless it was told already.
    virtual int Cancel_i(DWORD aRequest, int aNotify);
    virtual int OnRequestComplete(int aResult, CRequestItem* aRequest) = 0;
    virtual int OnHook(int aFirst, int aSecond, void* aThird);
    virtual int Request(CRequestItem* aRequest) = 0;

    // Calls the sink once for an asynchronous request.
    void Notify(CRequestItem* aRequest, int aResult);

protected:
    void OnTimer(CKwTimerWrapper* aId) override;
    virtual CRequestItem* CreateRequest(const CKwString& aObjectName, const CKwString& aMethod,
                                        const CKwString& aHeader, const char* aBody, DWORD aBodyLength) = 0;

    ISiteClientSink* m_pSink = nullptr;
    CKwString m_strProxyName, m_strProxyPassword, m_strProxyUrl;
    WORD m_wProxyPort = 0;
    int m_nProxyType = 1;
    BOOL m_bUseProxy = FALSE;
    BOOL m_bAsync = TRUE;
    CKwString m_strLoginName, m_strLoginPassword;
    std::vector<CRequestItem*> m_Requests;
    CKwTimerWrapper m_Timer;
    CResponseRecord* m_pRecord;
    DWORD m_dwLastStatus = 0;
};
