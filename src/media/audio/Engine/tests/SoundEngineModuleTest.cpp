#include "SoundEngineModule.h"

#include <gtest/gtest.h>

#include <string>

#include "IAudioDevManager.h"
#include "KwPlatformMsgQueue.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"

namespace {

using SoundEngineModuleTest = SoundEngineFixture;

// The audio count the runtime logged last, from its "AudioRef = N" lines; -1 when none.
int LastAudioCount(const std::vector<std::string>& aLines)
{
    int count = -1;
    for (const std::string& line : aLines) {
        size_t at = line.find("AudioRef = ");
        if (at != std::string::npos)
            count = std::stoi(line.substr(at + 11));
    }
    return count;
}

TEST(SoundEngineDescriptionTest, TextComesFromTheVersionRecordOrTheBuiltInTexts)
{
    const SoundEngineVersionRecord full = {"Vantorel Audio", "3, 2, 0, 422", "2010-04-22"};
    const SoundEngineVersionRecord leadingText = {"Product", "v4,,1", "2011-01-02"};
    const SoundEngineVersionRecord empty = {nullptr, nullptr, nullptr};
    struct Case
    {
        const SoundEngineVersionRecord* record;
        const char* text;
    } cases[] = {
        {&full, "Vantorel Audio 3.2.0.422 Build Date: 2010-04-22"},
        {&leadingText, "Product .4.1 Build Date: 2011-01-02"},
        // The engine name ends in a blank of its own.
        {&empty, "Vantorel Audio Engine  3.2.0.422 Build Date: 2010-04-22"},
        {nullptr, "Vantorel Audio Engine 3.2.0.422 Build Date: 2010-04-22"},
    };
    for (const Case& c : cases) {
        SoundEngine_BuildDescriptionFrom(c.record);
        EXPECT_STREQ(SoundEngine_GetDescription(), c.text);
    }
    EXPECT_TRUE(SoundEngine_BuildDescription(nullptr));
    EXPECT_STREQ(SoundEngine_GetDescription(), "Vantorel Audio Engine 3.2.0.422 Build Date: 2010-04-22");
}

TEST_F(SoundEngineModuleTest, OneEngineAndACountedReferencePerDeviceManager)
{
    TakeEngineLines();
    EXPECT_EQ(GetISoundEngine(), static_cast<void*>(m_engine));
    std::vector<std::string> lines = TakeEngineLines();
    EXPECT_EQ(LastAudioCount(lines), -1) << "a second GetISoundEngine counts nothing";

    auto* first = static_cast<IAudioDevManager*>(CreateAudioDevManager(0x10000));
    int afterFirst = LastAudioCount(TakeEngineLines());
    auto* second = static_cast<IAudioDevManager*>(CreateAudioDevManager(0x10000));
    int afterSecond = LastAudioCount(TakeEngineLines());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(afterSecond, afterFirst + 1);
    first->Release();
    second->Release();
    EXPECT_EQ(LastAudioCount(TakeEngineLines()), afterFirst - 1);

    m_engine->Destroy();
    EXPECT_EQ(SoundEngine_GetInstance(), nullptr);
    EXPECT_EQ(LastAudioCount(TakeEngineLines()), afterFirst - 2);
}

TEST_F(SoundEngineModuleTest, MessagesReachTheSinkOnlyWhileInitialised)
{
    SoundEngineMuteRecord mute = {"Microphone", 1, 1};
    auto deliver = [&] {
        SoundEngine_NotifyProc(SE_WM_SYS_VOLUME, 1, 40);
        SoundEngine_NotifyProc(SE_WM_SYS_MUTE, reinterpret_cast<WPARAM>(&mute), 0);
        SoundEngine_NotifyProc(SE_WM_SYS_MUTE, 0, 0);
    };
    deliver();
    EXPECT_TRUE(m_sink.volumes.empty());
    ASSERT_EQ(Initialize(), 0);
    deliver();
    ASSERT_EQ(m_sink.volumes.size(), 1u);
    EXPECT_EQ(m_sink.volumes[0], std::make_pair(1, 40));
    ASSERT_EQ(m_sink.mutes.size(), 1u);
    EXPECT_EQ(m_sink.mutes[0].line, "Microphone");
    EXPECT_EQ(m_sink.mutes[0].type, 1);

    // A throwing sink is reported, and the next message still gets through.
    m_sink.throws = true;
    TakeEngineLines();
    SoundEngine_NotifyProc(SE_WM_SYS_VOLUME, 1, 41);
    m_sink.throws = false;
    SoundEngine_NotifyProc(SE_WM_SYS_VOLUME, 1, 42);
    EXPECT_EQ(
        CountLines(TakeEngineLines(), "ISoundEngineSink->OnSysVolumeChanged catch the exception, code = -529697949"),
        1);
    EXPECT_EQ(m_sink.volumes.back(), std::make_pair(1, 42));

    m_engine->Destroy();
    SoundEngine_NotifyProc(SE_WM_SYS_VOLUME, 1, 50);
    EXPECT_EQ(m_sink.volumes.size(), 2u);
}

TEST(SoundEngineGuardTest, ReportsFaultsInBothFormsAndStopsLoggingWhenTheBudgetIsSpent)
{
    KwPlatformDebugCaptureStart();
    struct Case
    {
        SoundEngineFault fault;
        const char* line;
    } cases[] = {
        {{SoundEngineFault::kAccessViolation, 0x401000, 1, 0x20},
         "Error: Sink catch the exception, code = EXCEPTION_ACCESS_VIOLATION, address = 0x00401000, attempt to WRITE "
         "data at 0x00000020"},
        {{SoundEngineFault::kAccessViolation, 0x401004, 0, 0x10},
         "Error: Sink catch the exception, code = EXCEPTION_ACCESS_VIOLATION, address = 0x00401004, attempt to READ "
         "data at 0x00000010"},
        {{static_cast<int32_t>(0xC0000094u), 0x1234, 0, 0},
         "Error: Sink catch the exception, code = -1073741676, address = 0x00001234"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(SoundEngine_Guard("Sink", [&] { throw c.fault; }));
        std::vector<std::string> lines = TakeEngineLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
    }
    EXPECT_TRUE(SoundEngine_Guard("Sink", [] {}));

    int budget = 10;
    for (int i = 0; i < 12; ++i)
        SoundEngine_Guard(
            "ISoundEngineSink->OnRecordedDataIndicate", [] { throw 1; }, &budget);
    EXPECT_EQ(CountLines(TakeEngineLines(), "ISoundEngineSink->OnRecordedDataIndicate catch the exception"), 9);
    KwPlatformDebugCaptureStop();
}

} // namespace
