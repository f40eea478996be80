// Fuzz target: the first byte picks the reader. Conference control units through the factory, or one
// user-information item. What is accepted encodes again to exactly the bytes it consumed.
#include "AppPduFuzz.h"
#include "QuenConfPdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize == 0 || aSize > 0x20000) {
        return 0;
    }
    const uint8_t* data = aData + 1;
    const size_t size = aSize - 1;
    if (aData[0] & 1) {
        const CKwString item(reinterpret_cast<const char*>(data), size);
        BYTE type = 0xFF;
        DWORD value = 0;
        if (CQuenUserInfo::Decode(item, type, &value) == 0) {
            CKwString again;
            AppFuzzCheck(CQuenUserInfo::Encode(type, &value, again) == 0);
            AppFuzzCheck(again == item.substr(0, 5));
        }
        return 0;
    }
    CAppFuzzMessage message(data, size);
    CQuenConfPduBase* pdu = NULL;
    const int rv = CQuenConfPduBase::DecodePdu(message.Block(), pdu);
    AppFuzzCheck(rv == 0 || pdu == NULL);
    if (pdu == NULL) {
        return 0;
    }
    const std::string consumed = AppFuzzConsumed(data, size, message.Block().GetChainedLength());
    {
        const DWORD len = QuenConfPduVisit(*pdu, [](const auto& aUnit) -> DWORD { return aUnit.GetLength(); });
        CKwMessageBlock out(len);
        AppFuzzCheck(QuenConfPduVisit(*pdu, [&out](const auto& aUnit) -> int { return aUnit.Encode(out); }) == 0);
        AppFuzzCheck(out.GetTopLevelSpace() == 0);
        AppFuzzCheck(out.FlattenChained() == consumed);
    }
    delete pdu;
    return 0;
}
