// Fuzz target: a WMA 2 or WMA Pro stream as a peer's media information and payloads give it to the media player's
// decoder object: the format and codec data from the first bytes, then frames of sizes the input chooses. Whatever
// comes out is whole 16-bit frames of the announced channels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CMediaBuffer.h"
#include "KwDmo.h"
#include "KwFuzzCheck.h"

namespace {

// Input bytes are spent in order: first the fields of a wave format, then its trailing codec
// bytes, then length-prefixed frames until nothing is left. The format must be accepted as the
// decoder's input type before the first output type it lists is read and set, and frames flow only
// when both steps succeed. After each frame, output is pulled repeatedly into one reused buffer
// and its length checked against the channel count. The reader's position is the shared state, so
// the order of the reads defines the input layout.
struct Reader
{
    const uint8_t* m_data;
    size_t m_size;
    // Little-endian: bytes 34 12 give 0x1234. When the input runs out, the missing high bytes stay
    // zero, so short inputs still produce a complete format.
    uint32_t Take(int aBytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < aBytes && m_size > 0; ++i, ++m_data, --m_size)
            value |= static_cast<uint32_t>(*m_data) << (8 * i);
        return value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const DWORD kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
    Reader in{aData, aSize};
    WAVEFORMATEX format{};
    const bool pro = in.Take(1) & 1;
    format.wFormatTag = pro ? WAVE_FORMAT_WMAUDIO3 : WAVE_FORMAT_WMAUDIO2;
    format.nChannels = static_cast<WORD>(in.Take(1) % 3 + 1);
    format.nSamplesPerSec = kRates[in.Take(1) % 7];
    format.nBlockAlign = static_cast<WORD>(in.Take(2) % 4096 + 1);
    format.nAvgBytesPerSec = in.Take(2) * 8;
    format.wBitsPerSample = 16;
    format.cbSize = static_cast<WORD>(in.Take(1) % 24);
    std::vector<BYTE> block(sizeof(WAVEFORMATEX) + format.cbSize);
    std::memcpy(block.data(), &format, sizeof(format));
    for (WORD i = 0; i < format.cbSize; ++i)
        block[sizeof(WAVEFORMATEX) + i] = static_cast<BYTE>(in.Take(1));

    IMediaObject* decoder = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CWMADecMediaObject, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject,
                                reinterpret_cast<void**>(&decoder))))
        return 0;
    DMO_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = pro ? MEDIASUBTYPE_WMAUDIO3 : MEDIASUBTYPE_WMAUDIO2;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = static_cast<ULONG>(block.size());
    type.pbFormat = block.data();
    if (decoder->SetInputType(0, &type, 0) == S_OK) {
        // Zeroed so that the MoFreeMediaType below has no format block to free if GetOutputType
        // fails without filling it.
        DMO_MEDIA_TYPE output{};
        if (decoder->GetOutputType(0, 0, &output) == S_OK && decoder->SetOutputType(0, &output, 0) == S_OK) {
            IMediaBuffer* out = nullptr;
            CMediaBuffer::Create(1 << 16, &out);
            while (in.m_size > 0) {
                // std::min takes m_size by reference, so it is read after Take has removed the
                // length bytes, and the copy stays inside the input. A zero length still makes
                // progress, because Take consumed at least one byte.
                size_t frame = std::min<size_t>(in.Take(2) % 8192, in.m_size);
                IMediaBuffer* buffer = nullptr;
                CMediaBuffer::Create(static_cast<DWORD>(frame), &buffer);
                BYTE* data = nullptr;
                DWORD length = 0;
                buffer->GetBufferAndLength(&data, &length);
                std::memcpy(data, in.m_data, frame);
                in.m_data += frame;
                in.m_size -= frame;
                buffer->SetLength(static_cast<DWORD>(frame));
                decoder->ProcessInput(0, buffer, 0, 0, 0);
                buffer->Release();
                // The cap keeps a decoder that goes on returning S_OK from hanging the run.
                for (int pulls = 0; pulls < 64; ++pulls) {
                    out->SetLength(0);
                    DMO_OUTPUT_DATA_BUFFER result{out, 0, 0, 0};
                    DWORD status = 0;
                    if (decoder->ProcessOutput(0, 1, &result, &status) != S_OK)
                        break;
                    out->GetBufferAndLength(&data, &length);
                    // Uses the input format's channels at two bytes a sample: with 3 channels,
                    // length must be a multiple of 6.
                    KwFuzzCheck(length % (2u * format.nChannels) == 0);
                }
            }
            out->Release();
        }
        MoFreeMediaType(&output);
    }
    decoder->Release();
    return 0;
}
