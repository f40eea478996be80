/*
 * Moves the common head, 1 + 2 + 4 bytes, through an archive; reading replaces the version and
 * type set at construction.
 */
#include "DsPduBase.h"

int CDsPduBase::SerializeToArchive(CZMArchive& aArchive)
{
    aArchive << m_byVersion << m_wPduType << m_dwUserNodeID;
    return 1;
}

int CDsPduBase::SerializeFromArchive(CZMArchive& aArchive)
{
    aArchive >> m_byVersion >> m_wPduType >> m_dwUserNodeID;
    return 1;
}
