// The WinINet calls over the handle table and the request objects.
#include <cstring>
#include <mutex>

#include "KwInet.h"
#include "KwPlatformErrors.h"
#include "internal/KwInetHandle.h"
#include "internal/KwInetRequest.h"

namespace {

// Returns null after setting the thread's last error, so a call that gives a handle can fail in
// one return statement; FailBool does the same for calls that give a BOOL.
HINTERNET Fail(long aError)
{
    SetLastError((DWORD)aError);
    return nullptr;
}

BOOL FailBool(long aError)
{
    SetLastError((DWORD)aError);
    return FALSE;
}

// Building a std::string from a null pointer is undefined, so null becomes an empty string here;
// callers can no longer tell the two apart.
std::string Text(LPCSTR aText)
{
    return aText ? std::string(aText) : std::string();
}

// The kind is checked before the cast because static_pointer_cast checks nothing at run time. On
// failure the last error is already set, so callers just return their own failure value. The
// shared_ptr returned keeps the request alive for the whole call, even if another thread closes
// the handle meanwhile.
std::shared_ptr<CKwInetRequest> FindRequest(HINTERNET aHandle)
{
    std::shared_ptr<CKwInetHandle> object = CKwInetHandleTable::Instance().Find(aHandle);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    else if (object->GetKind() != CKwInetHandle::REQUEST)
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    else
        return std::static_pointer_cast<CKwInetRequest>(object);
    return nullptr;
}

// The request the calling thread read last, held: a read loop looks its handle up once, not per call.
struct CReadCache
{
    HINTERNET handle = nullptr;
    std::shared_ptr<CKwInetRequest> request;
};
// One cache per thread, so it needs no lock. Its reference can keep a closed request's memory
// alive until this thread reads through another handle or ends.
thread_local CReadCache t_ReadCache;

// The raw pointer stays valid because this thread's cache owns a reference, and only a later call
// on the same thread replaces it. Comparing handle values is enough to recognise a request, since
// ids are never reused.
CKwInetRequest* ReadTarget(HINTERNET aHandle)
{
    CReadCache& cache = t_ReadCache;
    // A matching handle is not sufficient: InternetCloseHandle sets m_bRemoved, and that sends a
    // stale entry back to the table, where the lookup fails with the proper error.
    if (cache.handle != aHandle || !cache.request || cache.request->m_bRemoved) {
        cache.request = FindRequest(aHandle);
        // A failed lookup leaves the entry empty, so the next read looks the handle up again and
        // sets the error again.
        cache.handle = cache.request ? aHandle : nullptr;
    }
    return cache.request.get();
}

} // namespace

HINTERNET InternetOpenA(LPCSTR aAgent, DWORD aAccessType, LPCSTR aProxy, LPCSTR aBypass, DWORD aFlags)
{
    static std::once_flag s_Once;
    // libcurl's global set-up has to come before its other use; call_once also makes threads
    // opening sessions at the same time wait until it has finished.
    std::call_once(s_Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto session = std::make_shared<CKwInetSession>();
    session->m_strAgent = Text(aAgent);
    session->m_bAsync = (aFlags & INTERNET_FLAG_ASYNC) != 0;
    session->m_Settings = KwInetReadSettings();
    if (aAccessType == INTERNET_OPEN_TYPE_PRECONFIG)
        session->m_Proxy = CKwInetProxyList::FromInternetSettings();
    else if (aAccessType == INTERNET_OPEN_TYPE_PROXY)
        session->m_Proxy.Set(Text(aProxy), Text(aBypass));
    else if (aAccessType != INTERNET_OPEN_TYPE_DIRECT)
        return Fail(ERROR_INVALID_PARAMETER);
    // An explicit proxy list that yields no entry is an error, whereas PRECONFIG may end up with
    // an empty list and still open.
    if (aAccessType == INTERNET_OPEN_TYPE_PROXY && session->m_Proxy.Empty())
        return Fail(ERROR_INVALID_PARAMETER);
    return CKwInetHandleTable::Instance().Add(session);
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET aHandle, INTERNET_STATUS_CALLBACK aCallback)
{
    std::shared_ptr<CKwInetSession> session =
        CKwInetHandleTable::Instance().FindAs<CKwInetSession>(aHandle, CKwInetHandle::SESSION);
    if (!session) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INTERNET_INVALID_STATUS_CALLBACK;
    }
    // The exchange swaps in the new callback and yields the previous one in a single step, as the
    // Win32 call returns it.
    return session->m_Callback.exchange(aCallback);
}

BOOL InternetSetOptionA(HINTERNET aHandle, DWORD aOption, LPVOID aBuffer, DWORD aLength)
{
    bool bNumber = aOption == INTERNET_OPTION_CONNECT_TIMEOUT || aOption == INTERNET_OPTION_SEND_TIMEOUT ||
                   aOption == INTERNET_OPTION_RECEIVE_TIMEOUT;
    // Checked before the handle, so a null buffer gives ERROR_INVALID_PARAMETER even when the
    // handle is bad too.
    if (!aBuffer || (bNumber && aLength < sizeof(DWORD)))
        return FailBool(ERROR_INVALID_PARAMETER);
    DWORD dwValue = 0;
    // memcpy reads the number without requiring an aligned buffer; of a longer buffer only the
    // first four bytes count.
    if (bNumber)
        std::memcpy(&dwValue, aBuffer, sizeof(dwValue));
    if (!aHandle) {
        if (aOption != INTERNET_OPTION_CONNECT_TIMEOUT)
            return FailBool(ERROR_INTERNET_INVALID_OPTION);
        CKwInetHandleTable::Instance().m_dwDefaultConnectTimeoutMs = dwValue;
        return TRUE;
    }
    std::shared_ptr<CKwInetHandle> object = CKwInetHandleTable::Instance().Find(aHandle);
    if (!object)
        return FailBool(ERROR_INVALID_HANDLE);
    switch (aOption) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        // Stored on whichever object the handle names, be it session, connection or request.
        object->m_dwConnectTimeoutMs = dwValue;
        return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
        object->m_dwReceiveTimeoutMs = dwValue;
        return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT:
        // A send that makes no progress is ended by the receive time-out's rule (no byte for that long).
        return TRUE;
    case INTERNET_OPTION_PROXY_USERNAME:
    case INTERNET_OPTION_PROXY_PASSWORD: {
        if (object->GetKind() != CKwInetHandle::REQUEST)
            return FailBool(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        // The value ends at the first NUL or at aLength, whichever comes first: "abc" passed with
        // length 4 gives three characters, and a buffer without a NUL is not overrun.
        std::string value((const char*)aBuffer, strnlen((const char*)aBuffer, aLength));
        std::static_pointer_cast<CKwInetRequest>(object)->SetProxyCredential(aOption == INTERNET_OPTION_PROXY_USERNAME,
                                                                             value);
        return TRUE;
    }
    default:
        return FailBool(ERROR_INTERNET_INVALID_OPTION);
    }
}

HINTERNET InternetConnectA(HINTERNET aSession, LPCSTR aHost, INTERNET_PORT aPort, LPCSTR aUser, LPCSTR aPassword,
                           DWORD aService, DWORD aFlags, DWORD_PTR aContext)
{
    (void)aFlags;
    (void)aContext;
    std::shared_ptr<CKwInetSession> session =
        CKwInetHandleTable::Instance().FindAs<CKwInetSession>(aSession, CKwInetHandle::SESSION);
    if (!session)
        return Fail(ERROR_INVALID_HANDLE);
    if (aService != INTERNET_SERVICE_HTTP)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string host = Text(aHost);
    if (host.empty() || host.find_first_of(" /?#@\\") != std::string::npos)
        return Fail(ERROR_INTERNET_INVALID_URL);
    for (char c : host) {
        if ((unsigned char)c < 0x20 || c == 0x7f)
            return Fail(ERROR_INTERNET_INVALID_URL);
    }
    auto connection = std::make_shared<CKwInetConnection>();
    connection->m_pSession = session;
    connection->m_strHost = host;
    // Port 0 (INTERNET_INVALID_PORT_NUMBER) becomes 80; a caller wanting 443 has to pass it.
    connection->m_wPort = aPort ? aPort : INTERNET_DEFAULT_HTTP_PORT;
    connection->m_strUser = Text(aUser);
    connection->m_strPassword = Text(aPassword);
    return CKwInetHandleTable::Instance().Add(connection);
}

HINTERNET HttpOpenRequestA(HINTERNET aConnect, LPCSTR aVerb, LPCSTR aObject, LPCSTR aVersion, LPCSTR aReferrer,
                           LPCSTR* aAcceptTypes, DWORD aFlags, DWORD_PTR aContext)
{
    (void)aVersion;
    (void)aReferrer;
    std::shared_ptr<CKwInetConnection> connection =
        CKwInetHandleTable::Instance().FindAs<CKwInetConnection>(aConnect, CKwInetHandle::CONNECTION);
    if (!connection)
        return Fail(ERROR_INVALID_HANDLE);
    std::string verb = aVerb && *aVerb ? aVerb : "GET";
    std::string object = Text(aObject);
    // A CR or LF in the verb or object would break the request line, so both strings are scanned
    // in one pass.
    for (char c : verb + object) {
        if ((unsigned char)c < 0x20 || c == 0x7f)
            return Fail(ERROR_INTERNET_INVALID_URL);
    }
    // Spaces separate the parts of a request line, so the verb cannot hold one; the object is not
    // tested for them here.
    if (verb.find(' ') != std::string::npos)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string accept;
    // The array must end with a null pointer; a null array means no types. "text/html" and
    // "text/plain" join to "text/html, text/plain".
    for (LPCSTR* pType = aAcceptTypes; pType && *pType; ++pType) {
        for (const char* p = *pType; *p; ++p) {
            if ((unsigned char)*p < 0x20)
                return Fail(ERROR_INVALID_PARAMETER);
        }
        accept += (accept.empty() ? "" : ", ") + std::string(*pType);
    }
    auto request = std::make_shared<CKwInetRequest>(connection, verb, object, accept, aFlags, aContext);
    return CKwInetHandleTable::Instance().Add(request);
}

BOOL HttpSendRequestA(HINTERNET aRequest, LPCSTR aHeaders, DWORD aHeadersLength, LPVOID aBody, DWORD aBodyLength)
{
    std::shared_ptr<CKwInetRequest> request = FindRequest(aRequest);
    return request ? request->Send(aHeaders, aHeadersLength, aBody, aBodyLength) : FALSE;
}

BOOL HttpQueryInfoA(HINTERNET aRequest, DWORD aInfoLevel, LPVOID aBuffer, LPDWORD aLength, LPDWORD aIndex)
{
    (void)aIndex;
    std::shared_ptr<CKwInetRequest> request = FindRequest(aRequest);
    return request ? request->Query(aInfoLevel, aBuffer, aLength) : FALSE;
}

BOOL InternetReadFile(HINTERNET aRequest, LPVOID aBuffer, DWORD aToRead, LPDWORD aRead)
{
    CKwInetRequest* pRequest = ReadTarget(aRequest);
    return pRequest ? pRequest->Read(aBuffer, aToRead, aRead) : FALSE;
}

BOOL InternetReadFileExA(HINTERNET aRequest, INTERNET_BUFFERSA* aBuffers, DWORD aFlags, DWORD_PTR aContext)
{
    (void)aFlags;
    (void)aContext;
    std::shared_ptr<CKwInetRequest> request = FindRequest(aRequest);
    return request ? request->ReadEx(aBuffers) : FALSE;
}

BOOL InternetCloseHandle(HINTERNET aHandle)
{
    std::shared_ptr<CKwInetHandle> object = CKwInetHandleTable::Instance().Remove(aHandle);
    if (!object)
        return FailBool(ERROR_INVALID_HANDLE);
    // The handle leaves the table first, so new lookups fail; the flag then invalidates read
    // caches that still hold the object, and only after that is the request closed. A second close
    // finds nothing and gives ERROR_INVALID_HANDLE.
    object->m_bRemoved = true;
    if (object->GetKind() == CKwInetHandle::REQUEST)
        std::static_pointer_cast<CKwInetRequest>(object)->Close();
    return TRUE;
}

DWORD InternetErrorDlg(HWND aParent, HINTERNET aRequest, DWORD aError, DWORD aFlags, LPVOID* aData)
{
    (void)aParent;
    (void)aError;
    (void)aData;
    std::shared_ptr<CKwInetRequest> request = FindRequest(aRequest);
    // The result is itself the error code, so a failed lookup returns ERROR_INVALID_HANDLE even
    // where FindRequest set the last error to the wrong-type code.
    return request ? request->Prompt(aFlags) : (DWORD)ERROR_INVALID_HANDLE;
}
