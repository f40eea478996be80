/*
 * Frames user data into units for a lower transport and turns received bytes back into units, with
 * keep-alives, an idle limit, acknowledgements and a send limit per second. A non-zero m_dwBufLen
 * sends through m_SendBuf, which acknowledgements work on; zero sends directly, with m_pUnsent
 * holding what the lower transport has not taken yet. Incoming bytes go from OnReceive through
 * m_Reader to OnCnUnit for a unit's head and OnCnData for its payload. m_dwSeq4ACK counts received
 * bytes and m_dwLastACKSent is the count last reported, so their difference decides when an
 * acknowledgement is due. Almost every path depends on m_wStatus, and buffered data leaves only
 * while it is connected.
 */
#include "unitconn/KwCnConn.h"

#include "KwDebug.h"
#include "KwInetAddr.h"
#include "KwLog.h"

namespace {

// Bytes received but not yet acknowledged that make an acknowledgement due at once, here 4096,
// instead of at the next outgoing unit or keep-alive tick.
constexpr DWORD kAckThreshold = 0x1000;
constexpr DWORD kUnlimitedBudget = 0x1FFFFFFF;
// A unit that exceeds the remaining budget by at most this many bytes is sent whole rather than
// split.
constexpr DWORD kBudgetSlack = 128;
constexpr DWORD kMinBandwidth = 1000;
constexpr WORD kDefaultKeepAliveInterval = 30;
// Compared with a sum of whole keep-alive intervals, so the real limit is rounded up to a multiple
// of the interval.
constexpr WORD kIdleLimitSeconds = 300;

} // namespace

// aBufLen sizes the send buffer and also picks the sending mode: 0 means unbuffered.
CKwCnConn::CKwCnConn(DWORD aBufLen)
    : m_SendBuf(aBufLen), m_Reader(this, FALSE, this), m_pUnsent(NULL), m_pConnReq(NULL), m_dwSeq4ACK(0),
      m_dwLastACKSent(0), m_wIdleSeconds(0), m_isDataReceived(FALSE), m_bDataSent(FALSE), m_bDisconnReceived(FALSE),
      m_bBlocked(FALSE), m_bKeepAlive(FALSE), m_wKeepAliveInterval(kDefaultKeepAliveInterval), m_cBaseType(0),
      m_dwOpt135(0), m_dwBufLen(aBufLen), m_dwBandwidth(0), m_dwSentThisSecond(0), m_pRecvPara(NULL)
{}

CKwCnConn::~CKwCnConn()
{
    ResetConn_i();
}

// Clears the receiving side only: queued data and m_dwSeq4ACK survive. With m_dwLastACKSent back
// at 0, the whole received count is unreported again, so a count of 4096 or more makes an
// acknowledgement due.
void CKwCnConn::ResetReceive_i()
{
    m_dwLastACKSent = 0;
    m_wIdleSeconds = 0;
    m_isDataReceived = FALSE;
    m_Reader.Reset();
}

// Returns to the unconnected state and drops everything queued in either sending mode. The lower
// transport is disconnected before its reference is given up.
void CKwCnConn::ResetConn_i()
{
    m_dwSeq4ACK = 0;
    m_dwLastACKSent = 0;
    m_wIdleSeconds = 0;
    m_isDataReceived = FALSE;
    m_bDataSent = FALSE;
    if (m_pUnsent)
        m_pUnsent->DestroyChained();
    m_pUnsent = NULL;
    if (m_pConnReq)
        m_pConnReq->DestroyChained();
    m_pConnReq = NULL;
    m_Reader.Reset();
    m_SendBuf.Reset();
    if (m_pITransport) {
        m_pITransport->Disconnect(0);
        ReleaseLower_i();
    }
    m_wChannel = 0;
    m_wPrevStatus = KW_CN_STATUS_NOT_CONNECTED;
    m_wStatus = KW_CN_STATUS_NOT_CONNECTED;
}

// Gives an empty string for a null transport or one that cannot tell its peer, so log lines can
// use it unconditionally.
CKwString CKwCnConn::PeerText_i(IKwTransport* aTrpt)
{
    CKwInetAddr addr;
    if (aTrpt && aTrpt->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addr) == KW_OK)
        return addr.GetIpDisplayName();
    return CKwString();
}

// Offers the waiting units to the lower transport. On failure the chain is kept, less the bytes
// already taken, so the next call continues in the middle of a unit.
int CKwCnConn::SendUnsent_i()
{
    if (!m_pUnsent)
        return KW_OK;
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    int rv = m_pITransport->SendData(*m_pUnsent);
    // An error with nothing left in the chain still means that every byte was taken, so it counts
    // as success.
    if (rv == KW_OK || m_pUnsent->GetChainedLength() == 0) {
        m_pUnsent->DestroyChained();
        m_pUnsent = NULL;
        return KW_OK;
    }
    return rv;
}

// Takes ownership of aUnit. Null stands for a failed encoding, so callers can pass the result of
// KwCnEncodePdu straight in. The unit joins the end of the waiting chain, because overtaking a
// half-sent unit would break the framing at the peer.
int CKwCnConn::SendDirect_i(CKwMessageBlock* aUnit)
{
    if (!aUnit)
        return KW_ERROR_OUT_OF_MEMORY;
    if (m_pUnsent)
        m_pUnsent->Append(aUnit);
    else
        m_pUnsent = aUnit;
    return SendUnsent_i();
}

// Tries up to three times at once, without waiting between the tries. The block stays the caller's
// to destroy, whatever the result.
int CKwCnConn::SendCtrl_i(CKwMessageBlock& aUnit)
{
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    int rv = KW_ERROR_NOT_AVAILABLE;
    for (int i = 0; i < 3; ++i) {
        rv = m_pITransport->SendData(aUnit);
        if (rv == KW_OK)
            break;
    }
    return rv;
}

int CKwCnConn::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    if (m_wStatus == KW_CN_STATUS_NOT_CONNECTED) {
        if (m_dwBufLen)
            KW_WARNING_TRACE_THIS("CKwCnConn::SendData, status is wrong");
        return KW_ERROR_NOT_AVAILABLE;
    }
    DWORD dwLen = aData.GetChainedLength();
    if (dwLen == 0)
        return KW_OK;
    // Set before anything is accepted, so even a refused attempt suppresses the keep-alive of the
    // next tick.
    m_bDataSent = TRUE;

    if (m_dwBufLen) {
        // Sending first can move queued units out before the new data asks for room. While the
        // connection is still being set up this fails with KW_ERROR_NOT_CONNECTED, yet the data is
        // still buffered and leaves later.
        int rvFirst = SendBufferedData();
        DWORD dwTaken = m_SendBuf.AddDataPDU(aData, m_bNeedACK);
        if (aPara)
            aPara->m_dwHaveSent = dwTaken;
        if (dwTaken == 0) {
            // Remembers that the user was refused, so that OnRecvAck calls the sink's OnSend once
            // an acknowledgement arrives.
            m_bBlocked = TRUE;
            return KW_ERROR_PARTIAL_DATA;
        }
        // Skipped when the first pass failed, since the lower transport or the budget would stop
        // this one too. The data is in the buffer by then, so the result is KW_OK either way.
        if (rvFirst == KW_OK)
            SendBufferedData();
        return KW_OK;
    }

    if (m_wStatus != KW_CN_STATUS_CONNECTED)
        return KW_ERROR_NOT_AVAILABLE;
    // New data is refused, with aData untouched, while an older unit is still partly unsent.
    if (m_pUnsent) {
        int rv = SendUnsent_i();
        if (KW_FAILED(rv))
            return rv;
    }
    return SendDataUnit_i(aData, TRUE, aPara);
}

// Duplicates and encodes first and advances aData last, so on an out-of-memory return the caller
// still has all its data. On success the full length is reported as sent, even if part of it waits
// in m_pUnsent.
int CKwCnConn::SendDataUnit_i(CKwMessageBlock& aData, BOOL aNeedAck, CKwTransportParameter* aPara)
{
    // Nothing is taken from aData before its unit is whole: a unit built without its data would announce bytes
    // that never follow, and the peer would read the next unit's head as data.
    DWORD dwLen = aData.GetChainedLength();
    CKwMessageBlock* pData = aData.DuplicateChained();
    if (!pData) {
        KW_ERROR_TRACE_THIS("CKwCnConn::SendDataUnit_i, out of memory. len=" << dwLen);
        return KW_ERROR_OUT_OF_MEMORY;
    }
    CKwCnPduData pdu(aNeedAck, 0, dwLen, CKwCnPduBase::PDU_TYPE_DATA, pData);
    CKwMessageBlock* pUnit = KwCnEncodePdu(pdu);
    if (!pUnit) {
        KW_ERROR_TRACE_THIS("CKwCnConn::SendDataUnit_i, out of memory. len=" << dwLen);
        return KW_ERROR_OUT_OF_MEMORY;
    }
    aData.AdvanceChainedReadPtr(dwLen);
    if (aPara)
        aPara->m_dwHaveSent = dwLen;
    // What the lower transport does not take now stays unsent and goes on its OnSend.
    (void)SendDirect_i(pUnit);
    return KW_OK;
}

int CKwCnConn::SendKeepAlive()
{
    if (m_wStatus != KW_CN_STATUS_CONNECTED)
        return KW_ERROR_NOT_AVAILABLE;
    if (m_dwBufLen) {
        // Cleared first, so that afterwards it tells whether this very pass of SendBufferedData
        // queued an acknowledgement.
        m_bAckKeepAliveQueued = false;
        SendBufferedData();
        // A lagging acknowledgement has just left on a keep-alive of its own: a second would carry the same value.
        if (!m_bAckKeepAliveQueued)
            m_SendBuf.AddKeepAlivePDU();
        SendBufferedData();
        return KW_OK;
    }
    // Waiting bytes show the peer a sign of life themselves, so they are pushed on instead of
    // adding a keep-alive behind them.
    if (m_pUnsent)
        return SendUnsent_i();
    CKwCnPduKeepAlive pdu(0);
    return SendDirect_i(KwCnEncodePdu(pdu));
}

// Keeps the encoded request in m_pConnReq, so a repeated call sends the same bytes, including the
// acknowledgement value from when it was built. ResetConn_i drops it.
int CKwCnConn::SendConnReq()
{
    if (!m_pConnReq || m_pConnReq->GetChainedLength() == 0) {
        if (m_pConnReq)
            m_pConnReq->DestroyChained();
        CKwCnPduConnReqResp pdu(m_dwSeq4ACK, m_wChannel, CKwCnPduBase::PDU_TYPE_CONN_REQ, m_byConnType);
        m_dwLastACKSent = m_dwSeq4ACK;
        m_pConnReq = KwCnEncodePdu(pdu);
        if (!m_pConnReq)
            return KW_ERROR_OUT_OF_MEMORY;
    }
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    int rv = KW_ERROR_NOT_AVAILABLE;
    for (int i = 0; i < 3; ++i) {
        // Each try sends a fresh duplicate, because sending consumes the block and the kept
        // request must stay complete for the next one.
        CKwMessageBlock* pDup = m_pConnReq->DuplicateChained();
        if (!pDup)
            return KW_ERROR_OUT_OF_MEMORY;
        rv = m_pITransport->SendData(*pDup);
        pDup->DestroyChained();
        if (rv == KW_OK)
            break;
    }
    return rv;
}

int CKwCnConn::SendConnResp()
{
    CKwCnPduConnReqResp pdu(m_dwSeq4ACK, m_wChannel, CKwCnPduBase::PDU_TYPE_CONN_RESP, m_byConnType);
    m_dwLastACKSent = m_dwSeq4ACK;
    CKwMessageBlock* pUnit = KwCnEncodePdu(pdu);
    if (!pUnit)
        return KW_ERROR_OUT_OF_MEMORY;
    int rv = SendCtrl_i(*pUnit);
    pUnit->DestroyChained();
    return rv;
}

// Lets queued data go first, so that the disconnect unit does not cut into it. Only the low 16
// bits of aReason travel.
int CKwCnConn::SendDisconn(int aReason)
{
    KW_INFO_TRACE_THIS("CKwCnConn::SendDisconn(), m_wStatus = " << m_wStatus);
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    CKwCnPduDisconn pdu((WORD)aReason);
    if (m_dwBufLen) {
        int rv = SendBufferedData();
        // Part of a unit may be out already, so the disconnect unit must wait. Other errors do not
        // stop it: before the connection is up the flush gives KW_ERROR_NOT_CONNECTED and the unit
        // is sent all the same.
        if (rv == KW_ERROR_PARTIAL_DATA)
            return rv;
        CKwMessageBlock* pUnit = KwCnEncodePdu(pdu);
        if (!pUnit)
            return KW_ERROR_OUT_OF_MEMORY;
        rv = m_pITransport->SendData(*pUnit);
        pUnit->DestroyChained();
        return rv;
    }
    if (m_pUnsent) {
        int rv = SendUnsent_i();
        if (KW_FAILED(rv))
            return rv;
    }
    return SendDirect_i(KwCnEncodePdu(pdu));
}

// Sends units from m_SendBuf until it is empty, the lower transport fails or the budget is used
// up. KW_OK means nothing is left to send; KW_ERROR_PARTIAL_DATA can mean that the limit was
// reached.
int CKwCnConn::SendBufferedData()
{
    if (m_wStatus != KW_CN_STATUS_CONNECTED)
        return KW_ERROR_NOT_CONNECTED;
    DWORD dwBudget = kUnlimitedBudget;
    if (m_dwBandwidth) {
        if (m_dwSentThisSecond >= m_dwBandwidth)
            return KW_ERROR_PARTIAL_DATA;
        dwBudget = m_dwBandwidth - m_dwSentThisSecond;
    }
    for (;;) {
        CKwMessageBlock* pData = NULL;
        DWORD dwAck = 0;
        m_SendBuf.GetSendingData(pData, dwAck);
        if (!pData) {
            // An acknowledgement that could not ride on a keep-alive while a unit was going out leaves as soon as
            // the queue is free; otherwise a peer whose buffer is full would wait for the next keep-alive tick.
            if (m_bNeedACK && m_dwSeq4ACK - m_dwLastACKSent >= kAckThreshold && m_SendBuf.AddKeepAlivePDU() > 0) {
                m_bAckKeepAliveQueued = true;
                continue;
            }
            return KW_OK;
        }
        if (dwBudget == 0)
            return KW_ERROR_PARTIAL_DATA;
        if (!m_pITransport)
            return KW_ERROR_NOT_AVAILABLE;
        DWORD dwBefore = pData->GetChainedLength();
        int rv;
        // With a limit of 1000 and 900 already sent, the budget is 100. A 200-byte unit fits
        // within 100 + 128 and goes whole, bringing the total to 1100; a 500-byte unit is offered
        // with a budget of 100 instead.
        if (dwBefore <= dwBudget + kBudgetSlack) {
            rv = m_pITransport->SendData(*pData);
        } else {
            CKwTransportParameter para(dwBudget, 2);
            rv = m_pITransport->SendData(*pData, &para);
            // Only the budgeted part was offered, so success here must not reach OnPDUSent, which
            // would treat the unit as finished.
            if (rv == KW_OK)
                rv = KW_ERROR_PARTIAL_DATA;
        }
        // The lower transport shortens the block by what it took, so the bytes are counted even
        // when the call failed halfway.
        DWORD dwTaken = dwBefore - pData->GetChainedLength();
        m_dwSentThisSecond += dwTaken;
        dwBudget = dwTaken >= dwBudget ? 0 : dwBudget - dwTaken;
        if (KW_FAILED(rv))
            return rv;
        m_SendBuf.OnPDUSent();
        // Updated only after the whole unit left: an acknowledgement inside a partly sent unit has
        // not reached the peer yet.
        m_dwLastACKSent = dwAck;
    }
}

void CKwCnConn::OnRecvAck(DWORD aAck)
{
    m_SendBuf.DoACK(aAck);
    if (m_pITransportSink && m_bBlocked && !(m_dwLowerType & 0x2)) {
        // Cleared before the call, because the sink may call SendData from OnSend and be refused
        // again; clearing it afterwards would lose that new mark.
        m_bBlocked = FALSE;
        m_pITransportSink->OnSend(this, NULL);
    }
}

void CKwCnConn::OnRecvConnResp(const CKwCnUnit& aResp)
{
    (void)aResp;
}

void CKwCnConn::OnRecvConnReq(const CKwCnUnit& aReq)
{
    (void)aReq;
}

void CKwCnConn::OnRecvRtt(DWORD aTick)
{
    (void)aTick;
}

// Notes that the peer ended the connection and stops the timer before passing the reason up, so no
// further keep-alive tick follows.
void CKwCnConn::OnRecvDisconn(WORD aReason)
{
    KW_INFO_TRACE_THIS("CKwCnConn::OnRecvDisconn(), Normal disconnect, wReason = " << aReason);
    m_bDisconnReceived = TRUE;
    m_Timer.Cancel();
    OnDisconnect((int)aReason, m_pITransport);
}

// The acknowledgement is used only for this connection type with acknowledgements and buffering
// on. Otherwise the unit merely shows that the peer is alive, which OnReceive has already
// recorded.
void CKwCnConn::OnRecvKeepAlive(DWORD aAck)
{
    if (m_dwType == KW_CN_TYPE_RLB_TCP && m_bNeedACK && m_dwBufLen)
        OnRecvAck(aAck);
}

// Checks each unit against role and status: a request is valid only on the accepting side, a
// response only on the connecting side, both only while connecting.
int CKwCnConn::OnCnUnit(const CKwCnUnit& aUnit)
{
    switch (aUnit.m_byType) {
    case CKwCnPduBase::PDU_TYPE_CONN_REQ:
        if (m_cBaseType != BASE_TYPE_ACCEPT || m_wStatus != KW_CN_STATUS_CONNECTING)
            return KW_ERROR_UNEXPECTED;
        OnRecvConnReq(aUnit);
        break;
    case CKwCnPduBase::PDU_TYPE_CONN_RESP:
        if (m_cBaseType != BASE_TYPE_CONNECT || m_wStatus != KW_CN_STATUS_CONNECTING)
            return KW_ERROR_UNEXPECTED;
        OnRecvConnResp(aUnit);
        break;
    case CKwCnPduBase::PDU_TYPE_DISCONN:
        OnRecvDisconn(aUnit.m_wReason);
        return KW_CN_READER_STOP;
    case CKwCnPduBase::PDU_TYPE_KEEPALIVE:
        OnRecvKeepAlive(aUnit.m_dwACK);
        break;
    case CKwCnPduBase::PDU_TYPE_RTT:
        OnRecvRtt(aUnit.m_dwTick);
        break;
    case CKwCnPduBase::PDU_TYPE_DATA_START:
    case CKwCnPduBase::PDU_TYPE_DATA:
        if (m_wStatus != KW_CN_STATUS_CONNECTED)
            return KW_ERROR_NOT_CONNECTED;
        // Data units carry an acknowledgement too; it is handled before the payload, so a blocked
        // sender can go on first.
        if (m_bNeedACK && m_dwBufLen)
            OnRecvAck(aUnit.m_dwACK);
        break;
    default:
        return KW_ERROR_NOT_IMPLEMENTED;
    }
    // A handler that ended the connection leaves whatever follows unread.
    return m_wStatus == KW_CN_STATUS_NOT_CONNECTED ? KW_CN_READER_STOP : KW_OK;
}

// Hands the payload up before counting it, so an acknowledgement covers only data the sink was
// given. Without a sink the data is dropped but still counted, as the peer's count includes it.
int CKwCnConn::OnCnData(const CKwCnUnit& aUnit, CKwMessageBlock& aData)
{
    if (m_pITransportSink) {
        if (aData.GetChainedLength() > 0)
            m_pITransportSink->OnReceive(aData, this, m_pRecvPara);
    } else {
        KW_WARNING_TRACE_THIS("CKwCnConn::OnReceive, can't get the sink,discard data, len =" << aUnit.m_dwDataLen);
    }
    // The head counts as well: a 10-byte head with 90 bytes of data adds 100. A
    // PDU_TYPE_DATA_START unit starts the count over at its own size.
    DWORD dwUnit = aUnit.m_dwFixLength + aUnit.m_dwDataLen;
    if (aUnit.m_byType == CKwCnPduBase::PDU_TYPE_DATA_START)
        m_dwSeq4ACK = dwUnit;
    else
        m_dwSeq4ACK += dwUnit;
    // The buffer must know the new count before SendKeepAlive, or the unit sent there would carry
    // the old one.
    m_SendBuf.SetSeq4ACK(m_dwSeq4ACK);
    if (m_bNeedACK && m_dwSeq4ACK - m_dwLastACKSent >= kAckThreshold)
        SendKeepAlive();
    // The sink may have ended the connection from OnReceive; the reader must then not go on with
    // the remaining bytes.
    return m_wStatus == KW_CN_STATUS_NOT_CONNECTED ? KW_CN_READER_STOP : KW_OK;
}

void CKwCnConn::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    m_isDataReceived = TRUE;
    // Lent to OnCnData for the duration of Feed only, and cleared afterwards because the parameter
    // belongs to the caller.
    m_pRecvPara = aPara;
    CKwCnPduReader::EResult res = m_Reader.Feed(aData);
    m_pRecvPara = NULL;
    switch (res) {
    case CKwCnPduReader::READ_WRONG_TYPE: {
        KW_WARNING_TRACE_THIS("CKwCnConn::GetPDUType, wrong pdu! type=" << (unsigned)m_Reader.GetType()
                                                                        << " len=" << m_Reader.GetFixLength());
        char szBuf[2048];
        CKwLog::CKwLogRecorder rec(szBuf, sizeof(szBuf));
        rec << "CKwCnConn::OnReceive, unknown type, m_byType=" << (unsigned)m_Reader.GetType()
            << " status=" << m_wStatus;
        if (m_pITransport)
            rec << " peer=" << PeerText_i(m_pITransport);
        rec << " this=" << (const void*)this;
        CKwLog::Instance()->TraceString(0, 0, rec);
        // Reset comes after the logging, which still reads the type and length from the reader.
        m_Reader.Reset();
        OnDisconnect(KW_ERROR_NOT_AVAILABLE, m_pITransport);
        break;
    }
    case CKwCnPduReader::READ_TOO_LONG:
        KW_ERROR_TRACE_THIS("CKwCnConn::OnReceive, data too long! m_dwDataLen="
                            << m_Reader.GetDataLen() << " max=" << KwCnMaxMessageLength() << " m_wStatus=" << m_wStatus
                            << " peer=" << PeerText_i(aTrptId));
        m_Reader.Reset();
        OnDisconnect(KW_ERROR_NOT_AVAILABLE, aTrptId);
        break;
    case CKwCnPduReader::READ_FAILED:
        KW_ERROR_TRACE_THIS("CKwCnConn::OnReceive, unexpected pdu! ret="
                            << m_Reader.GetError() << " m_byType=" << (unsigned)m_Reader.GetType()
                            << " m_wStatus=" << m_wStatus << " m_dwDataLen=" << m_Reader.GetDataLen()
                            << " peer=" << PeerText_i(aTrptId));
        m_Reader.Reset();
        OnDisconnect(KW_ERROR_NOT_AVAILABLE, aTrptId);
        break;
    default:
        break;
    }
}

// In buffered mode the sink is not told here: it hears from OnRecvAck, when an acknowledgement
// arrives after a refusal. In direct mode it is told even if a rest stays in m_pUnsent, and its
// next SendData pushes that rest first.
void CKwCnConn::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    KW_INFO_TRACE_THIS("CKwCnConn::OnSend, trpt=" << (const void*)aTrptId);
    if (m_wStatus != KW_CN_STATUS_CONNECTED)
        return;
    if (m_dwBufLen) {
        SendBufferedData();
        return;
    }
    SendUnsent_i();
    if (m_pITransportSink)
        m_pITransportSink->OnSend(this, aPara);
}

// Only drops the units waiting in direct mode. The status, the timer and the lower transport stay
// as they are.
int CKwCnConn::Disconnect(int aReason)
{
    (void)aReason;
    if (m_pUnsent)
        m_pUnsent->DestroyChained();
    m_pUnsent = NULL;
    return KW_OK;
}

// An interval of 0 schedules no timer.
void CKwCnConn::ScheduleKeepAliveTimer_i()
{
    if (m_wKeepAliveInterval == 0)
        return;
    m_Timer.Schedule(this, CKwTimeValue((long)m_wKeepAliveInterval), 0);
}

// Data sent since the last tick replaces one keep-alive; the flag is then cleared, so a quiet
// interval after it gets one.
void CKwCnConn::KeepAliveUnlessSent_i()
{
    if (!m_bDataSent)
        SendKeepAlive();
    else
        m_bDataSent = FALSE;
}

// Any received bytes restart the count. With the default interval of 30, the tick after the last
// data sets 0 and the tenth silent tick after that reaches 300, so a dead peer is noticed 300 to
// 330 seconds after its last data.
BOOL CKwCnConn::IdleTooLong_i()
{
    if (m_isDataReceived) {
        m_wIdleSeconds = 0;
        m_isDataReceived = FALSE;
        return FALSE;
    }
    m_wIdleSeconds += m_wKeepAliveInterval;
    return m_wIdleSeconds >= kIdleLimitSeconds;
}

// TRUE means the connection was idle too long and the lower transport has been disconnected, so
// the caller must not go on as if it were still up.
BOOL CKwCnConn::KeepAliveTick_i(const char* aWho)
{
    KeepAliveUnlessSent_i();
    if (!IdleTooLong_i())
        return FALSE;
    KW_WARNING_TRACE_THIS(aWho << "::OnTimer, connection idle timeout! time=" << m_wIdleSeconds);
    m_Timer.Cancel();
    DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
    return TRUE;
}

// Opens a new budget and at once sends what the old one held back. It relies on being called once
// per second, since it does not measure time itself.
void CKwCnConn::BandwidthSecond_i()
{
    if (m_dwBandwidth && m_wStatus == KW_CN_STATUS_CONNECTED) {
        m_dwSentThisSecond = 0;
        SendBufferedData();
    }
}

int CKwCnConn::SetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    switch (aCommand) {
    case KW_OPT_TRANSPORT_MAX_BUFF_LEN: {
        DWORD dwLen = *static_cast<DWORD*>(aArg);
        // Also switches the sending mode: SendData and the other senders take the direct path once
        // this is 0.
        m_dwBufLen = dwLen;
        KW_INFO_TRACE_THIS("CKwCnConn::SetOption set max buff len = " << dwLen);
        m_SendBuf.SetMaxBufLen(dwLen);
        return KW_OK;
    }
    case CS_OPT_KEEPALIVE_INTERVAL:
        m_wKeepAliveInterval = (WORD)(*static_cast<DWORD*>(aArg) & 0xFFFF);
        KW_INFO_TRACE_THIS("CKwCnConn::SetOption(), CS_OPT_KEEPALIVE_INTERVAL = " << m_wKeepAliveInterval << " seconds"
                                                                                  << " m_wStatus=" << m_wStatus);
        // Before the connection is up the value is only stored.
        if (m_wStatus == KW_CN_STATUS_CONNECTED)
            ScheduleKeepAliveTimer_i();
        return KW_OK;
    case KW_OPT_CN_STORED_VALUE:
        m_dwOpt135 = *static_cast<DWORD*>(aArg);
        return KW_OK;
    case KW_OPT_CN_BANDWIDTH: {
        DWORD dwBandwidth = *static_cast<DWORD*>(aArg);
        // 0 means no limit; a value from 1 to 999 is raised to 1000, so 500 becomes 1000.
        if (dwBandwidth > 0 && dwBandwidth < kMinBandwidth)
            dwBandwidth = kMinBandwidth;
        m_dwBandwidth = dwBandwidth;
        KW_INFO_TRACE_THIS("CKwCnConn::SetOption, SET BANDWIDTH=" << m_dwBandwidth);
        return KW_OK;
    }
    default:
        // Options not handled here belong to the lower transport and cannot be set before there is
        // one.
        if (!m_pITransport)
            return KW_ERROR_NOT_AVAILABLE;
        return m_pITransport->SetOption(aCommand, aArg);
    }
}

// The keep-alive interval is written as a WORD, while the buffer length and the stored value are
// written as a DWORD; aArg must point to a matching type.
int CKwCnConn::GetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    switch (aCommand) {
    case KW_OPT_TRANSPORT_MAX_BUFF_LEN:
        *static_cast<DWORD*>(aArg) = m_SendBuf.GetMaxBufLen();
        return KW_OK;
    case CS_OPT_KEEPALIVE_INTERVAL:
        *static_cast<WORD*>(aArg) = m_wKeepAliveInterval;
        return KW_OK;
    case KW_OPT_CN_STORED_VALUE:
        *static_cast<DWORD*>(aArg) = m_dwOpt135;
        return KW_OK;
    default:
        if (!m_pITransport)
            return KW_ERROR_NOT_AVAILABLE;
        return m_pITransport->GetOption(aCommand, aArg);
    }
}
