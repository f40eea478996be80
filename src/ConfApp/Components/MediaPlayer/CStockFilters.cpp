/*
 * Builds the filters and registers a factory for each class id while the library is loaded. The
 * file source holds only a path, which its output pin writes into the format block of a stream
 * media type. A splitter's input pin takes the path out of that type when the pins are connected
 * and has the splitter open the file itself. Load therefore has to be called on the source before
 * its pin is connected. The kind given to a splitter at construction decides which container names
 * it accepts.
 */
#include "CStockFilters.h"

#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "KwPlatformComClasses.h"

const GUID MEDIATYPE_Stream = {0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

namespace {

// The path travels in the stream type's format block, NUL-terminated.
std::u16string PathOf(const AM_MEDIA_TYPE* aType)
{
    // A block shorter than one WCHAR cannot hold even a terminator, so it counts as no path.
    if (aType == nullptr || aType->pbFormat == nullptr || aType->cbFormat < sizeof(WCHAR))
        return {};
    // cbFormat counts bytes: a block of 12 bytes gives 6 characters.
    std::u16string path(aType->cbFormat / sizeof(WCHAR), u'\0');
    std::memcpy(path.data(), aType->pbFormat, path.size() * sizeof(WCHAR));
    // Cuts at the first NUL. The string ends in a terminator of its own, so the search stays in
    // bounds even for a block that has none.
    path.resize(std::char_traits<char16_t>::length(path.c_str()));
    return path;
}

bool HasStream(const AVFormatContext* aFormat, AVCodecID aCodec)
{
    for (unsigned i = 0; i < aFormat->nb_streams; ++i)
        if (aFormat->streams[i]->codecpar->codec_id == aCodec)
            return true;
    return false;
}

} // namespace

class CKwFileSource::COutPin : public CBaseOutputPin
{
public:
    explicit COutPin(CKwFileSource* aFilter) : CBaseOutputPin(aFilter, u"Output") {}
    using CBasePin::GetMediaType;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override
    {
        // Callers have to compare with S_OK: the refusal, S_FALSE, is a success code and passes
        // SUCCEEDED.
        return aType != nullptr && aType->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int aIndex, CMediaType* aType) override
    {
        // One type at index 0, and none at all until Load has stored a path.
        if (aIndex != 0 || m_path.empty())
            return S_FALSE;
        // The terminator is counted too: "a.avi" needs 6 characters, 12 bytes.
        const ULONG size = static_cast<ULONG>((m_path.size() + 1) * sizeof(WCHAR));
        BYTE* format = aType->AllocFormat(size);
        if (format == nullptr)
            return E_OUTOFMEMORY;
        std::memcpy(format, m_path.c_str(), size);
        aType->majortype = MEDIATYPE_Stream;
        aType->subtype = GUID_NULL;
        aType->formattype = GUID_NULL;
        return S_OK;
    }
    HRESULT DecideBufferSize(CMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aRequest) override
    {
        // The path goes with the type, so the buffer is nominal; one byte is enough for the
        // allocator to be set up.
        aRequest->cbBuffer = 1;
        ALLOCATOR_PROPERTIES actual = {};
        return aAllocator->SetProperties(aRequest, &actual);
    }
    std::u16string m_path;
};

CKwFileSource::CKwFileSource() : CBaseFilter(CLSID_AsyncReader), m_pin(new COutPin(this)) {}

CKwFileSource::~CKwFileSource()
{
    delete m_pin;
}

HRESULT CKwFileSource::NonDelegatingQueryInterface(REFIID aIid, void** aObject)
{
    if (aObject != nullptr && aIid == IID_IFileSourceFilter) {
        *aObject = static_cast<IFileSourceFilter*>(this);
        // The caller receives a reference of its own and has to release it.
        AddRef();
        return S_OK;
    }
    return CBaseFilter::NonDelegatingQueryInterface(aIid, aObject);
}

HRESULT CKwFileSource::Load(LPCOLESTR aPath, const AM_MEDIA_TYPE*)
{
    if (aPath == nullptr || *aPath == 0)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_pin->m_path = aPath;
    return S_OK;
}

HRESULT CKwFileSource::GetCurFile(LPOLESTR* aPath, AM_MEDIA_TYPE*)
{
    if (aPath != nullptr)
        *aPath = nullptr;
    return S_OK;
}

int CKwFileSource::GetPinCount()
{
    return 1;
}

IPin* CKwFileSource::GetPin(int aIndex)
{
    // Handed out without a reference; the filter owns the pin and deletes it in its destructor.
    return aIndex == 0 ? m_pin : nullptr;
}

// Takes the file source's stream and reads the file it names.
class CKwStockSplitter::CInPin : public CBaseInputPin
{
public:
    explicit CInPin(CKwStockSplitter* aSplitter) : CBaseInputPin(aSplitter, u"Input"), m_splitter(aSplitter) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override
    {
        return aType != nullptr && aType->majortype == MEDIATYPE_Stream && !PathOf(aType).empty() ? S_OK : S_FALSE;
    }
    HRESULT ReceiveConnection(IPin* aConnector, const AM_MEDIA_TYPE* aType) override
    {
        // The base class connects first and the file is opened after that. If the splitter cannot
        // load it, the connection is undone and the type refused, which leaves the source's pin
        // free for another splitter.
        const HRESULT result = CBaseInputPin::ReceiveConnection(aConnector, aType);
        if (result != S_OK)
            return result;
        // The temporary string lives until Load has returned, so the pointer is valid for the
        // whole call.
        if (FAILED(m_splitter->Load(PathOf(aType).c_str(), nullptr))) {
            Disconnect();
            return VFW_E_TYPE_NOT_ACCEPTED;
        }
        return S_OK;
    }

private:
    CKwStockSplitter* m_splitter;
};

CKwStockSplitter::CKwStockSplitter(const CLSID& aClass, Kind aKind) : CXSplitter(aClass), m_kind(aKind)
{
    if (aKind != kAsfReader)
        m_input = new CInPin(this);
}

CKwStockSplitter::~CKwStockSplitter()
{
    // Streaming ends before the input pin is deleted.
    CSource::Stop();
    delete m_input;
}

int CKwStockSplitter::GetPinCount()
{
    return CXSplitter::GetPinCount() + (m_input != nullptr ? 1 : 0);
}

IPin* CKwStockSplitter::GetPin(int aIndex)
{
    if (m_input == nullptr)
        return CXSplitter::GetPin(aIndex);
    // The input pin takes index 0 and moves the outputs up by one: index 1 here is pin 0 of
    // CXSplitter. GetPinCount adds the same one.
    return aIndex == 0 ? m_input : CXSplitter::GetPin(aIndex - 1);
}

HRESULT CKwStockSplitter::Stop()
{
    // Goes past CXSplitter's own Stop straight to CSource, as the file was opened at connection
    // and is needed for the next run.
    return CSource::Stop();
}

bool CKwStockSplitter::AcceptsFile(const AVFormatContext* aFormat) const
{
    const std::string name = aFormat->iformat != nullptr ? aFormat->iformat->name : "";
    // Finds a part of the name, since a demultiplexer's name can be a list separated by commas.
    // The "mpeg" tests compare the whole name instead, because "mpegts" contains it as well.
    auto is = [&](const char* aName) { return name.find(aName) != std::string::npos; };
    switch (m_kind) {
    case kAsfReader:
        return is("asf");
    case kMpeg1Splitter:
        // MPEG-1 system streams and MPEG audio files; not MPEG-2 program streams.
        return is("mp3") || (name == "mpeg" && !HasStream(aFormat, AV_CODEC_ID_MPEG2VIDEO));
    case kMpeg2Demultiplexer:
        // Takes "mpeg" whatever its video codec is, so the MPEG-1 splitter has to be tried first
        // if it is to get its own files.
        return name == "mpeg" || name == "mpegts" || name == "vob";
    case kAviSplitter:
        return is("avi");
    case kWaveParser:
        return is("wav");
    }
    return false;
}

namespace {

// A registered factory has only the out argument, so the class id and the kind are template
// arguments and each pair makes a function of its own.
template <const CLSID* Class, CKwStockSplitter::Kind Kind>
HRESULT MakeSplitter(IUnknown** aObject)
{
    auto* filter = new (std::nothrow) CKwStockSplitter(*Class, Kind);
    *aObject = static_cast<IBaseFilter*>(filter);
    return filter != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MakeFileSource(IUnknown** aObject)
{
    auto* filter = new (std::nothrow) CKwFileSource;
    *aObject = static_cast<IBaseFilter*>(filter);
    return filter != nullptr ? S_OK : E_OUTOFMEMORY;
}

struct CKwStockClasses
{
    CKwStockClasses()
    {
        KwPlatformRegisterClass(CLSID_AsyncReader, MakeFileSource);
        KwPlatformRegisterClass(CLSID_WMAsfReader, MakeSplitter<&CLSID_WMAsfReader, CKwStockSplitter::kAsfReader>);
        KwPlatformRegisterClass(CLSID_MPEG1Splitter,
                                MakeSplitter<&CLSID_MPEG1Splitter, CKwStockSplitter::kMpeg1Splitter>);
        KwPlatformRegisterClass(CLSID_MPEG2Demultiplexer,
                                MakeSplitter<&CLSID_MPEG2Demultiplexer, CKwStockSplitter::kMpeg2Demultiplexer>);
        KwPlatformRegisterClass(CLSID_AviSplitter, MakeSplitter<&CLSID_AviSplitter, CKwStockSplitter::kAviSplitter>);
        KwPlatformRegisterClass(CLSID_WAVEParser, MakeSplitter<&CLSID_WAVEParser, CKwStockSplitter::kWaveParser>);
    }
    ~CKwStockClasses()
    {
        // Has to list the same classes as the constructor: one left registered would keep a
        // pointer to a factory in an unloaded library.
        for (const CLSID* id : {&CLSID_AsyncReader, &CLSID_WMAsfReader, &CLSID_MPEG1Splitter, &CLSID_MPEG2Demultiplexer,
                                &CLSID_AviSplitter, &CLSID_WAVEParser})
            KwPlatformUnregisterClass(*id);
    }
};

const CKwStockClasses g_stockClasses;

} // namespace
