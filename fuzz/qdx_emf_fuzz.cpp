// Fuzz target: an enhanced metafile as the printer manager or a presentation hands it over. Whatever the bytes,
// the conversion ends, and what it made writes out as page records.
#include <cstddef>
#include <cstdint>

#include "KwFuzzCheck.h"
#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "engine/QDXPage.h"
#include "import/emf/QDXEmfConvert.h"
#include "records/QDXShapeGeneral.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > (1u << 24))
        return 0;
    CQDXDocument document;
    CQDXPage* page = document.NewPage(1);
    document.SetCurrentPage(page);
    CQDXShapeGeneral shape;
    CQDXEmfConvert convert(aData, static_cast<DWORD>(aSize), &document, &shape);
    int result = convert.Convert();
    KwFuzzCheck(result == 0 || result == 1);
    CQDXMemArchive archive;
    for (CQDXIDObject* record : shape.GetRecords())
        record->SerializeToArchive(archive);
    return 0;
}
