/*
 * Checks what the engine's settings answer and what they leave behind, comparing plain numeric
 * codes. The first test walks a table of calls, giving each row a newly made and initialized
 * engine, so no row depends on another. The second stays on one engine and takes it from
 * untouched, through a refused Initialize, to one that succeeds.
 */
#include "SoundEngine.h"

#include <gtest/gtest.h>

#include <functional>

#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"

namespace {

using SoundEngineTest = SoundEngineFixture;

// The code and the value are checked apart because a call that doesn't return 0 may still change
// the setting: SetFramesPerPacket(7) answers 8204 and yet leaves 3 frames.
struct SettingCase
{
    const char* what;
    // Runs on the initialized engine, just before the call under test; its own result isn't
    // checked.
    std::function<void(ISoundEngine*)> before;
    std::function<int(ISoundEngine*)> call;
    int result;
    std::function<int(ISoundEngine*)> read;
    int value;
};

TEST_F(SoundEngineTest, SettingsFollowTheirRulesOnCodec42)
{
    // Rows without preparation need this empty lambda, since the loop calls before unconditionally
    // and an empty std::function would throw.
    auto none = [](ISoundEngine*) {};
    auto bitRate = [](ISoundEngine* e) { return e->GetBitRate(); };
    auto frames = [](ISoundEngine* e) { return e->GetFramesPerPacket(); };
    auto codec = [](ISoundEngine* e) { return e->GetCodecType(); };
    // Each row starts from codec 42 with 1 frame per packet and a bit rate of 27800. A rate of
    // 50000 is cut to 42200 and answered with 8206, but asking for it again gives 0. Codec 47
    // leaves codec 0, after which the other setters answer 8203. The switches read 14 at first, so
    // 6 is what remains once denoise takes its 8 away.
    const SettingCase cases[] = {
        {"normal quality", none, [](ISoundEngine* e) { return e->SetQuality(1); }, 0, bitRate, 15000},
        {"high quality", none, [](ISoundEngine* e) { return e->SetQuality(2); }, 0, bitRate, 32000},
        {"unknown quality", none, [](ISoundEngine* e) { return e->SetQuality(3); }, 8202, bitRate, -1},
        {"above the maximum", none, [](ISoundEngine* e) { return e->SetBitRate(50000); }, 8206, bitRate, 42200},
        {"the same clamped rate again", [](ISoundEngine* e) { (void)e->SetBitRate(50000); },
         [](ISoundEngine* e) { return e->SetBitRate(50000); }, 0, bitRate, 42200},
        {"below the minimum", none, [](ISoundEngine* e) { return e->SetBitRate(100); }, 8206, bitRate, 3950},
        {"default restored after a change", [](ISoundEngine* e) { (void)e->SetBitRate(20000); },
         [](ISoundEngine* e) { return e->SetBitRate(-1); }, 8200, bitRate, 27800},
        {"default kept when already there", none, [](ISoundEngine* e) { return e->SetBitRate(-1); }, 0, bitRate, 27800},
        {"zero frames per packet", none, [](ISoundEngine* e) { return e->SetFramesPerPacket(0); }, 8204, frames, 1},
        {"seven frames per packet", none, [](ISoundEngine* e) { return e->SetFramesPerPacket(7); }, 8204, frames, 3},
        {"two frames per packet", none, [](ISoundEngine* e) { return e->SetFramesPerPacket(2); }, 0, frames, 2},
        {"an invalid codec", none, [](ISoundEngine* e) { return e->SetCodecType(47); }, 8203, codec, 0},
        {"bit rate without a codec", [](ISoundEngine* e) { (void)e->SetCodecType(47); },
         [](ISoundEngine* e) { return e->SetBitRate(20000); }, 8203, codec, 0},
        {"frames without a codec", [](ISoundEngine* e) { (void)e->SetCodecType(47); },
         [](ISoundEngine* e) { return e->SetFramesPerPacket(2); }, 8203, frames, 1},
        {"a switch without a codec", [](ISoundEngine* e) { (void)e->SetCodecType(47); },
         [](ISoundEngine* e) { return e->SetAGCStatus(0); }, 8203, [](ISoundEngine* e) { return e->GetAGCStatus(); },
         1},
        {"the same codec", none, [](ISoundEngine* e) { return e->SetCodecType(42); }, 0, codec, 42},
        {"variable bit rate", none, [](ISoundEngine* e) { return e->SetVBR(1); }, 8213,
         [](ISoundEngine* e) { return e->GetVBR(); }, 0},
        {"echo cancellation on", none, [](ISoundEngine* e) { return e->SetEchoCancellationStatus(1); }, 0,
         [](ISoundEngine* e) { return e->GetEchoCancellationStatus(); }, 1},
        {"denoise off", none, [](ISoundEngine* e) { return e->SetDenoiseStatus(0); }, 0,
         [](ISoundEngine* e) { return static_cast<SoundEngine*>(e)->PreprocessSwitches(); }, 6},
        {"a second Initialize with another codec", none,
         [this](ISoundEngine* e) {
             // The loop has already initialized with 42, so this one replaces the codec in use.
             return e->Initialize({&m_sink, 46, 1, 0});
         },
         0, codec, 46},
        {"a second Initialize with an invalid codec", none,
         [this](ISoundEngine* e) {
             // The refused codec doesn't leave the earlier 42 in place: the codec reads 0
             // afterwards.
             return e->Initialize({&m_sink, 48, 1, 0});
         },
         8203, codec, 0},
        {"a second Initialize with other frames", none,
         [this](ISoundEngine* e) {
             // Initialize brings 9 frames down to 3 and still answers 0, where SetFramesPerPacket
             // answers 8204.
             return e->Initialize({&m_sink, 42, 9, 0});
         },
         0, frames, 3},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Initialize(), 0);
        c.before(m_engine);
        EXPECT_EQ(c.call(m_engine), c.result);
        EXPECT_EQ(c.read(m_engine), c.value);
        m_engine->Destroy();
        // Destroy ends the engine m_engine points to, so the next row needs a new one; the one
        // made after the last row is left to TearDown.
        m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
        ASSERT_NE(m_engine, nullptr);
    }
}

// The steps build on each other: the refused Initialize must come before the successful one to
// show that setters still answer 8200 after it.
TEST_F(SoundEngineTest, NothingIsSetBeforeInitializeAndAFailedInitializeLeavesItSo)
{
    EXPECT_EQ(m_engine->SetBitRate(20000), 8200);
    EXPECT_EQ(m_engine->SetCodecType(45), 8200);
    EXPECT_EQ(m_engine->SetVADStatus(0), 8200);
    EXPECT_EQ(m_engine->GetChannelStatus(0), 8200);
    // Echo cancellation off, the other three switches on.
    EXPECT_EQ(static_cast<SoundEngine*>(m_engine)->PreprocessSwitches(), 14);
    EXPECT_EQ(m_engine->GetCodecType(), 42);
    EXPECT_EQ(m_engine->GetBitRate(), -1);

    EXPECT_EQ(Initialize(47), 8203);
    EXPECT_FALSE(static_cast<SoundEngine*>(m_engine)->IsInitialized());
    EXPECT_EQ(m_engine->SetBitRate(20000), 8200);

    // Drops what was logged so far, so that the count below covers just the next Initialize.
    TakeEngineLines();
    EXPECT_EQ(Initialize(45, 0), 0);
    EXPECT_EQ(m_engine->GetFramesPerPacket(), 1);
    EXPECT_EQ(CountLines(TakeEngineLines(), "SoundEngine::Initialize: invalid frames per packet(0), adjuest to 1"), 1);
}

} // namespace
