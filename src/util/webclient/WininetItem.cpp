#include "WininetItem.h"

#include <cstdio>
#include <cstring>

#include "KwLog.h"

CWininetItem::CWininetItem(const CKwString& aObjectName, CSiteClient* aSite, const CKwString& aMethod,
                           const CKwString& aHeader, const char* aBody, DWORD aBodyLength)
    : CRequestItem(aObjectName, aSite, aMethod, aHeader, aBody, aBodyLength)
{
    std::memset(&m_Buffers, 0, sizeof(m_Buffers));
    m_Buffers.dwStructSize = 40;
}

CWininetItem::~CWininetItem()
{
    if (m_bAsync && m_dwLastStatus != INTERNET_STATUS_REQUEST_COMPLETE)
        KW_WARNING_TRACE_THIS("CWininetItem::~CWininetItem, requ=" << requ << ",internetstatus=" << m_dwLastStatus);
    CloseHandles();
    delete[] m_pBuffer;
}

void CWininetItem::CloseHandles()
{
    // Once each close returns, the library neither calls back nor writes into this request's buffer.
    if (hRequest)
        InternetCloseHandle(hRequest);
    if (hConnect)
        InternetCloseHandle(hConnect);
    if (hOpen)
        InternetCloseHandle(hOpen);
    hRequest = hConnect = hOpen = nullptr;
}

void CWininetItem::Reset(int aFull)
{
    CRequestItem::Reset(aFull);
    if (aFull)
        CloseHandles();
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_Buffers.lpvBuffer = nullptr;
    m_Buffers.dwBufferLength = 0;
    m_bReadPending = FALSE;
}

CKwString CWininetItem::GetDetail()
{
    CKwString detail = CRequestItem::GetDetail();
    char buf[1024];
    int n = ::snprintf(buf, sizeof(buf), "%s, hOpen=%d,hConnect=%d,hRequest=%d", detail.c_str(), (int)(uintptr_t)hOpen,
                       (int)(uintptr_t)hConnect, (int)(uintptr_t)hRequest);
    if (n < 0 || n >= (int)sizeof(buf)) {
        buf[sizeof(buf) - 1] = '\0';
        KW_WARNING_TRACE_THIS("CWininetItem::GetDetail, snprintf error.");
    }
    return CKwString(buf);
}
