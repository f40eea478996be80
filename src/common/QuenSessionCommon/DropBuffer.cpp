#include "DropBuffer.h"

#include <cstdio>

#include "KwDebug.h"
#include "KwLog.h"

CDropBuffer::CDropBuffer() : m_wFrameSize(0), m_wIFrameSize(0), m_bWaitIFrame(true) {}

CDropBuffer::~CDropBuffer()
{
    // Qualified because virtual dispatch no longer reaches a derived class during destruction.
    CDropBuffer::Clear();
}

void CDropBuffer::Append(CDataPackage* aPkg)
{
    m_buffPackages.push_back(aPkg);
    // A frame counts once its last package arrives: with three packages, indexes 0 and 1 add
    // nothing and index 2 adds one.
    if (aPkg->IsTheLastPackage()) {
        ++m_wFrameSize;
        if (aPkg->IsIFrame()) {
            ++m_wIFrameSize;
        }
    }
}

void CDropBuffer::Uncount(const CDataPackage* aPkg)
{
    if (m_wFrameSize > 0) {
        --m_wFrameSize;
    }
    if (aPkg->IsIFrame() && m_wIFrameSize > 0) {
        --m_wIFrameSize;
    }
}

void CDropBuffer::Push(CDataPackage* package)
{
    KW_ASSERTE_RETURN_VOID(package);
    Append(package);
}

void CDropBuffer::Erase(CDataPackage* package)
{
    KW_ASSERTE_RETURN_VOID(!m_buffPackages.empty());
    KW_ASSERTE_RETURN_VOID(*m_buffPackages.begin() == package);
    m_buffPackages.pop_front();
    // The package is queried here, so it must not be deleted before the counters are adjusted.
    if (package->IsTheLastPackage()) {
        Uncount(package);
    }
    delete package;
}

void CDropBuffer::Clear()
{
    KW_INFO_TRACE_THIS("CDropBuffer::Clear, m_buffPackages=" << static_cast<unsigned>(m_buffPackages.size()));
    for (CDataPackage* pkg : m_buffPackages) {
        delete pkg;
    }
    m_buffPackages.clear();
    m_wFrameSize = 0;
    m_wIFrameSize = 0;
    m_bWaitIFrame = true;
}

CDataPackage* CDropBuffer::Get()
{
    return m_buffPackages.empty() ? nullptr : m_buffPackages.front();
}

CKwString CDropBuffer::DumpInfo()
{
    char buf[96];
    std::snprintf(buf, sizeof(buf), " Buff: f-%d i-%d pkg=%d", m_wFrameSize, m_wIFrameSize,
                  static_cast<int>(m_buffPackages.size()));
    return CKwString(buf);
}
