#pragma once
// Combined audio that the server mixes for a session (type 0xC0D4, server to client): the type, the
// destination (the session the audio is for), the source, a packet count (1 byte), then per packet a 16-bit
// length and that many bytes. The data flag is 20 and the priority 1, neither on the wire. GetLength counts
// the header and the count (27); the packets are linked, not counted.
//
// Built from MIX_SELECTED_CHANNEL entries, the unit refers to the caller's entries and never frees them;
// decoded, it holds one CQuenSvrVoIPData per packet and frees them. Encode links duplicates of the packets
// (and small blocks with their lengths) behind the caller's block; those duplicates are the unit's and live
// until it is destroyed, so send or drop the block first. Thread: the thread that made the unit.
#include <vector>

#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrVoIPData.h"

// One channel chosen by the audio mix. This unit uses only its packet, one message-block chain of at most
// 65535 bytes that stays the caller's.
struct MIX_SELECTED_CHANNEL
{
    CKwMessageBlock* pPacket = NULL;
};

class QSC_EXPORT CQuenSvrAudioCombineData : public CQuenSvrPduBase
{
public:
    CQuenSvrAudioCombineData();
    // A count alone, no packets attached: such a unit is sent with EncodePacket.
    CQuenSvrAudioCombineData(const CQuenSID& aSrc, const CQuenSID& aDst, BYTE aPacketNum);
    CQuenSvrAudioCombineData(const CQuenSID& aSrc, const CQuenSID& aDst, MIX_SELECTED_CHANNEL* aChannels, BYTE aCount);
    // The count is the vector's size; Encode refuses more than 255 entries.
    CQuenSvrAudioCombineData(const CQuenSID& aSrc, const CQuenSID& aDst, std::vector<MIX_SELECTED_CHANNEL*>* aChannels);
    CQuenSvrAudioCombineData(const CQuenSvrAudioCombineData& aOther);
    CQuenSvrAudioCombineData& operator=(const CQuenSvrAudioCombineData& aOther);
    ~CQuenSvrAudioCombineData() override;

    // Header, count, then each packet's length and the packet, linked. The packets come from the vector,
    // else from the entry array, else from the decoded holders; a count without packets is refused. 0, or
    // 10001 when a part cannot be written, a packet is over 65535 bytes or there are over 255 packets.
    int Encode(CKwMessageBlock& aBlock) const override;
    // Header and count, then a duplicate of aPackets (which already holds the lengths and packets), linked.
    int EncodePacket(CKwMessageBlock& aBlock, const CKwMessageBlock& aPackets) const;
    // Header, count, then each packet; 10001 at the first packet whose length cannot be read or that is
    // longer than what remains; 10007 when the holders cannot be allocated.
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    BYTE GetPacketNum() const { return m_byPacketNum; }
    // Gives aData its own duplicate of packet aIndex (valid after the unit is gone); 10001 when the index is
    // not below the count or the unit has no packets to give (aData then unchanged).
    int GetPacket(BYTE aIndex, CQuenSvrVoIPData& aData) const;

    // Reads the destination id (bytes 2 to 5) of the unit at aBlock's read position into aSid, with a zero
    // virtual address, without consuming anything; 10001 when fewer than 6 bytes are there.
    static int PeeksidSend(CKwMessageBlock& aBlock, CQuenSID& aSid);

private:
    void FreePackets();
    void CopyPackets(const CQuenSvrAudioCombineData& aOther);
    void ReleaseLinked() const;
    // The packet chain of entry aIndex, or NULL; aFound false when there is no packet source.
    const CKwMessageBlock* GetPacketChain(DWORD aIndex, bool& aFound) const;

    BYTE m_byPacketNum;
    CQuenSvrVoIPData* m_pPacket;
    MIX_SELECTED_CHANNEL* m_pChannels;
    std::vector<MIX_SELECTED_CHANNEL*>* m_pChannelVector;
    // Chains that Encode linked behind callers' blocks; freed with the unit.
    mutable std::vector<CKwMessageBlock*> m_Linked;
};
