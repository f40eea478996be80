#include "HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "KwDebug.h"
#include "KwError.h"
#include "KwEventQueue.h"
#include "KwLog.h"
#include "KwThreadManager.h"
#include "SiteWininet.h"
#include "WebcliError.h"

namespace {

CHttpClient* g_pClient = nullptr;

// Guards the client pointer against WinINet's threads, which post while the client may be going.
std::mutex& ClientMutex()
{
    static std::mutex* s_pMutex = new std::mutex;
    return *s_pMutex;
}

} // namespace

IHttpClient* IHttpClient::Instance()
{
    if (!g_pClient) {
        CHttpClient* pClient = new (std::nothrow) CHttpClient;
        std::lock_guard<std::mutex> lock(ClientMutex());
        g_pClient = pClient;
    }
    return g_pClient;
}

void IHttpClient::Destroy()
{
    CHttpClient* pClient = nullptr;
    {
        std::lock_guard<std::mutex> lock(ClientMutex());
        pClient = g_pClient;
        g_pClient = nullptr;
    }
    delete pClient;
}

CHttpClient* CHttpClient::Get()
{
    return g_pClient;
}

CHttpClient::~CHttpClient()
{
    KW_INFO_TRACE_THIS("CHttpClient::~CHttpClient, ");
    CloseAllSites();
    KW_INFO_TRACE_THIS("CHttpClient::Destory ");
    {
        std::lock_guard<std::mutex> lock(ClientMutex());
        m_curEventQueue = nullptr;
        m_bInit = FALSE;
    }
    KW_INFO_TRACE_THIS("CHttpClient::~CHttpClient, END");
}

int CHttpClient::InitAsync()
{
    IKwEventQueue* pQueue = CKwThreadManager::Instance()->GetThreadEventQueue(3);
    if (!pQueue) {
        KW_WARNING_TRACE("CHttpClient::InitAsync, Get current EventQueue Failed.");
        return KW_ERROR_NOT_CONNECTED;
    }
    std::lock_guard<std::mutex> lock(ClientMutex());
    m_curEventQueue = pQueue;
    m_bInit = TRUE;
    return KW_OK;
}

int CHttpClient::InitSite(const CKwString& aSite, ISiteClient*& aSiteClient)
{
    aSiteClient = nullptr;
    if (!m_bInit && InitAsync() != KW_OK) {
        KW_INFO_TRACE_THIS("CHttpClient::InitSite, InitAsync failed.");
        return KW_ERROR_NOT_CONNECTED;
    }
    CSiteWininet* pSite = new (std::nothrow) CSiteWininet(aSite);
    KW_ASSERTE_RETURN(pSite, KW_ERROR_OUT_OF_MEMORY);
    pSite->AddReference();
    m_Sites.push_back(pSite);
    pSite->AddReference();
    aSiteClient = pSite;
    return KW_OK;
}

int CHttpClient::InitSite(const CKwString& aSite, const CKwString& aUserName, const CKwString& aPassword,
                          ISiteClient*& aSiteClient)
{
    int nResult = InitSite(aSite, aSiteClient);
    if (nResult == KW_OK)
        static_cast<CSiteWininet*>(aSiteClient)->SetLogin(aUserName, aPassword);
    return nResult;
}

int CHttpClient::CloseSite(ISiteClient* aSiteClient)
{
    auto it = std::find_if(m_Sites.begin(), m_Sites.end(),
                           [&](CSiteClient* pSite) { return static_cast<ISiteClient*>(pSite) == aSiteClient; });
    if (it == m_Sites.end()) {
        KW_INFO_TRACE_THIS("CHttpClient::CloseSite, cann't find site. aSite=" << (const void*)aSiteClient);
        return KW_ERROR_NOT_FOUND;
    }
    CSiteClient* pSite = *it;
    m_Sites.erase(it);
    pSite->ReleaseReference();
    return KW_OK;
}

void CHttpClient::CloseAllSites()
{
    KW_INFO_TRACE_THIS("CHttpClient::CloseAllSites, begin");
    std::vector<CSiteClient*> sites;
    sites.swap(m_Sites);
    for (CSiteClient* pSite : sites)
        pSite->ReleaseReference();
    KW_INFO_TRACE_THIS("CHttpClient::CloseAllSites, end");
}

CKwString CHttpClient::UrlEncode(CKwString aText)
{
    CKwString out;
    for (unsigned char c : aText) {
        if (std::isalnum(c)) {
            out += (char)c;
        } else if (std::isspace(c)) {
            out += '+';
        } else {
            char hex[4];
            ::snprintf(hex, sizeof(hex), "%%%02X", (unsigned)c);
            out += hex;
        }
    }
    return out;
}

CKwString CHttpClient::GetErrorText(int aCode)
{
    switch (aCode) {
    case WEBCLI_ERROR_INVALID_URL:
        return "invalid url";
    case WEBCLI_ERROR_INVALID_PROXY:
        return "invalid proxy";
    case WEBCLI_ERROR_CONNECT_FAILED:
        return "connect url failed";
    case KW_ERROR_OUT_OF_MEMORY:
        return "out of memory";
    case KW_ERROR_INVALID_ARG:
        return "invalid argument";
    case KW_ERROR_NOT_CONNECTED:
        return "wrong status";
    default:
        return "unexpected error!";
    }
}

CRequestItem* CHttpClient::FindRequest(DWORD aRequest)
{
    for (CSiteClient* pSite : m_Sites) {
        if (CRequestItem* pRequest = pSite->FindRequest(aRequest))
            return pRequest;
    }
    return nullptr;
}

int CHttpClient::PostEvent(IKwEvent* aEvent)
{
    if (!m_curEventQueue) {
        KwAssertFailed(__FILE__, __LINE__, "m_curEventQueue");
        aEvent->OnDestorySelf();
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_curEventQueue->PostEvent(aEvent, IKwEventQueue::EPRIORITY_NORMAL);
}

int CHttpClient::PostStatusEvent(IKwEvent* aEvent)
{
    KW_ASSERTE_RETURN(aEvent, KW_ERROR_INVALID_ARG);
    std::lock_guard<std::mutex> lock(ClientMutex());
    if (!g_pClient) {
        aEvent->OnDestorySelf();
        return KW_ERROR_NOT_INITIALIZED;
    }
    return g_pClient->PostEvent(aEvent);
}
