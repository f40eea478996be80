#pragma once
// A queued media-player unit: sequence id, index in its frame and a mark on the frame's last packet (LE32
// each, at fixed places behind the header). I frames: data flag 66. Every package takes the next value of a
// process-wide 16-bit counter as its sequence; the counter is unlocked: conference thread only.
#include "DataPackage.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CMPPackage : public CDataPackage
{
public:
    CMPPackage(DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData, DWORD aSequenceId, DWORD aIndex,
               DWORD aMark);

    static CMPPackage* CreatePackage(DATA_Priority aPriority, DWORD aDataFlag, CKwMessageBlock& aData);

    BOOL IsTheLastPackage() const override { return m_dwMark != 0; }
    BOOL IsTheFirstPackage() const override { return m_dwIndex == 0; }
    BOOL IsIFrame() const override { return m_dwDataFlag == 66; }
    WORD GetFrameCount() const override { return static_cast<WORD>(m_dwIndex + 1); }
    // " %d f-%d i-%d m=%d" with detail, else " %d".
    CKwString DumpInfo(BOOL aDetail) const override;

    DWORD GetSequenceId() const { return m_dwSequenceId; }
    DWORD GetIndex() const { return m_dwIndex; }
    DWORD GetMark() const { return m_dwMark; }

private:
    static WORD s_wSequence;

    DWORD m_dwSequenceId;
    DWORD m_dwIndex;
    DWORD m_dwMark;
};
