#pragma once
// Video data (type 14, video session): the type byte, then one video packet, unframed, up to the end of the
// unit. GetLength is the type byte alone: the packet is never copied.
//
// Built for sending, the unit holds a duplicate of the caller's chain (block headers over the same data
// blocks) and Encode links it behind the caller's block, which then refers to blocks the unit owns: flatten
// or send the block before the unit goes, and never destroy it chained. Decoded, the unit takes the unread
// rest of the received chain and leaves the received block empty. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduChain.h"

class QSC_EXPORT CQuenAVCPduVideoData : public CQuenAVCPduBase
{
public:
    CQuenAVCPduVideoData() : CQuenAVCPduBase(QUEN_AVC_VIDEO_DATA) {}
    explicit CQuenAVCPduVideoData(CKwMessageBlock& aPacket) : CQuenAVCPduBase(QUEN_AVC_VIDEO_DATA), m_Packet(aPacket) {}

    // 0; 10001 when the block had no room for the type byte (the unit would arrive without one).
    int Encode(CKwMessageBlock& aBlock) const;
    // 0 always.
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 1; }

    // The packet chain, which stays the unit's; NULL for a unit without a packet.
    CKwMessageBlock* GetData() const { return m_Packet.Get(); }
    WORD GetVideoDataLen() const { return static_cast<WORD>(m_Packet.GetLength()); }
    // The RTP synchronisation source of the packet (big-endian, bytes 8 to 11) as the id, virtual address 0;
    // id 0 without a packet or for one shorter than 12 bytes.
    CQuenSID GetSrcId() const;

private:
    CQuenSvrPduChain m_Packet;
};
