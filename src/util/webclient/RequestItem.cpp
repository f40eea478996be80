#include "RequestItem.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "KwLog.h"
#include "KwPlatformClock.h"
#include "SiteClient.h"

std::atomic<DWORD> CRequestItem::s_dwCounter{0};

CRequestItem::CRequestItem(const CKwString& aObjectName, CSiteClient* aSite, const CKwString& aMethod,
                           const CKwString& aHeader, const char* aBody, DWORD aBodyLength)
    : m_strHeader(aHeader), m_pSite(aSite)
{
    CKwString method = aMethod;
    size_t first = method.find_first_not_of(' ');
    size_t last = method.find_last_not_of(' ');
    method = first == CKwString::npos ? CKwString() : method.substr(first, last - first + 1);
    for (char& c : method)
        c = (char)std::toupper((unsigned char)c);
    m_strMethod = method;
    size_t query = aObjectName.find('?');
    if (aBody && aBodyLength) {
        m_strObjectName = aObjectName;
        m_pBody = new char[aBodyLength];
        std::memcpy(m_pBody, aBody, aBodyLength);
        m_dwBodyLength = aBodyLength;
    } else if (m_strMethod != "POST" || query == CKwString::npos) {
        m_strObjectName = aObjectName;
    } else {
        m_strObjectName = aObjectName.substr(0, query);
        CKwString form = aObjectName.substr(query + 1);
        m_dwBodyLength = (DWORD)form.size() + 1;
        m_pBody = new char[m_dwBodyLength];
        std::memcpy(m_pBody, form.data(), form.size());
        m_pBody[form.size()] = '\0';
        m_strHeader += "Content-Type:   application/x-www-form-urlencoded\r\n";
    }
    if (m_strObjectName.size() > 2048)
        KW_WARNING_TRACE_THIS("CRequestItem::CRequestItem, url len=" << (DWORD)m_strObjectName.size());
    m_ullProgressTime = ::GetTickCount64();
    requ = ++s_dwCounter;
}

CRequestItem::~CRequestItem()
{
    delete[] m_pBody;
}

void CRequestItem::Reset(int aFull)
{
    m_ullProgressTime = ::GetTickCount64();
    if (aFull)
        m_nStatus = STATE_NEW;
}

CKwString CRequestItem::GetDetail()
{
    char buf[1024];
    int n = ::snprintf(buf, sizeof(buf), "Detail: key=%d,objectName=[%s], receiveMsg=%s, status=%u", (int)requ,
                       m_strObjectName.c_str(), m_strContent.c_str(), m_nStatus);
    if (n < 0 || n >= (int)sizeof(buf)) {
        buf[sizeof(buf) - 1] = '\0';
        KW_WARNING_TRACE("CRequestItem::GetDetail, snprintf error.");
    }
    return CKwString(buf);
}
