#pragma once
// What the render graph's output pins pull their samples from, on each pin's worker thread.
#include "KwPlatformTypes.h"

class ISampleProvider
{
public:
    // *aLength: in, the room at *aBuffer; out, the bytes given (0: a frame that did not decode). False ends the
    // pin's stream.
    virtual bool RequestVideoSample(LONGLONG* aTimeStamp, BYTE** aBuffer, int* aLength) = 0;
    virtual bool RequestAudioSample(LONGLONG* aTimeStamp, BYTE** aBuffer, int* aLength) = 0;
    virtual void ClearQueues() = 0;

protected:
    ~ISampleProvider() = default;
};
