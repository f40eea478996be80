// RIFF WAVE reading and writing for the test devices.
#include <cstring>

#include "internal/KwSoundInternal.h"
#include "internal/KwSoundWaveFile.h"

namespace {

// Largest data chunk accepted, 67,108,864 bytes. The size a file claims is compared with it before
// the buffer is allocated, so a damaged header cannot ask for gigabytes.
constexpr uint32_t kMaxDataBytes = 64u << 20;

// Builds the value byte by byte, so the host's byte order and the pointer's alignment do not
// matter: 44 AC 00 00 gives 0x44 + 0xAC * 256 = 44100. The top byte is widened first because 0x80
// or more shifted by 24 does not fit an int.
uint32_t Le32(const unsigned char* aBytes)
{
    return aBytes[0] | (aBytes[1] << 8) | (aBytes[2] << 16) | (static_cast<uint32_t>(aBytes[3]) << 24);
}
uint16_t Le16(const unsigned char* aBytes)
{
    return static_cast<uint16_t>(aBytes[0] | (aBytes[1] << 8));
}
void Put32(unsigned char* aOut, uint32_t aValue)
{
    for (int i = 0; i < 4; ++i) {
        aOut[i] = static_cast<unsigned char>(aValue >> (8 * i));
    }
}
void Put16(unsigned char* aOut, uint16_t aValue)
{
    aOut[0] = static_cast<unsigned char>(aValue);
    aOut[1] = static_cast<unsigned char>(aValue >> 8);
}

} // namespace

// Walks the chunks until the data chunk is read. The fmt chunk must come before it, since it says
// how to decode the samples; chunks of other kinds are skipped. m_format is filled before it is
// checked, so aData may have changed even when the result is false.
bool KwSoundReadWave(const std::string& aPath, KwSoundWaveData* aData)
{
    FILE* file = std::fopen(aPath.c_str(), "rb");
    if (file == nullptr) {
        KwSoundLog("cannot open the WAVE file " + aPath);
        return false;
    }
    unsigned char head[12];
    bool ok = std::fread(head, 1, 12, file) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
              std::memcmp(head + 8, "WAVE", 4) == 0;
    bool haveFormat = false;
    bool haveData = false;
    while (ok && !haveData) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, file) != 8) {
            break;
        }
        uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size < 1024) {
            unsigned char fmt[1024];
            // An odd chunk is followed by a pad byte. With size below 1024 the longest read is
            // 1023 + 1 bytes, which just fits the buffer; a missing pad byte at the end of the
            // file is tolerated.
            if (std::fread(fmt, 1, size + (size & 1), file) < size) {
                ok = false;
                break;
            }
            uint16_t tag = Le16(fmt);
            aData->m_format.wFormatTag = WAVE_FORMAT_PCM;
            aData->m_format.nChannels = Le16(fmt + 2);
            aData->m_format.nSamplesPerSec = Le32(fmt + 4);
            aData->m_format.wBitsPerSample = Le16(fmt + 14);
            aData->m_format.nBlockAlign =
                static_cast<WORD>(aData->m_format.nChannels * (aData->m_format.wBitsPerSample / 8));
            aData->m_format.nAvgBytesPerSec = aData->m_format.nSamplesPerSec * aData->m_format.nBlockAlign;
            // 0xFFFE: the extensible record, whose sub-format a file of PCM samples also uses.
            ok = (tag == WAVE_FORMAT_PCM || tag == 0xFFFE) && aData->m_format.nChannels >= 1 &&
                 aData->m_format.nChannels <= 8 && aData->m_format.nSamplesPerSec > 0 &&
                 (aData->m_format.wBitsPerSample == 8 || aData->m_format.wBitsPerSample == 16);
            haveFormat = ok;
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            if (size > kMaxDataBytes) {
                ok = false;
                break;
            }
            std::vector<unsigned char> bytes(size);
            size_t got = std::fread(bytes.data(), 1, size, file);
            // A file cut short still loads, with the samples that were there.
            bytes.resize(got);
            if (aData->m_format.wBitsPerSample == 16) {
                aData->m_samples.resize(got / 2);
                for (size_t i = 0; i < aData->m_samples.size(); ++i) {
                    aData->m_samples[i] = static_cast<int16_t>(Le16(&bytes[2 * i]));
                }
            } else {
                aData->m_samples.resize(got);
                for (size_t i = 0; i < got; ++i) {
                    // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and
                    // 255 becomes 32512.
                    aData->m_samples[i] = static_cast<int16_t>((bytes[i] - 128) << 8);
                }
            }
            // Drops an incomplete last frame: 7 stereo samples become 6. The format check has
            // ruled out zero channels.
            aData->m_samples.resize(aData->m_samples.size() / aData->m_format.nChannels * aData->m_format.nChannels);
            haveData = true;
        } else if (std::fseek(file, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
            break;
        }
    }
    std::fclose(file);
    if (!ok || !haveData) {
        KwSoundLog("not a PCM WAVE file: " + aPath);
        return false;
    }
    // The samples are 16 bits wide from here on, so the format must say so: 8-bit mono at 8000 Hz
    // goes from 8000 to 16000 bytes a second.
    aData->m_format.wBitsPerSample = 16;
    aData->m_format.nBlockAlign = static_cast<WORD>(aData->m_format.nChannels * 2);
    aData->m_format.nAvgBytesPerSec = aData->m_format.nSamplesPerSec * aData->m_format.nBlockAlign;
    return true;
}

CKwSoundWaveWriter::~CKwSoundWaveWriter()
{
    Finish();
}

bool CKwSoundWaveWriter::Open(const std::string& aPath, const WAVEFORMATEX& aFormat)
{
    Finish();
    m_file = std::fopen(aPath.c_str(), "wb");
    if (m_file == nullptr) {
        KwSoundLog("cannot write the WAVE file " + aPath);
        return false;
    }
    // The sizes at offsets 4 and 40 stay zero until Finish knows them.
    unsigned char head[44] = {};
    std::memcpy(head, "RIFF", 4);
    std::memcpy(head + 8, "WAVEfmt ", 8);
    Put32(head + 16, 16);
    Put16(head + 20, WAVE_FORMAT_PCM);
    Put16(head + 22, aFormat.nChannels);
    Put32(head + 24, aFormat.nSamplesPerSec);
    Put32(head + 28, aFormat.nAvgBytesPerSec);
    Put16(head + 32, aFormat.nBlockAlign);
    Put16(head + 34, aFormat.wBitsPerSample);
    std::memcpy(head + 36, "data", 4);
    m_bytes = 0;
    return std::fwrite(head, 1, sizeof(head), m_file) == sizeof(head);
}

void CKwSoundWaveWriter::Write(const void* aData, size_t aBytes)
{
    // A block that would bring the total to the limit is dropped whole, so that 36 + m_bytes still
    // fits the header's 32-bit field.
    if (m_file != nullptr && aBytes > 0 && m_bytes + aBytes < 0xFFFFFF00u) {
        m_bytes += std::fwrite(aData, 1, aBytes, m_file);
    }
}

void CKwSoundWaveWriter::Finish()
{
    if (m_file == nullptr) {
        return;
    }
    unsigned char size[4];
    // The RIFF size leaves out the first 8 of the 44 header bytes: 3200 bytes of samples give 3236
    // here and 3200 at offset 40.
    Put32(size, static_cast<uint32_t>(36 + m_bytes));
    std::fseek(m_file, 4, SEEK_SET);
    std::fwrite(size, 1, 4, m_file);
    Put32(size, static_cast<uint32_t>(m_bytes));
    std::fseek(m_file, 40, SEEK_SET);
    std::fwrite(size, 1, 4, m_file);
    std::fclose(m_file);
    // Makes a second call, such as the destructor's, do nothing.
    m_file = nullptr;
}
