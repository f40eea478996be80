// Fuzz target: one received message through the shared-data unit factory. The message arrives as a transport hands
// it over (owned buffers, split over two blocks). A type peek leaves the message where it was; a unit that decodes
// holds one reference, encodes its fixed fields into exactly GetLength bytes (a data unit links its piece behind
// them), and decodes again to a unit of the same type that says the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "KwFuzzCheck.h"
#include "KwFuzzMessage.h"
#include "KwMessageBlock.h"
#include "SDPdu.h"

namespace {

CKwString EncodeWhole(const CSDPduBase& aPdu)
{
    CKwMessageBlock out(aPdu.GetLength());
    KwFuzzCheck(aPdu.Encode(out) == 0);
    KwFuzzCheck(out.GetTopLevelSpace() == 0);
    return out.FlattenChained();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x20000) {
        return 0;
    }
    const DWORD size = static_cast<DWORD>(aSize);
    CKwFuzzMessage message(aData, aSize);
    CKwMessageBlock& first = *message;

    WORD type = 0;
    CSDPduBase::PeekType(first, type);
    KwFuzzCheck(first.GetChainedLength() == size);

    CSDPduBase* pdu = NULL;
    if (CSDPduBase::DecodePdu(first, pdu) != 0) {
        KwFuzzCheck(pdu == NULL);
        return 0;
    }
    KwFuzzCheck(pdu != NULL && pdu->GetReference() == 1);
    KwFuzzCheck(pdu->GetType() == type);
    {
        const CKwString wire = EncodeWhole(*pdu);
        if (pdu->IsDataPdu()) {
            KwFuzzCheck(wire.size() == pdu->GetLength() + static_cast<CSDDataPullRspn*>(pdu)->GetDataLen());
        } else {
            KwFuzzCheck(wire.size() == pdu->GetLength());
        }
        CKwMessageBlock again(static_cast<DWORD>(wire.size()));
        again.Write(wire.data(), static_cast<DWORD>(wire.size()));
        CSDPduBase* back = NULL;
        KwFuzzCheck(CSDPduBase::DecodePdu(again, back) == 0);
        KwFuzzCheck(back->GetType() == pdu->GetType());
        KwFuzzCheck(back->GetLength() == pdu->GetLength());
        KwFuzzCheck(EncodeWhole(*back) == wire);
        back->ReleaseReference();
    }
    pdu->ReleaseReference();
    return 0;
}
