// Fuzz target: one block into both vote managers' PushData (the first byte chooses which). A block taken writes
// back exactly the bytes it was read from, and the counts always match the records held.
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "KwMessageBlock.h"
#include "VoteManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x10000)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(aData) + 1;
    DWORD length = static_cast<DWORD>(aSize - 1);
    CKwMessageBlock block(length, bytes, CKwMessageBlock::DONT_DELETE, length);
    if (aData[0] & 1) {
        CVoteStatManager stats;
        int taken = stats.PushData(block);
        KwFuzzCheck(stats.GetVoteStatNum() == stats.GetVoteStatList().size());
        if (taken == 1) {
            CVoteStatManager copy(stats);
            CKwMessageBlock out(copy.GetDataLength());
            KwFuzzCheck(copy.PopData(out) == 1);
            KwFuzzCheck(out.FlattenChained() == std::string(bytes, copy.GetDataLength()));
        }
    } else {
        CVoteManager votes;
        int taken = votes.PushData(block);
        KwFuzzCheck(votes.GetVoteNum() == votes.GetVoteList().size());
        if (taken == 1) {
            CVoteManager copy;
            copy = votes;
            CKwMessageBlock out(copy.GetDataLength());
            KwFuzzCheck(copy.PopData(out) == 1);
            KwFuzzCheck(out.FlattenChained() == std::string(bytes, copy.GetDataLength()));
        }
    }
    return 0;
}
