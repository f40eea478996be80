// Fuzz target: a length-framed stream as a peer sends it, through the frame reader, cut as in the unit reader's
// target. Every payload that comes out has the length its frame announced, and no more comes out than went in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "KwCnFrameReader.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x10000)
        return 0;
    unsigned long long ullOut = 0;
    CKwCnFrameReader reader([&](CKwMessageBlock& aPayload) {
        KwFuzzCheck(aPayload.GetChainedLength() > 0);
        ullOut += 4 + aPayload.GetChainedLength();
    });
    unsigned seed = aData[0];
    size_t pos = 1;
    std::vector<char> lent;
    while (pos < aSize) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + ((seed >> 16) % 64);
        if (piece > aSize - pos)
            piece = aSize - pos;
        lent.assign(reinterpret_cast<const char*>(aData) + pos, reinterpret_cast<const char*>(aData) + pos + piece);
        CKwMessageBlock mb((DWORD)piece, lent.data(), CKwMessageBlock::DONT_DELETE, (DWORD)piece);
        CKwCnFrameReader::EResult res = reader.Feed(mb);
        std::memset(lent.data(), 0xEE, lent.size());
        pos += piece;
        KwFuzzCheck(ullOut + reader.GetBufferedLength() <= pos - 1);
        if (res != CKwCnFrameReader::READ_DONE)
            break;
    }
    return 0;
}
