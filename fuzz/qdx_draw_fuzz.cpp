// Fuzz target: the input as the body of a page record, whose drawing records then draw onto a canvas.
#include <cstdint>

#include "KwGdiDc.h"
#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "engine/QDXPage.h"
#include "records/QDXIDObject.h"
#include "render/QDXDibSection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CQDXDocument document;
    CQDXPage page(&document);
    CQDXMemArchive in(aData, DWORD(aSize), false);
    if (!page.SerializeFromArchive(in))
        return 0;
    // References resolve through the document's current page.
    document.SetCurrentPage(&page);
    HDC screen = CreateCompatibleDC(nullptr);
    {
        CQDXDibSection canvas(screen);
        canvas.QDXCreateDibSection(160, 120);
        HDC target = canvas.GetDC();
        for (const auto& entry : page.GetObjects()) {
            CQDXIDObject* record = entry.second;
            // The drawing and attribute records; shapes and annotations have targets of their own.
            if (record->GetType() < 64) {
                record->SetDocument(&document);
                record->Draw(&target);
            }
        }
    }
    DeleteDC(screen);
    return 0;
}
