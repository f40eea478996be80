/*
 * Owns the documents through unique_ptr and looks them up by walking the list from the oldest. The
 * raw pointers given out survive growth of the list but end with RemoveDocumentComplete or
 * RemoveAll. Ids, paths and job numbers are not checked for duplicates, so the first match wins.
 */
#include "CDsDocMgr.h"

#include <algorithm>
#include <strings.h>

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
            // Erasing spoils the iterator, so the loop must end here.
            m_Documents.erase(it);
            return;
        }
    }
}

void CDsDocMgr::CloseDocumentWithouRemove(uint32_t aID)
{
    // The document stays in the list and can still be found; only its state changes.
    if (CDsDocument* doc = FindDocument(aID))
        doc->m_nState = kDsDocClosedKept;
}

void CDsDocMgr::ClearServerFlags()
{
    for (const auto& doc : m_Documents) {
        doc->m_nServerFlags = 0;
    }
}

CDsDocument* CDsDocMgr::FindDocumentByPath(const std::string& aPath) const
{
    for (const auto& doc : m_Documents)
        if (strcasecmp(doc->GetFileName().c_str(), aPath.c_str()) == 0)
            return doc.get();
    return nullptr;
}

CDsDocument* CDsDocMgr::FindDocumentByJobId(uint32_t aJobID) const
{
    // Documents start with job number 0, so a search for 0 finds the first one without a job.
    for (const auto& doc : m_Documents)
        if (doc->m_nJobID == aJobID)
            return doc.get();
    return nullptr;
}

int CDsDocMgr::NextNumber(uint32_t aType) const
{
    // Gaps are not filled: numbers 1 and 3 give 4.
    int highest = 0;
    for (const auto& doc : m_Documents)
        if (doc->GetType() == aType)
            highest = std::max(highest, doc->m_nNumber);
    return highest + 1;
}
