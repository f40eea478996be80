#pragma once
// What the shared-data test programs (both roles of sdprobe, sdpeer) and their tests share: events on standard
// output, one per line, the digest of delivered bytes, and the byte pattern of a shared block.
#include <cstdio>
#include <string>

#include <openssl/evp.h>

inline void SdProbeSay(const std::string& aLine)
{
    fprintf(stdout, "%s\n", aLine.c_str());
    fflush(stdout);
}

inline std::string SdProbeSha256Hex(const std::string& aBytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(aBytes.data(), aBytes.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// The bytes of a shared block of aLength made from aSeed.
inline std::string SdProbePattern(unsigned aLength, unsigned aSeed)
{
    std::string bytes(aLength, '\0');
    for (unsigned i = 0; i < aLength; ++i)
        bytes[i] = (char)((i * 31 + aSeed * 7 + (i >> 9)) & 0xFF);
    return bytes;
}
