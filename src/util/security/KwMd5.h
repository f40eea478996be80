#pragma once
// MD5 with the interface of RFC 1321. The context belongs to its caller; nothing is shared between calls, so
// any number of threads may hash at once.
//
// MD5 has the same name and calling convention as libcrypto's one-shot function (size_t length, digest
// returned), so a program that links both gets the same result whichever the loader binds.
#include <cstddef>
#include <cstdint>

#include "KwSecurityExport.h"

struct KwMD5Context
{
    uint32_t state[4]; // A, B, C, D
    uint32_t count[2]; // bits hashed so far, low word first
    unsigned char buffer[64]; // the pending part of a block
};

extern "C" {
KW_SECURITY_EXPORT void MD5Init(KwMD5Context* aContext);
// A null input hashes nothing.
KW_SECURITY_EXPORT void MD5Update(KwMD5Context* aContext, const unsigned char* aInput, unsigned int aLength);
// Pads, appends the bit count and writes the 16-byte digest; the context is wiped afterwards.
KW_SECURITY_EXPORT void MD5Final(unsigned char aDigest[16], KwMD5Context* aContext);
// The compression function over one 64-byte block.
KW_SECURITY_EXPORT void MD5Transform(uint32_t aState[4], const unsigned char aBlock[64]);
// The digest of a buffer, written to aDigest, which is returned; null (nothing written) for a null digest
// buffer, or a null input with a length.
KW_SECURITY_EXPORT unsigned char* MD5(const unsigned char* aInput, size_t aLength, unsigned char* aDigest);
}
