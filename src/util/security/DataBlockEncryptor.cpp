/*
 * Builds and opens the envelope with two AES contexts that SetKey prepares, one for each
 * direction, and that stay in place between calls. The contexts run in ECB mode without padding,
 * one block at a time, because the chaining between blocks is done here by hand. Encrypt lays out
 * the envelope, sums it, and enciphers block 0 and then the rest from the end backwards. Decrypt
 * undoes this in ascending order and hands out data only after the padding count and the checksum
 * have been verified.
 */
#include "DataBlockEncryptor.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>

#include "CheckSum.h"
#include "KwError.h"

namespace {

constexpr uint32_t kBlock = 16;

// Returns null for a null source and also when copying fails; Encrypt and Decrypt of the new
// object then report failure.
EVP_CIPHER_CTX* CopyContext(const EVP_CIPHER_CTX* aFrom)
{
    if (aFrom == nullptr)
        return nullptr;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx != nullptr && EVP_CIPHER_CTX_copy(ctx, aFrom) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        ctx = nullptr;
    }
    return ctx;
}

// The direction was fixed in the context by SetKey, so the same call enciphers or deciphers, in
// place. Without padding, 16 bytes in must give 16 bytes out at once.
bool OneBlock(EVP_CIPHER_CTX* aCtx, unsigned char* aBlock)
{
    int written = 0;
    return EVP_CipherUpdate(aCtx, aBlock, &written, aBlock, kBlock) == 1 && written == int(kBlock);
}

void XorBlock(unsigned char* aTo, const unsigned char* aWith)
{
    for (uint32_t i = 0; i < kBlock; ++i)
        aTo[i] ^= aWith[i];
}

// Skips the first four bytes, where the sum itself is stored. aLength must be at least 4; both
// callers pass at least 16.
uint32_t SumOf(const unsigned char* aEnvelope, uint32_t aLength)
{
    CheckSum sum;
    sum.Add(aEnvelope + 4, aLength - 4);
    return sum.Get();
}

} // namespace

CDataBlockEncryptor::CDataBlockEncryptor() : m_pEncrypt(nullptr), m_pDecrypt(nullptr), m_bKeySet(false) {}

CDataBlockEncryptor::CDataBlockEncryptor(const CDataBlockEncryptor& aOther)
    : m_pEncrypt(CopyContext(aOther.m_pEncrypt)), m_pDecrypt(CopyContext(aOther.m_pDecrypt)),
      m_bKeySet(aOther.m_bKeySet)
{}

CDataBlockEncryptor& CDataBlockEncryptor::operator=(const CDataBlockEncryptor& aOther)
{
    // Without this test, self-assignment would free the contexts before copying from them.
    if (this != &aOther) {
        EVP_CIPHER_CTX_free(m_pEncrypt);
        EVP_CIPHER_CTX_free(m_pDecrypt);
        m_pEncrypt = CopyContext(aOther.m_pEncrypt);
        m_pDecrypt = CopyContext(aOther.m_pDecrypt);
        m_bKeySet = aOther.m_bKeySet;
    }
    return *this;
}

CDataBlockEncryptor::~CDataBlockEncryptor()
{
    // Frees and wipes the key schedules.
    EVP_CIPHER_CTX_free(m_pEncrypt);
    EVP_CIPHER_CTX_free(m_pDecrypt);
}

// May be called again to change the key, reusing the contexts. A failure also drops the key that
// was set before.
void CDataBlockEncryptor::SetKey(const unsigned char aKey[16])
{
    if (m_pEncrypt == nullptr)
        m_pEncrypt = EVP_CIPHER_CTX_new();
    if (m_pDecrypt == nullptr)
        m_pDecrypt = EVP_CIPHER_CTX_new();
    bool ok = m_pEncrypt != nullptr && m_pDecrypt != nullptr &&
              EVP_CipherInit_ex2(m_pEncrypt, EVP_aes_128_ecb(), aKey, nullptr, 1, nullptr) == 1 &&
              EVP_CipherInit_ex2(m_pDecrypt, EVP_aes_128_ecb(), aKey, nullptr, 0, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(m_pEncrypt, 0) == 1 && EVP_CIPHER_CTX_set_padding(m_pDecrypt, 0) == 1;
    if (!ok) {
        // No half-set key: Encrypt and Decrypt refuse until a SetKey succeeds.
        EVP_CIPHER_CTX_free(m_pEncrypt);
        EVP_CIPHER_CTX_free(m_pDecrypt);
        m_pEncrypt = nullptr;
        m_pDecrypt = nullptr;
    }
    m_bKeySet = ok;
}

int CDataBlockEncryptor::Encrypt(const unsigned char* aData, uint32_t aLength, unsigned char*& aOut,
                                 uint32_t& aOutLength)
{
    if (m_pEncrypt == nullptr || (aData == nullptr && aLength > 0))
        return KW_ERROR_FAILURE;
    // Fills the envelope up to a multiple of 16. For 10 data bytes the count is 0 and the total
    // 16; for 11 it is 15 and the total 32; for none it is 10 and the total 16.
    const uint32_t pad = 15 - (uint32_t)((uint64_t(aLength) + 5) % kBlock);
    const uint64_t total = uint64_t(aLength) + 6 + pad;
    if (total > UINT32_MAX)
        return KW_ERROR_FAILURE;
    const uint32_t length = static_cast<uint32_t>(total);
    unsigned char* env = static_cast<unsigned char*>(std::malloc(length));
    if (env == nullptr)
        return KW_ERROR_FAILURE;
    if (aLength > 0)
        std::memcpy(env + 6 + pad, aData, aLength);
    // Fills bytes 4 and 5 and the padding, and stops exactly where the data begins.
    if (RAND_bytes(env + 4, static_cast<int>(2 + pad)) != 1) {
        std::free(env);
        return KW_ERROR_FAILURE;
    }
    // Keeps four random bits and puts the count below them: 0xA7 with a count of 3 becomes 0x73.
    // This has to precede the sum, which covers byte 5.
    env[5] = static_cast<unsigned char>((env[5] << 4) | pad);
    const uint32_t sum = SumOf(env, length);
    for (int i = 0; i < 4; ++i)
        env[i] = static_cast<unsigned char>(sum >> (8 * i));

    const uint32_t blocks = length / kBlock;
    bool ok = OneBlock(m_pEncrypt, env);
    // For three blocks, block 2 is mixed with enciphered block 0, then block 1 with enciphered
    // block 2. A single block skips the loop, and stopping at 1 keeps the unsigned index from
    // wrapping.
    for (uint32_t i = blocks - 1; ok && i >= 1; --i) {
        const unsigned char* chain = (i == blocks - 1) ? env : env + (i + 1) * kBlock;
        XorBlock(env + i * kBlock, chain);
        ok = OneBlock(m_pEncrypt, env + i * kBlock);
    }
    if (!ok) {
        std::free(env);
        return KW_ERROR_FAILURE;
    }
    aOut = env;
    aOutLength = length;
    return KW_OK;
}

int CDataBlockEncryptor::Decrypt(unsigned char* aData, uint32_t aLength, unsigned char*& aOut, uint32_t& aOutLength)
{
    if (m_pDecrypt == nullptr || aData == nullptr || aLength < kBlock || aLength % kBlock != 0)
        return KW_ERROR_FAILURE;
    const uint32_t blocks = aLength / kBlock;
    // Ascending, so the block after the one being decrypted is still as received.
    for (uint32_t i = 1; i < blocks; ++i) {
        unsigned char* block = aData + i * kBlock;
        if (!OneBlock(m_pDecrypt, block))
            return KW_ERROR_FAILURE;
        // Deciphering comes before the XOR, the reverse of Encrypt. Block 0 is left until after
        // the loop because the last block needs it as received.
        XorBlock(block, (i == blocks - 1) ? aData : block + kBlock);
    }
    if (!OneBlock(m_pDecrypt, aData))
        return KW_ERROR_FAILURE;

    const uint32_t pad = aData[5] & 0x0F;
    // A one-block envelope has room for a count of at most 10. A larger one would make the
    // subtraction below wrap to a huge length.
    if (uint64_t(pad) + 6 > aLength)
        return KW_ERROR_FAILURE;
    const uint32_t dataLength = aLength - pad - 6;
    const uint32_t stored =
        uint32_t(aData[0]) | uint32_t(aData[1]) << 8 | uint32_t(aData[2]) << 16 | uint32_t(aData[3]) << 24;
    if (stored != SumOf(aData, aLength))
        return KW_ERROR_FAILURE;
    // malloc(0) may return null, which would look like a lack of memory, so empty data gets a
    // one-byte buffer.
    unsigned char* out = static_cast<unsigned char*>(std::malloc(dataLength > 0 ? dataLength : 1));
    if (out == nullptr)
        return KW_ERROR_FAILURE;
    if (dataLength > 0)
        std::memcpy(out, aData + 6 + pad, dataLength);
    aOut = out;
    aOutLength = dataLength;
    return KW_OK;
}

void CDataBlockEncryptor::Free(void* aBuffer)
{
    // Matches the malloc in Encrypt and Decrypt; their buffers must not be released with delete.
    std::free(aBuffer);
}
