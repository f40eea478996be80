/*
 * Packs many audio packets into one unit by linking duplicates instead of copying them into the
 * caller's block, and unpacks such a unit into holders of its own. Packets come from one of three
 * sources, a caller's vector, a caller's array or the decoded holders, and GetPacketChain hides
 * which one is in use from Encode and GetPacket. Chains linked by Encode and EncodePacket are
 * collected in m_Linked and destroyed with the unit, so the caller's block must be finished with
 * before that. Decode drops the caller's sources and switches the unit to its own holders.
 */
#include "QuenSvrAudioCombineData.h"

#include <cstring>
#include <new>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrAudioCombineData::CQuenSvrAudioCombineData()
    : CQuenSvrPduBase(QUEN_PDU_AUDIO_COMBINE_DATA, CQuenSID(), CQuenSID(), 20, DATA_PRIORITY_HIGH), m_byPacketNum(0),
      m_pPacket(NULL), m_pChannels(NULL), m_pChannelVector(NULL)
{}

CQuenSvrAudioCombineData::CQuenSvrAudioCombineData(const CQuenSID& aSrc, const CQuenSID& aDst, BYTE aPacketNum)
    : CQuenSvrPduBase(QUEN_PDU_AUDIO_COMBINE_DATA, aSrc, aDst, 20, DATA_PRIORITY_HIGH), m_byPacketNum(aPacketNum),
      m_pPacket(NULL), m_pChannels(NULL), m_pChannelVector(NULL)
{}

CQuenSvrAudioCombineData::CQuenSvrAudioCombineData(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                   MIX_SELECTED_CHANNEL* aChannels, BYTE aCount)
    : CQuenSvrPduBase(QUEN_PDU_AUDIO_COMBINE_DATA, aSrc, aDst, 20, DATA_PRIORITY_HIGH), m_byPacketNum(aCount),
      m_pPacket(NULL), m_pChannels(aChannels), m_pChannelVector(NULL)
{}

CQuenSvrAudioCombineData::CQuenSvrAudioCombineData(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                   std::vector<MIX_SELECTED_CHANNEL*>* aChannels)
    : CQuenSvrPduBase(QUEN_PDU_AUDIO_COMBINE_DATA, aSrc, aDst, 20, DATA_PRIORITY_HIGH), m_byPacketNum(0),
      m_pPacket(NULL), m_pChannels(NULL), m_pChannelVector(aChannels)
{
    // The count is capped because a plain cast would wrap: 300 entries would become 44. Encode
    // takes the vector's real size and refuses those 300. A NULL vector leaves the count at 0.
    if (aChannels) {
        m_byPacketNum = aChannels->size() > 0xFF ? 0xFF : static_cast<BYTE>(aChannels->size());
    }
}

// Packets held in m_pPacket are copied one by one, while the caller's array and vector are shared
// by pointer and must outlive both units. m_Linked is not copied, since two units would then
// destroy the same chains.
CQuenSvrAudioCombineData::CQuenSvrAudioCombineData(const CQuenSvrAudioCombineData& aOther)
    : CQuenSvrPduBase(aOther), m_byPacketNum(aOther.m_byPacketNum), m_pPacket(NULL), m_pChannels(aOther.m_pChannels),
      m_pChannelVector(aOther.m_pChannelVector)
{
    CopyPackets(aOther);
}

CQuenSvrAudioCombineData& CQuenSvrAudioCombineData::operator=(const CQuenSvrAudioCombineData& aOther)
{
    if (this != &aOther) {
        CQuenSvrPduBase::operator=(aOther);
        // The old holders go before the new count and pointers are taken over. m_Linked is left
        // alone, because blocks encoded earlier from this unit may still refer to those chains.
        FreePackets();
        m_byPacketNum = aOther.m_byPacketNum;
        m_pChannels = aOther.m_pChannels;
        m_pChannelVector = aOther.m_pChannelVector;
        CopyPackets(aOther);
    }
    return *this;
}

CQuenSvrAudioCombineData::~CQuenSvrAudioCombineData()
{
    FreePackets();
    ReleaseLinked();
}

void CQuenSvrAudioCombineData::FreePackets()
{
    delete[] m_pPacket;
    m_pPacket = NULL;
}

void CQuenSvrAudioCombineData::CopyPackets(const CQuenSvrAudioCombineData& aOther)
{
    if (aOther.m_pPacket && aOther.m_byPacketNum) {
        m_pPacket = new CQuenSvrVoIPData[aOther.m_byPacketNum];
        for (DWORD i = 0; i < aOther.m_byPacketNum; ++i) {
            m_pPacket[i] = aOther.m_pPacket[i];
        }
    }
}

// Const because m_Linked is mutable, like the encoding methods that fill it. Every successful
// encoding with packets adds a chain, so a unit encoded repeatedly holds them all until it is
// destroyed.
void CQuenSvrAudioCombineData::ReleaseLinked() const
{
    for (CKwMessageBlock* p : m_Linked) {
        p->DestroyChained();
    }
    m_Linked.clear();
}

// The order of the tests sets the priority: vector, array, holders. The index is not checked here,
// so callers must bound it first. aFound tells an entry without a packet (true, NULL) from a unit
// without any source (false).
const CKwMessageBlock* CQuenSvrAudioCombineData::GetPacketChain(DWORD aIndex, bool& aFound) const
{
    aFound = true;
    if (m_pChannelVector) {
        const MIX_SELECTED_CHANNEL* pEntry = (*m_pChannelVector)[aIndex];
        return pEntry ? pEntry->pPacket : NULL;
    }
    if (m_pChannels) {
        return m_pChannels[aIndex].pPacket;
    }
    if (m_pPacket) {
        return m_pPacket[aIndex].GetData();
    }
    aFound = false;
    return NULL;
}

int CQuenSvrAudioCombineData::Encode(CKwMessageBlock& aBlock) const
{
    DWORD dwCount = m_byPacketNum;
    // The vector belongs to the caller and may have changed size since construction, so its
    // present size is used rather than m_byPacketNum.
    if (m_pChannelVector) {
        if (m_pChannelVector->size() > 0xFF) {
            KW_ERROR_TRACE_THIS("CQuenSvrAudioCombineData::Encode, too many packets. count="
                                << static_cast<unsigned long long>(m_pChannelVector->size()));
            return KW_ERROR_FAILURE;
        }
        dwCount = static_cast<DWORD>(m_pChannelVector->size());
    }

    // The packets and their lengths are gathered first, so nothing is linked unless all of them are fine.
    CKwMessageBlock* pHead = NULL;
    int rv = KW_OK;
    for (DWORD i = 0; i < dwCount && rv == KW_OK; ++i) {
        bool bFound = false;
        const CKwMessageBlock* pPacket = GetPacketChain(i, bFound);
        if (!bFound) {
            KW_ERROR_TRACE_THIS("CQuenSvrAudioCombineData::Encode, no packets to encode. count=" << dwCount);
            rv = KW_ERROR_FAILURE;
            break;
        }
        // An entry without a packet still takes its place, with length 0 and no bytes. Packets of
        // 3 and 0 bytes give the chain: length 3, the three bytes, length 0.
        const DWORD dwLen = pPacket ? pPacket->GetChainedLength() : 0;
        if (dwLen > 0xFFFF) {
            KW_ERROR_TRACE_THIS("CQuenSvrAudioCombineData::Encode, packet too long. index=" << i << " len=" << dwLen);
            rv = KW_ERROR_FAILURE;
            break;
        }
        // lenBlock ends with each pass, so a duplicate of it goes into the chain.
        CKwMessageBlock lenBlock(2);
        const WORD wLen = static_cast<WORD>(dwLen);
        CKwMessageBlock* pLen = NULL;
        if (lenBlock.Write(&wLen, sizeof(wLen)) == KW_OK) {
            pLen = lenBlock.DuplicateTopLevel();
        }
        CKwMessageBlock* pDup = pPacket ? pPacket->DuplicateChained() : NULL;
        // Until they are joined to pHead, both duplicates belong to this pass and must be
        // destroyed here; the cleanup after the loop reaches only what pHead already holds.
        if (pLen == NULL || (pPacket && pDup == NULL)) {
            if (pLen) {
                pLen->DestroyChained();
            }
            if (pDup) {
                pDup->DestroyChained();
            }
            rv = KW_ERROR_OUT_OF_MEMORY;
            break;
        }
        if (pDup) {
            pLen->Append(pDup);
        }
        if (pHead) {
            pHead->Append(pLen);
        } else {
            pHead = pLen;
        }
    }
    if (rv != KW_OK) {
        if (pHead) {
            pHead->DestroyChained();
        }
        return rv;
    }

    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.Put(static_cast<BYTE>(dwCount));
    if (!writer.IsGood()) {
        if (pHead) {
            pHead->DestroyChained();
        }
        return writer.Result();
    }
    if (pHead) {
        // Ownership is recorded before linking, so the caller's block never refers to a chain the
        // unit does not know of.
        m_Linked.push_back(pHead);
        aBlock.Append(pHead);
    }
    return KW_OK;
}

// Duplicating first means that a failed allocation leaves aBlock untouched. The count sent is the
// one from construction and aPackets is not inspected, so the caller must keep the two in
// agreement.
int CQuenSvrAudioCombineData::EncodePacket(CKwMessageBlock& aBlock, const CKwMessageBlock& aPackets) const
{
    CKwMessageBlock* pDup = aPackets.DuplicateChained();
    if (pDup == NULL) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.Put(m_byPacketNum);
    if (!writer.IsGood()) {
        pDup->DestroyChained();
        return writer.Result();
    }
    m_Linked.push_back(pDup);
    aBlock.Append(pDup);
    return KW_OK;
}

int CQuenSvrAudioCombineData::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    BYTE byCount = 0;
    reader.Get(byCount);
    // The former contents are dropped before the read is judged, so a failed header leaves an
    // empty unit. The caller's sources must go too, as GetPacketChain would prefer them to the
    // decoded holders.
    FreePackets();
    m_pChannels = NULL;
    m_pChannelVector = NULL;
    m_byPacketNum = 0;
    if (!reader.IsGood()) {
        return reader.Result();
    }
    if (byCount == 0) {
        return KW_OK;
    }
    // Every packet takes its 2-byte length at least.
    if (!reader.CheckCount(byCount, 2, "CQuenSvrAudioCombineData::Decode", this)) {
        return reader.Result();
    }
    m_pPacket = new (std::nothrow) CQuenSvrVoIPData[byCount];
    if (m_pPacket == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "m_pPacket");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    // The count is set before the packets are read. If one of them fails, the count still covers
    // all holders, those after it being as constructed, so use the packets only after KW_OK.
    m_byPacketNum = byCount;
    for (DWORD i = 0; i < byCount; ++i) {
        int rv = m_pPacket[i].Decode(aBlock);
        if (rv != KW_OK) {
            return rv;
        }
    }
    return KW_OK;
}

DWORD CQuenSvrAudioCombineData::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 1;
}

int CQuenSvrAudioCombineData::GetPacket(BYTE aIndex, CQuenSvrVoIPData& aData) const
{
    if (aIndex >= m_byPacketNum) {
        return KW_ERROR_FAILURE;
    }
    // A vector that has shrunk since construction is caught here: with a count of 3 and two
    // entries left, index 2 passes the first test but not this one.
    if (m_pChannelVector && aIndex >= m_pChannelVector->size()) {
        return KW_ERROR_FAILURE;
    }
    bool bFound = false;
    const CKwMessageBlock* pPacket = GetPacketChain(aIndex, bFound);
    if (!bFound) {
        return KW_ERROR_FAILURE;
    }
    aData.SetData(pPacket);
    return KW_OK;
}

int CQuenSvrAudioCombineData::PeeksidSend(CKwMessageBlock& aBlock, CQuenSID& aSid)
{
    BYTE head[6] = {0};
    if (aBlock.Peek(head, sizeof(head), 0, NULL) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    // The id starts after the 2-byte type. Copying its bytes avoids an unaligned read and takes
    // them in host order, which matches the wire on a little-endian host.
    DWORD dwId = 0;
    ::memcpy(&dwId, head + 2, sizeof(dwId));
    aSid.SetId(dwId);
    aSid.SetVirtualIP(0);
    return KW_OK;
}
