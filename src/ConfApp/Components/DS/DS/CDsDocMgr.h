#pragma once
// The component's open documents, in the order they came; it owns them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CDsDocument.h"

class CDsDocMgr
{
public:
    CDsDocument* FindDocument(uint32_t aID) const;
    // The path compared ignoring case.
    CDsDocument* FindDocumentByPath(const std::string& aPath) const;
    CDsDocument* FindDocumentByJobId(uint32_t aJobID) const;
    // 1 + the highest number among the whiteboards (captures); 1 without one.
    int NextWhiteboardNumber() const { return NextNumber(5); }
    int NextCaptureNumber() const { return NextNumber(9); }
    // Appended to the list.
    CDsDocument* CreateDocument(uint32_t aID, uint32_t aType, const std::string& aFileName);
    CDsDocument* GetFirstDocument() const { return m_Documents.empty() ? nullptr : m_Documents.front().get(); }
    size_t GetCount() const { return m_Documents.size(); }
    const std::vector<std::unique_ptr<CDsDocument>>& Documents() const { return m_Documents; }
    void RemoveDocumentComplete(uint32_t aID);
    void CloseDocumentWithouRemove(uint32_t aID);
    // On detach: the next upload announces every document again.
    void ClearServerFlags();
    void RemoveAll() { m_Documents.clear(); }

    CDsApplication* m_pApplication = nullptr;

private:
    int NextNumber(uint32_t aType) const;

    std::vector<std::unique_ptr<CDsDocument>> m_Documents;
};
