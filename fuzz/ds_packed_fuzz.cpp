// Fuzz target: the input as packed records, one after another.
#include <cstdint>
#include <vector>

#include "CPackLib.h"
#include "DsPackedRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CDsMemArchive in(aData, aSize);
    std::vector<uint8_t> out;
    while (DsReadPackedRecord(in, out, DsPagePackLib()) == 1 && in.Remaining() > 0) {
    }
    return 0;
}
