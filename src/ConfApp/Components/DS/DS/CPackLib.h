#pragma once
// The packing library kwpack ("kwpack.dll"): Compress and Decompress, -1 when it cannot be bound.
#include "CDsCodecLib.h"

class CPackLib : public CDsCodecLib
{
public:
    CPackLib();
    // aLength holds the destination's capacity before, the packed or unpacked length after.
    int Compress(const uint8_t* aSource, int aSourceLength, uint8_t* aDestination, int* aLength);
    int Decompress(const uint8_t* aSource, int aSourceLength, uint8_t* aDestination, int* aLength);
    bool IsAvailable() { return Bind(); }
};

// The loaders of the page archives and page views, and those of the page import events.
CPackLib& DsPagePackLib();
CPackLib& DsImportPackLib();
