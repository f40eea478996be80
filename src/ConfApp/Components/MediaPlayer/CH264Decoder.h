#pragma once
// The media player's H.264 decoder: one object of the outside decoder library. Used by one thread at a time (the
// render's video pin thread); no lock.
#include "KwPlatformTypes.h"

class IZrH264Decoder;

class CH264Decoder
{
public:
    CH264Decoder() = default;
    ~CH264Decoder();
    CH264Decoder(const CH264Decoder&) = delete;
    CH264Decoder& operator=(const CH264Decoder&) = delete;

    bool Open();
    // One coded frame in; an RGB24 picture (owned by the decoder until its next call) and its size out.
    bool Decode(const BYTE* aData, int aLength, BYTE** aOut, int* aOutLength, int* aWidth, int* aHeight);
    void Close();

private:
    IZrH264Decoder* m_decoder = nullptr;
};
