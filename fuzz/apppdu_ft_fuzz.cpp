// Fuzz target: one received file-transfer unit through the factory. A unit it returns writes again, into a
// block of its GetStreamLength bytes, exactly the bytes it consumed.
#include "AppPduFuzz.h"
#include "FTPduAll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x20000) {
        return 0;
    }
    CAppFuzzMessage message(aData, aSize);
    {
        CAppFuzzMessage copy(aData, aSize);
        CKwByteStream stream(copy.Block());
        const WORD type = CFTPdu::GetPduType(stream);
        AppFuzzCheck(aSize >= 2 || type == 4096);
    }
    CFTPdu* pdu = CFTPdu::StreamFrom(message.Block());
    if (pdu == NULL) {
        return 0;
    }
    const std::string consumed = AppFuzzConsumed(aData, aSize, message.Block().GetChainedLength());
    {
        CKwMessageBlock out(pdu->GetStreamLength());
        CKwByteStream stream(out);
        AppFuzzCheck(pdu->StreamTo(stream) == 1);
        AppFuzzCheck(stream.IsGood());
        AppFuzzCheck(out.GetTopLevelSpace() == 0);
        AppFuzzCheck(out.FlattenChained() == consumed);
    }
    delete pdu;
    return 0;
}
