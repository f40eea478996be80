#pragma once
// The engine under test, made and destroyed as the runtime's client would, and a sink that records what reached it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ISoundEngine.h"
#include "KwPlatformDebug.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"

class RecordingSink : public ISoundEngineSink
{
public:
    void OnRecordedDataIndicate(const uint8_t* aPacket, int aLength, int aLevel) override
    {
        packets.emplace_back(aPacket, aPacket + aLength);
        levels.push_back(aLevel);
    }
    void OnRawDataForChannel(int, const int16_t*, int) override {}
    void OnRawDataForUser(uint32_t, const int16_t*, int) override {}
    void OnChannelStarted(int aChannel) override { started.push_back(aChannel); }
    void OnChannelStopped(int aChannel) override { stopped.push_back(aChannel); }
    void OnQOSReport_LostRate(uint32_t, float aRate, int) override { lossRates.push_back(aRate); }
    void OnQOSReport_Jitter(uint32_t, int, int, int aPackets) override { jitterPackets.push_back(aPackets); }
    void OnSysVolumeChanged(int aType, int aVolume) override
    {
        if (throws)
            throw 1;
        volumes.emplace_back(aType, aVolume);
    }
    void OnSysMute(int aType, const char* aLine, int aMute) override { mutes.push_back({aType, aLine, aMute}); }
    void OnSysInputChanged(const char*) override {}
    void OnMicBoostOnOff(const char*, const char*, int) override {}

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
};

// The log's lines since the last call, each without its head.
inline std::vector<std::string> TakeEngineLines()
{
    std::string text = KwPlatformDebugCaptureTake();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        size_t body = line.find("] ");
        lines.push_back(body == std::string::npos ? line : line.substr(body + 2));
    }
    return lines;
}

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
        KwPlatformDebugCaptureStart();
        m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
        ASSERT_NE(m_engine, nullptr);
    }
    void TearDown() override
    {
        if (SoundEngine_GetInstance())
            m_engine->Destroy();
        KwPlatformDebugCaptureStop();
    }
    int Initialize(int aCodec = 42, int aFrames = 1, int aFloor = 0)
    {
        return m_engine->Initialize({&m_sink, aCodec, aFrames, aFloor});
    }

    ISoundEngine* m_engine = nullptr;
    RecordingSink m_sink;
};
