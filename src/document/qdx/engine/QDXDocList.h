#pragma once
// The engine's documents by id; it owns them.
#include <map>

class CQDXDocument;

class CQDXDocList
{
public:
    CQDXDocList() = default;
    CQDXDocList(const CQDXDocList&) = delete;
    CQDXDocList& operator=(const CQDXDocList&) = delete;
    ~CQDXDocList();

    // Refuses id 0 and an id in use (the caller keeps the document then).
    bool Add(int aId, CQDXDocument* aDocument, const char* aPath);
    CQDXDocument* Find(int aId) const;
    int FindId(const CQDXDocument* aDocument) const;
    // Deletes the document.
    bool Remove(int aId);
    size_t GetCount() const { return m_documents.size(); }

private:
    std::map<int, CQDXDocument*> m_documents;
};
