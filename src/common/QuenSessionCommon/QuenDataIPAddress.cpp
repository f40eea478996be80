#include "QuenDataIPAddress.h"

#include "KwByteStream.h"
#include "KwError.h"

int CQuenDataIPAddress::Encode(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    stream << static_cast<BYTE>(0);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CQuenDataIPAddress::Decode(CKwMessageBlock& aBlock)
{
    CKwByteStream stream(aBlock);
    BYTE ignored = 0;
    stream >> ignored;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}
