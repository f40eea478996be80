/*
 * Hashes bytes in pieces: MD5Init sets the start state, MD5Update collects input in a 64-byte
 * buffer and hands full blocks to KwMd5Blocks, and MD5Final pads and writes the digest. The calls
 * must come in that order, and a context needs MD5Init again once MD5Final has wiped it. MD5 takes
 * the same path for a single buffer.
 */
#include "KwMd5.h"

#include <openssl/crypto.h>

#include <cstring>

#include "KwMd5Blocks.h"

void MD5Init(KwMD5Context* aContext)
{
    aContext->state[0] = 0x67452301;
    aContext->state[1] = 0xefcdab89;
    aContext->state[2] = 0x98badcfe;
    aContext->state[3] = 0x10325476;
    aContext->count[0] = 0;
    aContext->count[1] = 0;
}

void MD5Update(KwMD5Context* aContext, const unsigned char* aInput, unsigned int aLength)
{
    if (aInput == nullptr)
        return;
    // The byte count modulo 64 is also the fill of the buffer, so it is read before count moves
    // on.
    unsigned int index = (aContext->count[0] >> 3) & 0x3F;
    // The shift drops the top three bits of the length; the >> 29 below adds them to the high
    // word. A slice of 0x40000000 bytes gives 0 here and 2 there: 2^33 bits.
    uint32_t bits = aLength << 3;
    aContext->count[0] += bits;
    if (aContext->count[0] < bits)
        ++aContext->count[1];
    aContext->count[1] += aLength >> 29;

    unsigned int i = 0;
    const unsigned int room = 64 - index;
    if (aLength >= room) {
        std::memcpy(&aContext->buffer[index], aInput, room);
        KwMd5Blocks(aContext->state, aContext->buffer, 1);
        i = room;
        const unsigned int whole = (aLength - i) / 64;
        KwMd5Blocks(aContext->state, aInput + i, whole);
        i += whole * 64;
        index = 0;
    }
    if (aLength > i)
        std::memcpy(&aContext->buffer[index], aInput + i, aLength - i);
}

void MD5Final(unsigned char aDigest[16], KwMD5Context* aContext)
{
    // Saved before the padding goes through MD5Update, which counts it like message bytes.
    unsigned char bits[8];
    for (int i = 0; i < 8; ++i)
        bits[i] = static_cast<unsigned char>(aContext->count[i / 4] >> (8 * (i % 4)));
    static const unsigned char padding[64] = {0x80};
    const unsigned int index = (aContext->count[0] >> 3) & 0x3F;
    // Pads up to 56 modulo 64, leaving 8 bytes for the count: 3 pending bytes take 53, while 56
    // take 64 and spill into another block.
    const unsigned int padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(aContext, padding, padLen);
    MD5Update(aContext, bits, 8);
    for (int i = 0; i < 16; ++i)
        aDigest[i] = static_cast<unsigned char>(aContext->state[i / 4] >> (8 * (i % 4)));
    // As RFC 1321 does: no trace of the input stays behind in the caller's context.
    OPENSSL_cleanse(aContext, sizeof(*aContext));
}

void MD5Transform(uint32_t aState[4], const unsigned char aBlock[64])
{
    KwMd5Blocks(aState, aBlock, 1);
}

unsigned char* MD5(const unsigned char* aInput, size_t aLength, unsigned char* aDigest)
{
    if (aDigest == nullptr || (aInput == nullptr && aLength > 0))
        return nullptr;
    KwMD5Context ctx;
    MD5Init(&ctx);
    // The RFC interface counts in unsigned int; longer buffers go in slices.
    while (aLength > 0) {
        const unsigned int slice = aLength > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(aLength);
        MD5Update(&ctx, aInput, slice);
        aInput += slice;
        aLength -= slice;
    }
    MD5Final(aDigest, &ctx);
    return aDigest;
}
