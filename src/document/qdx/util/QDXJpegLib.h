#pragma once
// The JPEG codec library kwjpeg, bound by name from the program's folder on first use; a missing library is looked
// for again at every call, and each call then answers -1. User-interface thread.
#include "util/QDXLibraryBinding.h"

class CQDXJpegLib : public CQDXLibraryBinding
{
public:
    explicit CQDXJpegLib(const char* aName = "kwjpeg.dll");
    ~CQDXJpegLib() override;

    int BMPtoJPEG(const BYTE* aDib, int aLength, int aQuality, BYTE** aOut, int* aOutLength);
    int JPEGtoBMP(const BYTE* aJpeg, int aLength, BYTE** aOut, int* aOutLength);
    void FreeMemory(void* aBuffer);

    // The engine's own instance, for the whole time the library is loaded.
    static CQDXJpegLib& Shared();

private:
    bool BindEntries() override;
    void ClearEntries() override;

    typedef int (*ToJpegFn)(const BYTE*, int, int, BYTE**, int*);
    typedef int (*ToBmpFn)(const BYTE*, int, BYTE**, int*);
    typedef void (*FreeFn)(void*);

    ToJpegFn m_pBMPtoJPEG = nullptr;
    ToBmpFn m_pJPEGtoBMP = nullptr;
    FreeFn m_pFreeMemory = nullptr;
    FARPROC m_pGetJpegInfo = nullptr;
    FARPROC m_pScaleJpeg = nullptr;
    FARPROC m_pBreakJpeg = nullptr;
};
