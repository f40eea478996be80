#pragma once
// Encryption of conference data and keyed and plain digests, over libcrypto.
//
// KwCryptoEncrypt keeps no state between calls and may run on any number of threads at once. Every participant
// of a conference uses the same fixed initialisation vector, so both modes stay as the other clients speak them.
#include <cstdint>

#include "KwSecurityExport.h"

// Digest types of KwHmac and KwSha.
constexpr int KW_DIGEST_SHA1 = 1;
constexpr int KW_DIGEST_SHA256 = 2;
constexpr int KW_DIGEST_SHA512 = 3;

extern "C" {
// Encrypts or decrypts aInLength bytes of aIn into aOut (the caller's buffer of aOutSize bytes) with AES under a
// key of 16, 24 or 32 bytes.
//
// aMode non-zero, the stream mode: aOut is aIn XORed with the AES output-feedback key stream from the fixed
// vector; both directions are the same operation and *aOutLength is aInLength.
// aMode 0, the block mode: encrypting (aEncrypt non-zero) writes AES-CBC from the fixed vector over the 4-byte
// little-endian length, the data and zero bytes up to a multiple of 16, so *aOutLength is aInLength + 4 rounded
// up to 16. Decrypting takes such a buffer (a multiple of 16 bytes, at least 16) and leaves the data at the start
// of aOut, *aOutLength its length.
//
// aIn and aOut may be the same buffer. Results: 0; 10005 for a null input, key, output or length pointer; 10008
// for a negative input length, a key length other than 16, 24 or 32, or an output buffer smaller than the
// result needs (which is the input length, or the block size when encrypting in the block mode); 10001 when
// block-mode decryption meets a bad length or a bad embedded length (*aOutLength then holds that embedded length)
// or libcrypto fails.
KW_SECURITY_EXPORT int KwCryptoEncrypt(const unsigned char* aIn, int aInLength, const unsigned char* aKey,
                                       int aKeyLength, int aEncrypt, unsigned char* aOut, int* aOutLength, int aMode,
                                       int aOutSize);

// HMAC of aData under aKey with the digest aType (KW_DIGEST_*), written to aOut, or to a buffer of the library
// when aOut is null (valid until the next such call: callers on several threads give their own). The digest is
// 20, 32 or 64 bytes; its length goes to *aOutLength when given. Returns the buffer written, or null (nothing
// computed) for another type, a negative length or a null pointer with a length.
KW_SECURITY_EXPORT unsigned char* KwHmac(int aType, const unsigned char* aKey, int aKeyLength,
                                         const unsigned char* aData, int aDataLength, unsigned char* aOut,
                                         unsigned int* aOutLength);

// The digest aType of aData, written to aOut or to a buffer of the library as KwHmac does. Returns the buffer
// written, or null for another type, a negative length or a null pointer with a length.
KW_SECURITY_EXPORT unsigned char* KwSha(int aType, const unsigned char* aData, int aDataLength, unsigned char* aOut);
}
