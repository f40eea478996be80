#pragma once
// Video loop (type 24, video session): loop flag (i32), elapsed time (u16), loop number (u16). 9 bytes.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduVideoLoop : public CQuenAVCPduBase
{
public:
    CQuenAVCPduVideoLoop() : CQuenAVCPduBase(QUEN_AVC_VIDEO_LOOP), m_nLoop(0), m_wElapsedTime(0), m_wLoopNum(0) {}
    CQuenAVCPduVideoLoop(int aLoop, WORD aElapsedTime, WORD aLoopNum)
        : CQuenAVCPduBase(QUEN_AVC_VIDEO_LOOP), m_nLoop(aLoop), m_wElapsedTime(aElapsedTime), m_wLoopNum(aLoopNum)
    {}

    // 0, or 10001 when a write failed.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 9; }

    int IsLoop() const { return m_nLoop; }
    WORD ElipsTime() const { return m_wElapsedTime; }
    WORD LoopNum() const { return m_wLoopNum; }

private:
    int m_nLoop;
    WORD m_wElapsedTime;
    WORD m_wLoopNum;
};
