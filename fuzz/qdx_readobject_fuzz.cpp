// Fuzz target: records read one after another from the input through the factory, each written again.
#include <cstdint>
#include <memory>

#include "engine/QDXMemArchive.h"
#include "records/QDXIDObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CQDXMemArchive in(aData, DWORD(aSize), false);
    for (int i = 0; i < 64 && in.GetRemaining() >= 9; ++i) {
        DWORD start = in.GetPosition();
        DWORD length = 0;
        std::unique_ptr<CQDXIDObject> object(static_cast<CQDXIDObject*>(in.ReadObject(&length)));
        if (!object)
            break;
        object->SerializeFromArchive(in);
        CQDXMemArchive out;
        object->SerializeToArchive(out);
        in.Seek(0, LONG(start + length));
    }
    return 0;
}
