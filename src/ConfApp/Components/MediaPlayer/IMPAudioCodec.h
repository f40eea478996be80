#pragma once
// The media player's sound codec: the Windows Media audio encoder or decoder object behind one interface.
#include "KwPlatformTypes.h"

// Receives the encoder's compressed blocks, on the thread that called Encode.
class IAudioEncoderSink
{
public:
    virtual void OnEncodedAudio(const BYTE* aData, DWORD aLength, LONGLONG aTime) = 0;

protected:
    ~IAudioEncoderSink() = default;
};

class IMPAudioCodec
{
public:
    virtual ~IMPAudioCodec() = default;
    // Encoder: channels, bits and rate in; tag, block align, bytes a second and the codec data (owned by the
    // codec) out. Decoder: all eight in.
    virtual bool Open(WORD* aFormatTag, WORD* aChannels, WORD* aBitsPerSample, DWORD* aSamplesPerSec, WORD* aBlockAlign,
                      DWORD* aAvgBytesPerSec, BYTE** aCodecData, DWORD* aCodecDataLength) = 0;
    virtual bool Encode(const BYTE* aData, DWORD aLength, LONGLONG aTime) = 0;
    // The output stays valid until the next call; left as the caller set it when there is nothing yet.
    virtual bool Decode(const BYTE* aData, DWORD aLength, BYTE** aOutput, DWORD* aOutputLength) = 0;
    virtual bool Discontinuity() = 0;
    virtual void Close() = 0;
};

// Non-zero aEncode: an encoder whose blocks go to aSink; 0: a decoder. Null when memory runs out.
IMPAudioCodec* CreateAudioCodec(int aEncode, IAudioEncoderSink* aSink);
