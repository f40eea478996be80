/*
 * Holds what transports share: the handling of the sink around the derived class's Open_t and
 * Close_t, the send and receive rates, and two helpers for error text and type of service.
 * Disconnect closes without telling the sink, while OnClose goes through CloseAndTell, which
 * closes and then notifies it. A non-NULL sink also marks the transport as open, so each closing
 * path clears it.
 */
#include "transport/KwTransportBase.h"

#include <cstdio>

#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformWinsock.h"
#include "KwUtils.h"

// Gives the number, a colon and the system's text. For a code the system does not know,
// FormatMessageA returns 0 and only the part such as "12345:" remains.
CKwString KwSystemErrorText(int aError)
{
    char szBuf[1024];
    int nLen = ::snprintf(szBuf, sizeof(szBuf), "%d:", aError);
    if (nLen < 0)
        nLen = 0;
    // snprintf returns the length it wanted, not the length it wrote, so the value is capped
    // before it serves as an offset. For "10054:" it is 6, which leaves 1018 bytes for the text.
    if ((size_t)nLen >= sizeof(szBuf))
        nLen = (int)sizeof(szBuf) - 1;
    DWORD dwText = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, (DWORD)aError, 0,
                                    szBuf + nLen, (DWORD)(sizeof(szBuf) - nLen), NULL);
    return CKwString(szBuf, nLen + dwText);
}

// The receive clock is copied from the send clock, which therefore has to be declared earlier in
// the class: members are initialised in declaration order.
CKwTransportBase::CKwTransportBase(IKwReactor* aReactor)
    : m_pSink(NULL), m_pReactor(aReactor), m_dwSendBytes(0), m_llSendRateTime(::GetTickCountEx()), m_dwRecvBytes(0),
      m_llRecvRateTime(m_llSendRateTime), m_dwLastRecvRate(0), m_dwLastSendRate(0)
{
    KW_ASSERTE(m_pReactor);
}

CKwTransportBase::~CKwTransportBase() {}

DWORD CKwTransportBase::AddReference()
{
    return CKwReferenceControlSingleThread::AddReference();
}

DWORD CKwTransportBase::ReleaseReference()
{
    return CKwReferenceControlSingleThread::ReleaseReference();
}

int CKwTransportBase::Open(IKwTransportSink* aSink)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    // Opening again only swaps the sink; Open_t is not run a second time.
    if (m_pSink) {
        m_pSink = aSink;
        return KW_OK;
    }
    m_pSink = aSink;
    int rv = Open_t();
    if (KW_FAILED(rv)) {
        // Frees whatever a half-finished Open_t left, and clearing the sink lets the next Open
        // start from the beginning.
        Close_t(0);
        m_pSink = NULL;
    }
    return rv;
}

IKwTransportSink* CKwTransportBase::GetSink()
{
    return m_pSink;
}

int CKwTransportBase::SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority, int aChannel)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    (void)aReliability;
    (void)aResendBudget;
    (void)aPriority;
    (void)aChannel;
    return SendData(aData, (CKwTransportParameter*)NULL);
}

DWORD CKwTransportBase::GetRate_i(DWORD& aCounter, LONGLONG& aLastTime, DWORD& aLastRate)
{
    LONGLONG llNow = ::GetTickCountEx();
    // Within a second of the last reading the result is 0 and the counter is left alone, so 0 can
    // mean "too early" as well as "no traffic".
    if (llNow - aLastTime < 1000)
        return 0;
    DWORD dwElapsed = (DWORD)(llNow - aLastTime);
    // 64-bit intermediates: a busy second moves far more than 4 GB / 1000 bytes.
    unsigned long long ullNew = (unsigned long long)aCounter * 1000ull / dwElapsed;
    DWORD dwNew = ullNew > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)ullNew;
    aCounter = 0;
    aLastTime = llNow;
    DWORD dwValue = dwNew;
    // Weights the new rate nine to one against the previous one. 50000 bytes in 2000 ms make 25000
    // per second; with 5000 before, the result is (5000 + 225000) / 10 = 23000. A previous rate of
    // 0 is not blended in.
    if (aLastRate != 0)
        dwValue = (DWORD)(((unsigned long long)aLastRate + 9ull * dwNew) / 10ull);
    // Keeps the unblended rate, 25000 in that example, so older periods do not linger in later
    // results.
    aLastRate = dwNew;
    return dwValue;
}

// Reading a rate also starts its next period, so two callers asking for the same rate disturb each
// other.
int CKwTransportBase::GetOption(DWORD aCommand, LPVOID aArg)
{
    switch (aCommand) {
    case KW_OPT_TRANSPORT_RECV_RATE:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = GetRate_i(m_dwRecvBytes, m_llRecvRateTime, m_dwLastRecvRate);
        return KW_OK;
    case KW_OPT_TRANSPORT_SEND_RATE:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = GetRate_i(m_dwSendBytes, m_llSendRateTime, m_dwLastSendRate);
        return KW_OK;
    default:
        KW_WARNING_TRACE_THIS("CKwTransportBase::GetOption, unknow aCommand=" << aCommand << " aArg=" << aArg);
        return KW_ERROR_INVALID_ARG;
    }
}

int CKwTransportBase::Disconnect(int aReason)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    int rv = Close_t(aReason);
    m_pSink = NULL;
    return rv;
}

int CKwTransportBase::OnClose(KW_HANDLE aFd, MASK aMask)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    (void)aMask;
    KW_INFO_TRACE_THIS("CKwTransportBase::OnClose, fd=" << (long long)aFd << " sink=" << (const void*)m_pSink);
    CloseAndTell(KW_ERROR_NETWORK_SOCKET_ERROR);
    return 0;
}

void CKwTransportBase::CloseAndTell(int aReason)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    Close_t(0);
    IKwTransportSink* pSink = m_pSink;
    // Cleared before the call so that the sink hears of the close once, and may release or reopen
    // the transport inside OnDisconnect; no member is touched afterwards.
    m_pSink = NULL;
    if (pSink)
        pSink->OnDisconnect(aReason, this);
}

int CKwTransportBase::SetTos2Socket(KW_HANDLE aFd, DWORD aTos)
{
    // The system-wide switch that makes Windows honour a socket's own type of service lives in its registry;
    // this platform has none and honours IP_TOS as it is.
    SOCKET s = (SOCKET)aFd;
    DWORD dwOld = 0;
    int nLen = sizeof(dwOld);
    // A failed read is only logged and the new value is still set; the result depends on
    // setsockopt alone.
    if (::getsockopt(s, IPPROTO_IP, IP_TOS, (char*)&dwOld, &nLen) == SOCKET_ERROR) {
        KW_ERROR_TRACE_THIS("CKwTransportBase::SetTos2Socket, GetOption(IP_TOS) failed! err="
                            << KwSystemErrorText(::WSAGetLastError()));
    }
    if (::setsockopt(s, IPPROTO_IP, IP_TOS, (const char*)&aTos, sizeof(aTos)) == SOCKET_ERROR) {
        KW_ERROR_TRACE_THIS("CKwTransportBase::SetTos2Socket, SetOption(IP_TOS) failed! err="
                            << KwSystemErrorText(::WSAGetLastError()));
        return KW_ERROR_NETWORK_SOCKET_ERROR;
    }
    return KW_OK;
}
