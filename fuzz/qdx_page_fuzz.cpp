// Fuzz target: the input as the body of a page record (header block and objects), read and written again.
#include <cstdint>

#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "engine/QDXPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CQDXDocument document;
    CQDXPage page(&document);
    CQDXMemArchive in(aData, DWORD(aSize), false);
    if (page.SerializeFromArchive(in)) {
        CQDXMemArchive out;
        page.SerializeToArchive(out);
    }
    return 0;
}
