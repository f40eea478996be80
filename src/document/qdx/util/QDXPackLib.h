#pragma once
// The packing library kwpack, bound as CQDXJpegLib binds kwjpeg, and the engine's packed stream over it:
// the packed bytes, then u32 packed length and u32 unpacked length.
#include "util/QDXLibraryBinding.h"

// A packed stream may claim at most this much unpacked; more is taken as damage.
constexpr DWORD kQDXMaxUnpackedBytes = 48u * 1024u * 1024u;

class CQDXPackLib : public CQDXLibraryBinding
{
public:
    explicit CQDXPackLib(const char* aName = "kwpack.dll");
    ~CQDXPackLib() override;

    int Compress(const BYTE* aIn, int aLength, BYTE* aOut, int* aOutLength);
    int Decompress(const BYTE* aIn, int aLength, BYTE* aOut, int* aOutLength);
    // A packed stream (QDXAlloc memory), or null when packing gains nothing or fails.
    BYTE* CompressBuffer(const BYTE* aIn, DWORD aLength, DWORD* aOutLength);
    // The unpacked bytes (QDXAlloc memory), or null for a damaged stream.
    BYTE* DecompressBuffer(const BYTE* aIn, DWORD aLength, DWORD* aOutLength);

    static CQDXPackLib& Shared();

private:
    bool BindEntries() override;
    void ClearEntries() override;

    typedef int (*PackFn)(const BYTE*, int, BYTE*, int*);

    PackFn m_pCompress = nullptr;
    PackFn m_pDecompress = nullptr;
};
