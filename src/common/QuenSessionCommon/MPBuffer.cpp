#include "MPBuffer.h"

#include "KwDebug.h"
#include "KwLog.h"

CMPBuffer::CMPBuffer() : m_bCongestion(false), m_wCongestionFrameCount(0)
{
    KW_INFO_TRACE_THIS("CMPBuffer::CMPBuffer, ");
}

CMPBuffer::~CMPBuffer()
{
    KW_INFO_TRACE_THIS("CMPBuffer::~CMPBuffer, ");
}

void CMPBuffer::Clear()
{
    CDropBuffer::Clear();
    m_bCongestion = false;
    m_wCongestionFrameCount = 0;
}

void CMPBuffer::Push(CDataPackage* apackage)
{
    KW_ASSERTE_RETURN_VOID(apackage);
    if (m_bWaitIFrame) {
        if (apackage->IsIFrame() && apackage->IsTheFirstPackage()) {
            m_bWaitIFrame = false;
        } else {
            KW_INFO_TRACE_THIS("CMPBuffer Push, not expect first i frame, cur pkg: " << apackage->DumpInfo(TRUE));
            delete apackage;
            return;
        }
    }
    if (m_bCongestion) {
        if (apackage->IsTheLastPackage()) {
            if (m_wFrameSize > 3 || m_wIFrameSize > 1) {
                m_wCongestionFrameCount = 0;
            } else {
                ++m_wCongestionFrameCount;
            }
        }
        if (!apackage->IsIFrame()) {
            delete apackage;
            return;
        }
        if (m_wCongestionFrameCount > 10) {
            m_wCongestionFrameCount = 0;
            m_bCongestion = false;
        }
    }
    Append(apackage);
    if (apackage->IsTheLastPackage()) {
        CheckDrop();
    }
}

void CMPBuffer::CheckDrop()
{
    if (!m_bCongestion) {
        if (m_wFrameSize > 20 && m_wIFrameSize >= 1) {
            DropAllPFrame(11);
            m_bCongestion = true;
        }
    } else if (m_wIFrameSize > 2) {
        DropAllFrame(1);
    }
}

void CMPBuffer::DropAllPFrame(WORD aReserveFrames)
{
    ReverseIterator start = FirstCompleteFrame(m_buffPackages.rbegin(), m_buffPackages.rend(), CIsMPIFrame());
    WORD stop = 0;
    const bool hasStop = LastCompleteFrame(CIsMPPFrame(), stop);
    DropFrame(start, CIsMPPFrame(), CIsReserveFrameByEndSequence(hasStop, stop, aReserveFrames));
}

void CMPBuffer::DropAllFrame(WORD aReserveIFrames)
{
    if (m_buffPackages.empty()) {
        return;
    }
    KW_WARNING_TRACE_THIS("CMPBuffer DropAllFrame, drop i frame until "
                          << aReserveIFrames << " i frame: frame=" << m_wFrameSize << ", iFrames=" << m_wIFrameSize
                          << ", pdu=" << static_cast<unsigned>(m_buffPackages.size()) << " buff["
                          << m_buffPackages.front()->GetSequence() << " " << m_buffPackages.back()->GetSequence()
                          << "]");
    Iterator start = FirstCompleteFrame(m_buffPackages.begin(), m_buffPackages.end(), CIsTrue());
    DropFrame(start, CIsTrue(), CIsReserveIFrameByEndIterator(aReserveIFrames));
}
