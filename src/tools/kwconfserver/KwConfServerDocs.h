#pragma once
// What a newcomer to a document-sharing session must learn: the documents, pages and annotations the members
// announced on the session's channels, kept as the units that announced them until the document is closed or
// removed, and handed out as enrol information (documents with their pages, then annotations). Units it cannot
// read whole change nothing. Thread: the server's.
#include <cstdint>
#include <string>
#include <vector>

class CKwConfServerDocs
{
public:
    // A unit a member sent to a channel of the session.
    void OnUnit(const std::string& aBytes);
    // The enrol information units, encoded; with nothing kept, one with attention 1 that carries nothing.
    std::vector<std::string> EnrolInfo() const;
    size_t DocumentCount() const { return m_Docs.size(); }

private:
    struct CAnnotation
    {
        uint32_t m_Page;
        uint32_t m_ID;
        uint32_t m_Node;
        std::string m_Unit; // with the object after it
    };
    struct CDoc
    {
        uint32_t m_ID;
        std::string m_Unit;
        std::vector<std::pair<uint32_t, std::string>> m_Pages;
        std::vector<CAnnotation> m_Annotations;
    };
    CDoc* Find(uint32_t aID);

    std::vector<CDoc> m_Docs;
};
