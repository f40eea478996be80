/*
 * Compresses PCM through the Windows Media encoder object and passes the packets to a sink, and
 * also holds the factory for both codec directions. Open selects the first output format with the
 * requested channels, bits and rate, reports its remaining fields to the caller, then sets a PCM
 * input type. Encode feeds one block and calls the sink on the caller's own thread for each packet
 * that comes out. Close releases the objects and forgets the sink.
 */
#include "CDMOAudioEncoder.h"

#include <cstring>
#include <new>

#include "CDMOAudioDecoder.h"
#include "CMediaBuffer.h"
#include "KwLog.h"

// Any non-zero aEncode gives an encoder; the sink is unused for a decoder. The caller owns the
// result, which is null when memory runs out.
IMPAudioCodec* CreateAudioCodec(int aEncode, IAudioEncoderSink* aSink)
{
    if (aEncode) {
        return new (std::nothrow) CDMOAudioEncoder(aSink);
    }
    return new (std::nothrow) CDMOAudioDecoder;
}

CDMOAudioEncoder::CDMOAudioEncoder(IAudioEncoderSink* aSink) : m_sink(aSink) {}

CDMOAudioEncoder::~CDMOAudioEncoder()
{
    Close();
}

bool CDMOAudioEncoder::Open(WORD* aFormatTag, WORD* aChannels, WORD* aBitsPerSample, DWORD* aSamplesPerSec,
                            WORD* aBlockAlign, DWORD* aAvgBytesPerSec, BYTE** aCodecData, DWORD* aCodecDataLength)
{
    if (m_dmo != nullptr || aFormatTag == nullptr || aChannels == nullptr || aBitsPerSample == nullptr ||
        aSamplesPerSec == nullptr || aBlockAlign == nullptr || aAvgBytesPerSec == nullptr || aCodecData == nullptr ||
        aCodecDataLength == nullptr) {
        return false;
    }
    m_channels = *aChannels;
    m_bits = *aBitsPerSample;
    m_rate = *aSamplesPerSec;
    if (FAILED(CoCreateInstance(CLSID_CWMAEncMediaObject, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject,
                                reinterpret_cast<void**>(&m_dmo)))) {
        m_dmo = nullptr;
        return false;
    }
    DMO_MEDIA_TYPE type{};
    bool ok = false;
    for (DWORD i = 0; m_dmo->GetOutputType(0, i, &type) == S_OK; ++i) {
        auto* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        // The size test comes before the field reads, so a block shorter than a WAVEFORMATEX is
        // never read as one.
        if (format != nullptr && type.cbFormat >= sizeof(WAVEFORMATEX) && format->nChannels == m_channels &&
            format->wBitsPerSample == m_bits && format->nSamplesPerSec == m_rate) {
            *aFormatTag = format->wFormatTag;
            *aBlockAlign = format->nBlockAlign;
            *aAvgBytesPerSec = format->nAvgBytesPerSec;
            // Codec data lies directly behind the header in the same block. It is copied now
            // because MoFreeMediaType frees that block a few lines on.
            m_codecData.assign(type.pbFormat + sizeof(WAVEFORMATEX),
                               type.pbFormat + sizeof(WAVEFORMATEX) + format->cbSize);
            ok = SUCCEEDED(m_dmo->SetOutputType(0, &type, 0));
            MoFreeMediaType(&type);
            break;
        }
        MoFreeMediaType(&type);
    }
    if (ok) {
        KW_INFO_TRACE("MediaPlayer::CDMOAudioEncoder Get Audio Encoder : FormatTag = "
                      << *aFormatTag << " BlockAlign = " << *aBlockAlign << " AvgBytesPerSec = " << *aAvgBytesPerSec);
        ok = false;
        // The flag both ends the loop and carries the result: enumeration goes on until a PCM type
        // is accepted or the list runs out.
        for (DWORD i = 0; !ok && m_dmo->GetInputType(0, i, &type) == S_OK; ++i) {
            auto* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
            ok = type.subtype == MEDIASUBTYPE_PCM && format != nullptr && format->wFormatTag == WAVE_FORMAT_PCM &&
                 SUCCEEDED(m_dmo->SetInputType(0, &type, 0));
            MoFreeMediaType(&type);
        }
    }
    if (!ok || FAILED(CMediaBuffer::Create(1000000, &m_output))) {
        // Cleared first so that Close does not release a pointer after a failed Create.
        m_output = nullptr;
        Close();
        return false;
    }
    *aCodecData = m_codecData.data();
    *aCodecDataLength = static_cast<DWORD>(m_codecData.size());
    // The caller receives a pointer into m_codecData, not a copy, so it holds only until Close
    // clears the vector.
    return true;
}

bool CDMOAudioEncoder::Encode(const BYTE* aData, DWORD aLength, LONGLONG aTime)
{
    if (m_dmo == nullptr || m_output == nullptr || aData == nullptr || aLength == 0) {
        return false;
    }
    IMediaBuffer* input = nullptr;
    if (FAILED(CMediaBuffer::Create(aLength, &input))) {
        return false;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    input->GetBufferAndLength(&data, &length);
    std::memcpy(data, aData, aLength);
    input->SetLength(aLength);
    // Only the time flag is set, so aTime counts and the length of 0 is ignored.
    HRESULT hr = m_dmo->ProcessInput(0, input, DMO_INPUT_DATA_BUFFERF_TIME, aTime, 0);
    // Gives up this method's own reference; the object keeps its own for as long as it needs the
    // input.
    input->Release();
    if (hr != S_OK) {
        return false;
    }
    // One input can yield several packets. With two waiting, the first comes out marked incomplete
    // and the loop runs again; the second lacks the mark and ends the call with true.
    for (;;) {
        m_output->SetLength(0);
        DMO_OUTPUT_DATA_BUFFER buffer{m_output, 0, 0, 0};
        DWORD status = 0;
        hr = m_dmo->ProcessOutput(DMO_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER, 1, &buffer, &status);
        if (hr != S_OK) {
            return false; // nothing out for this input yet, or a failure
        }
        m_output->GetBufferAndLength(&data, &length);
        if (m_sink != nullptr) {
            // The data lies in m_output, which the next pass reuses, so a sink has to copy what it
            // wants to keep.
            m_sink->OnEncodedAudio(data, length, buffer.rtTimestamp);
        }
        if (!(buffer.dwStatus & DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE)) {
            return true;
        }
    }
}

bool CDMOAudioEncoder::Discontinuity()
{
    return m_dmo != nullptr && SUCCEEDED(m_dmo->Discontinuity(0));
}

void CDMOAudioEncoder::Close()
{
    if (m_output != nullptr) {
        m_output->Release();
        m_output = nullptr;
    }
    if (m_dmo != nullptr) {
        m_dmo->Release();
        m_dmo = nullptr;
    }
    m_codecData.clear();
    m_sink = nullptr;
}
