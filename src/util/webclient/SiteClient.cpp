#include "SiteClient.h"

#include <algorithm>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwTimeValue.h"

namespace {

// A request without progress for this long is reported, at the next scan.
constexpr ULONGLONG kStallMs = 120000;

} // namespace

CSiteClient::CSiteClient() : m_pRecord(new CResponseRecord) {}

CSiteClient::~CSiteClient()
{
    m_Timer.Cancel();
    std::vector<CRequestItem*> requests;
    requests.swap(m_Requests);
    for (CRequestItem* pRequest : requests)
        pRequest->ReleaseReference();
    delete m_pRecord;
}

int CSiteClient::OpenWith(ISiteClientSink* aSink)
{
    m_pSink = aSink;
    return KW_OK;
}

void CSiteClient::SetLogin(const CKwString& aUserName, const CKwString& aPassword)
{
    m_strLoginName = aUserName;
    m_strLoginPassword = aPassword;
    KW_INFO_TRACE_THIS("CSiteClient::SetLogin, userName=" << aUserName << ",password=***");
}

int CSiteClient::SetProxy(CKwString aName, CKwString aPassword, CKwString aUrl, WORD aPort, int aType)
{
    m_strProxyName = aName;
    m_strProxyPassword = aPassword;
    m_strProxyUrl = aUrl;
    m_wProxyPort = aPort;
    m_nProxyType = aType;
    KW_INFO_TRACE_THIS("CSiteClient::SetProxy, aName=" << aName << ",aPassword=***"
                                                       << ",aUrl=" << aUrl << ",aPort=" << aPort);
    return KW_OK;
}

int CSiteClient::SetOption(int aOption, int* aValue)
{
    KW_INFO_TRACE_THIS("CSiteClient::SetOption, SiteOption=" << aOption);
    if (aOption != 0 && aOption != 1)
        return KW_ERROR_NOT_IMPLEMENTED;
    KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
    if (aOption == 0)
        m_bAsync = *aValue ? FALSE : TRUE;
    else
        m_bUseProxy = *aValue ? TRUE : FALSE;
    return KW_OK;
}

int CSiteClient::Request(DWORD& aRequest, CKwString& aObjectName, CKwString aMethod, CKwString aHeader,
                         const char* aBody, DWORD aBodyLength)
{
    aRequest = 0;
    KW_ASSERTE_RETURN(m_bAsync, KW_ERROR_NOT_CONNECTED);
    CKwAutoPtr<CRequestItem> pRequest(CreateRequest(aObjectName, aMethod, aHeader, aBody, aBodyLength));
    KW_ASSERTE_RETURN(pRequest.Get(), KW_ERROR_OUT_OF_MEMORY);
    pRequest->m_bAsync = TRUE;
    int nResult = Request(pRequest.Get());
    if (nResult != KW_OK)
        return nResult;
    aRequest = pRequest->requ;
    pRequest->AddReference();
    m_Requests.push_back(pRequest.Get());
    if (!m_Timer.IsScheduled())
        (void)m_Timer.Schedule(this, CKwTimeValue(20, 0), 0);
    return KW_OK;
}

int CSiteClient::Cancel(DWORD aRequest)
{
    KW_INFO_TRACE_THIS("CSiteClient::Cancel, hRequest=" << aRequest);
    return Cancel_i(aRequest, 0);
}

int CSiteClient::RequestSync(CKwString& aResponse, CKwString& aObjectName, CKwString aMethod, CKwString aHeader,
                             const char* aBody, DWORD aBodyLength)
{
    KW_ASSERTE_RETURN(!m_bAsync, KW_ERROR_NOT_CONNECTED);
    m_dwLastStatus = 0;
    CKwAutoPtr<CRequestItem> pRequest(CreateRequest(aObjectName, aMethod, aHeader, aBody, aBodyLength));
    KW_ASSERTE_RETURN(pRequest.Get(), KW_ERROR_OUT_OF_MEMORY);
    pRequest->m_bAsync = FALSE;
    int nResult = Request(pRequest.Get());
    aResponse = pRequest->m_strContent;
    return nResult;
}

int CSiteClient::TestProxy()
{
    BOOL bUseProxy = m_bUseProxy;
    m_bUseProxy = TRUE;
    CKwString response, object;
    int nResult = RequestSync(response, object, "GET", "", NULL, 0);
    m_bUseProxy = bUseProxy;
    return nResult;
}

CRequestItem* CSiteClient::FindRequest(DWORD aRequest)
{
    for (CRequestItem* pRequest : m_Requests) {
        if (pRequest->requ == aRequest)
            return pRequest;
    }
    return nullptr;
}

int CSiteClient::Cancel_i(DWORD aRequest, int aNotify)
{
    auto it = std::find_if(m_Requests.begin(), m_Requests.end(),
                           [&](CRequestItem* pRequest) { return pRequest->requ == aRequest; });
    if (it == m_Requests.end()) {
        KW_WARNING_TRACE_THIS("CSiteClient::Cancel_i, cann't find request. hRequest=" << aRequest);
        return KW_ERROR_NOT_FOUND;
    }
    CRequestItem* pRequest = *it;
    m_Requests.erase(it);
    if (aNotify)
        Notify(pRequest, KW_ERROR_UNEXPECTED);
    pRequest->ReleaseReference();
    return KW_OK;
}

void CSiteClient::Notify(CRequestItem* aRequest, int aResult)
{
    if (!aRequest->m_bAsync || !m_pSink || aRequest->m_bNotified)
        return;
    aRequest->m_bNotified = TRUE;
    CKwAutoPtr<CRequestItem> hold(aRequest);
    m_pSink->OnRequest(aRequest->requ, aResult, aRequest->m_strContent);
}

int CSiteClient::OnHook(int, int, void*)
{
    return KW_OK;
}

void CSiteClient::OnTimer(CKwTimerWrapper*)
{
    ULONGLONG ullNow = ::GetTickCount64();
    for (CRequestItem* pRequest : m_Requests) {
        if (ullNow - pRequest->m_ullProgressTime > kStallMs) {
            Cancel_i(pRequest->requ, 1);
            break;
        }
    }
    if (m_Requests.empty())
        (void)m_Timer.Cancel();
}
