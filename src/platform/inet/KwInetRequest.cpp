#include "internal/KwInetRequest.h"

#include <algorithm>
#include <cstring>

#include "KwPlatformErrors.h"
#include "internal/KwInetThread.h"

namespace {

// An asynchronous transfer pauses while this much of its answer waits to be read.
constexpr size_t kMaxBuffered = 1u << 20;

bool StartsNoCase(const std::string& aText, const char* aPrefix)
{
    size_t n = std::strlen(aPrefix);
    if (aText.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower((unsigned char)aText[i]) != std::tolower((unsigned char)aPrefix[i]))
            return false;
    }
    return true;
}

DWORD Pick(DWORD aOwn, DWORD aParent)
{
    return aOwn ? aOwn : aParent;
}

} // namespace

CKwInetRequest::CKwInetRequest(std::shared_ptr<CKwInetConnection> aConnection, std::string aVerb, std::string aObject,
                               std::string aAccept, DWORD aFlags, DWORD_PTR aContext)
    : CKwInetHandle(REQUEST), m_pConnection(std::move(aConnection)), m_strVerb(std::move(aVerb)),
      m_strObject(std::move(aObject)), m_strAccept(std::move(aAccept)), m_dwFlags(aFlags), m_dwContext(aContext),
      m_bAsync(m_pConnection->m_pSession->m_bAsync), m_bHttps((aFlags & INTERNET_FLAG_SECURE) != 0),
      m_strServerUser(m_pConnection->m_strUser), m_strServerPassword(m_pConnection->m_strPassword)
{}

CKwInetRequest::~CKwInetRequest()
{
    if (m_pEasy && m_pMulti && m_bInMulti)
        curl_multi_remove_handle(m_pMulti, m_pEasy);
    if (m_pEasy)
        curl_easy_cleanup(m_pEasy);
    if (m_pMulti)
        curl_multi_cleanup(m_pMulti);
    curl_slist_free_all(m_pHeaderList);
}

DWORD CKwInetRequest::ReceiveTimeoutMs() const
{
    const CKwInetSession& session = *m_pConnection->m_pSession;
    return Pick(m_dwReceiveTimeoutMs, Pick(m_pConnection->m_dwReceiveTimeoutMs,
                                           Pick(session.m_dwReceiveTimeoutMs, session.m_Settings.dwReceiveTimeoutMs)));
}

void CKwInetRequest::Configure()
{
    const CKwInetSession& session = *m_pConnection->m_pSession;
    if (m_pEasy)
        curl_easy_reset(m_pEasy);
    else
        m_pEasy = curl_easy_init();
    CURL* e = m_pEasy;
    const std::string& host = m_pConnection->m_strHost;
    std::string url = m_bHttps ? "https://" : "http://";
    url += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    url += ":" + std::to_string(m_pConnection->m_wPort);
    url += (m_strObject.empty() || m_strObject[0] != '/') ? "/" + m_strObject : m_strObject;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    m_szCurlError[0] = '\0';
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_szCurlError);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    if (!session.m_strAgent.empty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, session.m_strAgent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CKwInetRequest::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CKwInetRequest::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    // Never the environment's proxy: "" is a direct connection.
    std::string proxy = session.m_Proxy.ProxyFor(m_bHttps, host);
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    if (!proxy.empty() && !m_strProxyUser.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, m_strProxyUser.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, m_strProxyPassword.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYAUTH, (long)CURLAUTH_ANY);
    }
    if (!m_strServerUser.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, m_strServerUser.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, m_strServerPassword.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, (long)CURLAUTH_ANY);
    }
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!session.m_Settings.strCaFile.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, session.m_Settings.strCaFile.c_str());
    DWORD dwConnect =
        Pick(m_dwConnectTimeoutMs,
             Pick(m_pConnection->m_dwConnectTimeoutMs,
                  Pick(session.m_dwConnectTimeoutMs, CKwInetHandleTable::Instance().m_dwDefaultConnectTimeoutMs)));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, (long)dwConnect);
    // No byte for the receive time-out ends the transfer.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, (long)std::max<DWORD>(1, (ReceiveTimeoutMs() + 999) / 1000));
    if (m_strVerb == "GET" && m_strBody.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (m_strVerb == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (m_strVerb == "POST")
            curl_easy_setopt(e, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m_strVerb.c_str());
        if (!m_strBody.empty() || m_strVerb == "POST") {
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, m_strBody.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)m_strBody.size());
        }
    }
    curl_slist_free_all(m_pHeaderList);
    m_pHeaderList = nullptr;
    for (const std::string& line : m_Headers)
        m_pHeaderList = curl_slist_append(m_pHeaderList, line.c_str());
    // As WinINet: no 100-continue, the accept types given (none: no Accept line), no content type of its own.
    m_pHeaderList = curl_slist_append(m_pHeaderList, "Expect:");
    m_pHeaderList =
        curl_slist_append(m_pHeaderList, m_strAccept.empty() ? "Accept:" : ("Accept: " + m_strAccept).c_str());
    if (!m_bHasContentType)
        m_pHeaderList = curl_slist_append(m_pHeaderList, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_pHeaderList);
}

void CKwInetRequest::ResetAnswer()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_strBuffer.clear();
    m_nReadPos = 0;
    m_bHeadersIn = m_bDone = m_bPaused = false;
    m_dwError = 0;
    m_lStatus = 0;
    m_llContentLength = -1;
    m_strStatusText.clear();
    m_pPendingRead = nullptr;
}

BOOL CKwInetRequest::Send(LPCSTR aHeaders, DWORD aHeadersLength, const void* aBody, DWORD aBodyLength)
{
    std::string headers;
    if (aHeaders)
        headers.assign(aHeaders, aHeadersLength == (DWORD)-1 ? std::strlen(aHeaders) : aHeadersLength);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < headers.size()) {
        size_t end = headers.find('\n', pos);
        std::string line = headers.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find('\r') != std::string::npos || line.find('\0') != std::string::npos) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (!line.empty())
            lines.push_back(line);
        pos = end == std::string::npos ? headers.size() : end + 1;
    }
    std::string body = aBody && aBodyLength ? std::string((const char*)aBody, aBodyLength) : std::string();
    bool bHasContentType = false;
    for (const std::string& line : lines)
        bHasContentType = bHasContentType || StartsNoCase(line, "content-type:");
    if (m_bAsync) {
        ResetAnswer();
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bSendPending = true;
        }
        std::shared_ptr<CKwInetRequest> self = shared_from_this();
        CKwInetThread::Instance().Post([self, lines, body, bHasContentType] {
            if (self->m_bClosed)
                return;
            CKwInetThread& thread = CKwInetThread::Instance();
            if (self->m_bInMulti)
                curl_multi_remove_handle(thread.Multi(), self->m_pEasy);
            self->m_Headers = lines;
            self->m_strBody = body;
            self->m_bHasContentType = bHasContentType;
            self->Configure();
            self->m_bInMulti = curl_multi_add_handle(thread.Multi(), self->m_pEasy) == CURLM_OK;
            if (!self->m_bInMulti)
                self->OnDone(CURLE_OUT_OF_MEMORY);
            thread.Watch(self);
        });
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    if (!m_pMulti)
        m_pMulti = curl_multi_init();
    if (m_bInMulti)
        curl_multi_remove_handle(m_pMulti, m_pEasy);
    m_Headers = lines;
    m_strBody = body;
    m_bHasContentType = bHasContentType;
    ResetAnswer();
    Configure();
    m_bInMulti = curl_multi_add_handle(m_pMulti, m_pEasy) == CURLM_OK;
    if (!m_bInMulti) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    for (bool bFirst = true;; bFirst = false) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_bHeadersIn)
                return TRUE;
            if (m_bDone) {
                SetLastError(m_dwError);
                return FALSE;
            }
        }
        if (!bFirst)
            curl_multi_poll(m_pMulti, NULL, 0, 200, NULL);
        DriveOnce();
    }
}

void CKwInetRequest::DriveOnce()
{
    int nRunning = 0;
    curl_multi_perform(m_pMulti, &nRunning);
    int nLeft = 0;
    while (CURLMsg* pMsg = curl_multi_info_read(m_pMulti, &nLeft)) {
        if (pMsg->msg == CURLMSG_DONE)
            OnDone(pMsg->data.result);
    }
}

size_t CKwInetRequest::OnHeader(char* aData, size_t aSize, size_t aCount, void* aSelf)
{
    CKwInetRequest* self = static_cast<CKwInetRequest*>(aSelf);
    size_t n = aSize * aCount;
    std::string line(aData, n);
    if (line.rfind("HTTP/", 0) == 0) {
        size_t sp1 = line.find(' ');
        size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
        std::string reason = sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1);
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n'))
            reason.pop_back();
        self->m_strReason = reason;
    }
    return n;
}

// Under the lock: the final answer's headers are in (its body began, or the transfer ended).
void CKwInetRequest::HeadersIn()
{
    m_bHeadersIn = true;
    curl_easy_getinfo(m_pEasy, CURLINFO_RESPONSE_CODE, &m_lStatus);
    curl_off_t length = -1;
    curl_easy_getinfo(m_pEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    m_llContentLength = (long long)length;
    m_strStatusText = m_strReason;
}

size_t CKwInetRequest::OnBody(char* aData, size_t aSize, size_t aCount, void* aSelf)
{
    CKwInetRequest* self = static_cast<CKwInetRequest*>(aSelf);
    size_t n = aSize * aCount;
    std::lock_guard<std::mutex> lock(self->m_Mutex);
    if (!self->m_bHeadersIn)
        self->HeadersIn();
    if (self->m_bAsync && self->m_strBuffer.size() - self->m_nReadPos >= kMaxBuffered) {
        self->m_bPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    self->m_strBuffer.append(aData, n);
    self->m_Changed.notify_all();
    return n;
}

void CKwInetRequest::OnDone(CURLcode aResult)
{
    long lConnect = 0;
    curl_easy_getinfo(m_pEasy, CURLINFO_HTTP_CONNECTCODE, &lConnect);
    DWORD dwError = aResult == CURLE_OK ? 0 : MapError(aResult);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bDone = true;
    if (aResult == CURLE_OK) {
        if (!m_bHeadersIn)
            HeadersIn();
    } else if (!m_bHeadersIn && lConnect >= 300) {
        // A proxy that refused the tunnel answered: its status is the answer, as WinINet hands it back.
        HeadersIn();
        m_lStatus = lConnect;
        m_llContentLength = 0;
    } else {
        m_dwError = dwError;
    }
    m_Changed.notify_all();
}

DWORD CKwInetRequest::MapError(CURLcode aResult) const
{
    switch (aResult) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_PEER_FAILED_VERIFICATION: {
        long lVerify = 0;
        curl_easy_getinfo(m_pEasy, CURLINFO_SSL_VERIFYRESULT, &lVerify);
        // libcurl checks the name itself after a good chain and says so only in its text; OpenSSL's codes 62
        // and 64 are a host name or an address that does not match, 9 not yet valid, 10 expired.
        if (std::strstr(m_szCurlError, "subject name") || std::strstr(m_szCurlError, "host name") || lVerify == 62 ||
            lVerify == 64)
            return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        if (lVerify == 9 || lVerify == 10)
            return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        return ERROR_INTERNET_INVALID_CA;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

BOOL CKwInetRequest::Query(DWORD aInfoLevel, LPVOID aBuffer, LPDWORD aLength)
{
    if (!aLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_bHeadersIn) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    bool bNumber = (aInfoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
    DWORD dwLevel = aInfoLevel & 0xFFFFu;
    long long llValue = 0;
    std::string text;
    if (dwLevel == HTTP_QUERY_STATUS_CODE) {
        llValue = m_lStatus;
        text = std::to_string(llValue);
    } else if (dwLevel == HTTP_QUERY_CONTENT_LENGTH && m_llContentLength >= 0) {
        llValue = m_llContentLength;
        text = std::to_string(llValue);
    } else if (dwLevel == HTTP_QUERY_STATUS_TEXT && !bNumber) {
        text = m_strStatusText;
    } else {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    if (bNumber) {
        if (*aLength < sizeof(DWORD) || !aBuffer) {
            *aLength = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        DWORD dwValue = (DWORD)std::min<long long>(llValue, 0xFFFFFFFFll);
        std::memcpy(aBuffer, &dwValue, sizeof(dwValue));
        *aLength = sizeof(DWORD);
        return TRUE;
    }
    if (!aBuffer || *aLength < text.size() + 1) {
        *aLength = (DWORD)text.size() + 1;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(aBuffer, text.c_str(), text.size() + 1);
    *aLength = (DWORD)text.size();
    return TRUE;
}

BOOL CKwInetRequest::Read(LPVOID aBuffer, DWORD aToRead, LPDWORD aRead)
{
    if (!aRead || (!aBuffer && aToRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *aRead = 0;
    for (bool bFirst = true;; bFirst = false) {
        {
            // A synchronous request's answer is filled on this thread alone.
            std::unique_lock<std::mutex> lock(m_Mutex, std::defer_lock);
            if (m_bAsync)
                lock.lock();
            if (!m_bHeadersIn && !m_bDone && (m_bAsync || !m_bInMulti)) {
                SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
                return FALSE;
            }
            size_t nAvailable = m_strBuffer.size() - m_nReadPos;
            if (nAvailable || m_bDone || aToRead == 0) {
                if (!nAvailable && m_bDone && m_dwError) {
                    SetLastError(m_dwError);
                    return FALSE;
                }
                size_t n = std::min<size_t>(nAvailable, aToRead);
                if (n)
                    std::memcpy(aBuffer, m_strBuffer.data() + m_nReadPos, n);
                m_nReadPos += n;
                if (m_nReadPos == m_strBuffer.size()) {
                    m_strBuffer.clear();
                    m_nReadPos = 0;
                } else if (m_nReadPos >= (64u << 10) && m_nReadPos * 2 >= m_strBuffer.size()) {
                    m_strBuffer.erase(0, m_nReadPos);
                    m_nReadPos = 0;
                }
                *aRead = (DWORD)n;
                if (m_bAsync && m_bPaused)
                    curl_multi_wakeup(CKwInetThread::Instance().Multi());
                return TRUE;
            }
            if (m_bAsync) {
                m_Changed.wait_for(lock, std::chrono::milliseconds(200));
                continue;
            }
        }
        if (!bFirst)
            curl_multi_poll(m_pMulti, NULL, 0, 200, NULL);
        DriveOnce();
    }
}

BOOL CKwInetRequest::ReadEx(INTERNET_BUFFERSA* aBuffers)
{
    if (!aBuffers || (!aBuffers->lpvBuffer && aBuffers->dwBufferLength)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!m_bAsync) {
        DWORD dwRead = 0;
        BOOL bOk = Read(aBuffers->lpvBuffer, aBuffers->dwBufferLength, &dwRead);
        aBuffers->dwBufferLength = dwRead;
        return bOk;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_bSendPending || m_pPendingRead) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    size_t nAvailable = m_strBuffer.size() - m_nReadPos;
    if (nAvailable || m_bDone) {
        if (!nAvailable && m_dwError) {
            SetLastError(m_dwError);
            return FALSE;
        }
        size_t n = std::min<size_t>(nAvailable, aBuffers->dwBufferLength);
        if (n)
            std::memcpy(aBuffers->lpvBuffer, m_strBuffer.data() + m_nReadPos, n);
        m_nReadPos += n;
        aBuffers->dwBufferLength = (DWORD)n;
        if (m_bPaused)
            curl_multi_wakeup(CKwInetThread::Instance().Multi());
        return TRUE;
    }
    m_pPendingRead = aBuffers;
    curl_multi_wakeup(CKwInetThread::Instance().Multi());
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

void CKwInetRequest::Callback(DWORD aStatus, BOOL aResult, DWORD aError)
{
    INTERNET_STATUS_CALLBACK pCallback = m_pConnection->m_pSession->m_Callback;
    if (!pCallback || pCallback == INTERNET_INVALID_STATUS_CALLBACK)
        return;
    INTERNET_ASYNC_RESULT result = {(DWORD_PTR)aResult, aError};
    pCallback(Handle(), m_dwContext, aStatus, &result, sizeof(result));
}

void CKwInetRequest::Deliver()
{
    if (m_bClosed)
        return;
    bool bComplete = false, bUnpause = false;
    BOOL bResult = TRUE;
    DWORD dwError = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t nAvailable = m_strBuffer.size() - m_nReadPos;
        if (m_bSendPending && (m_bHeadersIn || m_bDone)) {
            m_bSendPending = false;
            bComplete = true;
            bResult = m_bHeadersIn ? TRUE : FALSE;
            dwError = m_bHeadersIn ? 0 : m_dwError;
        } else if (m_pPendingRead && (nAvailable || m_bDone)) {
            INTERNET_BUFFERSA* pRead = m_pPendingRead;
            m_pPendingRead = nullptr;
            bComplete = true;
            size_t n = std::min<size_t>(nAvailable, pRead->dwBufferLength);
            if (!n && m_dwError) {
                bResult = FALSE;
                dwError = m_dwError;
            }
            if (n)
                std::memcpy(pRead->lpvBuffer, m_strBuffer.data() + m_nReadPos, n);
            m_nReadPos += n;
            pRead->dwBufferLength = (DWORD)n;
            nAvailable -= n;
        }
        if (m_nReadPos == m_strBuffer.size()) {
            m_strBuffer.clear();
            m_nReadPos = 0;
        } else if (m_nReadPos >= (64u << 10) && m_nReadPos * 2 >= m_strBuffer.size()) {
            m_strBuffer.erase(0, m_nReadPos);
            m_nReadPos = 0;
        }
        if (m_bPaused && nAvailable < kMaxBuffered / 2) {
            m_bPaused = false;
            bUnpause = true;
        }
    }
    if (bUnpause && m_pEasy)
        curl_easy_pause(m_pEasy, CURLPAUSE_CONT);
    if (bComplete)
        Callback(INTERNET_STATUS_REQUEST_COMPLETE, bResult, dwError);
}

void CKwInetRequest::Close()
{
    auto close = [this] {
        m_bClosed = true;
        CURLM* pMulti = m_bAsync ? CKwInetThread::Instance().Multi() : m_pMulti;
        if (m_bInMulti)
            curl_multi_remove_handle(pMulti, m_pEasy);
        m_bInMulti = false;
        if (m_pEasy)
            curl_easy_cleanup(m_pEasy);
        m_pEasy = nullptr;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_pPendingRead = nullptr;
        m_bSendPending = false;
    };
    if (!m_bAsync) {
        close();
        return;
    }
    std::shared_ptr<CKwInetRequest> self = shared_from_this();
    CKwInetThread::Instance().Run([&] {
        close();
        CKwInetThread::Instance().Unwatch(this);
    });
}

void CKwInetRequest::SetProxyCredential(bool aUser, const std::string& aValue)
{
    (aUser ? m_strProxyUser : m_strProxyPassword) = aValue;
}

DWORD CKwInetRequest::Prompt(DWORD aFlags)
{
    long lStatus = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        lStatus = m_bHeadersIn ? m_lStatus : 0;
    }
    if ((aFlags & FLAGS_ERROR_UI_FLAGS_NO_UI) || (lStatus != 401 && lStatus != 407))
        return ERROR_CANCELLED;
    bool bProxy = lStatus == 407;
    std::string host = m_pConnection->m_strHost;
    WORD wPort = m_pConnection->m_wPort;
    if (bProxy) {
        std::string proxy = m_pConnection->m_pSession->m_Proxy.ProxyFor(m_bHttps, host);
        std::string hostPort = proxy.substr(proxy.find("://") == std::string::npos ? 0 : proxy.find("://") + 3);
        size_t colon = hostPort.rfind(':');
        host = hostPort.substr(0, colon);
        wPort = colon == std::string::npos ? 80 : (WORD)std::atoi(hostPort.c_str() + colon + 1);
    }
    std::string user, password;
    if (!KwInetAskCredentials(bProxy, host.c_str(), wPort, user, password))
        return ERROR_CANCELLED;
    (bProxy ? m_strProxyUser : m_strServerUser) = user;
    (bProxy ? m_strProxyPassword : m_strServerPassword) = password;
    return ERROR_INTERNET_FORCE_RETRY;
}
