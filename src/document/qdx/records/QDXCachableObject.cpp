#include "records/QDXCachableObject.h"

#include "engine/QDXDocument.h"

void CQDXCachableObject::Release()
{
    if (m_pDocument == nullptr || m_pDocument->GetShareObjectRef(m_head.id) == 0)
        return;
    m_pDocument->SetShareObjectRef(m_head.id, 0);
    delete this;
}
