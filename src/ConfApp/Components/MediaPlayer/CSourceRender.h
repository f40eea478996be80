#pragma once
// The file reader's catching renderers: they take only RGB24 pictures (CSourceVideoRender) or PCM sound
// (CSourceAudioRender), report every accepted format, and hand each sample of a start time not below zero to the
// reader at that time; ends of stream and finished flushes are reported too.
#include "IStreamRenderSink.h"
#include "KwDshowBase.h"

extern const CLSID CLSID_SourceRender;

class CSourceVideoRender : public CBaseRenderer
{
public:
    explicit CSourceVideoRender(IStreamRenderSink* aSink);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override;
    HRESULT DoRenderSample(IMediaSample* aSample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;

private:
    IStreamRenderSink* m_sink;
};

class CSourceAudioRender : public CBaseRenderer
{
public:
    explicit CSourceAudioRender(IStreamRenderSink* aSink);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override;
    HRESULT DoRenderSample(IMediaSample* aSample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;

private:
    IStreamRenderSink* m_sink;
};
