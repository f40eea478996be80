// Fuzz target: the input as a .qdx file, loaded and every page it names shown (read from its temp page file).
#include <cstdint>
#include <cstdio>
#include <string>

#include "KwPlatformFiles.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "util/QDXTempPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool s_ready = QDXStampSessionTemp() && QDXStampImportTemp();
    (void)s_ready;
    char folder[260];
    if (!QDXGetTempPath(folder, 0) || !QDXPptZlibUtil::CreateQDXTempPath(2))
        return 0;
    std::string path = std::string(folder) + "fuzz.qdx";
    FILE* file = KwPlatformFopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(aData, 1, aSize, file);
    std::fclose(file);
    {
        CQDXDocument document;
        document.LoadQDX(path.c_str());
        for (CQDXRecord* record : std::vector<CQDXRecord*>(document.GetRecords())) {
            if (record->GetKind() == kQDXRecordPage)
                document.ChangeToPage(int(WORD(record->GetId())));
        }
    }
    QDXDeleteFile(path.c_str());
    return 0;
}
