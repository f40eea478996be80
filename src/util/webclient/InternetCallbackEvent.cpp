#include "InternetCallbackEvent.h"

#include "HttpClient.h"
#include "KwError.h"
#include "KwInet.h"
#include "KwLog.h"
#include "SiteClient.h"
#include "WininetItem.h"

int CInternetCallbackEvent::OnEventFire()
{
    CHttpClient* pClient = CHttpClient::Get();
    CKwAutoPtr<CRequestItem> pRequest(pClient ? pClient->FindRequest(m_dwRequest) : nullptr);
    if (pRequest.Get())
        static_cast<CWininetItem*>(pRequest.Get())->m_dwLastStatus = m_dwStatus;
    switch (m_dwStatus) {
    case INTERNET_STATUS_REQUEST_COMPLETE:
        if (!pRequest.Get()) {
            KW_WARNING_TRACE("CInternetCallbackEvent::OnEventFire, cann't get request.");
            return KW_ERROR_INVALID_ARG;
        }
        return pRequest->m_pSite->OnRequestComplete(m_nResult, pRequest.Get());
    case 10:
    case 11:
    case 20:
    case 21:
    case 30:
    case 31:
    case 40:
    case 41:
    case 42:
    case 43:
    case 50:
    case 51:
    case 60:
    case 70:
    case 110:
    case 120:
    case 200:
        return KW_OK;
    default:
        KW_WARNING_TRACE("CInternetCallbackEvent::OnEventFire, unexpected internet status. status=" << m_dwStatus);
        return KW_OK;
    }
}
