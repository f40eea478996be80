/*
 * Carries an annotation through an archive: the base class moves the 7-byte head, then seven
 * fields follow in an order both methods must share.
 */
#include "DsPduAnnotation.h"

int CDsPduAnnotation::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byAction << m_uPageID << m_uDocID << m_uAnnoID << m_uUserNodID << m_uAnnoType << m_dwParam;
    return 1;
}

int CDsPduAnnotation::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    aArchive >> m_byAction >> m_uPageID >> m_uDocID >> m_uAnnoID >> m_uUserNodID >> m_uAnnoType >> m_dwParam;
    return 1;
}
