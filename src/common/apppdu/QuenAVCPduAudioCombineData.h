#pragma once
// Combined audio (type 13): a packet count byte, then the packed data as one string. The packed data is a
// run of packets, each a 16-bit length and that many bytes. 4 + data length. GetPacket walks the packets
// with a cursor that is not on the wire. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenAVCPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduAudioCombineData : public CQuenAVCPduBase
{
public:
    CQuenAVCPduAudioCombineData() : CQuenAVCPduBase(QUEN_AVC_AUDIO_COMBINE_DATA), m_byPackNum(0), m_dwCursor(0) {}
    CQuenAVCPduAudioCombineData(const CKwString& aPackedData, BYTE aPacketNum)
        : CQuenAVCPduBase(QUEN_AVC_AUDIO_COMBINE_DATA), m_byPackNum(aPacketNum), m_strPackData(aPackedData),
          m_dwCursor(0)
    {}

    // 0, or 10001 when a write failed or the packed data is 0x7FFF bytes or more.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 4 + static_cast<DWORD>(m_strPackData.size()); }

    BYTE GetpackNum() const { return m_byPackNum; }
    const CKwString& GetPackData() const { return m_strPackData; }
    // Appends the packet's 16-bit length and its bytes and counts it; 0. 10001, with nothing changed, when
    // the unit could no longer be sent with it: a 256th packet, or packed data that would reach 0x7FFF bytes
    // (which also keeps every length within 16 bits).
    int AddPacket(CKwString& aPacket);
    // The packet at the cursor into aPacket and aLength, and the cursor moves past it; 0. 10001 when fewer
    // than 2 bytes remain after the cursor or the packet would run past the end of the packed data.
    int GetPacket(CKwString& aPacket, WORD& aLength);

private:
    BYTE m_byPackNum;
    CKwString m_strPackData;
    DWORD m_dwCursor;
};
