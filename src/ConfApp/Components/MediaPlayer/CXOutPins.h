#pragma once
// The demultiplexer's output pins: pictures (RGB24, top row first) and sound (16-bit PCM) pulled from the
// CXSplitter by each pin's worker thread, with times from the first sample after a start. The video pin seeks the
// graph; the audio pin does so only in a file without video. A seek flushes and stops both workers, moves the file
// and starts them again.
#include "KwDshowBase.h"

class CXSplitter;

class CXOutPin : public CSourceStream, public CSourceSeeking
{
public:
    CXOutPin(HRESULT* aResult, CXSplitter* aSplitter, LPCWSTR aPinName, bool aVideo);
    ~CXOutPin() override;
    KW_DECLARE_IUNKNOWN(CSourceStream)
    HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) override;

    HRESULT DecideBufferSize(CMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aRequest) override;
    HRESULT FillBuffer(IMediaSample* aSample) override;
    HRESULT OnThreadStartPlay() override;

    // A seek of the graph while this pin's worker runs: flushes and stops it, with the new start.
    void Halt(REFERENCE_TIME aStart);

protected:
    HRESULT ChangeStop() override { return S_OK; }
    HRESULT ChangeRate() override { return S_OK; }
    // Halts this pin and, for the video pin, the audio pin; seeks; starts both again.
    HRESULT SeekBoth();

    CXSplitter* m_splitter;
    const bool m_video;
    LONG m_bufferSize = 0;
    bool m_first = true;
    REFERENCE_TIME m_timeBase = 0;
    std::recursive_mutex m_seekLock;
};

class CXVideoOutPin : public CXOutPin
{
public:
    CXVideoOutPin(HRESULT* aResult, CXSplitter* aSplitter);
    using CSourceStream::GetMediaType;
    HRESULT GetMediaType(CMediaType* aType) override;
    HRESULT OnThreadCreate() override;
    HRESULT OnThreadDestroy() override;

protected:
    HRESULT ChangeStart() override;
};

class CXAudioOutPin : public CXOutPin
{
public:
    CXAudioOutPin(HRESULT* aResult, CXSplitter* aSplitter);
    using CSourceStream::GetMediaType;
    HRESULT GetMediaType(CMediaType* aType) override;

protected:
    HRESULT ChangeStart() override;
};
