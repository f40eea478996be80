#pragma once
// The PNG codec library kwpng ("kwpng.dll"): BMPtoPNG, PNGtoBMP and FreeMemory, all required. -1 when it cannot be
// bound.
#include "CDsCodecLib.h"

class CPngLib : public CDsCodecLib
{
public:
    CPngLib();
    int BMPtoPNG(const uint8_t* aDib, int aLength, uint8_t** aOut, int* aOutLength);
    int PNGtoBMP(const uint8_t* aPng, int aLength, uint8_t** aOut, int* aOutLength);
    void FreeMemory(void* aBuffer);
    // Encodes and writes the file in one block; always -1 (its caller does not look).
    int SaveAsFile(const uint8_t* aDib, int aLength, const char* aPath);
};

CPngLib& DsPngLib();
