// Fuzz target: one received Q&A unit through the factory. A unit accepted with result 0 encodes again to
// exactly the bytes it consumed (the extended unit's data linked behind its own block).
#include "AppPduFuzz.h"
#include "QuenQAPduAll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x20000) {
        return 0;
    }
    CAppFuzzMessage message(aData, aSize);
    CQuenQAPduBase* pdu = NULL;
    const int rv = CQuenQAPduBase::DecodePDU(message.Block(), pdu);
    if (rv != 0 || pdu == NULL) {
        delete pdu;
        return 0;
    }
    const std::string consumed = AppFuzzConsumed(aData, aSize, message.Block().GetChainedLength());
    {
        // A decoded extended unit's GetLength is its own part, without the data.
        const DWORD len = QuenQAPduVisit(*pdu, [](const auto& aUnit) -> DWORD { return aUnit.GetLength(); });
        CKwMessageBlock out(len);
        AppFuzzCheck(QuenQAPduVisit(*pdu, [&out](const auto& aUnit) -> int { return aUnit.Encode(out); }) == 0);
        AppFuzzCheck(out.GetTopLevelSpace() == 0);
        AppFuzzCheck(out.FlattenChained() == consumed);
    }
    delete pdu;
    return 0;
}
