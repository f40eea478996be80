/*
 * Writes a file block as a self-describing frame and turns a received frame back into raw bytes.
 * Both directions share the same head layout, and the flag byte decides whether the data goes
 * through the pack library or is copied.
 */
#include "FTBlockFrame.h"

#include <cstring>

#include "CFTPackLibrary.h"

namespace {

// Stores the low byte first whatever the host's byte order or the address's alignment: 65536
// becomes 0, 0, 1, 0.
void PutU32(unsigned char* aAt, uint32_t aValue)
{
    aAt[0] = static_cast<unsigned char>(aValue);
    aAt[1] = static_cast<unsigned char>(aValue >> 8);
    aAt[2] = static_cast<unsigned char>(aValue >> 16);
    aAt[3] = static_cast<unsigned char>(aValue >> 24);
}

uint32_t GetU32(const unsigned char* aAt)
{
    return uint32_t(aAt[0]) | uint32_t(aAt[1]) << 8 | uint32_t(aAt[2]) << 16 | uint32_t(aAt[3]) << 24;
}

} // namespace

uint32_t FTBuildBlockFrame(CFTPackLibrary& aPack, bool aMayPack, const unsigned char* aRaw, uint32_t aLength,
                           unsigned char* aFrame)
{
    if (aLength > kFTBlockSize)
        aLength = kFTBlockSize;
    unsigned char* data = aFrame + kFTFrameHead;
    uint32_t packed = aLength;
    bool isPacked = false;
    if (aMayPack && aLength > kFTPackThreshold) {
        // The room given is the raw length: a packed block is used only when it is smaller.
        isPacked = aPack.Compress(aRaw, aLength, data, &packed) == 0 && packed < aLength;
    }
    // A packing attempt that failed or saved nothing may have changed both the count and the
    // buffer, so both are set again.
    if (!isPacked) {
        packed = aLength;
        std::memcpy(data, aRaw, aLength);
    }
    PutU32(aFrame, aLength);
    PutU32(aFrame + 4, packed);
    aFrame[8] = isPacked ? 1 : 0;
    return kFTFrameHead + packed;
}

bool FTOpenBlockFrame(CFTPackLibrary& aPack, const unsigned char* aFrame, uint32_t aLength, unsigned char* aOut,
                      uint32_t& aRawLength)
{
    aRawLength = 0;
    if (aFrame == nullptr || aLength < kFTFrameHead || aLength > kFTMaxFrame)
        return false;
    // Widened to 64 bits so that adding the head cannot wrap: a claimed 0xFFFFFFFF plus 9 would be
    // 8 in 32 bits and pass the length check.
    const uint64_t raw = GetU32(aFrame);
    const uint64_t packed = GetU32(aFrame + 4);
    const unsigned char* data = aFrame + kFTFrameHead;
    if (raw > kFTBlockSize)
        return false;
    if (aFrame[8] == 0) {
        if (kFTFrameHead + raw > aLength)
            return false;
        std::memcpy(aOut, data, size_t(raw));
        aRawLength = uint32_t(raw);
        return true;
    }
    if (aFrame[8] != 1 || kFTFrameHead + packed > aLength)
        return false;
    std::memset(aOut, 0, kFTBlockSize);
    // Goes in as the most bytes expected and comes back as the bytes produced.
    uint32_t produced = uint32_t(raw);
    if (aPack.Decompress(data, uint32_t(packed), aOut, &produced) != 0 || produced > raw)
        return false;
    aRawLength = produced;
    return true;
}
