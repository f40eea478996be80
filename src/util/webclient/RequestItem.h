#pragma once
// One request of a site: its handle, state, what is sent and what came back. Used on the client's thread
// (asynchronous requests) or on the one thread calling RequestSync.
#include <atomic>

#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "KwString.h"

class CSiteClient;

class CRequestItem : public CKwReferenceControlT<CKwMutexThread>
{
public:
    enum
    {
        STATE_NEW = 0,
        STATE_SENT_ASYNC = 1,
        STATE_COMPLETING = 2,
        STATE_READING = 3,
        STATE_SENT_SYNC = 4,
        STATE_FINISHED = 5
    };

    // The method is trimmed of spaces and upper-cased; a POST with a query and no body sends the query as a form
    // body with one NUL after it (and the form content type in the headers).
    CRequestItem(const CKwString& aObjectName, CSiteClient* aSite, const CKwString& aMethod, const CKwString& aHeader,
                 const char* aBody, DWORD aBodyLength);
    ~CRequestItem() override;

    // Progress time to now; aFull also sets the state back to new.
    virtual void Reset(int aFull);
    virtual CKwString GetDetail();

    DWORD requ;
    unsigned m_nStatus = STATE_NEW;
    CKwString m_strMethod, m_strHeader, m_strObjectName;
    char* m_pBody = nullptr;
    DWORD m_dwBodyLength = 0;
    CSiteClient* m_pSite;
    BOOL m_bAsync = TRUE;
    BOOL m_bNotified = FALSE;
    ULONGLONG m_ullProgressTime; // GetTickCount64: ages never wrap
    CKwString m_strContent;
    CKwString m_strLoginName, m_strLoginPassword;

private:
    // Handles of the process, from 1; any thread may make a request.
    static std::atomic<DWORD> s_dwCounter;
};
