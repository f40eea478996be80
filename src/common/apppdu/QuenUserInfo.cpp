/*
 * Converts one type-0 item between a caller's 32-bit value and a 5-byte string, through a message
 * block and a byte stream.
 */
#include "QuenUserInfo.h"

#include <cstring>

#include "KwByteStream.h"
#include "KwError.h"
#include "KwMessageBlock.h"

namespace {

constexpr BYTE kUserInfoTypeDword = 0;

} // namespace

int CQuenUserInfo::Encode(BYTE& aType, void* aValue, CKwString& aOut)
{
    if (aType != kUserInfoTypeDword) {
        return KW_ERROR_FAILURE;
    }
    DWORD dwValue = 0;
    std::memcpy(&dwValue, aValue, sizeof(dwValue));
    CKwMessageBlock block(5);
    CKwByteStream stream(block);
    stream << aType << dwValue;
    aOut = block.FlattenChained();
    return KW_OK;
}

int CQuenUserInfo::Decode(const CKwString& aIn, BYTE& aType, void* aValue)
{
    CKwMessageBlock block(static_cast<DWORD>(aIn.size()), aIn.data(), CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(aIn.size()));
    CKwByteStream stream(block);
    // Starts as a type that is refused, so an empty item cannot pass for type 0.
    BYTE byType = 0xFF;
    stream >> byType;
    if (!stream.IsGood() || byType != kUserInfoTypeDword) {
        return KW_ERROR_FAILURE;
    }
    DWORD dwValue = 0;
    stream >> dwValue;
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    // Both outputs are written only from here on, after both reads have succeeded. aValue needs
    // room for 4 bytes; input after the fifth byte is ignored.
    std::memcpy(aValue, &dwValue, sizeof(dwValue));
    aType = byType;
    return KW_OK;
}
