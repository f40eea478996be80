/*
 * Carries a codec round trip: an object is created, given complete types, fed one buffer at a time
 * and emptied after each, and the collected bytes are then compared as 16-bit samples or passed to
 * another program as a WAVE file. References and format blocks handed out here belong to the
 * caller, who ends them with Release and MoFreeMediaType. Failed calls on objects and buffers are
 * recorded without stopping the test, so callers check what they get back. The functions are
 * inline so that several test sources can include them.
 */
#pragma once
// What the media object tests share: objects from the class registry, media types, running data through an object,
// and WAVE files that carry a compressed format (as ffmpeg reads and writes them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CMediaBuffer.h"
#include "KwDmo.h"

// A failed creation is recorded but does not end the test, so the caller checks for null before
// using the result.
inline IMediaObject* KwDmoMake(const CLSID& aClass)
{
    IMediaObject* object = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(aClass, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject,
                                     reinterpret_cast<void**>(&object)));
    return object;
}

inline DMO_MEDIA_TYPE KwDmoWaveType(const GUID& aSubtype, const WAVEFORMATEX& aFormat,
                                    const std::vector<BYTE>& aExtra = {})
{
    DMO_MEDIA_TYPE type{};
    MoInitMediaType(&type, static_cast<DWORD>(sizeof(WAVEFORMATEX) + aExtra.size()));
    type.majortype = MEDIATYPE_Audio;
    type.subtype = aSubtype;
    type.formattype = FORMAT_WaveFormatEx;
    // The copy lets cbSize be set from aExtra, whatever aFormat says. Ten extra bytes give cbSize
    // 10 and a block of 18 + 10 = 28 bytes.
    WAVEFORMATEX format = aFormat;
    format.cbSize = static_cast<WORD>(aExtra.size());
    std::memcpy(type.pbFormat, &format, sizeof(format));
    if (!aExtra.empty()) {
        std::memcpy(type.pbFormat + sizeof(format), aExtra.data(), aExtra.size());
    }
    return type;
}

inline WAVEFORMATEX KwDmoPcm(WORD aChannels, DWORD aRate, WORD aBits = 16)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = aChannels;
    format.nSamplesPerSec = aRate;
    format.wBitsPerSample = aBits;
    // Two channels of 16 bits make 4 bytes a block, which at 8000 Hz is 32000 bytes a second.
    format.nBlockAlign = static_cast<WORD>(aChannels * aBits / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * aRate;
    return format;
}

// m_time means something only when m_status has DMO_OUTPUT_DATA_BUFFERF_TIME.
struct KwDmoOutput
{
    std::vector<BYTE> m_bytes;
    DWORD m_status = 0;
    REFERENCE_TIME m_time = 0;
};

// Feeds aData and takes every output (one entry a ProcessOutput that gave bytes), with an output buffer of aRoom.
inline std::vector<KwDmoOutput> KwDmoRun(IMediaObject* aObject, const BYTE* aData, size_t aLength, DWORD aFlags,
                                         REFERENCE_TIME aTime, DWORD aRoom = 1000000)
{
    std::vector<KwDmoOutput> outputs;
    IMediaBuffer* in = nullptr;
    EXPECT_EQ(S_OK, CMediaBuffer::Create(static_cast<DWORD>(aLength), &in));
    BYTE* data = nullptr;
    DWORD length = 0;
    in->GetBufferAndLength(&data, &length);
    if (aLength > 0) {
        std::memcpy(data, aData, aLength);
    }
    // The object learns from this length how many bytes are valid, so it is set before
    // ProcessInput.
    in->SetLength(static_cast<DWORD>(aLength));
    HRESULT hr = aObject->ProcessInput(0, in, aFlags, aTime, 0);
    in->Release();
    EXPECT_EQ(S_OK, hr);
    IMediaBuffer* out = nullptr;
    EXPECT_EQ(S_OK, CMediaBuffer::Create(aRoom, &out));
    for (;;) {
        // One buffer serves every round, so the length of the previous output is cleared first.
        out->SetLength(0);
        DMO_OUTPUT_DATA_BUFFER buffer{out, 0, 0, 0};
        DWORD status = 0;
        hr = aObject->ProcessOutput(DMO_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER, 1, &buffer, &status);
        // S_FALSE is the normal end: nothing is left to take. Another result also ends the loop,
        // but as a recorded failure.
        if (hr != S_OK) {
            EXPECT_EQ(S_FALSE, hr);
            break;
        }
        out->GetBufferAndLength(&data, &length);
        // The bytes are copied out here because the next round writes over the buffer.
        outputs.push_back({std::vector<BYTE>(data, data + length), buffer.dwStatus, buffer.rtTimestamp});
    }
    out->Release();
    return outputs;
}

// A WAVE file: the format with its extra bytes, then the data.
inline void KwDmoWriteWave(const std::string& aPath, const DMO_MEDIA_TYPE& aType, const std::vector<BYTE>& aData)
{
    // The four dots hold the place of the RIFF size, which is known only once everything is
    // appended.
    std::string bytes = "RIFF....WAVEfmt ";
    auto put32 = [&bytes](uint32_t aValue) { bytes.append(reinterpret_cast<const char*>(&aValue), 4); };
    put32(aType.cbFormat);
    bytes.append(reinterpret_cast<const char*>(aType.pbFormat), aType.cbFormat);
    // RIFF chunks start at even offsets. The pad byte is not counted in the chunk's own size.
    if (aType.cbFormat % 2) {
        bytes.push_back('\0');
    }
    bytes += "data";
    put32(static_cast<uint32_t>(aData.size()));
    bytes.append(reinterpret_cast<const char*>(aData.data()), aData.size());
    // The size leaves out the first 8 bytes: a 28-byte format and 1000 bytes of data make 1056
    // bytes in all and 1048 here.
    uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
    std::memcpy(&bytes[4], &riff, 4);
    std::ofstream(aPath, std::ios::binary) << bytes;
}

// The "fmt " block and the data of a WAVE file; false when it has not both.
inline bool KwDmoReadWave(const std::string& aPath, std::vector<BYTE>* aFormat, std::vector<BYTE>* aData)
{
    std::ifstream in(aPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The chunks begin after "RIFF", the size and "WAVE". A file that cannot be opened gives an
    // empty string, so the loop is not entered and the result is false.
    size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        std::string id = bytes.substr(at, 4);
        // A chunk claiming more than the file holds is cut to what is there: at offset 36 of a
        // 100-byte file, 1000 becomes 56.
        size = static_cast<uint32_t>(std::min<size_t>(size, bytes.size() - at - 8));
        const BYTE* body = reinterpret_cast<const BYTE*>(&bytes[at + 8]);
        if (id == "fmt ") {
            aFormat->assign(body, body + size);
            haveFormat = true;
        } else if (id == "data") {
            aData->assign(body, body + size);
            // The search ends at the data, so the format has to come before it.
            return haveFormat;
        }
        at += 8 + size + (size % 2);
    }
    return false;
}

// Signal to noise of aTest against aReference in dB at the lag (0 .. aMaxLag samples of aTest behind) that fits
// best, over the overlap less its first and last aEdge samples.
inline double KwDmoBestSnr(const std::vector<int16_t>& aReference, const std::vector<int16_t>& aTest, int aMaxLag,
                           size_t aEdge = 2048)
{
    // This is also the result when no lag has a signal to measure, as with silence or too few
    // samples.
    double best = -100.0;
    for (int lag = 0; lag <= aMaxLag; ++lag) {
        double signal = 0;
        double noise = 0;
        for (size_t i = aEdge; i + lag < aTest.size() && i + aEdge < aReference.size(); ++i) {
            double r = aReference[i];
            double d = aTest[i + lag] - r;
            signal += r * r;
            noise += d * d;
        }
        if (signal > 0) {
            // A hundredth of the signal's energy as noise gives 20 dB. An exact match would divide
            // by zero and counts as 200 dB.
            best = std::max(best, noise > 0 ? 10.0 * std::log10(signal / noise) : 200.0);
        }
    }
    return best;
}

// An odd last byte is dropped: 5 bytes give 2 samples.
inline std::vector<int16_t> KwDmoSamples(const std::vector<BYTE>& aBytes)
{
    std::vector<int16_t> samples(aBytes.size() / 2);
    std::memcpy(samples.data(), aBytes.data(), samples.size() * 2);
    return samples;
}

inline std::vector<int16_t> KwDmoSamples(const std::string& aBytes)
{
    std::vector<int16_t> samples(aBytes.size() / 2);
    std::memcpy(samples.data(), aBytes.data(), samples.size() * 2);
    return samples;
}
