#include "VideoBuffer.h"

#include <cstdio>

#include "KwDebug.h"
#include "KwLog.h"
#include "VideoBufferMgt.h"

CVideoBuffer::CVideoBuffer(CVideoBufferMgt* aMgt)
    : m_pMgt(aMgt), m_dwPrevTimestamp(0), m_wCountOneFrame(0), m_bCongestion(false), m_wCongestionFrameCount(0),
      m_bDrop(aMgt ? aMgt->GetDropFrame() : false), m_wSiPackageCount(0), m_bNextIsFirst(true)
{
    KW_INFO_TRACE_THIS("CVideoBuffer::CVideoBuffer, ");
}

CVideoBuffer::~CVideoBuffer()
{
    KW_INFO_TRACE_THIS("CVideoBuffer::~CVideoBuffer, pdu=" << static_cast<unsigned>(m_buffPackages.size()));
}

void CVideoBuffer::Clear()
{
    CDropBuffer::Clear();
    m_dwPrevTimestamp = 0;
    m_wCountOneFrame = 0;
    m_bCongestion = false;
    m_wCongestionFrameCount = 0;
    m_bDrop = true;
    m_wSiPackageCount = 0;
    m_bNextIsFirst = true;
}

CKwString CVideoBuffer::DumpInfo()
{
    char buf[256];
    std::snprintf(buf, sizeof(buf),
                  " Video: prevTimestamp-%d countOneFrame-%d congestion=%d congestionFrameCount=%d drop=%d "
                  "siPackageCount=%d pushPackage=%s nextIsFirst=%d",
                  static_cast<int>(m_dwPrevTimestamp), m_wCountOneFrame, m_bCongestion ? 1 : 0, m_wCongestionFrameCount,
                  m_bDrop ? 1 : 0, m_wSiPackageCount, "", m_bNextIsFirst ? 1 : 0);
    return CKwString(buf) + CDropBuffer::DumpInfo();
}

void CVideoBuffer::Push(CDataPackage* apackage)
{
    KW_ASSERTE_RETURN_VOID(apackage);
    CVideoPackage* pkg = static_cast<CVideoPackage*>(apackage);
    // Must come before the first IsTheFirstPackage call, which compares with this value: after
    // 9000, a package with 9000 continues the frame and one with 12000 starts a new one.
    pkg->SetPrevTimestamp(m_dwPrevTimestamp);

    if (m_bWaitIFrame) {
        if (pkg->IsIFrame() && pkg->IsTheFirstPackage()) {
            m_bWaitIFrame = false;
        } else {
            KW_INFO_TRACE_THIS("CVideoBuffer Push, not expect first i frame, cur pkg: " << pkg->DumpInfo(TRUE));
            delete pkg;
            return;
        }
    }

    if (m_pMgt && m_pMgt->GetDropFrame()) {
        if (pkg->GetDataFlag() == 6) {
            if (m_bDrop) {
                ++m_wSiPackageCount;
                // The count includes this package, which is not queued yet, so on an empty queue
                // the first package with flag 6 already stops dropping (1 >= 0).
                if (m_wSiPackageCount >= m_buffPackages.size()) {
                    KW_INFO_TRACE_THIS("CVideoBuffer Push, buffer if fill with si other frame, stop drop frame!");
                    m_bDrop = false;
                }
            }
        } else if (!m_bDrop) {
            KW_INFO_TRACE_THIS(
                "CVideoBuffer Push, receive si other frame, begin drop frame! frameType=" << pkg->GetDataFlag());
            m_bDrop = true;
            m_wSiPackageCount = 0;
        }

        if (m_bCongestion) {
            if (pkg->IsTheLastPackage()) {
                if (m_wFrameSize > 3 || m_wIFrameSize > 1) {
                    m_wCongestionFrameCount = 0;
                } else {
                    ++m_wCongestionFrameCount;
                }
            }
            if (m_wCongestionFrameCount > 10 && pkg->IsIFrame()) {
                KW_INFO_TRACE_THIS("CVideoBuffer Congestion, cancel in push!");
                m_bCongestion = false;
                m_wCongestionFrameCount = 0;
            }
            if (pkg->GetDataFlag() == 4 || pkg->GetDataFlag() == 7) {
                // Recorded although the package is deleted, so that the next one is compared with
                // the package that really came before it.
                m_dwPrevTimestamp = pkg->GetTimestamp();
                delete pkg;
                return;
            }
        }
    }

    ++m_wCountOneFrame;
    m_dwPrevTimestamp = pkg->GetTimestamp();
    m_buffPackages.push_back(pkg);

    // A new timestamp is expected exactly after a marker. A package with the old timestamp after a
    // marker, or a new timestamp without one, breaks the frame pattern. The log line comes before
    // Clear, which resets the fields it prints.
    if (m_bNextIsFirst != (pkg->IsTheFirstPackage() != 0)) {
        KW_WARNING_TRACE_THIS("CVideoBuffer Push, clear, check error. " << DumpInfo() << pkg->DumpInfo(TRUE));
        Clear();
        return;
    }
    if (pkg->IsTheLastPackage()) {
        // Only the last package of a frame gets the count: in a frame of three packages, the third
        // gets 3.
        pkg->SetFrameCount(m_wCountOneFrame);
        ++m_wFrameSize;
        if (pkg->IsIFrame()) {
            ++m_wIFrameSize;
        }
        m_wCountOneFrame = 0;
        m_bNextIsFirst = true;
        if (m_bDrop) {
            CheckDrop();
        }
    } else {
        m_bNextIsFirst = false;
    }
}

void CVideoBuffer::CheckDrop()
{
    if (!m_bCongestion) {
        if (m_wFrameSize > 30) {
            DropAllP0P1Frame();
            m_bCongestion = true;
        }
        return;
    }
    if (m_wFrameSize >= 13 && m_wIFrameSize >= 1) {
        if (m_wIFrameSize <= 2) {
            DropAllPFrame(8);
        } else {
            DropAllFrame(1);
        }
    }
}

void CVideoBuffer::DropAllP0P1Frame()
{
    Iterator start = FirstCompleteFrame(m_buffPackages.begin(), m_buffPackages.end(), CIsP0P1Frame());
    DropFrame(start, CIsP0P1Frame(), CIsReserveFrameByEndIterator(0));
}

// Searches from the newest package backwards, unlike the other two drops, which start at the
// oldest. hasStop travels with stop because 0 is also a valid sequence number and cannot mean "not
// found".
void CVideoBuffer::DropAllPFrame(WORD aReserveFrames)
{
    ReverseIterator start = FirstCompleteFrame(m_buffPackages.rbegin(), m_buffPackages.rend(), CIsIFrame());
    WORD stop = 0;
    const bool hasStop = LastCompleteFrame(CIsPFrame(), stop);
    DropFrame(start, CIsPFrame(), CIsReserveFrameByEndSequence(hasStop, stop, aReserveFrames));
}

void CVideoBuffer::DropAllFrame(WORD aReserveIFrames)
{
    // The log line below calls front() and back(), which need a non-empty queue.
    if (m_buffPackages.empty()) {
        return;
    }
    KW_WARNING_TRACE_THIS("CVideoBuffer DropAllFrame, drop all frame until "
                          << aReserveIFrames << " i frame: frame=" << m_wFrameSize << ", iFrames=" << m_wIFrameSize
                          << ", pdu=" << static_cast<unsigned>(m_buffPackages.size()) << " buff["
                          << m_buffPackages.front()->GetSequence() << " " << m_buffPackages.back()->GetSequence()
                          << "]");
    Iterator start = FirstCompleteFrame(m_buffPackages.begin(), m_buffPackages.end(), CIsTrue());
    // The rest of an I frame whose start was already sent stays and counts as one of the kept I frames.
    const CDataPackage* oldest = m_buffPackages.front();
    if (aReserveIFrames == 1 && oldest->IsIFrame() && !oldest->IsTheFirstPackage()) {
        aReserveIFrames = 2;
    }
    DropFrame(start, CIsTrue(), CIsReserveIFrameByEndIterator(aReserveIFrames));
}
