/*
 * Keeps outgoing units in one list that m_pSendPDU divides: the units before it have gone out, and
 * it and the ones after it still have to go; when it is null, everything queued has gone out.
 * AddPDU, OnPDUSent and DoReconnACK choose the unit to send, and Prepare_i encodes it into
 * m_pEncoded, which the sender fetches through GetSendingData. OnPDUSent only moves the pointer
 * on, so a sent unit stays queued until DoACK or DropSentPDUs deletes it from the front. The count
 * and the buffered length change together with the list in each of these paths.
 */
#include "unitconn/KwCnSendBuf.h"

#include "KwDebug.h"
#include "KwLog.h"

namespace {

// Numbering restarts before a unit would run past this.
constexpr DWORD kSeqRestartLimit = 0xFFF00000u;

} // namespace

CKwCnSendBuf::CKwCnSendBuf(DWORD aMaxBufLen)
    : m_dwMaxBufLen(aMaxBufLen), m_dwCount(0), m_pSendPDU(NULL), m_pEncoded(NULL), m_dwPDUStartSeq(1), m_dwSeqACKed(0),
      m_dwSeq4ACK(0), m_dwEncodedSeq4ACK(0), m_dwBufferedLen(0)
{}

CKwCnSendBuf::~CKwCnSendBuf()
{
    if (!m_Pdus.empty()) {
        KW_WARNING_TRACE("CKwCnSendBuf::~CKwCnSendBuf there have some pdu's ack not arrived! count = "
                         << m_dwCount << " this=" << (const void*)this);
    }
    Reset();
}

// The limit itself survives Reset, and a smaller non-zero limit drops nothing: it only makes
// AddDataPDU refuse until enough units have been released.
void CKwCnSendBuf::SetMaxBufLen(DWORD aMaxBufLen)
{
    m_dwMaxBufLen = aMaxBufLen;
    if (aMaxBufLen == 0)
        Reset();
}

void CKwCnSendBuf::FreeEncoded_i()
{
    if (m_pEncoded)
        m_pEncoded->DestroyChained();
    m_pEncoded = NULL;
}

// Deletes the units before forgetting m_pSendPDU, which points into the same list and owns
// nothing. The limit is left as it was.
void CKwCnSendBuf::Reset()
{
    for (CKwCnPduSendItem* pPdu : m_Pdus)
        delete pPdu;
    m_Pdus.clear();
    m_dwCount = 0;
    FreeEncoded_i();
    m_pSendPDU = NULL;
    m_dwSeqACKed = 0;
    m_dwSeq4ACK = 0;
    m_dwPDUStartSeq = 1;
    m_dwBufferedLen = 0;
}

void CKwCnSendBuf::SetSeq4ACK(DWORD aSeq4ACK)
{
    if (aSeq4ACK == 0)
        KW_INFO_TRACE("CKwCnSendBuf::SetSeq4ACK, m_dwSeq4ACK=" << m_dwSeq4ACK << " this=" << (const void*)this);
    // Has no effect on a unit that is already encoded; the next Prepare_i picks the value up.
    m_dwSeq4ACK = aSeq4ACK;
}

DWORD CKwCnSendBuf::AddDataPDU(CKwMessageBlock& aData, BOOL aNeedACK)
{
    DWORD dwLen = aData.GetChainedLength();
    DWORD dwFix = CKwCnPduBase::GetFixLength(CKwCnPduBase::PDU_TYPE_DATA, aNeedACK);
    BYTE byType = CKwCnPduBase::PDU_TYPE_DATA;
    // Equality still passes: with a limit of 1000, a unit is taken at 1000 queued bytes and
    // refused at 1001.
    if (m_dwMaxBufLen < m_dwBufferedLen)
        return 0;
    // The sum is made in 64 bits so that a very long chain cannot wrap round and appear to fit
    // below the limit.
    unsigned long long ullUnit = (unsigned long long)dwLen + dwFix;
    if ((unsigned long long)(kSeqRestartLimit - m_dwPDUStartSeq) < ullUnit) {
        KW_INFO_TRACE("CKwCnSendBuf::AddDataPDU, reset startSeq. StartSeq=" << m_dwPDUStartSeq << " len=" << ullUnit
                                                                            << " this=" << (const void*)this);
        // The separate type tells DoACK, when it later walks the queue, that the numbers from this
        // unit on belong to a new run.
        m_dwPDUStartSeq = 1;
        byType = CKwCnPduBase::PDU_TYPE_DATA_START;
    }
    CKwMessageBlock* pDup = aData.DuplicateChained();
    if (!pDup)
        return 0;
    // Moves the caller's read position only after the duplicate exists, so a failed duplication
    // returns 0 with the caller's data still unread.
    aData.AdvanceChainedReadPtr(dwLen);
    CKwCnPduData* pPdu = new CKwCnPduData(aNeedACK, m_dwSeq4ACK, dwLen, byType, pDup);
    pPdu->SetSeqStart(m_dwPDUStartSeq);
    AddPDU(pPdu);
    // Ends are inclusive: after a unit ending at 100 the next one starts at 101. DoACK relies on
    // this when it compares an acknowledgement plus one with a start.
    m_dwPDUStartSeq = pPdu->GetSeqEnd() + 1;
    return dwLen;
}

DWORD CKwCnSendBuf::AddKeepAlivePDU()
{
    // Units that were sent and await their acknowledgement do not prevent a keep-alive; only a
    // unit still to go out does.
    if (m_pSendPDU)
        return 0;
    CKwCnPduKeepAlive* pPdu = new CKwCnPduKeepAlive(m_dwSeq4ACK);
    DWORD dwLen = pPdu->GetLength();
    AddPDU(pPdu);
    return dwLen;
}

DWORD CKwCnSendBuf::AddDisconnPDU(WORD aReason)
{
    CKwCnPduDisconn* pPdu = new CKwCnPduDisconn(aReason);
    DWORD dwLen = pPdu->GetLength();
    AddPDU(pPdu);
    return dwLen;
}

// Takes ownership of the unit, which must come from new because every release path uses delete.
void CKwCnSendBuf::AddPDU(CKwCnPduSendItem* aPdu)
{
    KW_ASSERTE_RETURN_VOID(aPdu);
    // The units are also linked to each other, since OnPDUSent and DoACK step from a unit to its
    // successor without searching the list.
    if (!m_Pdus.empty())
        m_Pdus.back()->SetNext(aPdu);
    m_Pdus.push_back(aPdu);
    ++m_dwCount;
    m_dwBufferedLen += UnitBytes(aPdu);
    // With nothing under way the new unit is encoded at once; otherwise it waits until OnPDUSent
    // reaches it.
    if (!m_pSendPDU) {
        m_pSendPDU = aPdu;
        Prepare_i();
    }
}

void CKwCnSendBuf::Prepare_i()
{
    FreeEncoded_i();
    if (!m_pSendPDU)
        return;
    // Stamped as late as possible, so a unit that waited in the queue carries the newest
    // acknowledgement value. The value is remembered separately because SetSeq4ACK may change the
    // current one while this unit is going out.
    m_pSendPDU->SetACK(m_dwSeq4ACK);
    m_pEncoded = KwCnEncodePdu(*m_pSendPDU);
    m_dwEncodedSeq4ACK = m_dwSeq4ACK;
}

// The returned block still belongs to this object. It is destroyed by OnPDUSent, Reset or
// DoReconnACK, so the caller must not keep it across those calls.
BYTE CKwCnSendBuf::GetSendingData(CKwMessageBlock*& aData, DWORD& aSeq4ACK)
{
    aData = m_pEncoded;
    aSeq4ACK = m_dwEncodedSeq4ACK;
    if (!m_pSendPDU) {
        aData = NULL;
        return KW_CN_CONN_TYPE_DEFAULT;
    }
    if (!m_pEncoded)
        Prepare_i(); // memory ran out when it was made: try again
    aData = m_pEncoded;
    return m_pSendPDU->GetType();
}

void CKwCnSendBuf::OnPDUSent()
{
    FreeEncoded_i();
    if (!m_pSendPDU) {
        KwAssertFailed(__FILE__, __LINE__, "m_pSendPDU");
        return;
    }
    // The finished unit is left in the list for DoACK; the pointer becomes null after the last
    // one.
    m_pSendPDU = m_pSendPDU->GetNext();
    Prepare_i();
}

void CKwCnSendBuf::DropSentPDUs()
{
    // A null m_pSendPDU equals no queued unit, so the loop then runs until the list is empty.
    while (!m_Pdus.empty() && m_Pdus.front() != m_pSendPDU) {
        CKwCnPduSendItem* pPdu = m_Pdus.front();
        m_Pdus.pop_front();
        --m_dwCount;
        m_dwBufferedLen -= UnitBytes(pPdu);
        delete pPdu;
    }
}

int CKwCnSendBuf::DoACK(DWORD aSeqACKed)
{
    if (m_Pdus.empty())
        return -2;
    BOOL bReleased = FALSE;
    BOOL bMatched = FALSE;
    auto it = m_Pdus.begin();
    // Removes one unit and returns the position after it. Everything needed from the unit is read
    // before the delete, and only data units move m_dwSeqACKed.
    auto release = [&](std::list<CKwCnPduSendItem*>::iterator aIt) {
        CKwCnPduSendItem* pPdu = *aIt;
        m_dwBufferedLen -= UnitBytes(pPdu);
        if (pPdu->IsDataPdu())
            m_dwSeqACKed = pPdu->GetSeqEnd();
        --m_dwCount;
        delete pPdu;
        bReleased = TRUE;
        return m_Pdus.erase(aIt);
    };

    if (aSeqACKed < m_dwSeqACKed) {
        // The peer's count went back: this side restarted its numbering at 1. What lies before the restart has
        // been received.
        KW_INFO_TRACE("CKwCnSendBuf::DoACK(), Seq# may rewind, dwSeqACKed = "
                      << aSeqACKed << ", m_dwSeqACKed = " << m_dwSeqACKed << ",m_dwPDUStartSeq=" << m_dwPDUStartSeq
                      << " this=" << (const void*)this);
        // Deletes the units of the old run up to the restart unit. The unit being sent is never
        // passed, because m_pSendPDU would otherwise point to freed memory.
        while (it != m_Pdus.end()) {
            CKwCnPduSendItem* pPdu = *it;
            if ((pPdu->GetType() == CKwCnPduBase::PDU_TYPE_DATA_START && pPdu->GetSeqStart() == 1) ||
                pPdu == m_pSendPDU)
                break;
            m_dwBufferedLen -= UnitBytes(pPdu);
            --m_dwCount;
            delete pPdu;
            bReleased = TRUE;
            it = m_Pdus.erase(it);
        }
    }

    // With units 1-100, 101-250 and 251-300 all sent, an acknowledgement of 250 releases two and
    // matches the start of the third. A value of 200 releases only the first and then stops inside
    // the second; the result is still 0 because something was released.
    while (it != m_Pdus.end()) {
        CKwCnPduSendItem* pPdu = *it;
        if (aSeqACKed >= pPdu->GetSeqEnd()) {
            // The unit being sent is kept even if the value covers it, since its encoded rest is
            // still in use. It counts as a match.
            if (pPdu == m_pSendPDU) {
                if (pPdu->GetType() != CKwCnPduBase::PDU_TYPE_KEEPALIVE) {
                    KW_ERROR_TRACE("CKwCnSendBuf::DoACK handle the sending PDU, dwSeqACKed="
                                   << aSeqACKed << " m_dwSeqACKed=" << m_dwSeqACKed
                                   << " m_dwPDUStartSeq=" << m_dwPDUStartSeq << " start=" << pPdu->GetSeqStart()
                                   << " end=" << pPdu->GetSeqEnd() << " this=" << (const void*)this);
                }
                bMatched = TRUE;
                break;
            }
            // Fetched first, because release deletes the unit that holds the link.
            CKwCnPduSendItem* pNext = pPdu->GetNext();
            it = release(it);
            // Only a restart (type 5) ends the walk: the stream's first data unit also starts at 1.
            if (pNext && pNext->GetType() == CKwCnPduBase::PDU_TYPE_DATA_START && pNext->GetSeqStart() == 1) {
                KW_INFO_TRACE("CKwCnSendBuf::DoACK, come back"
                              << " this=" << (const void*)this);
                // Numbers after a restart are small again, so a large acknowledgement from the old
                // run would otherwise seem to cover every new unit too.
                break;
            }
            continue;
        }
        if (aSeqACKed + 1 == pPdu->GetSeqStart()) {
            bMatched = TRUE;
            break;
        }
        KW_ERROR_TRACE("CKwCnSendBuf::DoACK, not match! dwSeqACKed="
                       << aSeqACKed << " m_dwSeqACKed=" << m_dwSeqACKed << " start=" << pPdu->GetSeqStart()
                       << " end=" << pPdu->GetSeqEnd() << " type=" << (unsigned)pPdu->GetType()
                       << " m_dwPDUStartSeq=" << m_dwPDUStartSeq << " this=" << (const void*)this);
        break;
    }
    return (bReleased || bMatched) ? 0 : -1;
}

int CKwCnSendBuf::DoReconnACK(DWORD aSeqACKed)
{
    KW_INFO_TRACE("CKwCnSendBuf::DoReconnACK, dwSeqACKed=" << aSeqACKed << " m_dwSeqACKed=" << m_dwSeqACKed
                                                           << " m_dwPDUStartSeq=" << m_dwPDUStartSeq
                                                           << " this=" << (const void*)this);
    if (aSeqACKed >= m_dwPDUStartSeq)
        KW_ERROR_TRACE("CKwCnSendBuf::DoReconnACK, invalid ack seq!"
                       << " this=" << (const void*)this);
    // Only -1 is fatal: -2 means an empty queue, which leaves nothing to send again.
    if (DoACK(aSeqACKed) == -1) {
        KW_ERROR_TRACE("CKwCnSendBuf::DoReconnACK ack failed and return code is -1!"
                       << " this=" << (const void*)this);
        return -1;
    }
    // The encoded rest may be partly sent, so it is thrown away and the front unit is encoded
    // anew, with the current acknowledgement value. Units already sent but not acknowledged thus
    // become units to send once more.
    FreeEncoded_i();
    m_pSendPDU = m_Pdus.empty() ? NULL : m_Pdus.front();
    Prepare_i();
    return 0;
}
