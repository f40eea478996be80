#pragma once
// Encrypts a buffer of any length into a self-checking envelope under an AES-128 key, so that a wrong key or
// damaged data is found on decryption (by a 32-bit checksum, with high probability). Envelope, before
// encryption, for L data bytes:
//
//   0      4  CheckSum of bytes 4 to the end, little-endian
//   4      1  random
//   5      1  high 4 bits random, low 4 bits the padding count P = 15 - ((L + 5) mod 16)
//   6      P  random padding
//   6 + P  L  the data
//
// Block 0 is enciphered alone; then, from the last block down to block 1, each block is XORed with the block
// after it as already enciphered (block 0 for the last) and enciphered. The random bytes come from the operating
// system's generator.
//
// One thread at a time. Copying copies the keys.
#include <cstdint>

#include "KwSecurityExport.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

class KW_SECURITY_EXPORT CDataBlockEncryptor
{
public:
    CDataBlockEncryptor();
    CDataBlockEncryptor(const CDataBlockEncryptor& aOther);
    CDataBlockEncryptor& operator=(const CDataBlockEncryptor& aOther);
    ~CDataBlockEncryptor();

    // Uses the 16 bytes as the AES-128 key and marks it set.
    void SetKey(const unsigned char aKey[16]);
    // Clears the mark only: the key stays usable by Encrypt and Decrypt, which do not look at it.
    void UnsetKey() { m_bKeySet = false; }
    bool IsKeySet() const { return m_bKeySet; }

    // Hands out a new buffer (release it with Free) holding the envelope of aLength bytes of aData, and its
    // length, a multiple of 16. 0, or 10001 when no key was ever given, aData is null with a length, or memory
    // or random bytes cannot be had (nothing is handed out then).
    int Encrypt(const unsigned char* aData, uint32_t aLength, unsigned char*& aOut, uint32_t& aOutLength);
    // Decrypts aLength bytes of aData in place (they are destroyed), checks the envelope and hands out a new
    // buffer (release it with Free) with the data and its length. 10001, nothing handed out, for a null input, a
    // length below 16 or not a multiple of 16, a padding count that does not fit, a checksum mismatch (a wrong
    // key or changed bytes), no key ever given, or no memory.
    [[nodiscard]] int Decrypt(unsigned char* aData, uint32_t aLength, unsigned char*& aOut, uint32_t& aOutLength);
    // Releases a buffer of Encrypt or Decrypt; null is ignored.
    static void Free(void* aBuffer);

private:
    EVP_CIPHER_CTX* m_pEncrypt;
    EVP_CIPHER_CTX* m_pDecrypt;
    bool m_bKeySet;
};
