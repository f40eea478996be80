#include "ZrCrypto.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <memory>

#include "ZrMempool.h"

namespace {

constexpr int32_t kFrameHeader = 4;
// The largest length whose frame, rounded up to whole blocks, still has a 32-bit signed size.
constexpr int32_t kMaxFrameData = INT32_MAX - 19;

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* aContext) const { EVP_CIPHER_CTX_free(aContext); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const EVP_CIPHER* Cipher(int32_t aKeyLength, bool aStream)
{
    switch (aKeyLength) {
    case 16:
        return aStream ? EVP_aes_128_ofb() : EVP_aes_128_cbc();
    case 24:
        return aStream ? EVP_aes_192_ofb() : EVP_aes_192_cbc();
    case 32:
        return aStream ? EVP_aes_256_ofb() : EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

// Runs the cipher over the pieces in order into aOut; no padding of its own (the frame is whole blocks).
bool Run(const EVP_CIPHER* aCipher, const void* aKey, bool aEncrypt, const void* aFirst, int aFirstLength,
         const void* aSecond, int aSecondLength, unsigned char* aOut)
{
    // Built here from constants, the same for every call: the frame carries no vector of its own.
    const unsigned char iv[16] = {0x5A, 0xC3, 0x1E, 0x77, 0x09, 0xB4, 0x62, 0xD8,
                                  0x3F, 0x91, 0x4C, 0xE6, 0x20, 0x8B, 0xF5, 0x17};
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), aCipher, nullptr, static_cast<const unsigned char*>(aKey), iv,
                          aEncrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        return false;
    }
    int written = 0;
    int total = 0;
    if (aFirstLength > 0 &&
        EVP_CipherUpdate(context.get(), aOut, &written, static_cast<const unsigned char*>(aFirst), aFirstLength) != 1) {
        return false;
    }
    total += written;
    if (aSecondLength > 0 && EVP_CipherUpdate(context.get(), aOut + total, &written,
                                              static_cast<const unsigned char*>(aSecond), aSecondLength) != 1) {
        return false;
    }
    total += aSecondLength > 0 ? written : 0;
    return EVP_CipherFinal_ex(context.get(), aOut + total, &written) == 1;
}

} // namespace

extern "C" {

int Zr_CryptoEncrypt(const void* aData, int32_t aLength, const void* aKey, int32_t aKeyLength, int aEncrypt, void* aOut,
                     int32_t* aOutLength, int aStream)
{
    if (aData == nullptr || aKey == nullptr || aOut == nullptr || aOutLength == nullptr || aLength < 0) {
        return 0;
    }
    const EVP_CIPHER* cipher = Cipher(aKeyLength, aStream != 0);
    if (cipher == nullptr) {
        return 0;
    }
    unsigned char* out = static_cast<unsigned char*>(aOut);
    if (aStream != 0) {
        *aOutLength = aLength;
        return Run(cipher, aKey, true, aData, aLength, nullptr, 0, out) ? 1 : 0;
    }
    if (aEncrypt != 0) {
        if (aLength > kMaxFrameData) {
            return 0;
        }
        const uint32_t frame = static_cast<uint32_t>(aLength) + kFrameHeader;
        unsigned char* work = static_cast<unsigned char*>(Zr_MempoolAlloc(nullptr, frame));
        if (work == nullptr) {
            return 0;
        }
        const uint32_t length = static_cast<uint32_t>(aLength);
        work[0] = static_cast<unsigned char>(length);
        work[1] = static_cast<unsigned char>(length >> 8);
        work[2] = static_cast<unsigned char>(length >> 16);
        work[3] = static_cast<unsigned char>(length >> 24);
        std::memcpy(work + kFrameHeader, aData, length);
        const uint32_t rounded = (frame + 15) & ~15u;
        static const unsigned char kZeros[16] = {};
        *aOutLength = static_cast<int32_t>(rounded);
        const bool ok =
            Run(cipher, aKey, true, work, static_cast<int>(frame), kZeros, static_cast<int>(rounded - frame), out);
        Zr_MempoolFree(nullptr, work);
        return ok ? 1 : 0;
    }
    if (aLength < 16 || aLength % 16 != 0) {
        return 0;
    }
    if (!Run(cipher, aKey, false, aData, aLength, nullptr, 0, out)) {
        return 0;
    }
    const int32_t plain =
        static_cast<int32_t>(static_cast<uint32_t>(out[0]) | (static_cast<uint32_t>(out[1]) << 8) |
                             (static_cast<uint32_t>(out[2]) << 16) | (static_cast<uint32_t>(out[3]) << 24));
    *aOutLength = plain;
    // An empty plain text round-trips; only a length that cannot be the frame's is refused.
    if (plain < 0 || plain > aLength - kFrameHeader) {
        return 0;
    }
    std::memmove(out, out + kFrameHeader, static_cast<size_t>(plain));
    return 1;
}

MD5_CTX* Zr_MD5Init(MD5_CTX* aContext)
{
    MD5_Init(aContext);
    return aContext;
}

int Zr_MD5Update(MD5_CTX* aContext, const void* aData, size_t aLength)
{
    return MD5_Update(aContext, aData, aLength);
}

int Zr_MD5Final(unsigned char* aDigest, MD5_CTX* aContext)
{
    return MD5_Final(aDigest, aContext);
}

void Zr_MD5Transform(MD5_CTX* aContext, const unsigned char* aBlock)
{
    MD5_Transform(aContext, aBlock);
}

unsigned char* Zr_MD5(const unsigned char* aData, size_t aLength, unsigned char* aDigest)
{
    return MD5(aData, aLength, aDigest);
}

} // extern "C"
