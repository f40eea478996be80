#pragma once
// The media player's video codec: the H.264 encoder with the scaling of the file owner's pictures to the meeting's
// picture size, or the H.264 decoder. The mode is fixed at construction. Used by one thread at a time; no lock.
#include "KwPlatformTypes.h"

class CH264Encoder;
class CH264Decoder;
struct ZrPixmap;

class CVideoCodec
{
public:
    explicit CVideoCodec(bool aIsEncoder);
    ~CVideoCodec();
    CVideoCodec(const CVideoCodec&) = delete;
    CVideoCodec& operator=(const CVideoCodec&) = delete;

    // Encoder: pictures of the source size (a negative height is a top-down picture) are scaled to the destination
    // size before coding. Decoder: the arguments are not read.
    bool Open(int aSrcWidth, int aSrcHeight, int aDstWidth, int aDstHeight, int aFramesPerSecond, int aBitRate);
    bool Encode(const BYTE* aPicture, int aLength, BYTE** aOut, int* aOutLength, BYTE* aKey);
    bool Decode(const BYTE* aData, int aLength, BYTE** aOut, int* aOutLength, int* aWidth, int* aHeight);
    // Encoder: the next picture becomes a key frame (after the reader's video was flushed).
    void Reset();
    void Close();

private:
    const bool m_isEncoder;
    CH264Encoder* m_encoder = nullptr;
    CH264Decoder* m_decoder = nullptr;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
    // Only when the sizes differ.
    ZrPixmap* m_dstPicture = nullptr;
};
