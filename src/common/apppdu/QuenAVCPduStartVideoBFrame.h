#pragma once
// Request for a key frame (type 31, video session): the type byte alone. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduStartVideoBFrame : public CQuenAVCPduBase
{
public:
    CQuenAVCPduStartVideoBFrame() : CQuenAVCPduBase(QUEN_AVC_START_VIDEO_BFRAME) {}

    // 0; 10001 when the block had no room for the type byte.
    int Encode(CKwMessageBlock& aBlock) const { return EncodeType(aBlock); }
    // Nothing follows the type: 0.
    int Decode(CKwMessageBlock&) { return 0; }
    DWORD GetLength() const { return 1; }
};
