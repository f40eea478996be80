#pragma once
// Buffer encryption with AES and the MD5 calls, over libcrypto. The media base library carries its own build of
// this source and exports the same names; each takes its work block from its own default memory pool.
//
// Zr_CryptoEncrypt frames block-mode data as [length, 4 bytes little-endian][data][zeros to a multiple of 16] and
// encrypts it with AES-CBC; decryption gives back the data and its length. The stream mode is 128-bit OFB: the same
// call encrypts and decrypts, and the output is as long as the input. The initialisation vector is fixed (the frame
// format has no room for one), so equal plain texts under one key give equal cipher texts: this is a framing for
// small payloads, not a confidential channel.
//
// Any thread; no shared state.
// The MD5 calls keep libcrypto's own context record, whose functions that library keeps only for compatibility.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/md5.h>

#include <cstddef>
#include <cstdint>

// Exported by both libraries that carry this source.
#define ZR_CRYPTO_EXPORT __attribute__((visibility("default")))

extern "C" {
// 1 on success, 0 on failure (the output is then undefined). Refused: a null data, key, output or output-length
// pointer, a key that is not 16, 24 or 32 bytes, a negative length or one too large to frame, a block-mode
// cipher text that is not a positive multiple of 16 bytes, and a decrypted length word that does not fit.
// The output must hold the input length rounded up past 4 bytes to a multiple of 16 (block encryption) or the
// input length (decryption and stream mode).
ZR_CRYPTO_EXPORT int Zr_CryptoEncrypt(const void* aData, int32_t aLength, const void* aKey, int32_t aKeyLength,
                                      int aEncrypt, void* aOut, int32_t* aOutLength, int aStream);

// Each as the libcrypto function of the same name without the prefix.
ZR_CRYPTO_EXPORT MD5_CTX* Zr_MD5Init(MD5_CTX* aContext);
ZR_CRYPTO_EXPORT int Zr_MD5Update(MD5_CTX* aContext, const void* aData, size_t aLength);
ZR_CRYPTO_EXPORT int Zr_MD5Final(unsigned char* aDigest, MD5_CTX* aContext);
ZR_CRYPTO_EXPORT void Zr_MD5Transform(MD5_CTX* aContext, const unsigned char* aBlock);
ZR_CRYPTO_EXPORT unsigned char* Zr_MD5(const unsigned char* aData, size_t aLength, unsigned char* aDigest);
}
