// Fuzz target: one received audio/video unit through the factory. A unit accepted with result 0 encodes
// again, into a block of its GetLength bytes, to exactly the bytes it consumed (the video packet linked
// behind the type byte).
#include "AppPduFuzz.h"
#include "QuenAVCPdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x20000) {
        return 0;
    }
    CAppFuzzMessage message(aData, aSize);
    CQuenAVCPduBase* pdu = NULL;
    const int rv = CQuenAVCPduBase::DecodePDU(message.Block(), pdu);
    if (rv != 0 || pdu == NULL) {
        delete pdu;
        return 0;
    }
    const std::string consumed = AppFuzzConsumed(aData, aSize, message.Block().GetChainedLength());
    {
        const DWORD len = QuenAVCPduVisit(*pdu, [](const auto& aUnit) -> DWORD { return aUnit.GetLength(); });
        CKwMessageBlock out(len);
        AppFuzzCheck(QuenAVCPduVisit(*pdu, [&out](const auto& aUnit) -> int { return aUnit.Encode(out); }) == 0);
        AppFuzzCheck(out.GetTopLevelSpace() == 0);
        AppFuzzCheck(out.FlattenChained() == consumed);
    }
    delete pdu;
    return 0;
}
