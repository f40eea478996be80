/*
 * Builds and recognises the four-byte mark that opens a connection and tells the far side its
 * event type.
 */
#include "KwIMSelector.h"

#include "KwError.h"

namespace {

constexpr unsigned char kMagic[3] = {0xFF, 0xFE, 0xFD};

} // namespace

bool KwIMHasSelector(int aEventType, DWORD aTransportType)
{
    // Event type 2 with type word 0x1 gives true; the same type with 0x2, or event type 4, gives
    // false.
    return aEventType != 0 && aEventType != 4 && (aTransportType & 0x2) == 0;
}

int KwIMWriteSelector(int aEventType, CKwMessageBlock& aBlock)
{
    const unsigned char bytes[KW_IM_SELECTOR_LENGTH] = {kMagic[0], kMagic[1], kMagic[2],
                                                        static_cast<unsigned char>(aEventType)};
    if (aBlock.GetTopLevelSpace() < KW_IM_SELECTOR_LENGTH)
        return KW_ERROR_PARTIAL_DATA;
    return aBlock.Write(bytes, KW_IM_SELECTOR_LENGTH);
}

int KwIMReadSelector(CKwMessageBlock& aData)
{
    // The length must match exactly: a selector joined with later data gives -1.
    if (aData.GetChainedLength() != KW_IM_SELECTOR_LENGTH)
        return -1;
    unsigned char bytes[KW_IM_SELECTOR_LENGTH];
    if (aData.Peek(bytes, KW_IM_SELECTOR_LENGTH) != KW_OK)
        return -1;
    if (bytes[0] != kMagic[0] || bytes[1] != kMagic[1] || bytes[2] != kMagic[2])
        return -1;
    // An unsigned byte, so 0 to 255 and never mistaken for -1. The range is left to the caller: FF
    // FE FD 07 returns 7.
    return bytes[3];
}
