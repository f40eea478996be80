#include "rudp/KwRudpPacket.h"

#include <cstdio>
#include <new>
#include <string>

#include "KwLog.h"
#include "rudp/KwRudpPacketPool.h"

// ---- KwRudpPacket -------------------------------------------------------------------------------------------

KwRudpPacket::~KwRudpPacket()
{
    ReleaseData();
}

void KwRudpPacket::ReleaseData()
{
    if (m_pData)
        m_pData->DestroyChained();
    m_pData = NULL;
}

void KwRudpPacket::Reset()
{
    if (m_pData)
        m_pData->DestroyChained();
    m_pData = NULL;
    m_wPacketNo = 0;
    m_nPriority = 2;
    m_nReliability = 0;
    m_byChannelID = 0;
    m_wOrderingID = 0;
    m_wSplitPacketID = 0;
    m_wSplitPacketIndex = 0;
    m_wSplitPacketCount = 0;
    m_llCreationTime = 0;
    m_llLastSendTime = 0;
    m_nResendBudget = 0;
    m_bResendNow = false;
    m_byPduType = 0;
}

CKwMessageBlock* KwRudpCopyBytes(const void* aBytes, DWORD aLength)
{
    if (!aBytes || aLength == 0)
        return NULL;
    // A lent block duplicates into an owned copy of its bytes.
    CKwMessageBlock lent(aLength, static_cast<const char*>(aBytes), CKwMessageBlock::DONT_DELETE, aLength);
    return lent.DuplicateTopLevel();
}

// ---- Header length and writing ------------------------------------------------------------------------------

int GetHeaderBitLength(const KwRudpPacket& aPacket)
{
    int nBits = 11;
    if (KwRudpIsSequenced(aPacket.m_nReliability))
        nBits += 21;
    if (KwRudpIsReliable(aPacket.m_nReliability))
        nBits += 16;
    nBits += 1;
    nBits += aPacket.m_wSplitPacketCount > 0 ? 67 : 17;
    return nBits;
}

int WriteInternalPacketToBitStream(CKwBitStream& aStream, const KwRudpPacket& aPacket)
{
    const int nBefore = aStream.GetBitLength();
    aStream.PutU8(aPacket.m_byPduType);
    const BYTE byReliability = (BYTE)(aPacket.m_nReliability & 7);
    aStream.PutBits(&byReliability, 3);
    if (KwRudpIsSequenced(aPacket.m_nReliability)) {
        const BYTE byChannel = (BYTE)(aPacket.m_byChannelID & 31);
        aStream.PutBits(&byChannel, 5);
        aStream.PutU16(aPacket.m_wOrderingID);
    }
    if (KwRudpIsReliable(aPacket.m_nReliability))
        aStream.PutU16(aPacket.m_wPacketNo);
    if (aPacket.m_wSplitPacketCount > 0) {
        aStream.PutOneBit();
        aStream.PutU16(aPacket.m_wSplitPacketID);
        aStream.PutCompressedU16(aPacket.m_wSplitPacketIndex);
        aStream.PutCompressedU16(aPacket.m_wSplitPacketCount);
    } else {
        aStream.PutZeroBit();
    }
    const DWORD dwBytes = aPacket.GetDataLength();
    aStream.PutCompressedU16((WORD)(dwBytes * 8));
    if (dwBytes > 0) {
        aStream.AlignPutPosition();
        for (const CKwMessageBlock* pMb = aPacket.m_pData; pMb; pMb = pMb->GetNext())
            aStream.PutBytes(pMb->GetTopLevelReadPtr(), (int)pMb->GetTopLevelLength());
    }
    return aStream.GetBitLength() - nBefore;
}

// ---- Reading ------------------------------------------------------------------------------------------------

namespace {

void LogReadFailure(const char* aField, const KwRudpPacket& aPacket, const CKwBitStream& aStream, const void* aConn)
{
    KW_WARNING_TRACE("[RUDP] CKwRudpConn::CreateInternalPacketFromBitStream, read "
                     << aField << " failed! pduType=" << (int)aPacket.m_byPduType << " packetNo=" << aPacket.m_wPacketNo
                     << " unread=" << (aStream.GetBitLength() - aStream.GetReadPosition() + 7) / 8
                     << " total=" << (aStream.GetBitLength() + 7) / 8 << " this=" << aConn);
    std::string strLine = "[RUDP] bitStream: ";
    const int nBytes = aStream.GetByteLength() < 1024 ? aStream.GetByteLength() : 1024;
    char szHex[8];
    for (int i = 0; i < nBytes; ++i) {
        snprintf(szHex, sizeof(szHex), "%x ", aStream.GetData()[i]);
        strLine += szHex;
    }
    char szThis[64];
    snprintf(szThis, sizeof(szThis), " this=%p", aConn);
    strLine += szThis;
    CKwLog::Instance()->TraceString(1, 0, const_cast<char*>(strLine.c_str()));
}

} // namespace

KwRudpPacket* KwRudpReadInternalPacket(CKwBitStream& aStream, LONGLONG aTime, CKwRudpPacketPool& aPool,
                                       const void* aConn)
{
    if (aStream.GetUnreadBits() < 8)
        return NULL;
    KwRudpPacket* pPacket = aPool.Get();
    if (!pPacket)
        return NULL;
    pPacket->m_llCreationTime = aTime;
    const char* pszFailed = NULL;
    BYTE byReliability = 0;
    bool bSplit = false;
    WORD wLength = 0;
    DWORD dwByteLength = 0;
    do {
        if (!aStream.GetU8(pPacket->m_byPduType)) {
            pszFailed = "pduType";
            break;
        }
        if (!aStream.GetBits(&byReliability, 3)) {
            pszFailed = "reliability";
            break;
        }
        pPacket->m_nReliability = byReliability;
        if (KwRudpIsSequenced(byReliability)) {
            if (!aStream.GetBits(&pPacket->m_byChannelID, 5)) {
                pszFailed = "channelID";
                break;
            }
            if (!aStream.GetU16(pPacket->m_wOrderingID)) {
                pszFailed = "orderingID";
                break;
            }
        }
        if (KwRudpIsReliable(byReliability) && !aStream.GetU16(pPacket->m_wPacketNo)) {
            pszFailed = "packetNo";
            break;
        }
        if (!aStream.GetBit(bSplit)) {
            pszFailed = "isSplitPacket";
            break;
        }
        if (bSplit) {
            if (!aStream.GetU16(pPacket->m_wSplitPacketID)) {
                pszFailed = "splitPacketID";
                break;
            }
            if (!aStream.GetCompressedU16(pPacket->m_wSplitPacketIndex)) {
                pszFailed = "splitPacketIndex";
                break;
            }
            if (!aStream.GetCompressedU16(pPacket->m_wSplitPacketCount)) {
                pszFailed = "splitPacketCount";
                break;
            }
        }
        if (!aStream.GetCompressedU16(wLength)) {
            pszFailed = "length";
            break;
        }
        dwByteLength = ((DWORD)wLength + 7) / 8;
        if (dwByteLength > (DWORD)KW_RUDP_MAX_PACKET_BYTES) {
            pszFailed = "byteLength";
            break;
        }
        if (dwByteLength > 0) {
            aStream.AlignGetPosition();
            if ((DWORD)aStream.GetUnreadBits() < dwByteLength * 8) {
                KW_WARNING_TRACE("[RUDP] byteLength=" << dwByteLength << " this=" << aConn);
                pszFailed = "data";
                break;
            }
            const BYTE* pBytes = aStream.GetData() + aStream.GetReadPosition() / 8;
            pPacket->m_pData = KwRudpCopyBytes(pBytes, dwByteLength);
            if (!pPacket->m_pData) {
                pszFailed = "data";
                break;
            }
            aStream.SkipBits((int)dwByteLength * 8);
        }
    } while (false);
    if (pszFailed) {
        LogReadFailure(pszFailed, *pPacket, aStream, aConn);
        aPool.Put(pPacket);
        return NULL;
    }
    return pPacket;
}

// ---- Acknowledgement block ----------------------------------------------------------------------------------

bool KwRudpReadAckBlock(CKwBitStream& aStream, std::vector<KwRudpRange>& aRanges)
{
    aRanges.clear();
    WORD wCount = 0;
    if (!aStream.GetCompressedU16(wCount))
        return false;
    // Each range takes at least 17 bits: a count beyond what is left cannot be honest.
    if ((long long)wCount * 17 > aStream.GetUnreadBits())
        return false;
    aRanges.reserve(wCount);
    for (WORD i = 0; i < wCount; ++i) {
        bool bSingle = false;
        KwRudpRange range;
        if (!aStream.GetBit(bSingle) || !aStream.GetU16(range.m_wMin))
            return false;
        if (bSingle)
            range.m_wMax = range.m_wMin;
        else if (!aStream.GetU16(range.m_wMax))
            return false;
        if (range.m_wMax < range.m_wMin)
            return false;
        aRanges.push_back(range);
    }
    return true;
}

// ---- Handshake payloads -------------------------------------------------------------------------------------

void KwRudpBuildConnReq(DWORD aIpNetOrder, WORD aPort, BYTE aOut[KW_RUDP_CONN_REQ_LEN])
{
    aOut[0] = KW_RUDP_VERSION;
    for (int i = 0; i < 4; ++i)
        aOut[1 + i] = (BYTE)(KW_RUDP_MAGIC >> (8 * i));
    const BYTE* pIp = reinterpret_cast<const BYTE*>(&aIpNetOrder);
    for (int i = 0; i < 4; ++i)
        aOut[5 + i] = pIp[i];
    aOut[9] = (BYTE)(aPort & 0xFF);
    aOut[10] = (BYTE)(aPort >> 8);
}

bool KwRudpParseConnReq(const BYTE* aBytes, DWORD aLength, DWORD& aIpNetOrder, WORD& aPort)
{
    if (aLength != (DWORD)KW_RUDP_CONN_REQ_LEN || aBytes[0] != KW_RUDP_VERSION)
        return false;
    DWORD dwMagic = 0;
    for (int i = 0; i < 4; ++i)
        dwMagic |= (DWORD)aBytes[1 + i] << (8 * i);
    if (dwMagic != KW_RUDP_MAGIC)
        return false;
    BYTE* pIp = reinterpret_cast<BYTE*>(&aIpNetOrder);
    for (int i = 0; i < 4; ++i)
        pIp[i] = aBytes[5 + i];
    aPort = (WORD)(aBytes[9] | (aBytes[10] << 8));
    return true;
}
