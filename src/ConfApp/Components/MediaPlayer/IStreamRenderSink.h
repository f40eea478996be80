#pragma once
// What the file reader's catching renderers report to the reader: the accepted formats (while the graph is
// connected) and every sample, end of stream and finished flush (on the graph's streaming threads).
#include "KwPlatformTypes.h"

class IStreamRenderSink
{
public:
    virtual ~IStreamRenderSink() = default;
    virtual void OnVideoFormat(int aWidth, int aHeight, int aBitCount) = 0;
    virtual void OnVideoSample(const BYTE* aData, int aLength, LONGLONG aStartTime) = 0;
    virtual void OnAudioFormat(WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec) = 0;
    virtual void OnAudioSample(const BYTE* aData, int aLength, LONGLONG aStartTime) = 0;
    virtual void OnVideoEndOfStream() = 0;
    virtual void OnAudioEndOfStream() = 0;
    virtual void OnVideoEndFlush() = 0;
    virtual void OnAudioEndFlush() = 0;
};
