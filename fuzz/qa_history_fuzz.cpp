// Fuzz target: a Q&A history stream as the server hands it out. What the reader accepts writes a stream that reads
// back into the same model; what it refuses leaves the model as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CQAManagerSink.h"
#include "KwFuzzCheck.h"

namespace {

std::string Written(CQAManagerSink& aModel)
{
    const DWORD capacity = aModel.GetLength();
    CKwMessageBlock block(capacity);
    KwFuzzCheck(aModel.WriteAllQAInfoToStream(block) == 0);
    KwFuzzCheck(block.GetChainedLength() <= capacity);
    return block.FlattenChained();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CQASession session;
    CQAManagerSink model(session);
    const std::string before = Written(model);
    CKwMessageBlock block(static_cast<DWORD>(aSize), reinterpret_cast<const char*>(aData), CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(aSize));
    if (model.ReadAllQANodesFromStream(block) != 0) {
        KwFuzzCheck(Written(model) == before);
        return 0;
    }
    const std::string first = Written(model);
    CQAManagerSink again(session);
    CKwMessageBlock copy(static_cast<DWORD>(first.size()), first.data(), CKwMessageBlock::DONT_DELETE,
                         static_cast<DWORD>(first.size()));
    KwFuzzCheck(again.ReadAllQANodesFromStream(copy) == 0);
    KwFuzzCheck(Written(again) == first);
    return 0;
}
