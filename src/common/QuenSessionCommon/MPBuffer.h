#pragma once
// Outgoing media-player queue. Until an I frame starts, packages are refused. More than 20 queued frames drop
// the P frames (keeping 11) and enter congestion, where P frames are refused and more than 2 queued I frames
// drop everything but the newest I frame. Conference thread only.
#include "DropBuffer.h"
#include "MPPackage.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CMPBuffer : public CDropBuffer
{
public:
    CMPBuffer();
    ~CMPBuffer() override;

    void Push(CDataPackage* apackage) override;
    void Clear() override;

    bool IsCongestion() const { return m_bCongestion; }
    WORD GetCongestionFrameCount() const { return m_wCongestionFrameCount; }

private:
    void CheckDrop();
    void DropAllPFrame(WORD aReserveFrames);
    void DropAllFrame(WORD aReserveIFrames);

    bool m_bCongestion;
    WORD m_wCongestionFrameCount;
};
