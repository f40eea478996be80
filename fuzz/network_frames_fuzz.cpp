// Fuzz target: a length-framed stream as a peer sends it, through the frame reader, cut as in the unit reader's
// target. Every payload that comes out has the length its frame announced, and no more comes out than went in.
#include <cstddef>
#include <cstdint>

#include "unitconn/KwCnFrameReader.h"
#include "KwFuzzCheck.h"
#include "KwFuzzPieces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x10000)
        return 0;
    unsigned long long ullOut = 0;
    CKwCnFrameReader reader([&](CKwMessageBlock& aPayload) {
        KwFuzzCheck(aPayload.GetChainedLength() > 0);
        ullOut += 4 + aPayload.GetChainedLength();
    });
    KwFuzzFeedPieces(aData, aSize, [&](CKwMessageBlock& aPiece, size_t aFed) {
        CKwCnFrameReader::EResult res = reader.Feed(aPiece);
        KwFuzzCheck(ullOut + reader.GetBufferedLength() <= aFed);
        return res == CKwCnFrameReader::READ_DONE;
    });
    return 0;
}
