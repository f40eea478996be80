/*
 * Keeps a view and its documents linked: destruction tells the documents before emptying the list,
 * and detaching also clears a matching current pointer.
 */
#include "engine/QDXViewBase.h"

#include "engine/QDXDocument.h"

CQDXViewBase::~CQDXViewBase()
{
    for (int i = 0; i < m_documents.GetCount(); ++i)
        m_documents.GetAt(i)->DetachView(this);
    m_documents.RemoveAll();
}

void CQDXViewBase::AttachDocument(CQDXDocument* aDocument)
{
    m_documents.Add(aDocument, 1);
}

bool CQDXViewBase::DetachDocument(CQDXDocument* aDocument)
{
    if (m_pCurrent == aDocument)
        m_pCurrent = nullptr;
    return m_documents.Remove(aDocument) != 0;
}
