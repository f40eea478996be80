// Bulletin records of any bytes: decoding stays inside the buffer, and what decodes encodes back to the same
// fields.
#include <cstdint>

#include "BulletinMsg.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CBulletinMsg record;
    if (!record.Decode(aData, static_cast<DWORD>(aSize))) {
        return 0;
    }
    CKwString wire;
    if (!record.Encode(wire)) {
        // Only a record larger than the encoder's room is refused.
        KwFuzzCheck(record.m_strId.size() + record.m_strReserved.size() + record.m_strText.size() + 22 >
                    CBulletinMsg::kEncodeRoom);
        return 0;
    }
    CBulletinMsg again;
    KwFuzzCheck(again.Decode(reinterpret_cast<const BYTE*>(wire.data()), static_cast<DWORD>(wire.size())));
    KwFuzzCheck(again.m_strId == record.m_strId && again.m_strReserved == record.m_strReserved &&
                again.m_nFontSize == record.m_nFontSize && again.m_strText == record.m_strText &&
                again.m_dwReserved == record.m_dwReserved && again.m_nShowTime == record.m_nShowTime &&
                again.m_crColor == record.m_crColor);
    return 0;
}
