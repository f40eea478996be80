#pragma once
// A queued video unit. Its payload carries an RTP header after one leading byte; the package reads the
// marker (last packet of a frame), the sequence number and the timestamp from it. A package starts a frame
// when its timestamp differs from the one pushed before it into the same buffer. I frames: data flags 5 and 6.
// Conference thread only.
#include "DataPackage.h"
#include "QuenSessionCommonExport.h"

// Length of the header of a session application data unit, in front of every queued payload.
constexpr DWORD QSC_APP_DATA_HEAD_LEN = 32;

class QSC_EXPORT CVideoPackage : public CDataPackage
{
public:
    CVideoPackage(DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData, WORD aSequence,
                  DWORD aTimestamp, BOOL aMarker);

    // Null (with an assertion or a log line) when the unit is too short to hold the RTP fields.
    static CVideoPackage* CreatePackage(DATA_Priority aPriority, DWORD aDataFlag, CKwMessageBlock& aData);

    BOOL IsTheLastPackage() const override { return m_bMarker; }
    BOOL IsTheFirstPackage() const override { return m_dwTimestamp != m_dwPrevTimestamp; }
    BOOL IsIFrame() const override { return m_dwDataFlag == 5 || m_dwDataFlag == 6; }
    WORD GetFrameCount() const override { return m_wFrameCount; }
    // " %d f-%d c-%d m=%d ts=%d" with detail, else " %d".
    CKwString DumpInfo(BOOL aDetail) const override;

    DWORD GetTimestamp() const { return m_dwTimestamp; }
    void SetPrevTimestamp(DWORD aTimestamp) { m_dwPrevTimestamp = aTimestamp; }
    void SetFrameCount(WORD aCount) { m_wFrameCount = aCount; }
    BOOL GetMarker() const { return m_bMarker; }

private:
    DWORD m_dwTimestamp;
    DWORD m_dwPrevTimestamp;
    WORD m_wFrameCount;
    BOOL m_bMarker;
};
