/*
 * Decodes Windows Media audio to PCM through a DirectX Media Object (DMO). Open copies the
 * caller's format, finds the matching input type, picks a PCM output type and creates two reusable
 * buffers. Decode then copies one block into m_input, runs the object and hands out a pointer into
 * m_output, so the caller gets borrowed memory. Close releases all three objects; it also serves
 * as the cleanup for a failed Open and may be called repeatedly.
 */
#include "CDMOAudioDecoder.h"

#include <cstring>
#include <vector>

#include "CMediaBuffer.h"

CDMOAudioDecoder::~CDMOAudioDecoder()
{
    Close();
}

bool CDMOAudioDecoder::Open(WORD* aFormatTag, WORD* aChannels, WORD* aBitsPerSample, DWORD* aSamplesPerSec,
                            WORD* aBlockAlign, DWORD* aAvgBytesPerSec, BYTE** aCodecData, DWORD* aCodecDataLength)
{
    // A second Open without Close is refused, as it would overwrite live pointers. The 0xFFFF
    // limit exists because cbSize is a WORD.
    if (m_dmo != nullptr || aFormatTag == nullptr || aChannels == nullptr || aBitsPerSample == nullptr ||
        aSamplesPerSec == nullptr || aBlockAlign == nullptr || aAvgBytesPerSec == nullptr || aCodecData == nullptr ||
        aCodecDataLength == nullptr || (*aCodecDataLength > 0 && *aCodecData == nullptr) ||
        *aCodecDataLength > 0xFFFF) {
        return false;
    }
    m_format.wFormatTag = *aFormatTag;
    m_format.nChannels = *aChannels;
    m_format.wBitsPerSample = *aBitsPerSample;
    m_format.nSamplesPerSec = *aSamplesPerSec;
    m_format.nBlockAlign = *aBlockAlign;
    m_format.nAvgBytesPerSec = *aAvgBytesPerSec;
    m_format.cbSize = static_cast<WORD>(*aCodecDataLength);
    if (CoCreateInstance(CLSID_CWMADecMediaObject, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject,
                         reinterpret_cast<void**>(&m_dmo)) != S_OK) {
        m_dmo = nullptr;
        return false;
    }
    // The subtype of the format tag; other tags match no input type.
    GUID wanted{};
    if (m_format.wFormatTag == WAVE_FORMAT_WMAUDIO2 || m_format.wFormatTag == WAVE_FORMAT_WMAUDIO3) {
        wanted = MEDIASUBTYPE_WMAUDIO2;
        // The Windows Media subtypes differ only in Data1, which holds the format tag: tag 0x0162
        // turns the WMA 2 GUID into the one for WMA Pro.
        wanted.Data1 = m_format.wFormatTag;
    }
    DMO_MEDIA_TYPE type{};
    bool found = false;
    for (DWORD i = 0; m_dmo->GetInputType(0, i, &type) == S_OK; ++i) {
        if (type.subtype == wanted) {
            found = true;
            break;
        }
        // Each enumerated type owns a format block, so a type that does not match is freed before
        // the next one overwrites it.
        MoFreeMediaType(&type);
    }
    bool ok = found;
    if (found) {
        // The offered format block is replaced by the caller's header followed by the codec data:
        // 10 codec bytes make 18 + 10 = 28. It has to come from CoTaskMemAlloc, because
        // MoFreeMediaType frees it below.
        CoTaskMemFree(type.pbFormat);
        type.cbFormat = sizeof(WAVEFORMATEX) + m_format.cbSize;
        type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type.cbFormat));
        ok = type.pbFormat != nullptr;
        if (ok) {
            std::memcpy(type.pbFormat, &m_format, sizeof(WAVEFORMATEX));
            if (m_format.cbSize > 0) {
                std::memcpy(type.pbFormat + sizeof(WAVEFORMATEX), *aCodecData, m_format.cbSize);
            }
            type.formattype = FORMAT_WaveFormatEx;
            ok = m_dmo->SetInputType(0, &type, 0) == S_OK;
        } else {
            type.cbFormat = 0;
        }
        MoFreeMediaType(&type);
    }
    // Output types are enumerated only after the input type is set, because what the object can
    // offer depends on it.
    if (ok) {
        ok = false;
        for (DWORD i = 0; m_dmo->GetOutputType(0, i, &type) == S_OK; ++i) {
            // The answer is kept in a flag because the type is freed before the loop decides
            // whether to stop.
            bool pcm = type.subtype == MEDIASUBTYPE_PCM;
            if (pcm) {
                ok = m_dmo->SetOutputType(0, &type, 0) == S_OK;
            }
            MoFreeMediaType(&type);
            if (pcm) {
                break;
            }
        }
    }
    if (!ok || FAILED(CMediaBuffer::Create(kBufferSize, &m_input)) ||
        FAILED(CMediaBuffer::Create(kBufferSize, &m_output))) {
        Close();
        return false;
    }
    return true;
}

bool CDMOAudioDecoder::Decode(const BYTE* aData, DWORD aLength, BYTE** aOutput, DWORD* aOutputLength)
{
    if (m_dmo == nullptr || m_input == nullptr || m_output == nullptr || aLength > kBufferSize ||
        (aData == nullptr && aLength > 0) || aOutput == nullptr || aOutputLength == nullptr) {
        return false;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    m_input->GetBufferAndLength(&data, &length);
    if (aLength > 0) {
        std::memcpy(data, aData, aLength);
    }
    m_input->SetLength(aLength);
    if (FAILED(m_dmo->ProcessInput(0, m_input, 0, 0, 0))) {
        return false;
    }
    DMO_OUTPUT_DATA_BUFFER buffer{m_output, 0, 0, 0};
    DWORD status = 0;
    // Starting from length 0 leaves the whole buffer free for this call's output.
    m_output->SetLength(0);
    HRESULT hr = m_dmo->ProcessOutput(DMO_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER, 1, &buffer, &status);
    if (FAILED(hr)) {
        return false;
    }
    // S_FALSE means success with nothing produced; both output arguments are then left untouched.
    if (hr == S_FALSE) {
        return true;
    }
    m_output->GetBufferAndLength(aOutput, aOutputLength);
    // The bytes stay readable until the next call.
    m_output->SetLength(0);
    return true;
}

void CDMOAudioDecoder::Close()
{
    if (m_input != nullptr) {
        m_input->Release();
        m_input = nullptr;
    }
    if (m_output != nullptr) {
        m_output->Release();
        m_output = nullptr;
    }
    if (m_dmo != nullptr) {
        m_dmo->Release();
        m_dmo = nullptr;
    }
}
