#pragma once
// The filter graph: the interfaces of filters, pins, samples, seeking and the graph's control, the way the media
// player's filters and its reader and render use them. The graph (CLSID_FilterGraph) joins output pins to input
// pins directly; Render adds the default renderers: RGB24 pictures into a video window (IVideoWindow), PCM sound
// with a volume (IBasicAudio). Both default renderers hand what they render to a tap a test sets.
//
// A pin is its own memory input: Receive takes a sample from the pin it is connected to. Media types are given by
// index (GetMediaType) instead of an enumerator. Stream times run on the platform's monotonic clock, so the manual
// clock moves a playing graph.
#include "KwDmo.h"
#include "KwPlatformMmio.h"

class IPin;
class IBaseFilter;
class IFilterGraph;

enum PIN_DIRECTION
{
    PINDIR_INPUT = 0,
    PINDIR_OUTPUT = 1
};

enum FILTER_STATE
{
    State_Stopped = 0,
    State_Paused = 1,
    State_Running = 2
};
typedef LONG OAFilterState;
typedef LONG_PTR OAHWND;

constexpr HRESULT VFW_S_STATE_INTERMEDIATE = static_cast<HRESULT>(0x00040237u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);

constexpr DWORD AM_SEEKING_CanSeekAbsolute = 0x1;
constexpr DWORD AM_SEEKING_CanSeekForwards = 0x2;
constexpr DWORD AM_SEEKING_CanSeekBackwards = 0x4;
constexpr DWORD AM_SEEKING_CanGetCurrentPos = 0x8;
constexpr DWORD AM_SEEKING_CanGetStopPos = 0x10;
constexpr DWORD AM_SEEKING_CanGetDuration = 0x20;
constexpr DWORD AM_SEEKING_NoPositioning = 0x0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;
constexpr DWORD AM_SEEKING_PositioningBitsMask = 0x3;

extern "C" {
KW_DSHOW_EXPORT extern const GUID MEDIASUBTYPE_RGB24;
KW_DSHOW_EXPORT extern const IID IID_IPin;
KW_DSHOW_EXPORT extern const IID IID_IBaseFilter;
KW_DSHOW_EXPORT extern const IID IID_IMediaSample;
KW_DSHOW_EXPORT extern const IID IID_IFileSourceFilter;
KW_DSHOW_EXPORT extern const IID IID_IMediaSeeking;
KW_DSHOW_EXPORT extern const IID IID_IMediaControl;
KW_DSHOW_EXPORT extern const IID IID_IFilterGraph;
KW_DSHOW_EXPORT extern const IID IID_IGraphBuilder;
KW_DSHOW_EXPORT extern const IID IID_IVideoWindow;
KW_DSHOW_EXPORT extern const IID IID_IBasicAudio;
KW_DSHOW_EXPORT extern const CLSID CLSID_FilterGraph;
// The stock sources and splitters; served by whoever registers them (KwPlatformComClasses.h).
KW_DSHOW_EXPORT extern const CLSID CLSID_WMAsfReader;
KW_DSHOW_EXPORT extern const CLSID CLSID_AsyncReader;
KW_DSHOW_EXPORT extern const CLSID CLSID_MPEG1Splitter;
KW_DSHOW_EXPORT extern const CLSID CLSID_MPEG2Demultiplexer;
KW_DSHOW_EXPORT extern const CLSID CLSID_AviSplitter;
KW_DSHOW_EXPORT extern const CLSID CLSID_WAVEParser;
}

// The picture's VIDEOINFOHEADER with the palette room DirectShow keeps after it.
struct VIDEOINFO
{
    KwDmoRect rcSource;
    KwDmoRect rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
    DWORD dwBitMasks[256];
};

struct ALLOCATOR_PROPERTIES
{
    LONG cBuffers;
    LONG cbBuffer;
    LONG cbAlign;
    LONG cbPrefix;
};

class IMediaSample : public IUnknown
{
public:
    virtual HRESULT GetPointer(BYTE** aBuffer) = 0;
    virtual LONG GetSize() = 0;
    virtual HRESULT GetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aEnd) = 0;
    virtual HRESULT SetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aEnd) = 0;
    virtual LONG GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(LONG aLength) = 0;
};

class IPin : public IUnknown
{
public:
    // Output pins: offers the receiver its types in order (or only aType) until it accepts one.
    virtual HRESULT Connect(IPin* aReceiver, const AM_MEDIA_TYPE* aType) = 0;
    // Input pins: S_OK when the type is taken.
    virtual HRESULT ReceiveConnection(IPin* aConnector, const AM_MEDIA_TYPE* aType) = 0;
    virtual HRESULT Disconnect() = 0;
    // AddRef'ed; VFW_E_NOT_CONNECTED.
    virtual HRESULT ConnectedTo(IPin** aPin) = 0;
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* aType) = 0;
    // The filter, AddRef'ed.
    virtual HRESULT QueryFilter(IBaseFilter** aFilter) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* aDirection) = 0;
    // The aIndex-th type the pin offers, copied (free with MoFreeMediaType); S_FALSE past the last.
    virtual HRESULT GetMediaType(int aIndex, AM_MEDIA_TYPE* aType) = 0;
    virtual HRESULT EndOfStream() = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME aStart, REFERENCE_TIME aStop, double aRate) = 0;
    // Input pins: one sample, on the upstream pin's thread; may block until the sample's time.
    virtual HRESULT Receive(IMediaSample* aSample) = 0;
};

class IBaseFilter : public IUnknown
{
public:
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    // aStart: the monotonic clock's reading (100 ns) at which stream time 0 is due.
    virtual HRESULT Run(REFERENCE_TIME aStart) = 0;
    // VFW_S_STATE_INTERMEDIATE while a pause has not finished within aMilliseconds.
    virtual HRESULT GetState(DWORD aMilliseconds, FILTER_STATE* aState) = 0;
    virtual int GetPinCount() = 0;
    // Not AddRef'ed; null past the last.
    virtual IPin* GetPin(int aIndex) = 0;
    virtual HRESULT JoinFilterGraph(IFilterGraph* aGraph, LPCWSTR aName) = 0;
};

class IFileSourceFilter : public IUnknown
{
public:
    virtual HRESULT Load(LPCOLESTR aPath, const AM_MEDIA_TYPE* aType) = 0;
    virtual HRESULT GetCurFile(LPOLESTR* aPath, AM_MEDIA_TYPE* aType) = 0;
};

class IMediaSeeking : public IUnknown
{
public:
    virtual HRESULT GetCapabilities(DWORD* aCapabilities) = 0;
    virtual HRESULT GetDuration(LONGLONG* aDuration) = 0;
    virtual HRESULT GetStopPosition(LONGLONG* aStop) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* aCurrent) = 0;
    virtual HRESULT SetPositions(LONGLONG* aCurrent, DWORD aCurrentFlags, LONGLONG* aStop, DWORD aStopFlags) = 0;
    virtual HRESULT SetRate(double aRate) = 0;
};

class IMediaControl : public IUnknown
{
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG aMilliseconds, OAFilterState* aState) = 0;
};

class IFilterGraph : public IUnknown
{
public:
    virtual HRESULT AddFilter(IBaseFilter* aFilter, LPCWSTR aName) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* aFilter) = 0;
    virtual HRESULT ConnectDirect(IPin* aOut, IPin* aIn, const AM_MEDIA_TYPE* aType) = 0;
};

class IGraphBuilder : public IFilterGraph
{
public:
    virtual HRESULT Connect(IPin* aOut, IPin* aIn) = 0;
    // Joins the output pin to a new default renderer of its first type.
    virtual HRESULT Render(IPin* aOut) = 0;
};

class IVideoWindow : public IUnknown
{
public:
    virtual HRESULT put_Owner(OAHWND aOwner) = 0;
    virtual HRESULT get_Owner(OAHWND* aOwner) = 0;
    virtual HRESULT put_WindowStyle(LONG aStyle) = 0;
    virtual HRESULT SetWindowPosition(LONG aLeft, LONG aTop, LONG aWidth, LONG aHeight) = 0;
    virtual HRESULT GetWindowPosition(LONG* aLeft, LONG* aTop, LONG* aWidth, LONG* aHeight) = 0;
    virtual HRESULT SetWindowForeground(LONG aFocus) = 0;
    virtual HRESULT put_MessageDrain(OAHWND aDrain) = 0;
    virtual HRESULT get_FullScreenMode(LONG* aMode) = 0;
    virtual HRESULT put_FullScreenMode(LONG aMode) = 0;
    virtual HRESULT HideCursor(LONG aHide) = 0;
};

class IBasicAudio : public IUnknown
{
public:
    // Hundredths of a decibel, -10000 (silence) to 0.
    virtual HRESULT put_Volume(LONG aVolume) = 0;
    virtual HRESULT get_Volume(LONG* aVolume) = 0;
};

// What a default renderer hands the tap, on the streaming thread, at the sample's time: a picture (kind 1, the
// video type's rows as given) or sound (kind 2). aData is valid during the call only.
struct KwRenderedSample
{
    int kind;
    const BYTE* data;
    LONG length;
    REFERENCE_TIME start;
    LONG width;
    LONG height; // negative: top row first
    WORD channels;
    WORD bitsPerSample;
    DWORD samplesPerSec;
    LONG volume;
};
typedef void (*KwRenderTap)(void* aContext, const KwRenderedSample* aSample);

// Test: every default renderer made from now on calls the tap (null: none).
KW_DSHOW_EXPORT void KwDshowSetRenderTap(KwRenderTap aTap, void* aContext);

// The default video renderer shows its pictures in a child window of its owner, made on the thread that sets the
// owner; geometry and drawing belong to the window layer, which this library does not link, so a library above it
// registers them once (without them the window only keeps its picture). Both run on the window's thread.
struct KwDshowVideoPainter
{
    // Places the window in its parent's client area.
    BOOL (*m_Place)(HWND aWindow, int aX, int aY, int aWidth, int aHeight);
    // Draws the picture (24-bit rows as the header says) over the whole client area, black while aHeader is NULL;
    // aPaint: answering WM_PAINT.
    void (*m_Draw)(HWND aWindow, bool aPaint, const BITMAPINFOHEADER* aHeader, const BYTE* aBits);
};
KW_DSHOW_EXPORT void KwDshowSetVideoPainter(const KwDshowVideoPainter* aPainter);
