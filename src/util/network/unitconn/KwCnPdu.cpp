/*
 * Encodes and decodes the records of the package layer, with field order and head sizes fixed here
 * for both directions. Each Encode writes the type byte and then the fields its Decode reads back
 * in the same order. Data units also carry a block chain, which is linked behind the head by
 * duplicates. KwCnEncodePdu turns a unit of whichever class into one chain ready to send.
 */
#include "unitconn/KwCnPdu.h"

#include "KwByteStream.h"
#include "KwLog.h"

// The sizes are the sums of the encoded fields, so they must change together with the Encode and
// Decode methods: a connect unit is 1 + 4 + 2 + 1 = 8, an acknowledged data head 1 + 4 + 4 = 9. A
// return of 0 marks an unknown type.
DWORD CKwCnPduBase::GetFixLength(BYTE byType, BOOL bNeedACK)
{
    switch (byType) {
    case PDU_TYPE_NONE:
        return 1;
    case PDU_TYPE_CONN_REQ:
    case PDU_TYPE_CONN_RESP:
        return 8;
    case PDU_TYPE_DISCONN:
        return 3;
    case PDU_TYPE_KEEPALIVE:
    case PDU_TYPE_RTT:
        return 5;
    case PDU_TYPE_DATA_START:
    case PDU_TYPE_DATA:
        return bNeedACK ? 9 : 5;
    default:
        KW_ERROR_TRACE(
            "CKwCnPduBase::GetFixLength(BYTE byType, BOOL bNeedACK), Invalid PDU type, byType = " << (unsigned)byType);
        return 0;
    }
}

void CKwCnPduBase::Decode(CKwMessageBlock& aMb)
{
    CKwByteStream is(aMb);
    is >> m_byType;
}

void CKwCnPduBase::Encode(CKwMessageBlock& aMb)
{
    CKwByteStream os(aMb);
    os << m_byType;
}

DWORD CKwCnPduBase::GetLength()
{
    return GetFixLength(m_byType, TRUE);
}

void CKwCnPduConnReqResp::Decode(CKwMessageBlock& aMb)
{
    CKwByteStream is(aMb);
    is >> m_byType >> m_dwACK >> m_wChannel >> m_byConnType;
}

void CKwCnPduConnReqResp::Encode(CKwMessageBlock& aMb)
{
    CKwByteStream os(aMb);
    os << m_byType << m_dwACK << m_wChannel << m_byConnType;
}

void CKwCnPduRtt::Decode(CKwMessageBlock& aMb)
{
    CKwByteStream is(aMb);
    is >> m_byType >> m_dwTick;
}

void CKwCnPduRtt::Encode(CKwMessageBlock& aMb)
{
    CKwByteStream os(aMb);
    os << m_byType << m_dwTick;
}

CKwCnPduSendItem::CKwCnPduSendItem(BOOL aNeedACK, DWORD aAck, BYTE aType, DWORD aDataLen, CKwMessageBlock* aData)
    : CKwCnPduBase(aType), m_dwACK(aAck), m_dwDataLen(aDataLen), m_pData(aData), m_dwSeqStart(0), m_dwSeqEnd(0),
      m_pNext(NULL), m_bNeedACK(aNeedACK)
{}

CKwCnPduSendItem::~CKwCnPduSendItem()
{
    if (m_pData)
        m_pData->DestroyChained();
    m_pData = NULL;
}

void CKwCnPduSendItem::Decode(CKwMessageBlock& aMb)
{
    CKwCnPduBase::Decode(aMb);
}

void CKwCnPduSendItem::Encode(CKwMessageBlock& aMb)
{
    CKwCnPduBase::Encode(aMb);
}

DWORD CKwCnPduSendItem::GetLength()
{
    // Uses the unit's own mode, unlike the base, so a data head without acknowledgement counts 5
    // bytes and not 9.
    return GetFixLength(m_byType, m_bNeedACK);
}

void CKwCnPduSendItem::SetSeqStart(DWORD aStart)
{
    if (!IsDataPdu()) {
        KW_ERROR_TRACE("CKwCnPduSendItem::SetSeqStart, Only Data PDU can be set Seq#");
        return;
    }
    m_dwSeqStart = aStart;
    // The end is inclusive. An acknowledged unit with 20 data bytes that starts at 100 ends at 100
    // + 9 + 20 - 1 = 128, and the next number free is 129.
    m_dwSeqEnd = aStart + GetLength() + m_dwDataLen - 1;
}

void CKwCnPduDisconn::Decode(CKwMessageBlock& aMb)
{
    CKwByteStream is(aMb);
    is >> m_byType >> m_wReason;
}

void CKwCnPduDisconn::Encode(CKwMessageBlock& aMb)
{
    CKwByteStream os(aMb);
    os << m_byType << m_wReason;
}

void CKwCnPduKeepAlive::Decode(CKwMessageBlock& aMb)
{
    CKwByteStream is(aMb);
    is >> m_byType >> m_dwACK;
}

void CKwCnPduKeepAlive::Encode(CKwMessageBlock& aMb)
{
    CKwByteStream os(aMb);
    os << m_byType << m_dwACK;
}

void CKwCnPduData::EncodeFixLength(CKwMessageBlock& aMb)
{
    CKwByteStream os(aMb);
    os << m_byType;
    // The acknowledgement has no marker on the wire; both ends must agree on the mode, or the
    // length would be read from the wrong bytes.
    if (m_bNeedACK)
        os << m_dwACK;
    os << m_dwDataLen;
}

void CKwCnPduData::DecodeFixLength(CKwMessageBlock& aMb)
{
    CKwByteStream is(aMb);
    is >> m_byType;
    if (m_bNeedACK)
        is >> m_dwACK;
    is >> m_dwDataLen;
}

void CKwCnPduData::Encode(CKwMessageBlock& aMb)
{
    EncodeFixLength(aMb);
    if (m_pData && m_pData->GetChainedLength() > 0) {
        // The unit keeps its own chain and appends a duplicate, so the same unit can be encoded
        // again later.
        CKwMessageBlock* pDup = m_pData->DuplicateChained();
        if (pDup)
            aMb.Append(pDup);
    }
}

void CKwCnPduData::Decode(CKwMessageBlock& aMb)
{
    DecodeFixLength(aMb);
    // Data from an earlier Decode is freed first, since the unit owns its chain.
    if (m_pData)
        m_pData->DestroyChained();
    m_pData = NULL;
    // Measured after the head was read, so it counts data bytes and whatever follows them. With
    // too few bytes the head stays consumed and m_pData stays NULL.
    DWORD dwLeft = aMb.GetChainedLength();
    if (m_dwDataLen == 0 || dwLeft < m_dwDataLen)
        return;
    if (dwLeft == m_dwDataLen) {
        // The duplicate is taken while the read position is still at the data; advancing
        // afterwards marks these bytes as read in aMb alone.
        m_pData = aMb.DuplicateChained();
        aMb.AdvanceChainedReadPtr(m_dwDataLen);
        return;
    }
    KW_INFO_TRACE("CKwCnPduData::Decode(), need Disjoint mb.");
    // Disjoint leaves the first m_dwDataLen bytes in aMb and returns the others. With 12 bytes
    // left and a length of 5, the unit duplicates 5, and the remaining 7 are linked back for the
    // caller to read next.
    CKwMessageBlock* pRest = aMb.Disjoint(m_dwDataLen);
    if (!pRest)
        return;
    m_pData = aMb.DuplicateChained();
    aMb.AdvanceChainedReadPtr(m_dwDataLen);
    aMb.Append(pRest);
}

CKwMessageBlock* KwCnEncodePdu(CKwCnPduBase& aPdu)
{
    DWORD dwLen = aPdu.GetLength();
    // An unknown type has length 0; the block still gets room for the type byte.
    CKwMessageBlock mbHead(dwLen ? dwLen : 1);
    aPdu.Encode(mbHead);
    // The head block lives on this stack; the chain handed out is a duplicate of it that shares its buffer,
    // with the data duplicates (already owned by nobody else) linked behind.
    CKwMessageBlock* pData = mbHead.GetNext();
    CKwMessageBlock* pOut = mbHead.DuplicateTopLevel();
    if (!pOut) {
        // Without a new head nobody would hold the data duplicates, so they are freed here.
        if (pData)
            pData->DestroyChained();
        return NULL;
    }
    if (pData)
        pOut->Append(pData);
    return pOut;
}
