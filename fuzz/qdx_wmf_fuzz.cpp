// Fuzz target: a Windows metafile from a presentation or a picture file, through Run and PickTextInfo. Whatever
// the bytes, both end; PickTextInfo fills no more entries than it counted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwFuzzCheck.h"
#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "engine/QDXPage.h"
#include "import/wmf/QDXWmfConvert.h"
#include "records/QDXShapeGeneral.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > (1u << 24))
        return 0;
    CQDXDocument document;
    CQDXPage* page = document.NewPage(1);
    document.SetCurrentPage(page);
    CQDXShapeGeneral shape;
    CQDXWmfConvert convert(aData, static_cast<DWORD>(aSize), &document, &shape);
    if (aSize > 0 && (aData[0] & 1))
        convert.EnableClipRunLimit();
    int result = convert.Run();
    KwFuzzCheck(result == 0 || result == 1);
    CQDXMemArchive archive;
    for (CQDXIDObject* record : shape.GetRecords())
        record->SerializeToArchive(archive);
    int count = convert.PickTextInfo(nullptr, nullptr);
    KwFuzzCheck(count >= 0);
    std::vector<BYTE> fonts(static_cast<size_t>(count) * 60);
    std::vector<DWORD> lengths(static_cast<size_t>(count));
    KwFuzzCheck(convert.PickTextInfo(fonts.data(), lengths.data(), count) == count);
    return 0;
}
