/*
 * Wraps libcrypto for AES in two modes and for HMAC and plain digests. KwCryptoEncrypt checks its
 * arguments, lays out the length prefix and zero fill in block mode, and leaves the AES work to
 * RunCipher, which takes its algorithm from the table in Cipher. KwHmac and KwSha both map the
 * type through Digest and write either to the caller's buffer or to a static one of their own.
 */
#include "KwCrypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

#include "KwError.h"

namespace {

// Shared by every participant of a conference; changing it breaks the exchange with every other client.
constexpr unsigned char kFixedIv[16] = {0x56, 0x54, 0x4F, 0x52, 0x45, 0x4C, 0x2D, 0x49,
                                        0x56, 0x2D, 0x30, 0x31, 0x5A, 0x33, 0x87, 0x1C};

// Fetched once: an implicit fetch on every call would cost more than enciphering a small unit.
const EVP_CIPHER* Cipher(bool aStream, int aKeyLength)
{
    // Built on the first call; C++ guarantees that threads arriving together wait for one
    // construction. A failed fetch leaves a null entry that is not fetched again, and RunCipher
    // reports it as a failure.
    struct CCiphers
    {
        EVP_CIPHER* ofb[3];
        EVP_CIPHER* cbc[3];
        CCiphers()
        {
            static const char* const ofbNames[3] = {"AES-128-OFB", "AES-192-OFB", "AES-256-OFB"};
            static const char* const cbcNames[3] = {"AES-128-CBC", "AES-192-CBC", "AES-256-CBC"};
            for (int i = 0; i < 3; ++i) {
                ofb[i] = EVP_CIPHER_fetch(nullptr, ofbNames[i], nullptr);
                cbc[i] = EVP_CIPHER_fetch(nullptr, cbcNames[i], nullptr);
            }
        }
        ~CCiphers()
        {
            for (int i = 0; i < 3; ++i) {
                EVP_CIPHER_free(ofb[i]);
                EVP_CIPHER_free(cbc[i]);
            }
        }
    };
    static CCiphers s_ciphers;
    // Every length other than 16 and 24 selects the 256-bit entry, so the caller must have checked
    // the length, as KwCryptoEncrypt does.
    const int index = aKeyLength == 16 ? 0 : aKeyLength == 24 ? 1 : 2;
    return aStream ? s_ciphers.ofb[index] : s_ciphers.cbc[index];
}

// One pass of aLength bytes (a multiple of 16 in CBC) through the cipher; in place when aIn == aOut.
int RunCipher(const EVP_CIPHER* aCipher, const unsigned char* aKey, bool aEncrypt, const unsigned char* aIn,
              int aLength, unsigned char* aOut)
{
    if (aCipher == nullptr)
        return KW_ERROR_FAILURE;
    // A fresh context for each call means that concurrent calls share only the fetched cipher
    // objects.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr)
        return KW_ERROR_FAILURE;
    int rv = KW_ERROR_FAILURE;
    int written = 0;
    int tail = 0;
    // Padding is switched off because libcrypto would otherwise add up to a whole block in CBC.
    // The output must then be exactly as long as the input, which the last condition confirms.
    if (EVP_CipherInit_ex2(ctx, aCipher, aKey, kFixedIv, aEncrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 && EVP_CipherUpdate(ctx, aOut, &written, aIn, aLength) == 1 &&
        EVP_CipherFinal_ex(ctx, aOut + written, &tail) == 1 && written + tail == aLength) {
        rv = KW_OK;
    }
    EVP_CIPHER_CTX_free(ctx);
    return rv;
}

uint32_t ReadLe32(const unsigned char* aBytes)
{
    return uint32_t(aBytes[0]) | uint32_t(aBytes[1]) << 8 | uint32_t(aBytes[2]) << 16 | uint32_t(aBytes[3]) << 24;
}

// For an unknown type it returns null and leaves aSize alone, so callers test the result before
// using the size.
const EVP_MD* Digest(int aType, unsigned int& aSize)
{
    switch (aType) {
    case KW_DIGEST_SHA1:
        aSize = 20;
        return EVP_sha1();
    case KW_DIGEST_SHA256:
        aSize = 32;
        return EVP_sha256();
    case KW_DIGEST_SHA512:
        aSize = 64;
        return EVP_sha512();
    default:
        return nullptr;
    }
}

// The library's own result buffer for a digest size, one set per function.
unsigned char* OwnBuffer(unsigned char (&a20)[20], unsigned char (&a32)[32], unsigned char (&a64)[64],
                         unsigned int aSize)
{
    return aSize == 20 ? a20 : aSize == 32 ? a32 : a64;
}

} // namespace

int KwCryptoEncrypt(const unsigned char* aIn, int aInLength, const unsigned char* aKey, int aKeyLength, int aEncrypt,
                    unsigned char* aOut, int* aOutLength, int aMode, int aOutSize)
{
    // Pointers are tested before lengths, so even an empty input needs a non-null aIn.
    if (aIn == nullptr || aKey == nullptr || aOut == nullptr || aOutLength == nullptr)
        return KW_ERROR_NULL_POINTER;
    if (aInLength < 0 || (aKeyLength != 16 && aKeyLength != 24 && aKeyLength != 32))
        return KW_ERROR_INVALID_ARG;

    // aEncrypt is not looked at in this mode, and the length needs no rounding.
    if (aMode != 0) {
        if (aOutSize < aInLength)
            return KW_ERROR_INVALID_ARG;
        *aOutLength = aInLength;
        if (aInLength == 0)
            return KW_OK;
        // The key stream does not depend on the data: one operation serves both directions.
        return RunCipher(Cipher(true, aKeyLength), aKey, true, aIn, aInLength, aOut);
    }

    if (aEncrypt != 0) {
        // Adds the 4-byte prefix and rounds up to 16: lengths 0 and 12 give 16, and 13 gives 32.
        // The arithmetic is 64-bit because a length near the int maximum would overflow; once the
        // result is known to fit aOutSize, the cast to int loses nothing.
        const int64_t need = (int64_t(aInLength) + 4 + 15) / 16 * 16;
        if (need > aOutSize)
            return KW_ERROR_INVALID_ARG;
        const int length = static_cast<int>(need);
        // Built in the output itself, so no copy of the input needs allocating.
        std::memmove(aOut + 4, aIn, static_cast<size_t>(aInLength));
        // Written after the data has moved up, since with aIn equal to aOut the prefix would
        // overwrite the first four input bytes. A length of 300 is stored as 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            aOut[i] = static_cast<unsigned char>(uint32_t(aInLength) >> (8 * i));
        // Clears the 0 to 15 bytes left in the last block. Decryption finds the end of the data by
        // the prefix, not by these zeros.
        std::memset(aOut + 4 + aInLength, 0, static_cast<size_t>(length - 4 - aInLength));
        *aOutLength = length;
        return RunCipher(Cipher(false, aKeyLength), aKey, true, aOut, length, aOut);
    }

    if (aInLength <= 15 || aInLength % 16 != 0)
        return KW_ERROR_FAILURE;
    // Room for the whole input is required although the data is at least four bytes shorter,
    // because the prefix and the fill are deciphered into aOut as well.
    if (aOutSize < aInLength)
        return KW_ERROR_INVALID_ARG;
    int rv = RunCipher(Cipher(false, aKeyLength), aKey, false, aIn, aInLength, aOut);
    if (KW_FAILED(rv))
        return rv;
    // Read as signed, so a prefix with its top bit set turns negative and is refused below. For 32
    // input bytes, the accepted range is 0 to 28.
    const int32_t embedded = static_cast<int32_t>(ReadLe32(aOut));
    *aOutLength = embedded;
    // An empty buffer encrypts to a length of 0, which must come back too.
    if (embedded < 0 || embedded > aInLength - 4)
        return KW_ERROR_FAILURE;
    // Closes the gap left by the prefix. The two ranges overlap as soon as there are more than
    // four data bytes, hence memmove.
    std::memmove(aOut, aOut + 4, static_cast<size_t>(embedded));
    return KW_OK;
}

// A caller's aOut must have room for the full digest of the chosen type, as no size is passed in.
// With a null aOut the result is static storage: it must not be freed, and the next such call of
// the same type overwrites it.
unsigned char* KwHmac(int aType, const unsigned char* aKey, int aKeyLength, const unsigned char* aData, int aDataLength,
                      unsigned char* aOut, unsigned int* aOutLength)
{
    static unsigned char s_out20[20];
    static unsigned char s_out32[32];
    static unsigned char s_out64[64];
    unsigned int size = 0;
    const EVP_MD* md = Digest(aType, size);
    if (md == nullptr || aKeyLength < 0 || aDataLength < 0 || (aKey == nullptr && aKeyLength > 0) ||
        (aData == nullptr && aDataLength > 0)) {
        return nullptr;
    }
    unsigned char* out = aOut ? aOut : OwnBuffer(s_out20, s_out32, s_out64, size);
    // libcrypto wants a key pointer even for an empty key.
    static const unsigned char kEmpty[1] = {0};
    unsigned int written = 0;
    if (HMAC(md, aKey ? aKey : kEmpty, aKeyLength, aData ? aData : kEmpty, static_cast<size_t>(aDataLength), out,
             &written) == nullptr) {
        return nullptr;
    }
    // Reached only on success; after a null return *aOutLength is unchanged.
    if (aOutLength)
        *aOutLength = written;
    return out;
}

// Has static buffers separate from those of KwHmac, so a call here does not disturb a result that
// KwHmac left in its own.
unsigned char* KwSha(int aType, const unsigned char* aData, int aDataLength, unsigned char* aOut)
{
    static unsigned char s_out20[20];
    static unsigned char s_out32[32];
    static unsigned char s_out64[64];
    unsigned int size = 0;
    const EVP_MD* md = Digest(aType, size);
    if (md == nullptr || aDataLength < 0 || (aData == nullptr && aDataLength > 0))
        return nullptr;
    unsigned char* out = aOut ? aOut : OwnBuffer(s_out20, s_out32, s_out64, size);
    static const unsigned char kEmpty[1] = {0};
    // No length is asked for, because the type alone fixes it: 20, 32 or 64 bytes.
    if (EVP_Digest(aData ? aData : kEmpty, static_cast<size_t>(aDataLength), out, nullptr, md, nullptr) != 1)
        return nullptr;
    return out;
}
