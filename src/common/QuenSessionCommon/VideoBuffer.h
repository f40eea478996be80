#pragma once
// Outgoing video queue of one destination. Until an I frame starts, packages are refused; a package that
// breaks the first/last pattern of frames clears the buffer. When its manager asks for drops, it drops the
// P0/P1 frames once more than 30 frames are queued and enters congestion; in congestion it drops P frames or
// whole frames to keep a decodable stream. Conference thread only.
#include "DropBuffer.h"
#include "QuenSessionCommonExport.h"
#include "VideoPackage.h"

class CVideoBufferMgt;

class QSC_EXPORT CVideoBuffer : public CDropBuffer
{
public:
    // The drop setting starts as the manager's drop flag (none: no drops).
    explicit CVideoBuffer(CVideoBufferMgt* aMgt);
    ~CVideoBuffer() override;

    // Takes ownership of a CVideoPackage; it is queued or deleted.
    void Push(CDataPackage* apackage) override;
    void Clear() override;
    CKwString DumpInfo() override;

    bool IsCongestion() const { return m_bCongestion; }
    bool IsDrop() const { return m_bDrop; }
    WORD GetCongestionFrameCount() const { return m_wCongestionFrameCount; }

private:
    void CheckDrop();
    void DropAllP0P1Frame();
    void DropAllPFrame(WORD aReserveFrames);
    void DropAllFrame(WORD aReserveIFrames);

    CVideoBufferMgt* m_pMgt;
    DWORD m_dwPrevTimestamp;
    WORD m_wCountOneFrame;
    bool m_bCongestion;
    WORD m_wCongestionFrameCount;
    bool m_bDrop;
    WORD m_wSiPackageCount;
    bool m_bNextIsFirst;
};
