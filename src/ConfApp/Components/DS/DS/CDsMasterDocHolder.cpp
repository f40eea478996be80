/*
 * Logs and stores the shown document's pointer; the previous document is not deleted.
 */
#include "CDsMasterDocHolder.h"

#include "KwLog.h"

void CDsMasterDocHolder::SetMasterDoc(CDsDocument* aDocument)
{
    KW_INFO_TRACE("SetMasterDoc, pMasterDoc = " << static_cast<const void*>(aDocument));
    m_pMasterDoc = aDocument;
}
