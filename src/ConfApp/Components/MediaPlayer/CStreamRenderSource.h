#pragma once
// The render graph's push source: a video pin and an audio pin (each only when the stream has it) that pull
// decoded frames from the sample provider and stamp them from the first frame after a start.
#include "ISampleProvider.h"
#include "KwDshowBase.h"

class CRenderOutPin;

extern const CLSID CLSID_StreamRenderSource;

class CStreamRenderSource : public CSource
{
public:
    explicit CStreamRenderSource(ISampleProvider* aProvider);
    ~CStreamRenderSource() override;

    bool CreateVideoPin(int aWidth, int aHeight);
    bool CreateAudioPin(WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec);
    // Flushes and stops each running pin (audio first) with the new start, empties the queues, starts them again.
    void Seek(LONGLONG aMilliseconds);

private:
    ISampleProvider* m_provider;
    CRenderOutPin* m_videoPin = nullptr;
    CRenderOutPin* m_audioPin = nullptr;
};

class CRenderOutPin : public CSourceStream
{
public:
    CRenderOutPin(HRESULT* aResult, CStreamRenderSource* aFilter, ISampleProvider* aProvider, bool aVideo);
    ~CRenderOutPin() override;

    using CSourceStream::GetMediaType;
    HRESULT GetMediaType(CMediaType* aType) override;
    HRESULT DecideBufferSize(CMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aRequest) override;
    HRESULT FillBuffer(IMediaSample* aSample) override;
    HRESULT OnThreadStartPlay() override;
    HRESULT OnThreadDestroy() override;

    void SetVideoFormat(int aWidth, int aHeight);
    void SetAudioFormat(WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec);
    // The seek's first half: flushed and stopped, to start at aStart.
    void Halt(REFERENCE_TIME aStart);

private:
    ISampleProvider* m_provider;
    const bool m_video;
    int m_width = 0;
    int m_height = 0;
    WORD m_channels = 0;
    WORD m_bits = 0;
    DWORD m_rate = 0;
    LONG m_bufferSize = 0;
    bool m_first = true;
    REFERENCE_TIME m_timeBase = 0;
    REFERENCE_TIME m_start = 0;
};
