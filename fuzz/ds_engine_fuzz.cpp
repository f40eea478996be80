// Fuzz target: the input as a unit the page-document engine raises to its host (page change, page information,
// page request), over a presentation of three pages that is shown.
#include <cstdint>

#include "CDsApplication.h"
#include "CDsDocument.h"
#include "CDsPage.h"
#include "CDsPptProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CDsApplication app;
    app.m_nRole = 0x40000000u;
    app.m_bSyncSwitch = 1;
    CDsDocument* doc = app.m_DocMgr.CreateDocument(0x0102, 6, "deck.pptx");
    app.RegisterViews(doc);
    for (int i = 0; i < 3; ++i)
        doc->CreatePage()->SetPageDataBlock(0x40 + i);
    doc->SetCurrentPage(1);
    app.SetMasterDoc(doc);
    app.GetPptProvider()->OnPduProcess(0, static_cast<int>(aSize), aData);
    return 0;
}
