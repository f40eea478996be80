#pragma once
// One HTTP request handle: its transfers (one per send) over a libcurl easy handle, the answer's status, headers
// and body buffer. A synchronous request runs its transfer on the calling thread through a multi handle of its
// own; an asynchronous one on the library's thread (KwInetThread.h), which alone touches its easy handle.
#include <curl/curl.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/KwInetHandle.h"

class CKwInetRequest : public CKwInetHandle, public std::enable_shared_from_this<CKwInetRequest>
{
public:
    CKwInetRequest(std::shared_ptr<CKwInetConnection> aConnection, std::string aVerb, std::string aObject,
                   std::string aAccept, DWORD aFlags, DWORD_PTR aContext);
    ~CKwInetRequest() override;

    BOOL Send(LPCSTR aHeaders, DWORD aHeadersLength, const void* aBody, DWORD aBodyLength);
    BOOL Query(DWORD aInfoLevel, LPVOID aBuffer, LPDWORD aLength);
    BOOL Read(LPVOID aBuffer, DWORD aToRead, LPDWORD aRead);
    BOOL ReadEx(INTERNET_BUFFERSA* aBuffers);
    // After it returns nothing of this request runs again: no callback, no write into the caller's buffers.
    void Close();
    DWORD Prompt(DWORD aFlags);
    void SetProxyCredential(bool aUser, const std::string& aValue);

    // On the library's thread.
    void OnDone(CURLcode aResult);
    void Deliver();

private:
    static size_t OnBody(char* aData, size_t aSize, size_t aCount, void* aSelf);
    static size_t OnHeader(char* aData, size_t aSize, size_t aCount, void* aSelf);
    void Configure();
    void HeadersIn();
    DWORD MapError(CURLcode aResult) const;
    DWORD ReceiveTimeoutMs() const;
    // Synchronous: one round of the transfer; false once it has ended.
    void DriveOnce();
    void ResetAnswer();
    void Callback(DWORD aStatus, BOOL aResult, DWORD aError);

    std::shared_ptr<CKwInetConnection> m_pConnection;
    std::string m_strVerb, m_strObject, m_strAccept;
    DWORD m_dwFlags;
    DWORD_PTR m_dwContext;
    bool m_bAsync;
    bool m_bHttps;

    // What is sent, kept for the transfer's life (the caller's buffers are free once a call returns).
    std::vector<std::string> m_Headers;
    std::string m_strBody;
    bool m_bHasContentType = false;
    std::string m_strServerUser, m_strServerPassword, m_strProxyUser, m_strProxyPassword;

    CURL* m_pEasy = nullptr;
    CURLM* m_pMulti = nullptr; // synchronous only
    curl_slist* m_pHeaderList = nullptr;
    char m_szCurlError[CURL_ERROR_SIZE] = {0};
    bool m_bInMulti = false;
    bool m_bClosed = false;

    // The answer; shared with the library's thread for asynchronous requests.
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::string m_strBuffer;
    size_t m_nReadPos = 0;
    bool m_bHeadersIn = false;
    bool m_bDone = false;
    bool m_bPaused = false;
    DWORD m_dwError = 0;
    long m_lStatus = 0;
    long long m_llContentLength = -1;
    std::string m_strStatusText, m_strReason;
    bool m_bSendPending = false;
    INTERNET_BUFFERSA* m_pPendingRead = nullptr;
};
