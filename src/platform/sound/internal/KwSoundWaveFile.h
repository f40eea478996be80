#pragma once
// The WAVE files of the test devices: 8- or 16-bit PCM read whole, 16-bit PCM written as it comes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "KwPlatformMmio.h"

struct KwSoundWaveData
{
    WAVEFORMATEX m_format{};
    std::vector<int16_t> m_samples; // interleaved, 16 bits whatever the file held
};

// False (with a log line) for a file that is not PCM WAVE or holds over 64 MiB of samples.
bool KwSoundReadWave(const std::string& aPath, KwSoundWaveData* aData);

class CKwSoundWaveWriter
{
public:
    CKwSoundWaveWriter() = default;
    ~CKwSoundWaveWriter(); // finishes the header
    CKwSoundWaveWriter(const CKwSoundWaveWriter&) = delete;
    CKwSoundWaveWriter& operator=(const CKwSoundWaveWriter&) = delete;
    bool Open(const std::string& aPath, const WAVEFORMATEX& aFormat);
    void Write(const void* aData, size_t aBytes);
    void Finish();

private:
    FILE* m_file = nullptr;
    uint64_t m_bytes = 0;
};
