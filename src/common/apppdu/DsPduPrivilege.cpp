#include "DsPduPrivilege.h"

int CDsPduPrivilege::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byAction << m_uPrivilege << m_dwNodeID << m_dwParam;
    return 1;
}

int CDsPduPrivilege::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    aArchive >> m_byAction >> m_uPrivilege >> m_dwNodeID >> m_dwParam;
    return 1;
}
