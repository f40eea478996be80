// Fuzz target: the first byte picks a reader of the poll model (the paper manager's block, a paper, an
// answer, a statistics block). Whatever is read whole writes again to exactly the bytes it consumed.
#include "AppPduFuzz.h"
#include "KwByteStream.h"
#include "PaperManager.h"
#include "PollDataMgr.h"

namespace {

// Each caller passes the length its object claims, and the block is made to that size. A claimed
// length that disagrees with what is written therefore shows up in the comparison at the end.
template <class Write>
std::string Written(DWORD aLength, Write aWrite)
{
    CKwMessageBlock out(aLength);
    aWrite(out);
    return out.FlattenChained();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    // The selector byte needs to exist before it is read below, and it counts towards the size
    // limit.
    if (aSize == 0 || aSize > 0x20000) {
        return 0;
    }
    const uint8_t* data = aData + 1;
    const size_t size = aSize - 1;
    CAppFuzzMessage message(data, size);
    CKwMessageBlock& block = message.Block();
    std::string consumed;
    std::string again;
    switch (aData[0] % 4) {
    case 0: {
        CPaperManager manager;
        // Success is 1 here, whereas the Serialize calls below report it as 0.
        if (manager.PushData(block) != 1) {
            return 0;
        }
        // What is still chained after reading was not consumed, so trailing input stays out of the
        // comparison.
        consumed = AppFuzzConsumed(data, size, block.GetChainedLength());
        AppFuzzCheck(manager.GetDataLength() == consumed.size());
        again = Written(manager.GetDataLength(), [&manager](CKwMessageBlock& aOut) { manager.PopData(aOut); });
        break;
    }
    case 1: {
        CPollPaper paper;
        CKwByteStream stream(block);
        paper.StreamFrom(stream);
        if (!stream.IsGood()) {
            return 0;
        }
        consumed = AppFuzzConsumed(data, size, block.GetChainedLength());
        again =
            Written(paper.GetLength(), [&paper](CKwMessageBlock& aOut) { AppFuzzCheck(paper.Serialize(aOut) == 0); });
        // Both papers are destroyed when this case ends, so the copy constructor and two
        // destructors run on parsed content as well.
        CPollPaper copy(paper);
        AppFuzzCheck(copy.GetLength() == paper.GetLength());
        break;
    }
    case 2: {
        CPollAnswer answer;
        CKwByteStream stream(block);
        answer.BuildFromStream(stream);
        if (!stream.IsGood()) {
            return 0;
        }
        consumed = AppFuzzConsumed(data, size, block.GetChainedLength());
        // A withdrawn answer is written with a key count of 0. The count is the last four bytes
        // consumed, so the expected bytes get the same zero.
        if (answer.m_dwStatus == CPollAnswer::STATUS_WITHDRAWN) {
            std::memset(&consumed[consumed.size() - 4], 0, 4);
        }
        again = Written(answer.GetLength(),
                        [&answer](CKwMessageBlock& aOut) { AppFuzzCheck(answer.Serialize(aOut) == 0); });
        break;
    }
    default: {
        CPollDataMgr manager;
        CKwByteStream stream(block);
        manager.BuildStatisticsFromStream(stream);
        if (!stream.IsGood()) {
            return 0;
        }
        consumed = AppFuzzConsumed(data, size, block.GetChainedLength());
        // The block is a 4-byte head and 9 bytes per item: three items need 4 + 27 = 31 bytes.
        const DWORD len = 4 + 9 * static_cast<DWORD>(manager.m_StatItems.size());
        again =
            Written(len, [&manager](CKwMessageBlock& aOut) { AppFuzzCheck(manager.SerializeStaistics(aOut) == 0); });
        break;
    }
    }
    // Input that a reader refused has already returned, so two empty strings are not compared here
    // on its behalf.
    AppFuzzCheck(again == consumed);
    return 0;
}
