#pragma once
// A queued application-sharing unit: the packet count of its frame and its index in the frame, one byte
// each. I frames: data flag 50. A frame start takes the next value of a process-wide 16-bit counter as its
// sequence (others have 0); the counter is unlocked: conference thread only.
#include "DataPackage.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CASPackage : public CDataPackage
{
public:
    CASPackage(DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData, BYTE aCount, BYTE aIndex);

    static CASPackage* CreatePackage(DATA_Priority aPriority, DWORD aDataFlag, CKwMessageBlock& aData);

    BOOL IsTheLastPackage() const override { return m_byCount == m_byIndex + 1; }
    BOOL IsTheFirstPackage() const override { return m_byIndex == 0; }
    BOOL IsIFrame() const override { return m_dwDataFlag == 50; }
    WORD GetFrameCount() const override { return m_byCount; }

    BYTE GetCount() const { return m_byCount; }
    BYTE GetIndex() const { return m_byIndex; }

private:
    static WORD s_wSequence;

    BYTE m_byCount;
    BYTE m_byIndex;
};
