#include "ASBuffer.h"

#include "KwDebug.h"
#include "KwLog.h"

CASBuffer::CASBuffer()
{
    KW_INFO_TRACE_THIS("CASBuffer::CASBuffer, ");
}

CASBuffer::~CASBuffer()
{
    KW_INFO_TRACE_THIS("CASBuffer::~CASBuffer, ");
}

void CASBuffer::Push(CDataPackage* package)
{
    KW_ASSERTE_RETURN_VOID(package);
    // Counted frames are those whose last package is queued, so zero leaves nothing complete to
    // drop.
    if (package->IsIFrame() && package->IsTheFirstPackage() && m_wFrameSize >= 1) {
        Iterator start = FirstCompleteFrame(m_buffPackages.begin(), m_buffPackages.end(), CIsTrue());
        DropFrame(start, CIsTrue(), CIsReserveFrameByEndIterator(0));
    }
    Append(package);
}
