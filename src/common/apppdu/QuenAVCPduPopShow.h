#pragma once
// Pop-up view (type 22): the pop-view flag, then the screen flag (i32 each). 9 bytes. Note the order: the
// constructor takes the screen flag first.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduPopShow : public CQuenAVCPduBase
{
public:
    CQuenAVCPduPopShow() : CQuenAVCPduBase(QUEN_AVC_POP_SHOW), m_nPopView(0), m_nScreen(0) {}
    CQuenAVCPduPopShow(int aScreen, int aPopView)
        : CQuenAVCPduBase(QUEN_AVC_POP_SHOW), m_nPopView(aPopView), m_nScreen(aScreen)
    {}

    // 0, or 10001 when a write failed.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 9; }

    int IsPopView() const { return m_nPopView; }
    int IsScreen() const { return m_nScreen; }

private:
    int m_nPopView;
    int m_nScreen;
};
