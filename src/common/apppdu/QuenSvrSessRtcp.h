#pragma once
// RTCP sender and receiver reports of a session (types 15 and 16): source id (raw, unchecked), then the
// report as a string. 15 + report length. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

// What the two reports share.
class QSC_EXPORT CQuenSvrSessRtcpReport : public CQuenAVCPduBase
{
public:
    // 0, or 10001 when a write failed or the report is 0x7FFF bytes or more.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 15 + static_cast<DWORD>(m_strReport.size()); }

    const CQuenSID& GetSrcId() const { return m_SrcId; }

protected:
    explicit CQuenSvrSessRtcpReport(BYTE aType) : CQuenAVCPduBase(aType) {}
    CQuenSvrSessRtcpReport(BYTE aType, const CQuenSID& aSrc, const CKwString& aReport)
        : CQuenAVCPduBase(aType), m_SrcId(aSrc), m_strReport(aReport)
    {}

    CQuenSID m_SrcId;
    CKwString m_strReport;
};

class QSC_EXPORT CQuenSvrSessRtcpSR : public CQuenSvrSessRtcpReport
{
public:
    CQuenSvrSessRtcpSR() : CQuenSvrSessRtcpReport(QUEN_AVC_RTCP_SR) {}
    CQuenSvrSessRtcpSR(const CQuenSID& aSrc, const CKwString& aReport)
        : CQuenSvrSessRtcpReport(QUEN_AVC_RTCP_SR, aSrc, aReport)
    {}

    CKwString& GetSRData() { return m_strReport; }
    const CKwString& GetSRData() const { return m_strReport; }
};

class QSC_EXPORT CQuenSvrSessRtcpRR : public CQuenSvrSessRtcpReport
{
public:
    CQuenSvrSessRtcpRR() : CQuenSvrSessRtcpReport(QUEN_AVC_RTCP_RR) {}
    CQuenSvrSessRtcpRR(const CQuenSID& aSrc, const CKwString& aReport)
        : CQuenSvrSessRtcpReport(QUEN_AVC_RTCP_RR, aSrc, aReport)
    {}

    CKwString& GetRRData() { return m_strReport; }
    const CKwString& GetRRData() const { return m_strReport; }
};
