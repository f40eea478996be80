#pragma once
// One request over WinINet: its own three handles, the read descriptor and buffer, its last status and its
// allowance of authentication retries.
#include "KwInet.h"
#include "RequestItem.h"

class CWininetItem : public CRequestItem
{
public:
    CWininetItem(const CKwString& aObjectName, CSiteClient* aSite, const CKwString& aMethod, const CKwString& aHeader,
                 const char* aBody, DWORD aBodyLength);
    ~CWininetItem() override;

    // Also frees the read buffer; aFull closes the handles (request, connection, session).
    void Reset(int aFull) override;
    CKwString GetDetail() override;
    void CloseHandles();

    CKwString m_strProxy, m_strProxyName, m_strProxyPassword;
    BOOL m_bUseProxy = FALSE;
    HINTERNET hOpen = nullptr, hConnect = nullptr, hRequest = nullptr;
    INTERNET_BUFFERSA m_Buffers;
    char* m_pBuffer = nullptr;
    // A read left pending: the next completion delivers its bytes.
    BOOL m_bReadPending = FALSE;
    DWORD m_dwLastStatus = 0;
    // Challenges this request may still answer: the first with the stored proxy credentials, then the prompt.
    int m_nAuthCount = 4;
    BOOL m_bProxyCredentials = FALSE;
    // Bytes of the answer read so far.
    unsigned long long m_ullReceived = 0;
};
