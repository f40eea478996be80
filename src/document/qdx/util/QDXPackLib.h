#pragma once
// The packing library kwpack, bound as CQDXJpegLib binds kwjpeg, and the engine's packed stream over it:
// the packed bytes, then u32 packed length and u32 unpacked length.
#include "KwPlatformTypes.h"

// A packed stream may claim at most this much unpacked; more is taken as damage.
constexpr DWORD kQDXMaxUnpackedBytes = 48u * 1024u * 1024u;

class CQDXPackLib
{
public:
    explicit CQDXPackLib(const char* aName = "kwpack.dll");
    CQDXPackLib(const CQDXPackLib&) = delete;
    CQDXPackLib& operator=(const CQDXPackLib&) = delete;
    ~CQDXPackLib();

    void SetLibraryName(const char* aName);
    bool Load();
    void Unload();

    int Compress(const BYTE* aIn, int aLength, BYTE* aOut, int* aOutLength);
    int Decompress(const BYTE* aIn, int aLength, BYTE* aOut, int* aOutLength);
    // A packed stream (QDXAlloc memory), or null when packing gains nothing or fails.
    BYTE* CompressBuffer(const BYTE* aIn, DWORD aLength, DWORD* aOutLength);
    // The unpacked bytes (QDXAlloc memory), or null for a damaged stream.
    BYTE* DecompressBuffer(const BYTE* aIn, DWORD aLength, DWORD* aOutLength);

    static CQDXPackLib& Shared();

private:
    typedef int (*PackFn)(const BYTE*, int, BYTE*, int*);

    char* m_pName = nullptr;
    HMODULE m_hModule = nullptr;
    PackFn m_pCompress = nullptr;
    PackFn m_pDecompress = nullptr;
};
