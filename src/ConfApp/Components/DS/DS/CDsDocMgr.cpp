#include "CDsDocMgr.h"

#include "KwLog.h"

CDsDocument* CDsDocMgr::FindDocument(uint32_t aID) const
{
    for (const auto& doc : m_Documents)
        if (doc->GetDocID() == aID)
            return doc.get();
    return nullptr;
}

CDsDocument* CDsDocMgr::CreateDocument(uint32_t aID, uint32_t aType, const std::string& aFileName)
{
    m_Documents.push_back(std::make_unique<CDsDocument>(aID, aType, aFileName));
    m_Documents.back()->SetApplication(m_pApplication);
    return m_Documents.back().get();
}

void CDsDocMgr::RemoveDocumentComplete(uint32_t aID)
{
    KW_INFO_TRACE("CDsDocMgr::RemoveDocumentComplete. DocID = " << aID);
    for (auto it = m_Documents.begin(); it != m_Documents.end(); ++it) {
        if ((*it)->GetDocID() == aID) {
            m_Documents.erase(it);
            return;
        }
    }
}

void CDsDocMgr::CloseDocumentWithouRemove(uint32_t aID)
{
    if (CDsDocument* doc = FindDocument(aID))
        doc->m_nState = kDsDocClosedKept;
}

void CDsDocMgr::ClearServerFlags()
{
    for (const auto& doc : m_Documents) {
        doc->m_nServerFlags = 0;
    }
}
