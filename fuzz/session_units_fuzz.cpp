// Fuzz target: one received message through the server unit factory. The message arrives as a transport
// hands it over (owned buffers, split over two blocks). A unit that decodes must encode into exactly
// GetLength bytes and decode again to a unit of the same type and length; a header peek must leave the
// message where it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "KwFuzzCheck.h"
#include "KwFuzzMessage.h"
#include "KwMessageBlock.h"
#include "QuenSvrPdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x20000) {
        return 0;
    }
    const DWORD size = static_cast<DWORD>(aSize);

    {
        CKwFuzzMessage message(aData, aSize);
        CKwMessageBlock& first = *message;
        CQuenSvrPduBase head;
        CQuenSvrPduBase::PeekPduHead(first, head);
        KwFuzzCheck(first.GetChainedLength() == size);
        CKwString seen = first.FlattenChained();
        KwFuzzCheck(seen.size() == aSize && std::memcmp(seen.data(), aData, aSize) == 0);
        CQuenSID sid;
        CQuenSvrAudioCombineData::PeeksidSend(first, sid);
        KwFuzzCheck(first.GetChainedLength() == size);
    }

    CKwFuzzMessage message(aData, aSize);
    CKwMessageBlock& first = *message;
    CQuenSvrPduBase* pdu = NULL;
    if (CQuenSvrPduBase::DecodePdu(first, pdu) != 0) {
        KwFuzzCheck(pdu == NULL);
        return 0;
    }
    KwFuzzCheck(pdu != NULL && pdu->GetReference() == 1);
    {
        CKwMessageBlock out(pdu->GetLength());
        KwFuzzCheck(pdu->Encode(out) == 0);
        KwFuzzCheck(out.GetTopLevelSpace() == 0);
        CKwString wire = out.FlattenChained();
        CKwMessageBlock again(static_cast<DWORD>(wire.size()));
        again.Write(wire.data(), static_cast<DWORD>(wire.size()));
        CQuenSvrPduBase* back = NULL;
        KwFuzzCheck(CQuenSvrPduBase::DecodePdu(again, back) == 0);
        KwFuzzCheck(back->GetType() == pdu->GetType());
        KwFuzzCheck(back->GetLength() == pdu->GetLength());
        back->ReleaseReference();
    }
    pdu->ReleaseReference();
    return 0;
}
