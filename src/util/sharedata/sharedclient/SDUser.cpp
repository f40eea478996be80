/*
 * Runs one peer connection: arriving bytes are decoded and dispatched to a handler, while outgoing
 * units wait in a command queue and a data queue until the sender accepts them. The authentication
 * flag decides what Dispatch lets through, and one byte total covers both queues. Passing the cap
 * only marks the user; the next OnSend or OnReceive then tears it down. Entry points that can lead
 * to Destory hold a reference to the user, since teardown may drop the others. Destory empties the
 * queues, leaves files and group, and finally releases the sender.
 */
#include "SDUser.h"

#include <cstdio>

#include "KwDebug.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwPlatformWinsock.h"
#include "KwUtils.h"
#include "SDGroup.h"
#include "SDServer.h"
#include "SDSimpleOnSend.h"

// Users alive are the difference of the two counters: five created and three destroyed leaves two.
// They are plain integers without a lock, which relies on users being made and destroyed on one
// thread.
int CSDUser::s_user_createcount = 0;
int CSDUser::s_user_destroycount = 0;

CSDUser::CSDUser() : m_queuedBytes(0), m_maxQueued(SD_USER_MAX_QUEUED_BYTES)
{
    ++s_user_createcount;
    ResetUser();
    KW_INFO_TRACE_THIS("CSDUser::CSDUser, ");
}

CSDUser::CSDUser(IKwTransport* aTrpt) : m_queuedBytes(0), m_maxQueued(SD_USER_MAX_QUEUED_BYTES)
{
    ++s_user_createcount;
    ResetUser();
    KW_INFO_TRACE_THIS("CSDUser::CSDUser, aTrpt=" << (const void*)aTrpt);
    KW_ASSERTE_RETURN_VOID(aTrpt);
    int rv = aTrpt->Open(this);
    if (KW_FAILED(rv)) {
        // A transport that cannot be opened is closed: sends to it fail and the user goes as a lost one.
        KW_ERROR_TRACE_THIS("CSDUser::CSDUser, can't open the connection. rv=" << rv);
        aTrpt->Disconnect(rv);
    }
    // This local pointer holds the new sender only until SetOnSend has stored its own reference in
    // m_ISDOnSend; from then on the user keeps it alive.
    CKwAutoPtr<ISDOnSend> send(new CSimpleOnSend(aTrpt));
    SetOnSend(send.Get());
}

CSDUser::CSDUser(ISDOnSend* aSend) : m_queuedBytes(0), m_maxQueued(SD_USER_MAX_QUEUED_BYTES)
{
    ++s_user_createcount;
    ResetUser();
    KW_INFO_TRACE_THIS("CSDUser::CSDUser, isend=" << (const void*)aSend);
    KW_ASSERTE_RETURN_VOID(aSend);
    SetOnSend(aSend);
}

CSDUser::~CSDUser()
{
    ++s_user_destroycount;
    KW_INFO_TRACE_THIS("CSDUser::~CSDUser, ");
    // A user dropped without Destory still frees what it queued.
    for (CKwMessageBlock* mb : m_cmdQueue)
        if (mb)
            mb->DestroyChained();
    // Gives back the reference SendPdu took when it queued the unit.
    for (CSDDataPullRspn* pdu : m_dataQueue)
        pdu->ReleaseReference();
}

// Touches neither the queues, the byte total, the files, the pending reads nor the group, so
// Destory has to clear those before calling this. The status ends at USER_STATUS_INIT, and the
// sender is released last.
void CSDUser::ResetUser()
{
    m_lastActive = (ULONGLONG)GetTickCountEx();
    m_nodeID = CQuenSID();
    m_extIP = 0;
    m_addr = TransportAddress();
    m_bP2P = FALSE;
    m_bPublicAddr = FALSE;
    m_bAuthed = FALSE;
    m_status = USER_STATUS_INIT;
    m_bSendable = FALSE;
    m_openPulls.clear();
    m_ISDOnSend = NULL;
}

void CSDUser::SetOnSend(ISDOnSend* aSend)
{
    m_ISDOnSend = aSend;
    KW_ASSERTE_RETURN_VOID(m_ISDOnSend.Get());
    // The address starts empty, so if the sender cannot tell the peer's address the external IP
    // becomes 0. Connected does not mean authenticated: m_bAuthed stays as it was.
    TransportAddress peer;
    m_ISDOnSend->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &peer);
    SetExtIP(peer.strIP.empty() ? 0 : (DWORD)inet_addr(peer.strIP.c_str()));
    m_status = USER_STATUS_CONNECTED;
    m_bSendable = TRUE;
}

void CSDUser::SetGroup(CSDGroup* aGroup)
{
    m_group = aGroup;
}

BOOL CSDUser::IsTimeout()
{
    // A user marked by CountQueued counts as timed out at once, however recently it was active.
    // Otherwise the limit is exclusive: exactly 240000 ms is still in time, 240001 is not.
    if (m_queuedBytes > m_maxQueued)
        return TRUE;
    return (ULONGLONG)GetTickCountEx() - m_lastActive > (ULONGLONG)SD_USER_TIMEOUT_MS;
}

CKwString CSDUser::GetStatisticsTraceInfo()
{
    char buf[64] = {0};
    snprintf(buf, sizeof(buf), " [user c-%d d-%d]", s_user_createcount, s_user_destroycount);
    return buf;
}

// Filling the queue exactly to the cap is allowed; one byte more is refused. With the default cap
// of 67108864 and 67108000 bytes queued, adding 1000 would give 67109000, so the total is set to
// 67108865 and FALSE is returned. The error is traced only if the mark was not already set.
// Callers must count before they queue, so that a refused unit never enters a queue.
BOOL CSDUser::CountQueued(ULONGLONG aBytes)
{
    if (m_queuedBytes + aBytes > m_maxQueued) {
        if (m_queuedBytes <= m_maxQueued)
            KW_ERROR_TRACE_THIS("CSDUser::CountQueued, send queue over its cap, dropping peer. queued="
                                << m_queuedBytes << ",add=" << aBytes << ",max=" << m_maxQueued);
        // Marked: IsTimeout now holds, and the next callback of the peer's connection destroys the user.
        m_queuedBytes = m_maxQueued + 1;
        return FALSE;
    }
    m_queuedBytes += aBytes;
    return TRUE;
}

int CSDUser::SendPdu(CSDPduBase* aPdu)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    if (aPdu->IsDataPdu()) {
        CSDDataPullRspn* data = static_cast<CSDDataPullRspn*>(aPdu);
        // The charge is the encoded head plus the linked data, the same sum SendWaiting takes off
        // after sending. Both places must use the same formula or the total drifts.
        if (!CountQueued((ULONGLONG)data->GetLength() + data->GetDataLen()))
            return KW_ERROR_PARTIAL_DATA;
        data->AddReference();
        m_dataQueue.push_back(data);
    } else {
        CKwMessageBlock mb(aPdu->GetLength());
        int ret = aPdu->Encode(mb);
        if (KW_FAILED(ret)) {
            KW_WARNING_TRACE_THIS("CSDUser::SendPdu, encode failed. type=" << aPdu->GetType() << ",ret=" << ret);
            return ret;
        }
        if (!CountQueued(mb.GetChainedLength()))
            return KW_ERROR_PARTIAL_DATA;
        CKwMessageBlock* dup = mb.DuplicateChained();
        if (!dup)
            return KW_ERROR_OUT_OF_MEMORY;
        m_cmdQueue.push_back(dup);
    }
    // KW_OK means queued, not sent: if the sender refuses now, the unit stays in its queue and
    // OnSend tries again. While m_bSendable is FALSE nothing is attempted, and units just pile up
    // against the cap.
    if (m_bSendable)
        SendWaiting();
    return KW_OK;
}

int CSDUser::SendMessageBlock(CKwMessageBlock& aBlock)
{
    if (!CountQueued(aBlock.GetChainedLength()))
        return KW_ERROR_PARTIAL_DATA;
    CKwMessageBlock* dup = aBlock.DuplicateChained();
    if (!dup)
        return KW_ERROR_OUT_OF_MEMORY;
    m_cmdQueue.push_back(dup);
    if (m_bSendable)
        SendWaiting();
    return KW_OK;
}

// Commands are tried before data units. An entry leaves its queue only after the sender has
// accepted it, so a refusal loses nothing and keeps the order within the queue.
void CSDUser::SendWaiting()
{
    KW_ASSERTE_RETURN_VOID(m_ISDOnSend.Get());
    m_lastActive = (ULONGLONG)GetTickCountEx();
    // Held: a sender may report the loss of its connection from inside SendData.
    CKwAutoPtr<CSDUser> self(this);

    while (!m_cmdQueue.empty()) {
        CKwMessageBlock* mb = m_cmdQueue.front();
        if (!mb) {
            m_cmdQueue.pop_front();
            continue;
        }
        // Read before sending, because the block is already destroyed when the total is reduced.
        DWORD len = mb->GetChainedLength();
        if (KW_FAILED(m_ISDOnSend->SendData(*mb))) {
            m_bSendable = FALSE;
            break;
        }
        m_cmdQueue.pop_front();
        mb->DestroyChained();
        // The total is unsigned, so the subtraction is limited to what is counted: 150 bytes off a
        // total of 100 gives 0 instead of wrapping to a huge value that would look like a passed
        // cap.
        m_queuedBytes -= (len <= m_queuedBytes ? len : m_queuedBytes);
        if (!m_ISDOnSend.Get())
            return;
    }

    while (!m_dataQueue.empty() && m_ISDOnSend.Get()) {
        CSDDataPullRspn* pdu = m_dataQueue.front();
        CKwMessageBlock head(pdu->GetLength());
        if (KW_FAILED(pdu->Encode(head))) {
            KW_WARNING_TRACE_THIS("CSDUser::SendWaiting, encode data failed. type=" << pdu->GetType());
            m_dataQueue.pop_front();
            pdu->ReleaseReference();
            continue;
        }
        // The unit's piece is linked, not copied; a duplicate goes out so that the unit's own chain keeps its
        // read positions for the next try.
        CKwMessageBlock* dup = head.DuplicateChained();
        if (!dup) {
            m_bSendable = FALSE;
            return;
        }
        int ret = m_ISDOnSend->SendData(*dup);
        dup->DestroyChained();
        if (KW_FAILED(ret)) {
            // The unit stays at the front with its reference, and the next OnSend encodes it
            // afresh into a new head.
            m_bSendable = FALSE;
            return;
        }
        ULONGLONG len = (ULONGLONG)pdu->GetLength() + pdu->GetDataLen();
        m_queuedBytes -= (len <= m_queuedBytes ? len : m_queuedBytes);
        m_dataQueue.pop_front();
        pdu->ReleaseReference();
    }
}

void CSDUser::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    CKwAutoPtr<CSDUser> self(this);
    // CountQueued only sets the mark, since its callers are still working with the user. The
    // actual teardown happens here or in OnReceive, whichever callback comes first.
    if (m_queuedBytes > m_maxQueued) {
        Destory();
        return;
    }
    m_bSendable = TRUE;
    SendWaiting();
}

void CSDUser::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    (void)aTrptId;
    KW_INFO_TRACE_THIS("CSDUser::OnDisconnect, aReason=" << aReason);
    // Destory gives up the group and the sender, which may release the last outside reference;
    // this one keeps the object valid until the callback returns.
    CKwAutoPtr<CSDUser> self(this);
    Destory();
}

void CSDUser::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    CKwAutoPtr<CSDUser> self(this);
    if (m_queuedBytes > m_maxQueued) {
        Destory();
        return;
    }
    CSDPduBase* pdu = NULL;
    int ret = CSDPduBase::DecodePdu(aData, pdu);
    if (KW_FAILED(ret) || !pdu) {
        // An authenticated peer survives a unit that cannot be decoded; only that unit is lost. A
        // peer that has not authenticated is dropped at its first one.
        if (m_bAuthed) {
            KW_WARNING_TRACE_THIS("CSDUser::OnReceiveData, receive wrong pdu, ret=" << ret);
        } else {
            KW_WARNING_TRACE_THIS(
                "CSDUser::OnReceiveData, receive wrong pdu when no authorized, destory user, ret=" << ret);
            Destory();
        }
        return;
    }
    // Set only after a successful decode, so undecodable bytes do not postpone the time-out.
    m_lastActive = (ULONGLONG)GetTickCountEx();
    Dispatch(pdu);
    // Drops the reference that came with decoding. A handler that wants to keep the unit longer
    // has to take its own, as SendPdu does for data units.
    pdu->ReleaseReference();
}

void CSDUser::Dispatch(CSDPduBase* aPdu)
{
    WORD type = aPdu->GetType();
    if (type == SD_PDU_NODE_AUTH_RQST) {
        int ret = HandleNodeAuthRqst(static_cast<CSDNodeAuthRqst*>(aPdu));
        if (KW_FAILED(ret)) {
            KW_WARNING_TRACE_THIS("CSDUser::OnReceive, HandleNodeAuthRqst failed. ret=" << ret);
            Destory();
        }
        return;
    }
    if (type == SD_PDU_NODE_AUTH_RSPN) {
        int ret = HandleNodeAuthRspn(static_cast<CSDNodeAuthRspn*>(aPdu));
        if (KW_FAILED(ret)) {
            KW_WARNING_TRACE_THIS("CSDUser::OnReceive, HandleNodeAuthRspn failed. ret=" << ret);
            Destory();
        }
        return;
    }
    // Nothing but the authentication exchange is served before it succeeded; the peer stays connected.
    if (!IsPeerChecked()) {
        KW_WARNING_TRACE_THIS(
            "CSDUser::OnReceive, unit before authentication refused. type=" << type << ",status=" << m_status);
        return;
    }
    switch (type) {
    case SD_PDU_DATA_PUSH:
        HandleDataPush(static_cast<CSDDataPush*>(aPdu));
        break;
    case SD_PDU_DATA_PUSH_CONFIRM:
        HandleDataPushConfirm(static_cast<CSDDataPushConfirm*>(aPdu));
        break;
    case SD_PDU_DATA_PUSH_ABORT:
        HandleDataPushAbort(static_cast<CSDDataPushAbort*>(aPdu));
        break;
    case SD_PDU_DATA_PULL_RQST:
        HandleDataPullRqst(static_cast<CSDDataPullRqst*>(aPdu));
        break;
    case SD_PDU_DATA_PULL_RSPN:
        HandleDataPullRspn(static_cast<CSDDataPullRspn*>(aPdu));
        break;
    case SD_PDU_DATA_PULL_RSPN_FAIL:
        HandleDataPullRspnFail(static_cast<CSDDataPullRspnFail*>(aPdu));
        break;
    case SD_PDU_DATA_PULL_ABORT:
        HandleDataPullAbort(static_cast<CSDDataPullAbort*>(aPdu));
        break;
    case SD_PDU_DATA_INFO_NOTIFY:
        HandleDataInfoNotify(static_cast<CSDDataInfoNotify*>(aPdu));
        break;
    case SD_PDU_DATA_OWNN_NOTIFY:
        HandleDataOwnnNotify(static_cast<CSDDataOwnnNotify*>(aPdu));
        break;
    case SD_PDU_FILE_INFO_UPDATE:
        HandleFileInfoUpdate(static_cast<CSDFileInfoUpdate*>(aPdu));
        break;
    case SD_PDU_SVR_FILE_INFO_UPDATE:
        HandleSvrFileInfoUpdate(static_cast<CSDSvrFileInfoUpdate*>(aPdu));
        break;
    case SD_PDU_NODE_INFO_UPDATE:
        HandleNodeInfoUpdate(static_cast<CSDNodeInfoUpdate*>(aPdu));
        break;
    case SD_PDU_SVR_DATA_PUSH_ABORT:
        HandleSvrDataPushAbort(static_cast<CSDSvrDataPushAbort*>(aPdu));
        break;
    // A decoded unit of a type without a case is ignored and the connection goes on.
    default:
        break;
    }
}

int CSDUser::HandleFileInfoUpdate(CSDFileInfoUpdate* aPdu)
{
    KW_ASSERTE_RETURN(aPdu && m_group.Get(), KW_ERROR_INVALID_ARG);
    KW_INFO_TRACE_THIS("CSDUser::HandleFileInfoUpdate, nodeID=" << aPdu->GetNodeID()
                                                                << ",fileInfos=" << aPdu->GetFileInfos().size());
    m_group->OnUpdateFileInfo(aPdu->GetFileInfos(), this);
    return KW_OK;
}

// Handled by the client's users only.
#define SD_USER_NOT_HANDLED(name, type)  \
    int CSDUser::name(type* aPdu)        \
    {                                    \
        (void)aPdu;                      \
        KW_ASSERTE(FALSE);               \
        return KW_ERROR_NOT_IMPLEMENTED; \
    }
// These results do not end the connection, because Dispatch discards what the handlers after
// authentication return.
SD_USER_NOT_HANDLED(HandleDataPushConfirm, CSDDataPushConfirm)
SD_USER_NOT_HANDLED(HandleDataOwnnNotify, CSDDataOwnnNotify)
SD_USER_NOT_HANDLED(HandleDataPush, CSDDataPush)
SD_USER_NOT_HANDLED(HandleDataPushAbort, CSDDataPushAbort)
SD_USER_NOT_HANDLED(HandleNodeInfoUpdate, CSDNodeInfoUpdate)
SD_USER_NOT_HANDLED(HandleSvrFileInfoUpdate, CSDSvrFileInfoUpdate)
SD_USER_NOT_HANDLED(HandleSvrDataPushAbort, CSDSvrDataPushAbort)
SD_USER_NOT_HANDLED(HandleDataInfoNotify, CSDDataInfoNotify)
#undef SD_USER_NOT_HANDLED

void CSDUser::Destory()
{
    // The steps below call into the block store, the server and the group; should one of them lead
    // back here, the nested call ends at once. ResetUser finally sets the status back to
    // USER_STATUS_INIT, so the guard covers only the running teardown.
    if (m_status == USER_STATUS_DESTROYING)
        return;
    CKwAutoPtr<CSDUser> self(this);
    KW_INFO_TRACE_THIS("CSDUser::Destory, status=" << m_status << ",onsend=" << (const void*)m_ISDOnSend.Get()
                                                   << ",node=" << m_nodeID << ",addr=" << m_addr.strIP
                                                   << ",waitsend cmd=" << m_cmdQueue.size()
                                                   << ",dat=" << m_dataQueue.size() << ",files=" << m_files.size()
                                                   << ",async read=" << m_asyncblocks.size());
    m_status = USER_STATUS_DESTROYING;

    while (!m_asyncblocks.empty()) {
        CKwComAutoPtr<IFMBlock> block = m_asyncblocks.front();
        // Taken off the list before the cancel, with the local pointer holding the block, so a
        // callback during CancelReadData does not find this entry again.
        m_asyncblocks.pop_front();
        if (block.Get())
            block->CancelReadData(this);
    }
    // LeaveFile has to take the handle out of m_files, or this loop would not end. The first
    // element is fetched anew each round because removal invalidates the iterator; the handle
    // itself is passed by value.
    while (!m_files.empty())
        LeaveFile(*m_files.begin());

    for (CKwMessageBlock* mb : m_cmdQueue)
        if (mb)
            mb->DestroyChained();
    m_cmdQueue.clear();
    for (CSDDataPullRspn* pdu : m_dataQueue)
        pdu->ReleaseReference();
    m_dataQueue.clear();
    // Also clears the over-cap mark, which is nothing but a total above m_maxQueued.
    m_queuedBytes = 0;

    // A peer dropped before it authenticated is not kept on the server's list until its time-out.
    if (CSDServer::GetLocal())
        CSDServer::GetLocal()->ForgetTmpUser(this);
    if (m_group.Get()) {
        // The local pointer keeps the group alive through its own OnUserLeav. m_group is cleared
        // only afterwards, so GetFileID and GetFileHandle can still translate during that call.
        CKwAutoPtr<CSDGroup> group(m_group);
        group->OnUserLeav(this);
        m_group = NULL;
    }
    // Last, because it releases the sender. For an accepted connection the final release runs the
    // CSimpleOnSend destructor, which disconnects the transport.
    ResetUser();
}

// The reference points to storage outside this user, so copy the value before any call that could
// make the user leave its group.
const FMFileID& CSDUser::GetFileID(DWORD aFileHandle) const
{
    return m_group.Get() ? m_group->GetFileID(aFileHandle) : FMFileID_None;
}

DWORD CSDUser::GetFileHandle(const FMFileID& aFileID) const
{
    return m_group.Get() ? m_group->GetFileHandle(aFileID) : 0;
}
