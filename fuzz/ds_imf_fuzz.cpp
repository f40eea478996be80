// Fuzz target: the input as a compact metafile stream that the engine turns into an enhanced metafile, over a page
// whose block 7 holds a small item and a document block 9 with another.
#include <cstdint>
#include <memory>

#include "CDsBlock.h"
#include "CDsDocument.h"
#include "CDsImfEngine.h"
#include "CDsPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CDsDocument doc(1, 1, "page.emf");
    CDsPage* page = doc.CreatePage();
    for (uint32_t id : {7u, 9u}) {
        auto block = std::make_unique<CDsBlock>(64);
        block->SetID(id);
        const uint8_t bytes[32] = {0xFF, 0xD8, 0xFF, 0xE0};
        block->WriteAt(0, bytes, sizeof(bytes));
        block->Items().push_back(CDsBlockItem{3, 16, 8});
        block->Items().push_back(CDsBlockItem{4, 40, 0});
        if (id == 7)
            page->AddBlock(block.get());
        doc.AddBlock(std::move(block));
    }
    CDsImfEngine engine;
    engine.ResetEngine(page);
    CDsMemArchive in(aData, aSize);
    CDsMemArchive out;
    engine.ConvertToEmf(in, out);
    return 0;
}
