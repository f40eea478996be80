// Fuzz target: the first byte says where the received bytes are split into a chain of two blocks; the reader
// must answer the event type for exactly FF FE FD k and -1 for anything else, leaving the chain unread.
#include <cstddef>
#include <cstdint>

#include "KwIMSelector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(aData + 1);
    const DWORD length = static_cast<DWORD>(aSize - 1);
    const DWORD split = aData[0] <= length ? aData[0] : length;
    CKwMessageBlock head(split, bytes, CKwMessageBlock::DONT_DELETE, split);
    CKwMessageBlock tail(length - split, bytes + split, CKwMessageBlock::DONT_DELETE, length - split);
    head.Append(&tail);
    const int selector = KwIMReadSelector(head);
    const bool expected = length == 4 && aData[1] == 0xFF && aData[2] == 0xFE && aData[3] == 0xFD;
    if (selector != (expected ? aData[4] : -1) || head.GetChainedLength() != length)
        __builtin_trap();
    return 0;
}
