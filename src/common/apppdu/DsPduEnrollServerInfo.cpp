/*
 * Moves the enrolment unit through an archive: head, four fixed fields, then the info data, which
 * reading copies into the unit, independent of the received buffer.
 */
#include "DsPduEnrollServerInfo.h"

int CDsPduEnrollServerInfo::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byDataType << m_byAttention << m_dwDataCount << m_dwParam;
    m_InfoData.Write(aArchive);
    return 1;
}

int CDsPduEnrollServerInfo::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    aArchive >> m_byDataType >> m_byAttention >> m_dwDataCount >> m_dwParam;
    m_InfoData.Read(aArchive);
    return 1;
}
