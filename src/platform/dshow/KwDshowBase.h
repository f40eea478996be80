#pragma once
// The base classes under the filters: reference counting, a sample with its one-buffer allocator, input and
// output pins, the filter with its state, the push source whose output pins each run a worker thread, source
// seeking, and the renderer that hands each sample over at its time on the monotonic clock.
//
// Objects start with one reference, held by their maker. Pins live inside their filter and count its references.
// A filter's state changes come from the graph's thread; samples, end of stream and flushes from the upstream
// pin's thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwDshowGraph.h"

// The IUnknown of a class that joins a base's reference count: the three calls go to the base's.
#define KW_DECLARE_IUNKNOWN(aBase)                               \
    HRESULT QueryInterface(REFIID aIid, void** aObject) override \
    {                                                            \
        return aBase::QueryInterface(aIid, aObject);             \
    }                                                            \
    ULONG AddRef() override                                      \
    {                                                            \
        return aBase::AddRef();                                  \
    }                                                            \
    ULONG Release() override                                     \
    {                                                            \
        return aBase::Release();                                 \
    }

// A filled copy of a type; frees its format block.
class KW_DSHOW_EXPORT CMediaType : public AM_MEDIA_TYPE
{
public:
    CMediaType();
    CMediaType(const CMediaType& aOther);
    CMediaType& operator=(const CMediaType& aOther);
    ~CMediaType();
    void Set(const AM_MEDIA_TYPE& aType);
    // A zeroed format block of aSize bytes; null when it cannot be had.
    BYTE* AllocFormat(ULONG aSize);
    void Clear();
};

// One buffer, handed out again and again: the pins deliver synchronously.
class KW_DSHOW_EXPORT CMediaSample : public IMediaSample
{
public:
    explicit CMediaSample(LONG aSize);
    ~CMediaSample() override;
    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetPointer(BYTE** aBuffer) override;
    LONG GetSize() override { return m_size; }
    HRESULT GetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aEnd) override;
    HRESULT SetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aEnd) override;
    LONG GetActualDataLength() override { return m_length; }
    HRESULT SetActualDataLength(LONG aLength) override;
    bool IsReady() const { return m_buffer != nullptr || m_size == 0; }

private:
    std::atomic<LONG> m_ref{1};
    BYTE* m_buffer = nullptr;
    LONG m_size;
    LONG m_length = 0;
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_end = 0;
    bool m_timed = false;
};

class KW_DSHOW_EXPORT CMemAllocator
{
public:
    ~CMemAllocator();
    // One buffer of the asked size; aActual says what was granted (nothing when the memory cannot be had).
    HRESULT SetProperties(const ALLOCATOR_PROPERTIES* aRequest, ALLOCATOR_PROPERTIES* aActual);
    // Null before SetProperties; AddRef'ed.
    CMediaSample* GetBuffer();

private:
    CMediaSample* m_sample = nullptr;
};

class CBaseFilter;

class KW_DSHOW_EXPORT CBasePin : public IPin
{
public:
    CBasePin(CBaseFilter* aFilter, LPCWSTR aName, PIN_DIRECTION aDirection);
    ~CBasePin() override;
    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    virtual HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject);

    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** aPin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* aType) override;
    HRESULT QueryFilter(IBaseFilter** aFilter) override;
    HRESULT QueryDirection(PIN_DIRECTION* aDirection) override;
    HRESULT GetMediaType(int aIndex, AM_MEDIA_TYPE* aType) override;
    HRESULT NewSegment(REFERENCE_TIME aStart, REFERENCE_TIME aStop, double aRate) override;

    // S_OK for a type the pin takes or offers.
    virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) = 0;
    // The aIndex-th type offered; S_FALSE past the last (none by default).
    virtual HRESULT GetMediaType(int aIndex, CMediaType* aType);
    virtual HRESULT SetMediaType(const CMediaType& aType);
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

    bool IsConnected() const { return m_connected != nullptr; }
    IPin* GetConnected() const { return m_connected; }
    const CMediaType& CurrentMediaType() const { return m_mt; }
    const std::u16string& Name() const { return m_name; }

protected:
    CBaseFilter* m_pFilter;
    std::u16string m_name;
    PIN_DIRECTION m_direction;
    IPin* m_connected = nullptr;
    CMediaType m_mt;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0;
    double m_dRate = 1.0;
};

class KW_DSHOW_EXPORT CBaseOutputPin : public CBasePin
{
public:
    CBaseOutputPin(CBaseFilter* aFilter, LPCWSTR aName);
    ~CBaseOutputPin() override;
    HRESULT Connect(IPin* aReceiver, const AM_MEDIA_TYPE* aType) override;
    HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT Disconnect() override;
    HRESULT EndOfStream() override { return E_UNEXPECTED; }
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }
    HRESULT Receive(IMediaSample*) override { return E_UNEXPECTED; }

    virtual HRESULT DecideBufferSize(CMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aRequest) = 0;
    // AddRef'ed; VFW_E_NOT_CONNECTED.
    HRESULT GetDeliveryBuffer(IMediaSample** aSample);
    HRESULT Deliver(IMediaSample* aSample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME aStart, REFERENCE_TIME aStop, double aRate);

protected:
    CMemAllocator* m_allocator = nullptr;
};

class KW_DSHOW_EXPORT CBaseInputPin : public CBasePin
{
public:
    CBaseInputPin(CBaseFilter* aFilter, LPCWSTR aName);
    HRESULT Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT ReceiveConnection(IPin* aConnector, const AM_MEDIA_TYPE* aType) override;
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT Receive(IMediaSample* aSample) override;
    bool IsFlushing() const { return m_flushing; }

protected:
    std::atomic<bool> m_flushing{false};
};

class KW_DSHOW_EXPORT CBaseFilter : public IBaseFilter
{
public:
    explicit CBaseFilter(const CLSID& aClass);
    ~CBaseFilter() override;
    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    virtual HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject);

    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME aStart) override;
    HRESULT GetState(DWORD aMilliseconds, FILTER_STATE* aState) override;
    HRESULT JoinFilterGraph(IFilterGraph* aGraph, LPCWSTR aName) override;

    const CLSID& ClassId() const { return m_class; }
    IFilterGraph* Graph() const { return m_pGraph; }
    FILTER_STATE State() const { return m_State; }
    // Guards the state and the pins' types.
    std::recursive_mutex* StateLock() { return &m_stateLock; }

protected:
    std::recursive_mutex m_stateLock;
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    REFERENCE_TIME m_tStart = 0;
    IFilterGraph* m_pGraph = nullptr;
    std::u16string m_name;

private:
    std::atomic<LONG> m_ref{1};
    CLSID m_class;
};

class CSourceStream;

// A push source: its pins are CSourceStreams that add themselves and are deleted with it.
class KW_DSHOW_EXPORT CSource : public CBaseFilter
{
public:
    explicit CSource(const CLSID& aClass);
    ~CSource() override;
    int GetPinCount() override;
    IPin* GetPin(int aIndex) override;
    void AddPin(CSourceStream* aPin);
    void RemovePin(CSourceStream* aPin);

protected:
    std::vector<CSourceStream*> m_paStreams;
};

// An output pin whose worker thread calls FillBuffer and delivers each sample, from pause until stop.
class KW_DSHOW_EXPORT CSourceStream : public CBaseOutputPin
{
public:
    enum Command
    {
        CMD_INIT,
        CMD_PAUSE,
        CMD_RUN,
        CMD_STOP,
        CMD_EXIT
    };

    // Adds itself to the filter.
    CSourceStream(LPCWSTR aObjectName, HRESULT* aResult, CSource* aFilter, LPCWSTR aPinName);
    ~CSourceStream() override;

    using CBasePin::GetMediaType;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override;
    HRESULT GetMediaType(int aIndex, CMediaType* aType) override;
    // The one type the pin offers.
    virtual HRESULT GetMediaType(CMediaType* aType) = 0;
    // S_OK: deliver; S_FALSE: the stream ended (end of stream is delivered); a failure ends it too.
    virtual HRESULT FillBuffer(IMediaSample* aSample) = 0;
    virtual HRESULT OnThreadCreate() { return S_OK; }
    virtual HRESULT OnThreadDestroy() { return S_OK; }
    virtual HRESULT OnThreadStartPlay() { return S_OK; }

    HRESULT Active() override;
    HRESULT Inactive() override;

    bool ThreadExists() const { return m_thread.joinable(); }
    // The worker's commands, answered before they return.
    HRESULT Init() { return CallWorker(CMD_INIT); }
    HRESULT Exit() { return CallWorker(CMD_EXIT); }
    using CBaseOutputPin::Run;
    HRESULT Run() { return CallWorker(CMD_RUN); }
    HRESULT Pause() { return CallWorker(CMD_PAUSE); }
    HRESULT Stop() { return CallWorker(CMD_STOP); }

protected:
    HRESULT CallWorker(Command aCommand);
    HRESULT DoBufferProcessingLoop();

private:
    void ThreadProc();
    Command GetRequest();
    bool CheckRequest(Command* aCommand);
    void Reply(HRESULT aResult);

    std::thread m_thread;
    std::mutex m_commandLock; // one caller at a time
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_hasCommand = false;
    Command m_command = CMD_INIT;
    bool m_hasReply = false;
    HRESULT m_reply = S_OK;
};

// The seeking part of a source pin: positions and capabilities, with the moves left to the pin.
class KW_DSHOW_EXPORT CSourceSeeking : public IMediaSeeking
{
public:
    explicit CSourceSeeking(std::recursive_mutex* aLock);
    HRESULT GetCapabilities(DWORD* aCapabilities) override;
    HRESULT GetDuration(LONGLONG* aDuration) override;
    HRESULT GetStopPosition(LONGLONG* aStop) override;
    HRESULT GetCurrentPosition(LONGLONG* aCurrent) override;
    HRESULT SetPositions(LONGLONG* aCurrent, DWORD aCurrentFlags, LONGLONG* aStop, DWORD aStopFlags) override;
    HRESULT SetRate(double aRate) override;

protected:
    virtual HRESULT ChangeStart() = 0;
    virtual HRESULT ChangeStop() = 0;
    virtual HRESULT ChangeRate() = 0;

    REFERENCE_TIME m_rtDuration = 0;
    REFERENCE_TIME m_rtStart = 0;
    REFERENCE_TIME m_rtStop = 0;
    double m_dRateSeeking = 1.0;
    DWORD m_dwSeekingCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    std::recursive_mutex* m_pLock;
};

class CBaseRenderer;

class KW_DSHOW_EXPORT CRendererInputPin : public CBaseInputPin
{
public:
    explicit CRendererInputPin(CBaseRenderer* aRenderer);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override;
    HRESULT SetMediaType(const CMediaType& aType) override;
    HRESULT Receive(IMediaSample* aSample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

private:
    CBaseRenderer* m_renderer;
};

// Holds each sample until its start time (stream time + the run's start on the monotonic clock), and while
// paused; a flush or a stop lets it go unrendered. After a flush the stream's time starts again at the present.
class KW_DSHOW_EXPORT CBaseRenderer : public CBaseFilter
{
public:
    CBaseRenderer(const CLSID& aClass, LPCWSTR aName);
    ~CBaseRenderer() override;
    int GetPinCount() override { return 1; }
    IPin* GetPin(int aIndex) override { return aIndex == 0 ? &m_pin : nullptr; }
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME aStart) override;
    // Intermediate while paused without a sample or the end of the stream.
    HRESULT GetState(DWORD aMilliseconds, FILTER_STATE* aState) override;

    virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) = 0;
    virtual HRESULT SetMediaType(const CMediaType&) { return S_OK; }
    virtual HRESULT DoRenderSample(IMediaSample* aSample) = 0;
    virtual HRESULT Receive(IMediaSample* aSample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    bool IsEndOfStream();

protected:
    CRendererInputPin m_pin;

private:
    // Under m_lock: false when the sample is to go unrendered.
    bool WaitForRenderTime(std::unique_lock<std::mutex>& aLock, REFERENCE_TIME aStart);
    void Wake();

    std::mutex m_lock;
    HANDLE m_wake = nullptr; // waits run on the platform's clock
    HANDLE m_ready = nullptr; // a pause finished
    bool m_flushing = false;
    bool m_hasSample = false;
    bool m_eos = false;
    REFERENCE_TIME m_start = 0;
};

// The monotonic clock in 100 ns.
KW_DSHOW_EXPORT REFERENCE_TIME KwDshowNow();

// Uncompressed RGB24 pictures of rows without padding (a negative height: top row first); *aSize is the picture's
// bytes.
KW_DSHOW_EXPORT HRESULT KwDshowRgb24Type(CMediaType* aType, LONG aWidth, LONG aHeight, LONG* aSize);
// PCM sound; *aBytesPerSecond is a second of it.
KW_DSHOW_EXPORT HRESULT KwDshowPcmType(CMediaType* aType, WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec,
                                       LONG* aBytesPerSecond);
// One buffer of aSize bytes; E_FAIL when the allocator grants less.
KW_DSHOW_EXPORT HRESULT KwDshowOneBuffer(CMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aRequest, LONG aSize);
