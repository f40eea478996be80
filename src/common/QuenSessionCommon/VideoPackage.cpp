/*
 * Reads the RTP marker, sequence number and timestamp out of a unit without taking it apart, then
 * builds a package around the whole unit.
 */
#include "VideoPackage.h"

#include <cstdio>

#include "KwDebug.h"
#include "KwLog.h"

// The previous timestamp and the frame count start at 0 and are filled in by CVideoBuffer::Push,
// so IsTheFirstPackage has meaning only from then on.
CVideoPackage::CVideoPackage(DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData, WORD aSequence,
                             DWORD aTimestamp, BOOL aMarker)
    : CDataPackage(aPriority, aDataFlag, aData), m_dwTimestamp(aTimestamp), m_dwPrevTimestamp(0), m_wFrameCount(0),
      m_bMarker(aMarker)
{
    m_wSequence = aSequence;
}

CVideoPackage* CVideoPackage::CreatePackage(DATA_Priority aPriority, DWORD aDataFlag, CKwMessageBlock& aData)
{
    const DWORD dwHeadLen = QSC_APP_DATA_HEAD_LEN;
    // The 9 bytes are the leading byte and the first 8 of the RTP header: marker byte at offset 2,
    // sequence at 3, timestamp at 5 to 8. A unit therefore needs at least 32 + 9 = 41 bytes.
    if (aData.GetChainedLength() < dwHeadLen + 9) {
        KwAssertFailed(__FILE__, __LINE__, "aData.GetChainedLength() >= (dwHeadLen + sizeof(WORD) + sizeof(UINT))");
        return nullptr;
    }
    BYTE mark = 0;
    int rv = aData.Peek(&mark, 1, dwHeadLen + 2);
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CVideoPackage::CreatePackage, peek pltmark failed. ret=" << rv);
        return nullptr;
    }
    BYTE seq[2] = {0, 0};
    rv = aData.Peek(seq, 2, dwHeadLen + 3);
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CVideoPackage::CreatePackage, peek seq failed. ret=" << rv);
        return nullptr;
    }
    BYTE ts[4] = {0, 0, 0, 0};
    rv = aData.Peek(ts, 4, dwHeadLen + 5);
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CVideoPackage::CreatePackage, peek timestamp failed. ret=" << rv);
        return nullptr;
    }
    // RTP fields are in network order.
    const WORD sequence = static_cast<WORD>((seq[0] << 8) | seq[1]);
    // Bytes 00 01 5F 90 give 90000.
    const DWORD timestamp = (static_cast<DWORD>(ts[0]) << 24) | (static_cast<DWORD>(ts[1]) << 16) |
                            (static_cast<DWORD>(ts[2]) << 8) | ts[3];
    // The marker is the top bit of its byte: 0xE0 gives TRUE, 0x60 FALSE.
    return new CVideoPackage(aPriority, aDataFlag, aData, sequence, timestamp, (mark & 0x80) ? TRUE : FALSE);
}

CKwString CVideoPackage::DumpInfo(BOOL aDetail) const
{
    char buf[128];
    if (aDetail) {
        std::snprintf(buf, sizeof(buf), " %d f-%d c-%d m=%d ts=%d", m_wSequence, static_cast<int>(m_dwDataFlag),
                      m_wFrameCount, m_bMarker, static_cast<int>(m_dwTimestamp));
    } else {
        std::snprintf(buf, sizeof(buf), " %d", m_wSequence);
    }
    return CKwString(buf);
}
