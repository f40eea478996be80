/*
 * Keeps what a member joining a document-sharing session late has to be told. OnUnit takes the
 * units one by one and keeps the raw bytes of the documents, their pages and the annotations on
 * them, dropping what later units remove. EnrolInfo then joins those bytes into one or two
 * enrolment messages. Units are replayed as they came, so the parsing here only finds the
 * identifiers and the action.
 */
#include "KwConfServerDocs.h"

#include <algorithm>

#include "DsPduAll.h"
#include "KwLog.h"

namespace {

// Reads aBytes as aUnit; false when they do not hold it whole.
bool Read(const std::string& aBytes, CDsPduBase& aUnit)
{
    CZMMemArchive archive(reinterpret_cast<BYTE*>(const_cast<char*>(aBytes.data())), static_cast<DWORD>(aBytes.size()),
                          0);
    aUnit.SerializeFromArchive(archive);
    return archive.IsGood();
}

std::string Encode(CDsPduBase& aUnit)
{
    CZMMemArchive archive(4096);
    aUnit.SerializeToArchive(archive);
    // The explicit length matters: the encoded bytes may contain zeros, which would otherwise end
    // the string early.
    return std::string(reinterpret_cast<const char*>(archive.GetBuffer()), archive.GetArchiveSize());
}

} // namespace

// The pointer leads into m_Docs, so it must not be used after a document is added or erased.
CKwConfServerDocs::CDoc* CKwConfServerDocs::Find(uint32_t aID)
{
    for (CDoc& doc : m_Docs)
        if (doc.m_ID == aID)
            return &doc;
    return nullptr;
}

void CKwConfServerDocs::OnUnit(const std::string& aBytes)
{
    // The base class is read first, only to learn the type; each case then reads the same bytes
    // again from the start as the full unit.
    CDsPduBase head;
    if (!Read(aBytes, head))
        return;
    switch (head.GetPduType()) {
    case DS_PDU_PD_DOCUMENT_V25: {
        CDsPduPDDocumentV25 unit;
        if (!Read(aBytes, unit))
            return;
        CDoc* doc = Find(unit.GetDocumentID());
        if (unit.GetAction() == 1) {
            // A repeated announcement replaces the document's bytes but keeps its place, pages and
            // annotations.
            if (doc != nullptr)
                doc->m_Unit = aBytes;
            else
                m_Docs.push_back({unit.GetDocumentID(), aBytes, {}, {}});
        } else if (unit.GetAction() == 3 || unit.GetAction() == 5) {
            // The pages and annotations are stored inside the document and go with it.
            m_Docs.erase(std::remove_if(m_Docs.begin(), m_Docs.end(),
                                        [&](const CDoc& aDoc) { return aDoc.m_ID == unit.GetDocumentID(); }),
                         m_Docs.end());
        }
        break;
    }
    case DS_PDU_PD_PAGE:
    case DS_PDU_PD_PAGE_V25: {
        CDsPduPDPageV25 v25;
        CDsPduPDPage v1;
        // Both operands are lvalues of the base type, so this binds to the chosen object without
        // copying, and one path serves both versions.
        CDsPduPDPage& unit = head.GetPduType() == DS_PDU_PD_PAGE_V25 ? static_cast<CDsPduPDPage&>(v25) : v1;
        if (!Read(aBytes, unit) || unit.GetAction() != 1)
            return;
        CDoc* doc = Find(unit.GetDocumentID());
        // A page counts only after its document has been announced.
        if (doc == nullptr)
            return;
        auto it = std::find_if(doc->m_Pages.begin(), doc->m_Pages.end(),
                               [&](const auto& aPage) { return aPage.first == unit.GetPageID(); });
        if (it != doc->m_Pages.end())
            it->second = aBytes;
        else
            doc->m_Pages.emplace_back(unit.GetPageID(), aBytes);
        break;
    }
    case DS_PDU_ANNOTATION: {
        CDsPduAnnotation unit;
        if (!Read(aBytes, unit))
            return;
        CDoc* doc = Find(unit.GetDocID());
        if (doc == nullptr)
            return;
        auto& kept = doc->m_Annotations;
        auto drop = [&](auto aPred) { kept.erase(std::remove_if(kept.begin(), kept.end(), aPred), kept.end()); };
        switch (unit.GetAction()) {
        case 1:
            kept.push_back({unit.GetPageID(), unit.GetAnnoID(), unit.GetUserNodID(), aBytes});
            break;
        case 2:
            // The page must match too: the same annotation identifier on another page stays.
            drop([&](const CAnnotation& a) { return a.m_Page == unit.GetPageID() && a.m_ID == unit.GetAnnoID(); });
            break;
        case 3:
            drop([&](const CAnnotation& a) { return a.m_Page == unit.GetPageID() && a.m_Node == unit.GetUserNodID(); });
            break;
        case 7:
            drop([&](const CAnnotation& a) { return a.m_Page == unit.GetPageID(); });
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

std::vector<std::string> CKwConfServerDocs::EnrolInfo() const
{
    std::vector<std::string> out;
    std::string documents;
    std::string annotations;
    DWORD units = 0;
    DWORD notes = 0;
    // Each document goes before its own pages. One document with two pages and three annotations
    // gives units = 3 and notes = 3, hence two messages; with no documents there is one message
    // with a count of 0.
    for (const CDoc& doc : m_Docs) {
        documents += doc.m_Unit;
        ++units;
        for (const auto& page : doc.m_Pages) {
            documents += page.second;
            ++units;
        }
        for (const CAnnotation& a : doc.m_Annotations) {
            annotations += a.m_Unit;
            ++notes;
        }
    }
    // Every newcomer gets one at least: it is what makes a member announce its own state again.
    CDsPduEnrollServerInfo info(units > 0 ? 0 : 1, 1, units, 0);
    info.SetInfoData(reinterpret_cast<const BYTE*>(documents.data()), static_cast<DWORD>(documents.size()), 1);
    out.push_back(Encode(info));
    if (notes > 0) {
        CDsPduEnrollServerInfo more(0, 2, notes, 0);
        more.SetInfoData(reinterpret_cast<const BYTE*>(annotations.data()), static_cast<DWORD>(annotations.size()), 1);
        out.push_back(Encode(more));
    }
    return out;
}
