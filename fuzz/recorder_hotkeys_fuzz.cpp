// Fuzz target: any bytes as the hot-key file: either four keys that write back to the same bytes, or nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CRecorderHotKeys.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const std::vector<CRecorderHotKeys::Key> keys = CRecorderHotKeys::Parse(aData, aSize);
    KwFuzzCheck(keys.empty() || keys.size() == CRecorderHotKeys::KEY_COUNT);
    if (!keys.empty())
        KwFuzzCheck(CRecorderHotKeys::Format(keys) == std::vector<uint8_t>(aData, aData + aSize));
    return 0;
}
