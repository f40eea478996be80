#pragma once
// DirectX Media Objects: media types, media buffers and the IMediaObject calls with their Win32 slot order, and the
// objects registered in the COM class registry (KwPlatformComClasses.h) while the library is loaded: the Windows
// Media video 8 encoder (under both of its class ids), the Windows Media audio encoder and the audio decoder (WMA 2
// and WMA Pro), all over libavcodec. There is no screen encoder: its class id is declared and stays unregistered.
//
// An object is used by one thread at a time; objects of one class may run on several threads at once.
#include "KwDshowExport.h"
#include "KwPlatformBitmap.h"
#include "KwPlatformMmio.h"
#include "KwPlatformOle.h"

typedef LONGLONG REFERENCE_TIME; // 100-nanosecond units

struct DMO_MEDIA_TYPE
{
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat; // CoTaskMemAlloc'ed, freed by MoFreeMediaType
};
typedef DMO_MEDIA_TYPE AM_MEDIA_TYPE;

struct KwDmoRect
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct VIDEOINFOHEADER
{
    KwDmoRect rcSource;
    KwDmoRect rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88, "the format block as DirectShow lays it out");

extern "C" {
KW_DSHOW_EXPORT extern const GUID MEDIATYPE_Video;
KW_DSHOW_EXPORT extern const GUID MEDIATYPE_Audio;
KW_DSHOW_EXPORT extern const GUID MEDIASUBTYPE_RGB32;
KW_DSHOW_EXPORT extern const GUID MEDIASUBTYPE_IYUV;
KW_DSHOW_EXPORT extern const GUID MEDIASUBTYPE_PCM;
KW_DSHOW_EXPORT extern const GUID MEDIASUBTYPE_WMV2;
KW_DSHOW_EXPORT extern const GUID MEDIASUBTYPE_MSS2;
KW_DSHOW_EXPORT extern const GUID MEDIASUBTYPE_WMAUDIO2;
KW_DSHOW_EXPORT extern const GUID MEDIASUBTYPE_WMAUDIO3;
KW_DSHOW_EXPORT extern const GUID FORMAT_VideoInfo;
KW_DSHOW_EXPORT extern const GUID FORMAT_WaveFormatEx;
KW_DSHOW_EXPORT extern const GUID GUID_NULL;
KW_DSHOW_EXPORT extern const IID IID_IMediaObject;
KW_DSHOW_EXPORT extern const IID IID_IMediaBuffer;
KW_DSHOW_EXPORT extern const IID IID_IWMCodecPrivateData;
KW_DSHOW_EXPORT extern const CLSID CLSID_CWMVXEncMediaObject; // the screen encoder: never registered
KW_DSHOW_EXPORT extern const CLSID CLSID_CWMV8EncMediaObject;
KW_DSHOW_EXPORT extern const CLSID CLSID_CWMVEncMediaObject2;
KW_DSHOW_EXPORT extern const CLSID CLSID_CWMAEncMediaObject;
KW_DSHOW_EXPORT extern const CLSID CLSID_CWMADecMediaObject;
}

// Results.
constexpr HRESULT DMO_E_INVALIDSTREAMINDEX = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT DMO_E_INVALIDTYPE = static_cast<HRESULT>(0x80040202u);
constexpr HRESULT DMO_E_TYPE_NOT_SET = static_cast<HRESULT>(0x80040203u);
constexpr HRESULT DMO_E_NOTACCEPTING = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT DMO_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x80040205u);
constexpr HRESULT DMO_E_NO_MORE_ITEMS = static_cast<HRESULT>(0x80040206u);
constexpr HRESULT KW_E_NOT_SUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);

// Flags.
constexpr DWORD DMO_INPUT_DATA_BUFFERF_SYNCPOINT = 0x1;
constexpr DWORD DMO_INPUT_DATA_BUFFERF_TIME = 0x2;
constexpr DWORD DMO_INPUT_DATA_BUFFERF_TIMELENGTH = 0x4;
constexpr DWORD DMO_OUTPUT_DATA_BUFFERF_SYNCPOINT = 0x1;
constexpr DWORD DMO_OUTPUT_DATA_BUFFERF_TIME = 0x2;
constexpr DWORD DMO_OUTPUT_DATA_BUFFERF_TIMELENGTH = 0x4;
constexpr DWORD DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE = 0x01000000;
constexpr DWORD DMO_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER = 0x1;
constexpr DWORD DMO_SET_TYPEF_TEST_ONLY = 0x1;
constexpr DWORD DMO_SET_TYPEF_CLEAR = 0x2;
constexpr DWORD DMO_INPUT_STATUSF_ACCEPT_DATA = 0x1;
constexpr WORD WAVE_FORMAT_WMAUDIO2 = 0x0161;
constexpr WORD WAVE_FORMAT_WMAUDIO3 = 0x0162;

class IMediaBuffer : public IUnknown
{
public:
    virtual HRESULT SetLength(DWORD aLength) = 0;
    virtual HRESULT GetMaxLength(DWORD* aMaxLength) = 0;
    virtual HRESULT GetBufferAndLength(BYTE** aBuffer, DWORD* aLength) = 0;
};

struct DMO_OUTPUT_DATA_BUFFER
{
    IMediaBuffer* pBuffer;
    DWORD dwStatus;
    REFERENCE_TIME rtTimestamp;
    REFERENCE_TIME rtTimelength;
};

class IMediaObject : public IUnknown
{
public:
    virtual HRESULT GetStreamCount(DWORD* aInputs, DWORD* aOutputs) = 0;
    virtual HRESULT GetInputStreamInfo(DWORD aStream, DWORD* aFlags) = 0;
    virtual HRESULT GetOutputStreamInfo(DWORD aStream, DWORD* aFlags) = 0;
    // S_OK with a copy the caller frees (MoFreeMediaType), DMO_E_NO_MORE_ITEMS past the last type. A null type
    // only asks whether the index is there.
    virtual HRESULT GetInputType(DWORD aStream, DWORD aIndex, DMO_MEDIA_TYPE* aType) = 0;
    virtual HRESULT GetOutputType(DWORD aStream, DWORD aIndex, DMO_MEDIA_TYPE* aType) = 0;
    // S_OK, or DMO_E_TYPE_NOT_ACCEPTED (the type stays as it was); DMO_SET_TYPEF_CLEAR clears it.
    virtual HRESULT SetInputType(DWORD aStream, const DMO_MEDIA_TYPE* aType, DWORD aFlags) = 0;
    virtual HRESULT SetOutputType(DWORD aStream, const DMO_MEDIA_TYPE* aType, DWORD aFlags) = 0;
    virtual HRESULT GetInputCurrentType(DWORD aStream, DMO_MEDIA_TYPE* aType) = 0;
    virtual HRESULT GetOutputCurrentType(DWORD aStream, DMO_MEDIA_TYPE* aType) = 0;
    virtual HRESULT GetInputSizeInfo(DWORD aStream, DWORD* aSize, DWORD* aMaxLookahead, DWORD* aAlignment) = 0;
    virtual HRESULT GetOutputSizeInfo(DWORD aStream, DWORD* aSize, DWORD* aAlignment) = 0;
    virtual HRESULT GetInputMaxLatency(DWORD aStream, REFERENCE_TIME* aLatency) = 0;
    virtual HRESULT SetInputMaxLatency(DWORD aStream, REFERENCE_TIME aLatency) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT Discontinuity(DWORD aStream) = 0;
    virtual HRESULT AllocateStreamingResources() = 0;
    virtual HRESULT FreeStreamingResources() = 0;
    virtual HRESULT GetInputStatus(DWORD aStream, DWORD* aFlags) = 0;
    // DMO_E_TYPE_NOT_SET before both types are set; DMO_E_NOTACCEPTING while output is still to be taken.
    virtual HRESULT ProcessInput(DWORD aStream, IMediaBuffer* aBuffer, DWORD aFlags, REFERENCE_TIME aTime,
                                 REFERENCE_TIME aLength) = 0;
    // S_FALSE when there is nothing to give. Output larger than the buffer fills it and is marked INCOMPLETE; the
    // rest comes with the next call.
    virtual HRESULT ProcessOutput(DWORD aFlags, DWORD aCount, DMO_OUTPUT_DATA_BUFFER* aBuffers, DWORD* aStatus) = 0;
    virtual HRESULT Lock(LONG aLock) = 0;
};

// The video encoders' codec data, for the output type being set up.
class IWMCodecPrivateData : public IUnknown
{
public:
    virtual HRESULT SetPartialOutputType(DMO_MEDIA_TYPE* aType) = 0;
    // A null aData asks the size; KW_E_NOT_SUFFICIENT_BUFFER when *aSize is too small; DMO_E_TYPE_NOT_SET before
    // a partial type was given.
    virtual HRESULT GetPrivateData(BYTE* aData, ULONG* aSize) = 0;
};

extern "C" {
// E_OUTOFMEMORY when the format block cannot be had; the type is then left without one.
KW_DSHOW_EXPORT HRESULT MoInitMediaType(DMO_MEDIA_TYPE* aType, DWORD aFormatSize);
KW_DSHOW_EXPORT HRESULT MoFreeMediaType(DMO_MEDIA_TYPE* aType);
KW_DSHOW_EXPORT HRESULT MoCopyMediaType(DMO_MEDIA_TYPE* aTo, const DMO_MEDIA_TYPE* aFrom);
}
