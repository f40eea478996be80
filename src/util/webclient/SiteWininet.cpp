#include "SiteWininet.h"

#include <cstring>

#include "HttpClient.h"
#include "InternetCallbackEvent.h"
#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformErrors.h"
#include "WebcliSettings.h"

namespace {

constexpr DWORD kOpenFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES;
constexpr DWORD kTimeoutMs = 6000;
// The largest piece a synchronous read asks for, whatever length the server announced.
constexpr DWORD kMaxChunk = 65536;

} // namespace

bool CSiteWininet::AllowHttpLogin()
{
    return CWebcliSettings::Number("AllowHttpLogin", 0) != 0;
}

unsigned long long CSiteWininet::MaxAnswerBytes()
{
    return CWebcliSettings::Number("MaxAnswerBytes", 64u << 20);
}

CSiteWininet::CSiteWininet(const CKwString& aSite)
{
    char scheme[2048] = {0}, host[2048] = {0}, path[2048] = {0}, extra[2048] = {0};
    URL_COMPONENTSA parts;
    std::memset(&parts, 0, sizeof(parts));
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof(scheme);
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof(host);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof(path);
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = sizeof(extra);
    if (!InternetCrackUrlA(aSite.c_str(), (DWORD)aSite.size(), 0, &parts)) {
        KW_ERROR_TRACE_THIS("CSiteWininet::CSiteWininet, InternetCrackUrl failed. error=" << GetLastError());
        m_strHost = aSite;
    } else {
        m_bHttps = ::strcasecmp(scheme, "https") == 0;
        m_strHost = host;
        m_wPort = parts.nPort ? parts.nPort : (m_bHttps ? 443 : 80);
        m_strPath = CKwString(path) + extra;
    }
    CResponseRecord::MakeForSite(*m_pRecord);
}

CSiteWininet::~CSiteWininet() = default;

CRequestItem* CSiteWininet::CreateRequest(const CKwString& aObjectName, const CKwString& aMethod,
                                          const CKwString& aHeader, const char* aBody, DWORD aBodyLength)
{
    CWininetItem* pRequest = new (std::nothrow)
        CWininetItem(aObjectName.empty() ? m_strPath : aObjectName, this, aMethod, aHeader, aBody, aBodyLength);
    KW_ASSERTE_RETURN(pRequest, nullptr);
    pRequest->m_bAsync = m_bAsync;
    pRequest->m_bUseProxy = m_bUseProxy;
    pRequest->m_strProxyName = m_strProxyName;
    pRequest->m_strProxyPassword = m_strProxyPassword;
    pRequest->m_strLoginName = m_strLoginName;
    pRequest->m_strLoginPassword = m_strLoginPassword;
    if (m_bUseProxy) {
        switch (m_nProxyType) {
        case 1:
            pRequest->m_strProxy = "HTTP=HTTP://";
            break;
        case 2:
            pRequest->m_strProxy = "HTTPS=HTTPS://";
            break;
        case 3:
        case 4:
            pRequest->m_strProxy = "SOCKS=";
            break;
        default:
            break;
        }
        char port[16];
        ::snprintf(port, 10, ":%d", (int)m_wProxyPort);
        pRequest->m_strProxy += m_strProxyUrl + port;
    }
    m_pRecord->RecordMasked(pRequest->requ, pRequest->m_strObjectName);
    if (pRequest->m_pBody && pRequest->m_dwBodyLength) {
        CKwString body(pRequest->m_pBody, pRequest->m_dwBodyLength);
        m_pRecord->RecordMasked(pRequest->requ, body);
    }
    return pRequest;
}

int CSiteWininet::Fail(CWininetItem* aRequest, const char* aText)
{
    (void)aRequest;
    KW_ERROR_TRACE_THIS(aText << GetLastError());
    return KW_ERROR_UNEXPECTED;
}

int CSiteWininet::Request(CRequestItem* aItem)
{
    KW_ASSERTE_RETURN(aItem, KW_ERROR_INVALID_ARG);
    CWininetItem* aRequest = static_cast<CWininetItem*>(aItem);
    if (!aRequest->hOpen) {
        aRequest->hOpen = aRequest->m_bUseProxy
                              ? InternetOpenA("vantorelAgent", INTERNET_OPEN_TYPE_PROXY, aRequest->m_strProxy.c_str(),
                                              "<local>", aRequest->m_bAsync ? INTERNET_FLAG_ASYNC : 0)
                              : InternetOpenA("vantorelAgent", INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL,
                                              aRequest->m_bAsync ? INTERNET_FLAG_ASYNC : 0);
        if (!aRequest->hOpen)
            return Fail(aRequest, "CSiteWininet::Request, InternetOpen failed. error=");
    }
    if (aRequest->m_bAsync) {
        InternetSetStatusCallback(aRequest->hOpen, &CSiteWininet::StatusCallback);
    } else {
        DWORD dwTimeout = kTimeoutMs;
        if (!InternetSetOptionA(aRequest->hRequest, INTERNET_OPTION_CONNECT_TIMEOUT, &dwTimeout, sizeof(dwTimeout)))
            return Fail(aRequest, "CSiteWininet::Request, InternetSetOption CONNECT_TIMEOUT failed. error=");
    }
    DWORD dwFlags = kOpenFlags | (m_bHttps ? INTERNET_FLAG_SECURE : 0);
    if (!aRequest->hConnect) {
        // The login goes only to https sites unless the user allowed plain http.
        bool bLogin = !aRequest->m_strLoginName.empty() && (m_bHttps || AllowHttpLogin());
        if (!aRequest->m_strLoginName.empty() && !bLogin)
            KW_WARNING_TRACE_THIS(
                "CSiteWininet::Request, login withheld from a plain http site. requ=" << aRequest->requ);
        aRequest->hConnect = InternetConnectA(
            aRequest->hOpen, m_strHost.c_str(), m_wPort, bLogin ? aRequest->m_strLoginName.c_str() : "",
            bLogin ? aRequest->m_strLoginPassword.c_str() : "", INTERNET_SERVICE_HTTP, dwFlags, aRequest->requ);
        if (!aRequest->hConnect)
            return Fail(aRequest, "CSiteWininet::Request, InternetConnect failed. error=");
    }
    if (!aRequest->hRequest) {
        LPCSTR accept[] = {"*", NULL};
        aRequest->hRequest =
            HttpOpenRequestA(aRequest->hConnect, aRequest->m_strMethod.c_str(), aRequest->m_strObjectName.c_str(),
                             "HTTP/1.1", "", accept, dwFlags, aRequest->requ);
        if (!aRequest->hRequest)
            return Fail(aRequest, "CSiteWininet::Request, HttpOpenRequest failed. error=");
    }
    if (!aRequest->m_bAsync) {
        DWORD dwTimeout = kTimeoutMs;
        if (!InternetSetOptionA(aRequest->hRequest, INTERNET_OPTION_SEND_TIMEOUT, &dwTimeout, sizeof(dwTimeout)))
            return Fail(aRequest, "CSiteWininet::Request, InternetSetOption SEND_TIMEOUT failed. error=");
    }
    if (aRequest->m_bProxyCredentials) {
        InternetSetOptionA(aRequest->hRequest, INTERNET_OPTION_PROXY_USERNAME, (LPVOID)aRequest->m_strProxyName.c_str(),
                           (DWORD)aRequest->m_strProxyName.size() + 1);
        InternetSetOptionA(aRequest->hRequest, INTERNET_OPTION_PROXY_PASSWORD,
                           (LPVOID)aRequest->m_strProxyPassword.c_str(),
                           (DWORD)aRequest->m_strProxyPassword.size() + 1);
    }
    if (!HttpSendRequestA(aRequest->hRequest, aRequest->m_strHeader.c_str(), (DWORD)aRequest->m_strHeader.size(),
                          aRequest->m_pBody, aRequest->m_dwBodyLength) &&
        GetLastError() != ERROR_IO_PENDING)
        return Fail(aRequest, "CSiteWininet::Request, HttpSendRequest failed. error=");
    if (aRequest->m_bAsync) {
        aRequest->m_nStatus = CRequestItem::STATE_SENT_ASYNC;
        return KW_OK;
    }
    aRequest->m_nStatus = CRequestItem::STATE_SENT_SYNC;
    return OnRequestComplete(KW_OK, aRequest);
}

void CSiteWininet::StatusCallback(HINTERNET, DWORD_PTR aContext, DWORD aStatus, LPVOID aInfo, DWORD aLength)
{
    int nResult = KW_OK;
    if (aStatus == INTERNET_STATUS_REQUEST_COMPLETE) {
        if (!aInfo || aLength < sizeof(INTERNET_ASYNC_RESULT))
            nResult = KW_ERROR_NULL_POINTER;
        else if (static_cast<INTERNET_ASYNC_RESULT*>(aInfo)->dwError != 0)
            nResult = KW_ERROR_NOT_CONNECTED;
    }
    CInternetCallbackEvent* pEvent = new (std::nothrow) CInternetCallbackEvent((DWORD)aContext, aStatus, nResult);
    if (pEvent)
        (void)CHttpClient::PostStatusEvent(pEvent);
}

int CSiteWininet::OnRequestComplete(int aResult, CRequestItem* aItem)
{
    if (!aItem) {
        KW_ERROR_TRACE_THIS("CSiteWininet::OnRequestComplete, aRequest is null. ret=" << aResult);
        return KW_ERROR_INVALID_ARG;
    }
    CWininetItem* aRequest = static_cast<CWininetItem*>(aItem);
    aRequest->m_nStatus = CRequestItem::STATE_COMPLETING;
    if (!aRequest->m_pBuffer) {
        for (;;) {
            DWORD dwStatus = 0, dwSize = sizeof(dwStatus);
            if (!HttpQueryInfoA(aRequest->hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatus, &dwSize,
                                NULL)) {
                KW_WARNING_TRACE_THIS("CSiteWininet::OnRequestComplete, HttpQueryInfo error=" << GetLastError());
                break;
            }
            if (!aRequest->m_bAsync)
                m_dwLastStatus = dwStatus;
            if (dwStatus != 401 && dwStatus != 407)
                break;
            // The allowance is the request's own: one request's challenges do not use up another's.
            if (--aRequest->m_nAuthCount <= 0) {
                KW_INFO_TRACE_THIS(
                    "CSiteWininet::OnRequestComplete, proxy retry 3 times, quit! requ=" << aRequest->requ);
                return KW_ERROR_FAILURE;
            }
            if (aRequest->m_nAuthCount == 3 && dwStatus == 407 && !aRequest->m_strProxyName.empty() &&
                !aRequest->m_strProxyPassword.empty()) {
                aRequest->m_bProxyCredentials = TRUE;
            } else {
                DWORD dwDlg =
                    InternetErrorDlg(NULL, aRequest->hRequest, ERROR_INTERNET_INCORRECT_PASSWORD,
                                     FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS, NULL);
                if (dwDlg != (DWORD)ERROR_INTERNET_FORCE_RETRY) {
                    KW_WARNING_TRACE_THIS("CSiteWininet::OnRequestComplete, InternetErrorDlg requ="
                                          << aRequest->requ << ",error=" << dwDlg);
                    break;
                }
            }
            KW_INFO_TRACE_THIS("CSiteWininet::OnRequestComplete, Internet retry! requ=" << aRequest->requ);
            if (aRequest->m_bProxyCredentials) {
                InternetSetOptionA(aRequest->hRequest, INTERNET_OPTION_PROXY_USERNAME,
                                   (LPVOID)aRequest->m_strProxyName.c_str(),
                                   (DWORD)aRequest->m_strProxyName.size() + 1);
                InternetSetOptionA(aRequest->hRequest, INTERNET_OPTION_PROXY_PASSWORD,
                                   (LPVOID)aRequest->m_strProxyPassword.c_str(),
                                   (DWORD)aRequest->m_strProxyPassword.size() + 1);
            }
            // Sent again on its open handle, so the credentials just set on it are used (asynchronous too).
            aRequest->Reset(0);
            BOOL bSent =
                HttpSendRequestA(aRequest->hRequest, aRequest->m_strHeader.c_str(), (DWORD)aRequest->m_strHeader.size(),
                                 aRequest->m_pBody, aRequest->m_dwBodyLength);
            if (aRequest->m_bAsync) {
                if (!bSent && GetLastError() != ERROR_IO_PENDING)
                    return Fail(aRequest, "CSiteWininet::Request, HttpSendRequest failed. error=");
                aRequest->m_nStatus = CRequestItem::STATE_SENT_ASYNC;
                return KW_OK;
            }
        }
    }
    aRequest->m_nStatus = CRequestItem::STATE_READING;
    return aRequest->m_bAsync ? InternetRead_async(aRequest) : InternetRead_sync(aRequest);
}

bool CSiteWininet::Take(CWininetItem* aRequest, const char* aData, DWORD aLength)
{
    aRequest->m_ullReceived += aLength;
    if (aRequest->m_ullReceived > MaxAnswerBytes()) {
        KW_ERROR_TRACE_THIS("CSiteWininet::Take, answer over the limit. requ=" << aRequest->requ
                                                                               << ",limit=" << MaxAnswerBytes());
        return false;
    }
    m_pRecord->Record(aRequest->requ, aData, aLength);
    aRequest->m_strContent.append(aData, aLength);
    return true;
}

int CSiteWininet::InternetRead_sync(CWininetItem* aRequest)
{
    DWORD dwLength = 0, dwSize = sizeof(dwLength);
    DWORD dwChunk = 1024;
    if (!HttpQueryInfoA(aRequest->hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &dwLength, &dwSize,
                        NULL))
        KW_WARNING_TRACE_THIS(
            "CSiteWininet::InternetRead_sync, HttpQueryInfo file length failed. error=" << GetLastError());
    else if (dwLength)
        dwChunk = dwLength < kMaxChunk ? dwLength : kMaxChunk;
    char* lpData = new (std::nothrow) char[dwChunk + 1];
    KW_ASSERTE_RETURN(lpData, KW_ERROR_OUT_OF_MEMORY);
    int nResult = KW_OK;
    for (;;) {
        std::memset(lpData, 0, dwChunk + 1);
        DWORD dwRead = 0;
        if (!InternetReadFile(aRequest->hRequest, lpData, dwChunk, &dwRead)) {
            KW_ERROR_TRACE_THIS("CSiteWininet::InternetRead_sync, InternetReadFile failed. error=" << GetLastError());
            nResult = KW_ERROR_FAILURE;
            break;
        }
        if (dwRead == 0) {
            aRequest->m_nStatus = CRequestItem::STATE_FINISHED;
            break;
        }
        if (!Take(aRequest, lpData, dwRead)) {
            nResult = KW_ERROR_FAILURE;
            break;
        }
    }
    delete[] lpData;
    return nResult;
}

int CSiteWininet::Finish(CWininetItem* aRequest, int aResult)
{
    aRequest->m_nStatus = CRequestItem::STATE_FINISHED;
    CKwAutoPtr<CRequestItem> hold(aRequest);
    Notify(aRequest, aResult);
    (void)Cancel_i(aRequest->requ, 1);
    return aResult == KW_OK ? KW_OK : KW_ERROR_FAILURE;
}

int CSiteWininet::InternetRead_async(CWininetItem* aRequest)
{
    if (!aRequest->m_pBuffer) {
        aRequest->m_pBuffer = new (std::nothrow) char[2048];
        KW_ASSERTE_RETURN(aRequest->m_pBuffer, KW_ERROR_OUT_OF_MEMORY);
        std::memset(aRequest->m_pBuffer, 0, 2048);
        aRequest->m_Buffers.lpvBuffer = aRequest->m_pBuffer;
        aRequest->m_Buffers.dwBufferLength = 2047;
    } else if (aRequest->m_bReadPending) {
        aRequest->m_bReadPending = FALSE;
        if (aRequest->m_Buffers.dwBufferLength == 0)
            return Finish(aRequest, KW_OK);
        if (!Take(aRequest, aRequest->m_pBuffer, aRequest->m_Buffers.dwBufferLength))
            return Finish(aRequest, KW_ERROR_UNEXPECTED);
    }
    for (;;) {
        std::memset(aRequest->m_pBuffer, 0, 2048);
        aRequest->m_Buffers.lpvBuffer = aRequest->m_pBuffer;
        aRequest->m_Buffers.dwBufferLength = 2047;
        if (!InternetReadFileExA(aRequest->hRequest, &aRequest->m_Buffers, IRF_ASYNC | IRF_USE_CONTEXT,
                                 aRequest->requ)) {
            if (GetLastError() == ERROR_IO_PENDING) {
                aRequest->m_ullProgressTime = ::GetTickCount64();
                aRequest->m_bReadPending = TRUE;
                KW_INFO_TRACE_THIS("CSiteWininet::InternetRead_async, wait for next complete event. requ="
                                   << aRequest->requ << ", dwBufferLength=" << aRequest->m_Buffers.dwBufferLength);
                return KW_ERROR_PARTIAL_DATA;
            }
            KW_ERROR_TRACE_THIS("CSiteWininet::InternetRead_async, wait timeout, InternetReadFileEx failed. requ="
                                << aRequest->requ << ",error=" << GetLastError());
            return Finish(aRequest, KW_ERROR_UNEXPECTED);
        }
        if (aRequest->m_Buffers.dwBufferLength == 0)
            return Finish(aRequest, KW_OK);
        aRequest->m_ullProgressTime = ::GetTickCount64();
        if (!Take(aRequest, aRequest->m_pBuffer, aRequest->m_Buffers.dwBufferLength))
            return Finish(aRequest, KW_ERROR_UNEXPECTED);
    }
}
