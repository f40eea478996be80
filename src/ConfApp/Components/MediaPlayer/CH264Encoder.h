#pragma once
// The media player's H.264 encoder: one object of the outside encoder library. Used by one thread at a time (the
// streaming thread that delivers the file owner's pictures); no lock.
#include "KwPlatformTypes.h"

class IZrH264Encoder;

class CH264Encoder
{
public:
    CH264Encoder() = default;
    ~CH264Encoder();
    CH264Encoder(const CH264Encoder&) = delete;
    CH264Encoder& operator=(const CH264Encoder&) = delete;

    // False (with its log line) when an encoder is open already, or cannot be made or initialised; an encoder that
    // made it past creation is kept until Close.
    bool Open(int aWidth, int aHeight, int aFramesPerSecond, int aBitRate);
    // One RGB24 picture of the opened size; aLength is not passed on. The output belongs to the encoder until its
    // next call; *aKey 1 for a key frame. On failure the output is null and 0.
    bool Encode(const BYTE* aPicture, int aLength, BYTE** aOut, int* aOutLength, BYTE* aKey);
    // The next picture becomes a key frame.
    void Reset();
    void Close();

private:
    IZrH264Encoder* m_encoder = nullptr;
};
