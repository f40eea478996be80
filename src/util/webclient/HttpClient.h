#pragma once
// The process-wide client: the open sites, and the event queue of the thread that opened the first one, to which
// every status event of every site goes.
#include <mutex>
#include <vector>

#include "IHttpClient.h"

class CSiteClient;
class CRequestItem;
class IKwEvent;
class IKwEventQueue;

class CHttpClient : public IHttpClient
{
public:
    CHttpClient() = default;
    ~CHttpClient() override;

    int InitSite(const CKwString& aSite, const CKwString& aUserName, const CKwString& aPassword,
                 ISiteClient*& aSiteClient) override;
    int InitSite(const CKwString& aSite, ISiteClient*& aSiteClient) override;
    int CloseSite(ISiteClient* aSiteClient) override;
    CKwString UrlEncode(CKwString aText) override;
    CKwString GetErrorText(int aCode) override;

    void CloseAllSites();
    // The pending request of that handle across all sites (site order), or null.
    CRequestItem* FindRequest(DWORD aRequest);

    // From WinINet's threads: hands the event to the client's queue; dropped (and disposed of) without a client.
    static int PostStatusEvent(IKwEvent* aEvent);
    static CHttpClient* Get();

private:
    int InitAsync();
    int PostEvent(IKwEvent* aEvent);

    std::vector<CSiteClient*> m_Sites;
    BOOL m_bInit = FALSE;
    IKwEventQueue* m_curEventQueue = nullptr;

    friend class IHttpClient;
};
