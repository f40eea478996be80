#pragma once
// Audio data of one participant (type 0xD0D2, both directions): the type, the source, then the audio bytes
// as a string (copied; at most 0x7FFE bytes). The destination is always s_DestID, the data flag 3 and the
// priority 1, none of them on the wire. Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrAudioDataPdu : public CQuenSvrPduBase
{
public:
    // The fixed destination of every audio data unit: type 6, server 0, node 3, sequence 0, address
    // 0xFFFFFFFFFFFFC001.
    static const CQuenSID s_DestID;

    CQuenSvrAudioDataPdu();
    CQuenSvrAudioDataPdu(const CQuenSID& aSrc, const CKwString& aAudioData);
    ~CQuenSvrAudioDataPdu() override;

    // Type, source and audio data; the destination, data flag and priority stay as constructed.
    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CKwString& GetAudioData() const { return m_strAudioData; }

private:
    CKwString m_strAudioData;
};
