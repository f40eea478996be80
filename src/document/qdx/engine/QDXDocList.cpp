/*
 * Maps non-zero ids to documents and deletes them on removal or when the list itself goes. A
 * successful Add hands the document over to the list.
 */
#include "engine/QDXDocList.h"

#include "engine/QDXDocument.h"

CQDXDocList::~CQDXDocList()
{
    for (auto& entry : m_documents)
        delete entry.second;
}

bool CQDXDocList::Add(int aId, CQDXDocument* aDocument, const char* aPath)
{
    if (aId == 0 || aDocument == nullptr || m_documents.count(aId) != 0)
        return false;
    if (aPath != nullptr)
        aDocument->SetPath(aPath);
    m_documents[aId] = aDocument;
    return true;
}

CQDXDocument* CQDXDocList::Find(int aId) const
{
    auto it = m_documents.find(aId);
    return it == m_documents.end() ? nullptr : it->second;
}

int CQDXDocList::FindId(const CQDXDocument* aDocument) const
{
    for (const auto& entry : m_documents) {
        if (entry.second == aDocument)
            return entry.first;
    }
    // 0 can mean "not found" because Add never accepts it as an id.
    return 0;
}

bool CQDXDocList::Remove(int aId)
{
    auto it = m_documents.find(aId);
    if (it == m_documents.end())
        return false;
    CQDXDocument* document = it->second;
    // The entry goes before the document is deleted, so lookups made during its destruction no
    // longer find it.
    m_documents.erase(it);
    delete document;
    return true;
}
