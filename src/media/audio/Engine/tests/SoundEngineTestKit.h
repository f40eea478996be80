/*
 * The sink's callbacks append to vectors that a test reads directly, except for raw blocks, which
 * go through a lock. The fixture starts the log capture before it makes the engine and stops it
 * after the engine is destroyed, so TakeEngineLines can see the engine's whole life. Initialize
 * gives the engine the address of the fixture's sink, which therefore has to outlive the engine.
 */
#pragma once
// The engine under test, made and destroyed as the runtime's client would, and a sink that records what reached it.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ISoundEngine.h"
#include "KwPlatformDebug.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"

class RecordingSink : public ISoundEngineSink
{
public:
    // Adds one entry to packets and one to levels, so the same index in both belongs to the same
    // call.
    void OnRecordedDataIndicate(const uint8_t* aPacket, int aLength, int aLevel) override
    {
        packets.emplace_back(aPacket, aPacket + aLength);
        levels.push_back(aLevel);
    }
    // On the indicate thread.
    void OnRawDataForChannel(int aChannel, const int16_t* aSamples, int aCount) override
    {
        // The test's thread may be in Raws or ClearRaws at the same moment; without the lock a
        // growing vector could move under it.
        std::lock_guard<std::mutex> guard(m_rawLock);
        raws.push_back({aChannel, 0, false, std::vector<int16_t>(aSamples, aSamples + aCount)});
    }
    void OnRawDataForUser(uint32_t aUser, const int16_t* aSamples, int aCount) override
    {
        std::lock_guard<std::mutex> guard(m_rawLock);
        raws.push_back({0, aUser, true, std::vector<int16_t>(aSamples, aSamples + aCount)});
    }
    void OnChannelStarted(int aChannel) override { started.push_back(aChannel); }
    void OnChannelStopped(int aChannel) override { stopped.push_back(aChannel); }
    void OnQOSReport_LostRate(uint32_t, float aRate, int) override { lossRates.push_back(aRate); }
    void OnQOSReport_Jitter(uint32_t, int, int, int aPackets) override { jitterPackets.push_back(aPackets); }
    void OnSysVolumeChanged(int aType, int aVolume) override
    {
        // Throws before recording, so volumes doesn't grow while throws is set.
        if (throws)
            throw 1;
        volumes.emplace_back(aType, aVolume);
    }
    void OnSysMute(int aType, const char* aLine, int aMute) override { mutes.push_back({aType, aLine, aMute}); }
    void OnSysInputChanged(const char*) override {}
    void OnMicBoostOnOff(const char*, const char*, int) override {}

    // One block from either raw callback. forUser tells which of channel and user counts; the
    // other is 0.
    struct Raw
    {
        int channel;
        uint32_t user;
        bool forUser;
        std::vector<int16_t> samples;
    };
    // Returns a copy, so a test can walk the blocks while further ones arrive.
    std::vector<Raw> Raws()
    {
        std::lock_guard<std::mutex> guard(m_rawLock);
        return raws;
    }
    void ClearRaws()
    {
        std::lock_guard<std::mutex> guard(m_rawLock);
        raws.clear();
    }
    struct Mute
    {
        int type;
        std::string line;
        int mute;
    };
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int> levels;
    std::vector<int> started;
    std::vector<int> stopped;
    std::vector<std::pair<int, int>> volumes;
    std::vector<Mute> mutes;
    std::vector<float> lossRates;
    std::vector<int> jitterPackets;
    bool throws = false;

private:
    std::mutex m_rawLock;
    std::vector<Raw> raws;
};

// 16-bit samples of raw little-endian bytes (as the test kit's sox reader gives them).
inline std::vector<int16_t> SamplesOfRaw(const std::string& aRaw)
{
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<int16_t> samples(aRaw.size() / 2);
    // The bytes are copied unswapped, so this relies on a little-endian host.
    std::memcpy(samples.data(), aRaw.data(), samples.size() * 2);
    return samples;
}

// The log's lines since the last call, each without its head.
inline std::vector<std::string> TakeEngineLines()
{
    std::string text = KwPlatformDebugCaptureTake();
    std::vector<std::string> lines;
    size_t start = 0;
    // Lines end in "\r\n"; text after the last line end isn't returned.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        // The head ends at the first "] ", so a later one stays in the line's text. A line without
        // any is kept whole.
        size_t body = line.find("] ");
        lines.push_back(body == std::string::npos ? line : line.substr(body + 2));
    }
    return lines;
}

// Counts lines that contain the text, not occurrences: a line holding it twice adds 1.
inline int CountLines(const std::vector<std::string>& aLines, const std::string& aText)
{
    int count = 0;
    for (const std::string& line : aLines)
        count += line.find(aText) != std::string::npos;
    return count;
}

class SoundEngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must precede the making of the engine, or lines logged by that would be missed.
        KwPlatformDebugCaptureStart();
        m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
        ASSERT_NE(m_engine, nullptr);
    }
    void TearDown() override
    {
        // A test may have destroyed the engine itself, and m_engine would still hold the old
        // pointer. Hence the instance is asked for, not the pointer.
        if (SoundEngine_GetInstance())
            m_engine->Destroy();
        KwPlatformDebugCaptureStop();
    }
    // Returns the engine's code unchecked, because some tests expect a failure.
    int Initialize(int aCodec = 42, int aFrames = 1, int aFloor = 0)
    {
        return m_engine->Initialize({&m_sink, aCodec, aFrames, aFloor});
    }

    ISoundEngine* m_engine = nullptr;
    RecordingSink m_sink;
};
