#pragma once
// The JPEG codec library kwjpeg ("kwjpeg.dll"): BMPtoJPEG, JPEGtoBMP and FreeMemory required; GetJpegInfo,
// ScaleJpeg and BreakJpeg bound when present and never called. -1 when it cannot be bound.
#include "CDsCodecLib.h"

class CJpegLib : public CDsCodecLib
{
public:
    CJpegLib();
    int BMPtoJPEG(const uint8_t* aDib, int aLength, int aQuality, uint8_t** aOut, int* aOutLength);
    int JPEGtoBMP(const uint8_t* aJpeg, int aLength, uint8_t** aOut, int* aOutLength);
    void FreeMemory(void* aBuffer);
    // Encodes and writes the file in one block; the encoder's result (-1 unbound).
    int SaveAsFile(const uint8_t* aDib, int aLength, const char* aPath, int aQuality);
};

CJpegLib& DsPageJpegLib();
CJpegLib& DsImportJpegLib();
