/*
 * Encodes RGB32 frames into Windows Media video packets through a DMO. The constructor settles the
 * encoder class and the output subtype; Create makes the object, sets the input type, then the
 * output type with its codec data, and allocates one input and one output buffer. Encode reuses
 * these two buffers for each frame and copies the packets out to the caller. Nothing here locks,
 * so calls on one object must not overlap.
 */
#include "CVideoEncoder.h"

#include <cstring>

#include "CMediaBuffer.h"
#include "KwLog.h"
#include "KwPlatformErrors.h"

namespace {

// Makes the object and drops it again: the sure way to learn that the class is registered and also
// loads.
bool CanMake(const CLSID& aClass)
{
    IMediaObject* object = nullptr;
    if (FAILED(CoCreateInstance(aClass, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject,
                                reinterpret_cast<void**>(&object)))) {
        return false;
    }
    object->Release();
    return true;
}

} // namespace

CVideoEncoder::CVideoEncoder(_CodecType aType) : m_type(aType)
{
    if (aType == CODEC_MSS2) {
        KW_INFO_TRACE("CAsfRecorder::CVideoEncoder(), Type = MSS2.");
        m_class = CLSID_CWMVXEncMediaObject;
        m_subtype = MEDIASUBTYPE_MSS2;
    } else {
        KW_INFO_TRACE("CAsfRecorder::CVideoEncoder(), Type = WMV2.");
        // The version 8 encoder is preferred. The other class is taken untested, so if it is
        // missing too, it is Create that fails.
        m_class = CanMake(CLSID_CWMV8EncMediaObject) ? CLSID_CWMV8EncMediaObject : CLSID_CWMVEncMediaObject2;
        m_subtype = MEDIASUBTYPE_WMV2;
    }
}

CVideoEncoder::~CVideoEncoder()
{
    Destroy();
}

int CVideoEncoder::IsCodecAvailable(_CodecType aType)
{
    switch (aType) {
    case CODEC_MSS2:
        KW_INFO_TRACE("CVideoEncoder::IsCodecAvailable, Type = CODEC_MSS2.");
        return CanMake(CLSID_CWMVXEncMediaObject) ? 1 : 0;
    case CODEC_WMV2:
        KW_INFO_TRACE("CVideoEncoder::IsCodecAvailable, Type = CODEC_WMV2.");
        return CanMake(CLSID_CWMV8EncMediaObject) || CanMake(CLSID_CWMVEncMediaObject2) ? 1 : 0;
    default:
        KW_INFO_TRACE("CVideoEncoder::IsCodecAvailable, Type = Not Supported.");
        return 0;
    }
}

// Starts from a clean object, so it may be called again with another size. Every failure after the
// object is made goes through Destroy, which leaves m_dmo null and makes Encode refuse.
bool CVideoEncoder::Create(DWORD aWidth, DWORD aHeight, DWORD aFrameRate)
{
    KW_INFO_TRACE("CAsfRecorder::Create Video Encoder, W = " << aWidth << " H = " << aHeight
                                                             << " FPS = " << aFrameRate);
    Destroy();
    HRESULT hr =
        CoCreateInstance(m_class, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject, reinterpret_cast<void**>(&m_dmo));
    if (FAILED(hr)) {
        KW_INFO_TRACE("CAsfRecorder::Create Video Encode DMO Error. Error = " << static_cast<DWORD>(hr));
        m_dmo = nullptr;
        return false;
    }
    // A zero rate would divide by zero in the next step.
    if (aFrameRate == 0 || aWidth == 0 || aHeight == 0) {
        Destroy();
        return false;
    }
    // The frame time is cut to whole milliseconds before it becomes units of 100 ns: 4 frames a
    // second give 250 ms or 2500000, 30 give 33 ms or 330000.
    const REFERENCE_TIME frameTime = static_cast<REFERENCE_TIME>(1000 / aFrameRate) * 10000;
    KW_INFO_TRACE("CAsfRecorder::Set Video InputType");
    DMO_MEDIA_TYPE input{};
    if (FAILED(MoInitMediaType(&input, sizeof(VIDEOINFOHEADER)))) {
        Destroy();
        return false;
    }
    input.majortype = MEDIATYPE_Video;
    input.subtype = MEDIASUBTYPE_RGB32;
    input.formattype = FORMAT_VideoInfo;
    auto* header = reinterpret_cast<VIDEOINFOHEADER*>(input.pbFormat);
    header->AvgTimePerFrame = frameTime;
    header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header->bmiHeader.biWidth = static_cast<LONG>(aWidth);
    // A positive height means that the rows run from the bottom up.
    header->bmiHeader.biHeight = static_cast<LONG>(aHeight);
    header->bmiHeader.biPlanes = 1;
    header->bmiHeader.biBitCount = 32;
    header->bmiHeader.biCompression = BI_RGB;
    // Rows are padded to 4 bytes, which 32-bit pixels always fill exactly: 320 x 240 gives 1280
    // bytes a row and 307200 in all. Encode accepts only this length.
    m_inputSize = ((32 * aWidth + 31) / 32) * 4 * aHeight;
    header->bmiHeader.biSizeImage = m_inputSize;
    input.lSampleSize = m_inputSize;
    hr = m_dmo->SetInputType(0, &input, 0);
    MoFreeMediaType(&input);
    if (FAILED(hr)) {
        Destroy();
        return false;
    }
    KW_INFO_TRACE("CAsfRecorder::Set Video OutputType");
    if (!SetOutputType(aWidth, aHeight, frameTime) || FAILED(CMediaBuffer::Create(m_inputSize, &m_in)) ||
        FAILED(CMediaBuffer::Create(m_inputSize, &m_out))) {
        Destroy();
        return false;
    }
    return true;
}

// Works in two stages: a partial type without codec data goes to IWMCodecPrivateData, which
// answers with the codec data, and the full type made of both is then set on the encoder.
bool CVideoEncoder::SetOutputType(DWORD aWidth, DWORD aHeight, REFERENCE_TIME aFrameTime)
{
    DMO_MEDIA_TYPE type{};
    bool found = false;
    for (DWORD i = 0; m_dmo->GetOutputType(0, i, &type) == S_OK; ++i) {
        if (type.subtype == m_subtype && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
            // The type found is kept past the loop and freed at the end of the method; the ones
            // passed over are freed at once.
            found = true;
            break;
        }
        MoFreeMediaType(&type);
    }
    if (!found) {
        return false;
    }
    auto* header = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
    // The header points into the type's own format block, so these edits change the type that is
    // handed over below.
    header->rcSource = KwDmoRect{};
    header->rcTarget = KwDmoRect{};
    header->dwBitRate = 1000000;
    header->AvgTimePerFrame = aFrameTime;
    header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header->bmiHeader.biWidth = static_cast<LONG>(aWidth);
    header->bmiHeader.biHeight = static_cast<LONG>(aHeight);
    header->bmiHeader.biCompression = KwMakeFourCC('W', 'M', 'V', '2');
    IWMCodecPrivateData* privateData = nullptr;
    bool ok = SUCCEEDED(m_dmo->QueryInterface(IID_IWMCodecPrivateData, reinterpret_cast<void**>(&privateData)));
    ULONG size = 0;
    // The private data depends on the partial type, so that must be set first. The null pointer
    // asks for the size alone; the second call fetches the bytes.
    ok = ok && SUCCEEDED(privateData->SetPartialOutputType(&type)) &&
         SUCCEEDED(privateData->GetPrivateData(nullptr, &size));
    if (ok) {
        m_codecData.assign(size, 0);
        ok = size == 0 || SUCCEEDED(privateData->GetPrivateData(m_codecData.data(), &size));
    }
    if (privateData != nullptr) {
        privateData->Release();
    }
    if (ok) {
        // The final format: the header with the codec data behind it.
        DMO_MEDIA_TYPE final{};
        ok = SUCCEEDED(MoInitMediaType(&final, sizeof(VIDEOINFOHEADER) + size));
        if (ok) {
            BYTE* block = final.pbFormat;
            // The struct copy overwrites pbFormat and cbFormat, so both are put back. Without that
            // the new block would leak and the old one be freed twice. pUnk is cleared so that
            // freeing this copy cannot release an interface that belongs to the other type.
            final = type;
            final.pbFormat = block;
            final.cbFormat = sizeof(VIDEOINFOHEADER) + size;
            final.pUnk = nullptr;
            std::memcpy(block, header, sizeof(VIDEOINFOHEADER));
            // biSize counts the codec data as well: 4 bytes of it turn 40 into 44.
            reinterpret_cast<VIDEOINFOHEADER*>(block)->bmiHeader.biSize += size;
            if (size > 0) {
                std::memcpy(block + sizeof(VIDEOINFOHEADER), m_codecData.data(), size);
            }
            ok = SUCCEEDED(m_dmo->SetOutputType(0, &final, 0));
            MoFreeMediaType(&final);
        }
    }
    MoFreeMediaType(&type);
    return ok;
}

// Can be called any number of times, since each pointer is cleared after its release. The input
// size and the codec data stay readable.
void CVideoEncoder::Destroy()
{
    if (m_in != nullptr) {
        m_in->Release();
        m_in = nullptr;
    }
    if (m_out != nullptr) {
        m_out->Release();
        m_out = nullptr;
    }
    if (m_dmo != nullptr) {
        m_dmo->Release();
        m_dmo = nullptr;
    }
}

// Appends to aOutputs without clearing it; packets gathered before a failure stay there. One frame
// may give no packet or several.
bool CVideoEncoder::Encode(const BYTE* aFrame, DWORD aLength, std::vector<Output>* aOutputs)
{
    // The exact length also guards the copy below, as the input buffer was made for m_inputSize
    // bytes.
    if (m_dmo == nullptr || aLength != m_inputSize) {
        return false;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    m_in->GetBufferAndLength(&data, &length);
    std::memcpy(data, aFrame, aLength);
    m_in->SetLength(aLength);
    // No time flag is passed, and Output has no time field: timing the packets is left to the
    // caller.
    if (FAILED(m_dmo->ProcessInput(0, m_in, DMO_INPUT_DATA_BUFFERF_SYNCPOINT, 0, 0))) {
        return false;
    }
    // Each output is one packet (the buffer holds a whole frame's worth); "incomplete" says more is waiting.
    for (;;) {
        m_out->SetLength(0);
        DMO_OUTPUT_DATA_BUFFER buffer{m_out, 0, 0, 0};
        DWORD status = 0;
        HRESULT hr = m_dmo->ProcessOutput(DMO_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER, 1, &buffer, &status);
        // S_FALSE says that nothing is left for this frame and is the normal way out.
        if (hr != S_OK) {
            return SUCCEEDED(hr);
        }
        m_out->GetBufferAndLength(&data, &length);
        if (length > 0) {
            // The bytes are copied because the next round reuses m_out.
            aOutputs->push_back(
                {std::vector<BYTE>(data, data + length), (buffer.dwStatus & DMO_OUTPUT_DATA_BUFFERF_SYNCPOINT) != 0});
        }
    }
}
