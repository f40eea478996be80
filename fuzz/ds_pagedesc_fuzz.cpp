// Fuzz target: the input as a page description a peer sends, read into a page
// of a document.
#include <cstdint>

#include "CDsApplication.h"
#include "CDsDocument.h"
#include "CDsPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static CDsApplication app;
    CDsDocument doc(1, 5, "fuzz.doc");
    CDsPage page(&doc, &app);
    CDsMemArchive in(aData, aSize);
    if (page.SerializeFromArchive(in) == 1) {
        CDsMemArchive out;
        page.SerializeToArchive(out);
        page.PreparePageObject();
    }
    return 0;
}
