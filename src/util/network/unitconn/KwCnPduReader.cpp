/*
 * Parses a byte stream into package units and reports them to a sink. Feed appends a duplicate of
 * the arrival, and ReadUnits_i loops over the chain: it learns the type, waits for the full head,
 * decodes it and calls OnCnUnit. For data units it then waits for the data and calls OnCnData.
 * Members keep the position inside a unit, so a unit may be spread over many arrivals. The sink
 * may stop, refuse or reset the reader from inside a call; Finish_i turns that into the result.
 */
#include "unitconn/KwCnPduReader.h"

#include <atomic>

#include "KwConfigInitFile.h"
#include "KwError.h"
#include "KwLog.h"

DWORD KwCnMaxMessageLength()
{
    // Read once: the limit is a property of the process, not of one connection.
    static std::atomic<DWORD> s_dwMax{0};
    // A stored 0 means "not read yet". Threads that get here together may each read the setting,
    // which does no harm as each stores its own usable result; relaxed order is enough because the
    // number guards no other data.
    DWORD dwMax = s_dwMax.load(std::memory_order_relaxed);
    if (dwMax == 0) {
        dwMax = ::get_uint32_param("NETWORK", "PKG_MAX_LEN");
        if (dwMax == 0)
            dwMax = KW_CN_DEFAULT_MAX_MESSAGE;
        s_dwMax.store(dwMax, std::memory_order_relaxed);
    }
    return dwMax;
}

CKwCnPduReader::CKwCnPduReader(IKwCnPduReaderSink* aSink, BOOL aNeedACK, const void* aOwner)
    : m_pSink(aSink), m_bNeedACK(aNeedACK), m_pOwner(aOwner), m_pChain(NULL), m_byType(0), m_dwFixLength(1),
      m_dwDataLen(0), m_bHeadDone(FALSE), m_dwMaxDataLen(KwCnMaxMessageLength()), m_dwGeneration(0), m_nError(KW_OK)
{}

CKwCnPduReader::~CKwCnPduReader()
{
    Reset();
}

void CKwCnPduReader::ResetUnit_i()
{
    // Type 0 with a head length of 1 is the state between units: a single byte is enough to learn
    // the next type.
    m_byType = 0;
    m_dwFixLength = 1;
    m_dwDataLen = 0;
    m_bHeadDone = FALSE;
    m_Head = CKwCnUnit();
}

void CKwCnPduReader::Reset()
{
    if (m_pChain)
        m_pChain->DestroyChained();
    m_pChain = NULL;
    ResetUnit_i();
    ++m_dwGeneration;
}

CKwMessageBlock* CKwCnPduReader::DetachChain()
{
    // The unread bytes pass to the caller. The member is cleared before Reset, which would
    // otherwise destroy them; Reset also raises the generation, so a detach from inside a sink
    // call ends the running read.
    CKwMessageBlock* pChain = m_pChain ? m_pChain->ReclaimGarbage() : NULL;
    m_pChain = NULL;
    Reset();
    return pChain;
}

void CKwCnPduReader::Compact_i()
{
    if (m_pChain)
        m_pChain = m_pChain->ReclaimGarbage();
}

CKwCnPduReader::EResult CKwCnPduReader::Feed(const CKwMessageBlock& aData)
{
    m_nError = KW_OK;
    // An empty arrival is a way to go on with bytes already buffered, for example after the sink
    // stopped the reading.
    if (aData.GetChainedLength() == 0)
        return m_pChain ? ReadUnits_i() : READ_DONE;
    CKwMessageBlock* pDup = aData.DuplicateChained();
    if (!pDup) {
        m_nError = KW_ERROR_OUT_OF_MEMORY;
        return READ_FAILED;
    }
    if (m_pChain)
        m_pChain->Append(pDup);
    else
        m_pChain = pDup;
    return ReadUnits_i();
}

CKwCnPduReader::EResult CKwCnPduReader::Finish_i(int aRv, DWORD aGeneration)
{
    // The generation is compared before the sink's code is looked at: after a reset that code
    // belongs to a unit that is gone. The sink may reset the reader in a call but must not destroy
    // it, since members are read here afterwards.
    if (aGeneration != m_dwGeneration)
        return READ_ABANDONED;
    if (aRv == KW_OK)
        return READ_DONE;
    if (aRv == KW_CN_READER_STOP)
        return READ_STOPPED;
    m_nError = aRv;
    return READ_FAILED;
}

CKwCnPduReader::EResult CKwCnPduReader::ReadUnits_i()
{
    while (m_pChain) {
        DWORD dwHave = m_pChain->GetChainedLength();
        // Before the head is done the need is 1 byte, then the full head length; after it, the
        // data length. An acknowledged data unit with 20 bytes goes through 1, 9 and 20.
        DWORD dwNeed = m_bHeadDone ? m_dwDataLen : m_dwFixLength;
        if (dwHave < dwNeed)
            break;
        if (dwHave == 0) {
            m_pChain->DestroyChained();
            m_pChain = NULL;
            break;
        }

        if (m_byType == 0) {
            BYTE byType = 0;
            // The type is peeked at and stays in the chain, because the Decode methods read it
            // again as their first field.
            m_pChain->Peek(&byType, 1);
            m_byType = byType;
            m_dwFixLength = CKwCnPduBase::GetFixLength(byType, m_bNeedACK);
            // Type 0 has a head length of 1 but is refused, as 0 in m_byType stands for "no type
            // yet".
            if (byType == 0 || m_dwFixLength == 0)
                return READ_WRONG_TYPE;
            // Type and head length stay set, so the next Feed waits for the full head without
            // peeking again.
            if (dwHave < m_dwFixLength) {
                KW_INFO_TRACE("CKwCnConn::OnReceive, partial PDU header. len=" << dwHave << " pdulen=" << m_dwFixLength
                                                                               << " pdutype=" << (unsigned)m_byType
                                                                               << " this=" << m_pOwner);
                break;
            }
        }

        // Taken before the sink is called, to be compared afterwards; a difference means the sink
        // reset the reader or detached its chain.
        const DWORD dwGeneration = m_dwGeneration;
        if (!m_bHeadDone) {
            CKwCnUnit unit;
            unit.m_byType = m_byType;
            unit.m_dwFixLength = m_dwFixLength;
            switch (m_byType) {
            case CKwCnPduBase::PDU_TYPE_CONN_REQ:
            case CKwCnPduBase::PDU_TYPE_CONN_RESP: {
                CKwCnPduConnReqResp pdu;
                pdu.Decode(*m_pChain);
                unit.m_dwACK = pdu.GetACK();
                unit.m_wChannel = pdu.GetChannel();
                unit.m_byConnType = pdu.GetConnType();
                break;
            }
            case CKwCnPduBase::PDU_TYPE_DISCONN: {
                CKwCnPduDisconn pdu;
                pdu.Decode(*m_pChain);
                unit.m_wReason = pdu.GetReason();
                break;
            }
            case CKwCnPduBase::PDU_TYPE_KEEPALIVE: {
                CKwCnPduKeepAlive pdu;
                pdu.Decode(*m_pChain);
                unit.m_dwACK = pdu.GetACK();
                break;
            }
            case CKwCnPduBase::PDU_TYPE_RTT: {
                CKwCnPduRtt pdu;
                pdu.Decode(*m_pChain);
                unit.m_dwTick = pdu.GetTick();
                break;
            }
            default: { // 5 and 6
                CKwCnPduData pdu(m_bNeedACK);
                pdu.DecodeFixLength(*m_pChain);
                unit.m_dwACK = pdu.GetACK();
                unit.m_dwDataLen = pdu.GetDataLen();
                break;
            }
            }
            // The head may have been the last of the buffered bytes, in which case m_pChain can be
            // NULL from here on.
            Compact_i();
            BOOL bData = m_byType == CKwCnPduBase::PDU_TYPE_DATA || m_byType == CKwCnPduBase::PDU_TYPE_DATA_START;
            if (bData) {
                m_dwDataLen = unit.m_dwDataLen;
                // Kept in a member because the data may arrive in a later Feed, when the local
                // unit no longer exists.
                m_Head = unit;
                // Checked before the sink hears of the unit and before its data is waited for.
                if (unit.m_dwDataLen > m_dwMaxDataLen)
                    return READ_TOO_LONG;
                m_bHeadDone = TRUE;
            }
            // The unit's state stays until its handler returned, so that a refusal can still name it.
            int rv = m_pSink->OnCnUnit(unit);
            // A stop counts as handled, so a unit without data is finished and the next Feed
            // begins with the one behind it. A data unit keeps its state, as its data is still to
            // come.
            if (dwGeneration == m_dwGeneration && !bData && (rv == KW_OK || rv == KW_CN_READER_STOP))
                ResetUnit_i();
            EResult res = Finish_i(rv, dwGeneration);
            if (res != READ_DONE)
                return res;
            // Back to the top, either for the next unit or to check that all the data has arrived.
            if (!bData || unit.m_dwDataLen > 0)
                continue;
            // A data unit of no data is complete with its head.
        }

        CKwMessageBlock* pData = NULL;
        // Tested first because m_pChain may be NULL when the head of an empty data unit ended the
        // buffer.
        if (m_dwDataLen == 0) {
            pData = NULL;
        } else if (m_pChain->GetChainedLength() == m_dwDataLen) {
            pData = m_pChain;
            m_pChain = NULL;
        } else {
            // Disjoint leaves the unit's data in m_pChain and returns what follows. The member
            // then moves to that tail before the sink runs, so a Reset in the call does not free
            // the data being read.
            CKwMessageBlock* pTail = m_pChain->Disjoint(m_dwDataLen);
            if (!pTail) {
                m_nError = KW_ERROR_OUT_OF_MEMORY;
                return READ_FAILED;
            }
            pData = m_pChain;
            m_pChain = pTail;
        }
        // A copy, since a Reset inside the call overwrites m_Head.
        CKwCnUnit head = m_Head;
        CKwMessageBlock mbEmpty(0U);
        int rv = m_pSink->OnCnData(head, pData ? *pData : mbEmpty);
        // The data is freed after the call whatever the sink returned, so a sink that needs it
        // longer must take its own duplicate.
        if (pData)
            pData->DestroyChained();
        if (dwGeneration == m_dwGeneration && (rv == KW_OK || rv == KW_CN_READER_STOP))
            ResetUnit_i();
        EResult res = Finish_i(rv, dwGeneration);
        if (res != READ_DONE)
            return res;
        Compact_i();
    }
    return READ_DONE;
}
