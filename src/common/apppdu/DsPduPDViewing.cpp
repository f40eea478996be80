#include "DsPduPDViewing.h"

int CDsPduPDViewing::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byAction << m_uFirst << m_uSecond << m_dwParam;
    return 1;
}

int CDsPduPDViewing::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    aArchive >> m_byAction >> m_uFirst >> m_uSecond >> m_dwParam;
    return 1;
}
