/*
 * Gives units with data flag 3 a path of their own through a conference session and leaves other
 * flags to CConfSession. Sends belong on the network thread: SendData goes on there directly or
 * posts the unit to that thread's queue, and SendData_i wraps the bytes in a CQuenSvrAudioDataPdu.
 * Receipts are decrypted when m_encrypt is set and handed to the sink under m_recvLock, the lock
 * that OpenWith and SessClearData also take.
 */
#include <new>

#include "ConfProvider.h"
#include "ConfSession.h"
#include "Conference.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "QuenSvrAudioDataPdu.h"

namespace {

constexpr DWORD kAudioFlag = 3;

CKwThread* NetThread()
{
    CConfProvider* pProvider = CConfProvider::Instance();
    return pProvider ? pProvider->GetNetThread() : NULL;
}

} // namespace

CConfAudioSession::CConfAudioSession(CConference* aConference, const CSessionKey& aKey)
    : CConfSession(aConference, aKey), m_netSecuritySize(0), m_netSecurity(NULL)
{
    if (aKey.nSessionType != KW_SESS_TYPE_VOIP_PC) {
        KwAssertFailed(__FILE__, __LINE__, "KW_SESS_TYPE_VOIP_PC == sessKey.nSessionType");
    }
    KW_INFO_TRACE_THIS("CConfAudioSession::CConfAudioSession, ");
}

CConfAudioSession::~CConfAudioSession()
{
    KW_INFO_TRACE_THIS("CConfAudioSession::~CConfAudioSession, ");
    delete[] m_netSecurity;
}

int CConfAudioSession::OpenWith(ISessionClientSink* aSink)
{
    // A delivery on the network thread never sees the sink change under it.
    CKwMutexGuard guard(m_recvLock);
    return CConfSession::OpenWith(aSink);
}

void CConfAudioSession::SessClearData()
{
    CConfSession::SessClearData();
    CKwMutexGuard guard(m_recvLock);
    delete[] m_netSecurity;
    // Pointer and size are reset together: the next CryptData_i call starts without a buffer, and
    // the destructor does not free the old one again.
    m_netSecurity = NULL;
    m_netSecuritySize = 0;
}

int CConfAudioSession::SendData(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                const char* aData)
{
    if (aDataFlag != kAudioFlag) {
        return CConfSession::SendData(aDstID, aPriority, aDataFlag, aLength, aData);
    }
    // Checked on the caller's thread before any posting, so a session that is not enrolled gets
    // its error at once.
    if (m_status != SESSION_STATUS_ENROLLED) {
        return KW_ERROR_NOT_CONNECTED;
    }
    if (!aLength || !aData) {
        KwAssertFailed(__FILE__, __LINE__, "length && lpData");
        return KW_ERROR_INVALID_ARG;
    }
    CKwThread* pNet = NetThread();
    if (!pNet || !CKwThreadManager::IsEqualCurrentThread(pNet->GetThreadId())) {
        return PostSend(aDstID, aPriority, aDataFlag, aLength, aData, pNet ? pNet->GetEventQueue() : NULL);
    }
    // Sends and receipts both run on this thread: the network-thread buffer needs no lock here.
    return SendOwnThread(aDstID, aPriority, aDataFlag, aLength, aData, m_netSecurity, m_netSecuritySize);
}

int CConfAudioSession::SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                  const char* aData)
{
    if (aDataFlag != kAudioFlag) {
        return CConfSession::SendData_i(aDstID, aPriority, aDataFlag, aLength, aData);
    }
    CQuenSvrAudioDataPdu pdu(aDstID, CKwString(aData, aLength));
    return m_conference->SendData(&pdu, aPriority, kAudioFlag);
}

void CConfAudioSession::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority,
                                      DWORD aDataFlag, DWORD aLength, const char* aData)
{
    if (aDataFlag != kAudioFlag) {
        CConfSession::OnReceiveData(aSrcID, aDstID, aPriority, aDataFlag, aLength, aData);
        return;
    }
    CKwMutexGuard guard(m_recvLock);
    ISessionClientSink* pSink = Sink();
    KW_ASSERTE_RETURN_VOID(pSink);
    // An empty unit skips decryption even with m_encrypt set and reaches the sink with length 0.
    if (m_encrypt && aLength) {
        const char* out = NULL;
        DWORD outLength = 0;
        // A unit that cannot be decrypted is dropped without telling the sink.
        if (CryptData_i(0, aData, aLength, out, outLength, m_netSecurity, m_netSecuritySize) != KW_OK) {
            return;
        }
        // The lock is still held here because out may point into m_netSecurity, which
        // SessClearData frees. A slow sink therefore delays OpenWith and SessClearData on other
        // threads.
        pSink->OnReceiveData(aSrcID, aDstID, aPriority, aDataFlag, outLength, out);
        return;
    }
    pSink->OnReceiveData(aSrcID, aDstID, aPriority, aDataFlag, aLength, aData);
}
