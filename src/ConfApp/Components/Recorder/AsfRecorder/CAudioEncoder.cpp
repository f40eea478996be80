/*
 * Turns PCM blocks into Windows Media audio through a DMO and hands every non-empty output to the
 * sink. Create picks an output type that matches the asked format exactly, then a PCM input type,
 * and leaves the format and codec data for the accessors. Encode feeds one block and drains the
 * encoder before it returns, so the sink is called on Encode's own thread. The optional wave copy
 * runs beside this: opened by Create, fed by Encode, completed by Destroy.
 */
#include "CAudioEncoder.h"

#include <cstring>
#include <string>

#include "CMediaBuffer.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"

namespace {

// A missing key, a missing value, another value type and a zero all mean off. Each Create asks
// again, so a changed setting counts from the next one.
bool WaveCopyWanted()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Recorder", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    bool on = RegQueryValueExA(key, "DebugWaveCopy", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                  ERROR_SUCCESS &&
              type == REG_DWORD && value != 0;
    RegCloseKey(key);
    return on;
}

} // namespace

CAudioEncoder::CAudioEncoder(IAudioDataSink* aSink) : m_sink(aSink) {}

CAudioEncoder::~CAudioEncoder()
{
    Destroy();
}

// Failure here is silent: m_wave stays null, and Encode and CloseWaveCopy then skip the copy while
// encoding goes on. Mode "wb" starts the file anew at each Create.
void CAudioEncoder::OpenWaveCopy(WORD aChannels, WORD aBits, DWORD aRate)
{
    if (!WaveCopyWanted()) {
        return;
    }
    // Beside the log file: the user's own folder.
    std::string folder = CKwLog::Instance()->GetFileName();
    size_t cut = folder.find_last_of("\\/");
    if (cut == std::string::npos) {
        return;
    }
    m_wave = fopen(KwPlatformToNativePath((folder.substr(0, cut) + "\\Recorder.wav").c_str()).c_str(), "wb");
    if (m_wave == nullptr) {
        return;
    }
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = aChannels;
    pcm.nSamplesPerSec = aRate;
    pcm.wBitsPerSample = aBits;
    pcm.nBlockAlign = static_cast<WORD>(aBits / 8 * aChannels);
    // For mono 16-bit sound at 16000 Hz the block is 2 bytes and the rate 32000 bytes a second.
    pcm.nAvgBytesPerSec = pcm.nBlockAlign * aRate;
    const DWORD zero = 0;
    const DWORD sixteen = 16;
    fwrite("RIFF", 1, 4, m_wave);
    // Both sizes are unknown until the sound ends, so zeros hold their places at offsets 4 and 40
    // for CloseWaveCopy.
    fwrite(&zero, 4, 1, m_wave);
    fwrite("WAVEfmt ", 1, 8, m_wave);
    fwrite(&sixteen, 4, 1, m_wave);
    // Only the first 16 bytes are written, matching the chunk size above; cbSize is left out.
    fwrite(&pcm, 16, 1, m_wave);
    fwrite("data", 1, 4, m_wave);
    fwrite(&zero, 4, 1, m_wave);
    m_waveBytes = 0;
}

void CAudioEncoder::CloseWaveCopy()
{
    if (m_wave == nullptr) {
        return;
    }
    // The header is 44 bytes and the RIFF size leaves out its first 8, hence 36 more than the
    // data: 32000 bytes of sound give 32036.
    const DWORD riff = m_waveBytes + 36;
    fseek(m_wave, 40, SEEK_SET);
    fwrite(&m_waveBytes, 4, 1, m_wave);
    fseek(m_wave, 4, SEEK_SET);
    fwrite(&riff, 4, 1, m_wave);
    fclose(m_wave);
    m_wave = nullptr;
}

bool CAudioEncoder::Create(WORD aChannels, WORD aBits, DWORD aRate)
{
    Destroy();
    OpenWaveCopy(aChannels, aBits, aRate);
    if (FAILED(CoCreateInstance(CLSID_CWMAEncMediaObject, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject,
                                reinterpret_cast<void**>(&m_dmo)))) {
        m_dmo = nullptr;
        // There is no encoder to release yet, but the wave copy is already open and must be
        // closed.
        Destroy();
        return false;
    }
    DMO_MEDIA_TYPE type{};
    bool found = false;
    for (DWORD i = 0; m_dmo->GetOutputType(0, i, &type) == S_OK; ++i) {
        auto* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        // Only an exact match will do; the nearest format is not tried, so an unusual rate makes
        // Create fail.
        if (format != nullptr && type.cbFormat >= sizeof(WAVEFORMATEX) && format->nChannels == aChannels &&
            format->wBitsPerSample == aBits && format->nSamplesPerSec == aRate) {
            found = SUCCEEDED(m_dmo->SetOutputType(0, &type, 0));
            if (found) {
                // Format and codec data must be copied before MoFreeMediaType frees the block they
                // lie in. The codec data is the cbSize bytes behind the WAVEFORMATEX.
                m_format = *format;
                m_codecData.assign(type.pbFormat + sizeof(WAVEFORMATEX),
                                   type.pbFormat + sizeof(WAVEFORMATEX) + format->cbSize);
            }
            MoFreeMediaType(&type);
            break;
        }
        MoFreeMediaType(&type);
    }
    if (!found) {
        Destroy();
        return false;
    }
    found = false;
    for (DWORD i = 0; m_dmo->GetInputType(0, i, &type) == S_OK; ++i) {
        auto* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        bool pcm = type.subtype == MEDIASUBTYPE_PCM && format != nullptr && format->wFormatTag == WAVE_FORMAT_PCM;
        found = pcm && SUCCEEDED(m_dmo->SetInputType(0, &type, 0));
        MoFreeMediaType(&type);
        if (found) {
            break;
        }
    }
    if (!found || FAILED(CMediaBuffer::Create(1000000, &m_out))) {
        Destroy();
        return false;
    }
    return true;
}

void CAudioEncoder::Destroy()
{
    CloseWaveCopy();
    if (m_out != nullptr) {
        m_out->Release();
        m_out = nullptr;
    }
    if (m_dmo != nullptr) {
        m_dmo->Release();
        m_dmo = nullptr;
    }
}

bool CAudioEncoder::Encode(const BYTE* aData, DWORD aLength, DWORD aTime)
{
    if (m_dmo == nullptr) {
        return false;
    }
    if (m_wave != nullptr && fwrite(aData, 1, aLength, m_wave) == aLength) {
        m_waveBytes += aLength;
    }
    IMediaBuffer* in = nullptr;
    if (FAILED(CMediaBuffer::Create(aLength, &in))) {
        return false;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    in->GetBufferAndLength(&data, &length);
    std::memcpy(data, aData, aLength);
    in->SetLength(aLength);
    // Milliseconds become units of 100 ns: 125 gives 1250000. Each call has its own input buffer
    // because the encoder may keep a reference to it past the Release below.
    HRESULT hr = m_dmo->ProcessInput(0, in, DMO_INPUT_DATA_BUFFERF_TIME, static_cast<REFERENCE_TIME>(aTime) * 10000, 0);
    in->Release();
    if (FAILED(hr)) {
        return false;
    }
    for (;;) {
        m_out->SetLength(0);
        DMO_OUTPUT_DATA_BUFFER buffer{m_out, 0, 0, 0};
        DWORD status = 0;
        hr = m_dmo->ProcessOutput(DMO_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER, 1, &buffer, &status);
        // S_FALSE means the encoder has no more output for now and counts as success; a failure
        // code ends the call with false.
        if (hr != S_OK) {
            return SUCCEEDED(hr);
        }
        m_out->GetBufferAndLength(&data, &length);
        if (length > 0) {
            // The data lies in m_out, which the next round empties and fills again, so the pointer
            // holds only during this call.
            m_sink->OnAudioData(data, length, static_cast<DWORD>(buffer.rtTimestamp / 10000));
        }
    }
}
