// Fuzz target: received H.323 user data. Data that decodes must encode again to exactly the bytes it was read
// from (trailing bytes are not part of it), and decode again to the same inviter and name.
#include <cstddef>
#include <cstdint>

#include "KwFuzzCheck.h"
#include "KwString.h"
#include "QuenSvrInviteH323UserData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const CKwString text(reinterpret_cast<const char*>(aData), aSize);
    CQuenSvrInviteH323UserData data;
    if (data.Decode(text) != 0)
        return 0;
    CKwString wire;
    KwFuzzCheck(data.Encode(wire) == 0);
    KwFuzzCheck(wire.size() <= text.size() && text.compare(0, wire.size(), wire) == 0);
    CQuenSvrInviteH323UserData back;
    KwFuzzCheck(back.Decode(wire) == 0);
    KwFuzzCheck(back.GetInviterID() == data.GetInviterID());
    KwFuzzCheck(back.GetH323UserName() == data.GetH323UserName());
    return 0;
}
