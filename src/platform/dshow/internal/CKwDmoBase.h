#pragma once
// What the media objects share: references, one input and one output stream with their types, and a queue of
// output units handed out by ProcessOutput. A derived object lists its types, checks the ones set, and turns input
// into units.
#include <atomic>
#include <deque>
#include <vector>

#include "KwDmo.h"

class CKwDmoBase : public IMediaObject
{
public:
    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetStreamCount(DWORD* aInputs, DWORD* aOutputs) override;
    HRESULT GetInputStreamInfo(DWORD aStream, DWORD* aFlags) override;
    HRESULT GetOutputStreamInfo(DWORD aStream, DWORD* aFlags) override;
    HRESULT GetInputType(DWORD aStream, DWORD aIndex, DMO_MEDIA_TYPE* aType) override;
    HRESULT GetOutputType(DWORD aStream, DWORD aIndex, DMO_MEDIA_TYPE* aType) override;
    HRESULT SetInputType(DWORD aStream, const DMO_MEDIA_TYPE* aType, DWORD aFlags) override;
    HRESULT SetOutputType(DWORD aStream, const DMO_MEDIA_TYPE* aType, DWORD aFlags) override;
    HRESULT GetInputCurrentType(DWORD aStream, DMO_MEDIA_TYPE* aType) override;
    HRESULT GetOutputCurrentType(DWORD aStream, DMO_MEDIA_TYPE* aType) override;
    HRESULT GetInputSizeInfo(DWORD aStream, DWORD* aSize, DWORD* aMaxLookahead, DWORD* aAlignment) override;
    HRESULT GetOutputSizeInfo(DWORD aStream, DWORD* aSize, DWORD* aAlignment) override;
    HRESULT GetInputMaxLatency(DWORD aStream, REFERENCE_TIME* aLatency) override;
    HRESULT SetInputMaxLatency(DWORD aStream, REFERENCE_TIME aLatency) override;
    HRESULT Flush() override;
    HRESULT Discontinuity(DWORD aStream) override;
    HRESULT AllocateStreamingResources() override;
    HRESULT FreeStreamingResources() override;
    HRESULT GetInputStatus(DWORD aStream, DWORD* aFlags) override;
    HRESULT ProcessInput(DWORD aStream, IMediaBuffer* aBuffer, DWORD aFlags, REFERENCE_TIME aTime,
                         REFERENCE_TIME aLength) override;
    HRESULT ProcessOutput(DWORD aFlags, DWORD aCount, DMO_OUTPUT_DATA_BUFFER* aBuffers, DWORD* aStatus) override;
    HRESULT Lock(LONG aLock) override;

protected:
    struct Unit
    {
        std::vector<BYTE> m_bytes;
        size_t m_taken = 0;
        bool m_key = false;
        bool m_hasTime = false;
        REFERENCE_TIME m_time = 0;
    };

    // aJoinUnits: one ProcessOutput gives as many queued units as fit (sound), else one unit a call (packets).
    explicit CKwDmoBase(bool aJoinUnits);
    ~CKwDmoBase() override;

    // The type at aIndex (filled in, the caller frees it): S_OK, DMO_E_NO_MORE_ITEMS or DMO_E_TYPE_NOT_SET.
    virtual HRESULT InputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType) = 0;
    virtual HRESULT OutputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType) = 0;
    virtual bool AcceptsInput(const DMO_MEDIA_TYPE& aType) = 0;
    virtual bool AcceptsOutput(const DMO_MEDIA_TYPE& aType) = 0;
    // Both types are set (or one was cleared): false refuses the type just set, which is then undone.
    virtual bool TypesChanged() = 0;
    // Input of the set types: units queued, S_OK; E_FAIL for what cannot be coded.
    virtual HRESULT Input(const BYTE* aData, DWORD aLength, DWORD aFlags, REFERENCE_TIME aTime) = 0;
    virtual void OnDiscontinuity() {}
    virtual void OnFlush() {}
    virtual void* OtherInterface(REFIID aIid);
    // Units waiting beyond which input is refused (DMO_E_NOTACCEPTING).
    virtual size_t MaxQueued() const { return 1; }

    bool HaveInput() const { return m_haveInput; }
    bool HaveOutput() const { return m_haveOutput; }
    const DMO_MEDIA_TYPE& InputType() const { return m_input; }
    const DMO_MEDIA_TYPE& OutputType() const { return m_output; }
    void Queue(Unit&& aUnit) { m_units.push_back(std::move(aUnit)); }
    size_t QueuedUnits() const { return m_units.size(); }

private:
    HRESULT SetType(bool aInput, DWORD aStream, const DMO_MEDIA_TYPE* aType, DWORD aFlags);

    std::atomic<ULONG> m_refs{1};
    bool m_joinUnits;
    DMO_MEDIA_TYPE m_input{};
    DMO_MEDIA_TYPE m_output{};
    bool m_haveInput = false;
    bool m_haveOutput = false;
    std::deque<Unit> m_units;
};

// Type helpers.
// The WAVEFORMATEX of a type, or null when it has none (wrong format type, too short a block or extra bytes
// past its end).
const WAVEFORMATEX* KwDmoWaveFormat(const DMO_MEDIA_TYPE& aType);
// The VIDEOINFOHEADER of a type, or null.
const VIDEOINFOHEADER* KwDmoVideoInfo(const DMO_MEDIA_TYPE& aType);
// A sound type with a WAVEFORMATEX and aExtra bytes after it.
HRESULT KwDmoMakeWaveType(DMO_MEDIA_TYPE* aType, const GUID& aSubtype, const WAVEFORMATEX& aFormat, const BYTE* aExtra,
                          WORD aExtraSize);
// The 16-bit PCM type of aLike's channels and rate: the one type a codec offers on its uncompressed side.
HRESULT KwDmoMakePcmTypeLike(DMO_MEDIA_TYPE* aType, const WAVEFORMATEX& aLike);
// A type without a format block.
HRESULT KwDmoMakePartialType(DMO_MEDIA_TYPE* aType, const GUID& aMajor, const GUID& aSubtype);
