#pragma once
// The header of a Flash movie (SWF): uncompressed ("FWS") or zlib-compressed after the first 8 bytes ("CWS"); LZMA
// ("ZWS") is refused. Reads only the bytes it needs. Any thread; no state.
#include <cstddef>
#include <cstdint>

#define KW_FLASH_EXPORT __attribute__((visibility("default")))

struct KwSwfHeader
{
    int m_version;
    uint32_t m_fileLength; // uncompressed, as the header says
    int m_width; // pixels (the frame rectangle's twips / 20)
    int m_height;
    double m_frameRate; // pictures a second
    int m_frameCount;
};

enum
{
    kKwSwfOk = 0,
    kKwSwfNotSwf = 1, // no signature, or cut before the frame count
    kKwSwfUnsupported = 2, // LZMA compression
    kKwSwfDamaged = 3, // a compressed header that does not inflate
};

KW_FLASH_EXPORT int KwReadSwfHeader(const uint8_t* aData, size_t aSize, KwSwfHeader* aHeader);
