// Fuzz target: one received chat message. A message that decodes encodes again to the bytes it consumed,
// with the public byte normalised to 0 or 1.
#include "AppPduFuzz.h"
#include "ChatDataPdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x20000) {
        return 0;
    }
    CAppFuzzMessage message(aData, aSize);
    CChatDataPdu pdu;
    if (pdu.Decode(message.Block()) != 0) {
        return 0;
    }
    std::string consumed = AppFuzzConsumed(aData, aSize, message.Block().GetChainedLength());
    consumed[0] = consumed[0] != 0 ? 1 : 0;
    CKwMessageBlock out(pdu.GetLength());
    AppFuzzCheck(pdu.Encode(out) == 0);
    AppFuzzCheck(out.GetTopLevelSpace() == 0);
    AppFuzzCheck(out.FlattenChained() == consumed);
    return 0;
}
