// Fuzz target: a unit stream as a peer sends it, through the unit reader. The first byte picks the acknowledged
// mode and seeds the cuts; the rest arrives in pieces of 1 to 64 bytes, each lent like the transport's receive
// buffer and spoilt after the call. Whatever comes out never holds more bytes than went in, every data message has
// the length its head announced, and the reader keeps no more than what arrived.
#include <cstddef>
#include <cstdint>

#include "unitconn/KwCnPduReader.h"
#include "KwFuzzCheck.h"
#include "KwFuzzPieces.h"

namespace {

class CSink : public IKwCnPduReaderSink
{
public:
    int OnCnUnit(const CKwCnUnit& aUnit) override
    {
        KwFuzzCheck(aUnit.m_byType >= 1 && aUnit.m_byType <= 7);
        m_ullBytes += aUnit.m_dwFixLength;
        return aUnit.m_byType == 3 ? KW_CN_READER_STOP : KW_OK;
    }
    int OnCnData(const CKwCnUnit& aUnit, CKwMessageBlock& aData) override
    {
        KwFuzzCheck(aData.GetChainedLength() == aUnit.m_dwDataLen);
        m_ullBytes += aUnit.m_dwDataLen;
        return KW_OK;
    }
    unsigned long long m_ullBytes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x10000)
        return 0;
    CSink sink;
    CKwCnPduReader reader(&sink, (aData[0] & 1) ? TRUE : FALSE, NULL);
    KwFuzzFeedPieces(aData, aSize, [&](CKwMessageBlock& aPiece, size_t aFed) {
        CKwCnPduReader::EResult res = reader.Feed(aPiece);
        KwFuzzCheck(sink.m_ullBytes + reader.GetBufferedLength() <= aFed);
        return res == CKwCnPduReader::READ_DONE;
    });
    return 0;
}
