// Fuzz target: the input as one XML part of a presentation package, built into a tree and walked.
#include <cstdint>

#include "engine/QDXMemArchive.h"
#include "import/pptx/QDXXmlDom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CQDXMemArchive archive(aData, DWORD(aSize), false);
    CXMLDocument doc;
    QDXParseXmlStream(&archive, &doc);
    if (doc.m_pRoot != nullptr) {
        CQDXPtrArray found;
        doc.m_pRoot->FindChildElements("sp", "p", found, true);
        doc.m_pRoot->FindChildElement("spTree", "p", true);
        doc.m_pRoot->FindAttribute("val", nullptr);
    }
    return 0;
}
