// Fuzz target: media types from arbitrary bytes offered to every media object, as input or output, tried and set,
// then the types the object lists and a frame through it. Objects refuse what they cannot take; nothing they list
// or accept may lie about its format block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CMediaBuffer.h"
#include "KwDmo.h"
#include "KwFuzzCheck.h"

namespace {

const GUID* const kMajors[] = {&MEDIATYPE_Video, &MEDIATYPE_Audio, &GUID_NULL};
const GUID* const kSubtypes[] = {&MEDIASUBTYPE_RGB32,    &MEDIASUBTYPE_IYUV,     &MEDIASUBTYPE_PCM,  &MEDIASUBTYPE_WMV2,
                                 &MEDIASUBTYPE_WMAUDIO2, &MEDIASUBTYPE_WMAUDIO3, &MEDIASUBTYPE_MSS2, &GUID_NULL};
const GUID* const kFormats[] = {&FORMAT_VideoInfo, &FORMAT_WaveFormatEx, &GUID_NULL};
const CLSID* const kClasses[] = {&CLSID_CWMV8EncMediaObject, &CLSID_CWMAEncMediaObject, &CLSID_CWMADecMediaObject};

void CheckListed(const DMO_MEDIA_TYPE& aType)
{
    KwFuzzCheck((aType.cbFormat == 0) == (aType.pbFormat == nullptr));
    if (aType.formattype == FORMAT_WaveFormatEx) {
        KwFuzzCheck(aType.cbFormat >= sizeof(WAVEFORMATEX));
        WAVEFORMATEX format;
        std::memcpy(&format, aType.pbFormat, sizeof(format));
        KwFuzzCheck(sizeof(WAVEFORMATEX) + format.cbSize <= aType.cbFormat);
    }
    if (aType.formattype == FORMAT_VideoInfo)
        KwFuzzCheck(aType.cbFormat >= sizeof(VIDEOINFOHEADER));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 4)
        return 0;
    IMediaObject* object = nullptr;
    if (FAILED(CoCreateInstance(*kClasses[aData[0] % 3], nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject,
                                reinterpret_cast<void**>(&object))))
        return 0;
    size_t at = 1;
    // Up to four types, each: selector byte, format length byte, the format's bytes.
    for (int round = 0; round < 4 && at + 2 <= aSize; ++round) {
        uint8_t pick = aData[at++];
        size_t wanted = aData[at++] * 2u;
        size_t length = std::min<size_t>(wanted, aSize - at);
        std::vector<BYTE> format(aData + at, aData + at + length);
        at += length;
        DMO_MEDIA_TYPE type{};
        type.majortype = *kMajors[pick % 3];
        type.subtype = *kSubtypes[(pick / 3) % 8];
        type.formattype = *kFormats[(pick / 24) % 3];
        type.cbFormat = static_cast<ULONG>(format.size());
        type.pbFormat = format.empty() ? nullptr : format.data();
        DWORD flags = (pick & 0x80) ? DMO_SET_TYPEF_TEST_ONLY : 0;
        if (round % 2 == 0)
            object->SetInputType(0, &type, flags);
        else
            object->SetOutputType(0, &type, flags);
    }
    DMO_MEDIA_TYPE listed{};
    for (DWORD i = 0; i < 40 && object->GetOutputType(0, i, &listed) == S_OK; ++i) {
        CheckListed(listed);
        MoFreeMediaType(&listed);
    }
    for (DWORD i = 0; i < 8 && object->GetInputType(0, i, &listed) == S_OK; ++i) {
        CheckListed(listed);
        MoFreeMediaType(&listed);
    }
    // The rest as one input.
    IMediaBuffer* buffer = nullptr;
    CMediaBuffer::Create(static_cast<DWORD>(aSize - at), &buffer);
    BYTE* data = nullptr;
    DWORD length = 0;
    buffer->GetBufferAndLength(&data, &length);
    if (aSize > at)
        std::memcpy(data, aData + at, aSize - at);
    buffer->SetLength(static_cast<DWORD>(aSize - at));
    object->ProcessInput(0, buffer, 0, 0, 0);
    buffer->Release();
    DMO_OUTPUT_DATA_BUFFER out{nullptr, 0, 0, 0};
    DWORD status = 0;
    object->ProcessOutput(DMO_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER, 1, &out, &status);
    object->Release();
    return 0;
}
