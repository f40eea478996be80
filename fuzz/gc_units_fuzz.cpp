// Fuzz target: one controller message through the global controller's unit decoder, split over two blocks as a
// transport hands it over. A unit that decodes must encode into exactly GetLength bytes (plus the raw tail of the
// create-version request) and decode again to the same bytes.
#include <cstddef>
#include <cstdint>

#include "GcClientPdu.h"
#include "KwFuzzCheck.h"
#include "KwFuzzMessage.h"

namespace {

CKwString Encode(const CGcClientPduBase& aPdu)
{
    CKwMessageBlock out(aPdu.GetLength());
    KwFuzzCheck(aPdu.Encode(out) == 0);
    KwFuzzCheck(out.GetTopLevelSpace() == 0);
    CKwString wire = out.FlattenChained();
    out.DestroyChained();
    return wire;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x20000) {
        return 0;
    }
    CKwFuzzMessage message(aData, aSize);
    CGcClientPduBase* pdu = NULL;
    if (CGcClientPduDecoder::DecodePdu(*message, pdu) != 0) {
        KwFuzzCheck(pdu == NULL);
        return 0;
    }
    KwFuzzCheck(pdu != NULL && pdu->GetReference() == 1);
    const CKwString wire = Encode(*pdu);
    CKwMessageBlock again(static_cast<DWORD>(wire.size()), wire.data(), CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(wire.size()));
    CGcClientPduBase* back = NULL;
    KwFuzzCheck(CGcClientPduDecoder::DecodePdu(again, back) == 0);
    KwFuzzCheck(back->GetType() == pdu->GetType());
    KwFuzzCheck(Encode(*back) == wire);
    back->ReleaseReference();
    pdu->ReleaseReference();
    return 0;
}
