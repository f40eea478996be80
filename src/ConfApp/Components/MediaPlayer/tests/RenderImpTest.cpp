#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CRenderImp.h"
#include "CVideoCodec.h"
#include "IMPAudioCodec.h"
#include "KwDshowBase.h"
#include "KwTestClockHeld.h"
#include "KwSoundTestDevices.h"
#include "KwTestChild.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwUserWindows.h"

namespace {

TEST(RenderVolumeTest, TheQuietEndIsSpreadOutAndDivisionTruncates)
{
    const struct
    {
        LONG m_in;
        LONG m_out;
    } cases[] = {{-10000, -5000}, {-9500, -4750}, {-9001, -4500}, {-9000, -3000}, {-8001, -2667},
                 {-8000, -2000},  {-6001, -1500}, {-6000, -1000}, {-5000, -833},  {-4001, -666},
                 {-4000, -400},   {-4500, -750},  {-1, 0},        {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.m_out, RenderVolume(c.m_in)) << c.m_in;
}

// What the default renderers show and play, with the time it came.
class Tap
{
public:
    Tap() { KwDshowSetRenderTap(&Tap::Take, this); }
    ~Tap() { KwDshowSetRenderTap(nullptr, nullptr); }
    static void Take(void* aContext, const KwRenderedSample* aSample)
    {
        auto* tap = static_cast<Tap*>(aContext);
        std::lock_guard<std::mutex> lock(tap->m_lock);
        tap->m_samples.push_back({aSample->kind, aSample->start, aSample->length, aSample->width, aSample->height,
                                  aSample->volume, KwDshowNow()});
        tap->m_changed.notify_all();
    }
    struct Seen
    {
        int m_kind;
        LONGLONG m_start;
        LONG m_length;
        LONG m_width;
        LONG m_height;
        LONG m_volume;
        LONGLONG m_clock;
    };
    size_t Count(int aKind)
    {
        size_t count = 0;
        for (const Seen& seen : m_samples)
            count += seen.m_kind == aKind;
        return count;
    }
    bool WaitFor(int aKind, size_t aCount)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return Count(aKind) >= aCount; });
    }
    std::vector<Seen> Samples(int aKind)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Seen> samples;
        for (const Seen& seen : m_samples)
            if (seen.m_kind == aKind)
                samples.push_back(seen);
        return samples;
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Seen> m_samples;
};

struct Sound : IAudioEncoderSink
{
    void OnEncodedAudio(const BYTE* aData, DWORD aLength, LONGLONG aTime) override
    {
        m_blocks.emplace_back(aData, aData + aLength);
        m_times.push_back(aTime);
    }
    std::vector<std::vector<BYTE>> m_blocks;
    std::vector<LONGLONG> m_times;
};

class RenderImpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // No playback device unless a test plugs one: the sound goes nowhere.
        KwSoundUseTestDevices();
        WNDCLASSW area{};
        area.lpfnWndProc = &DefWindowProcW;
        area.lpszClassName = u"RenderImpTestArea";
        RegisterClassW(&area);
        m_area =
            CreateWindowExW(0, area.lpszClassName, u"", WS_POPUP, 0, 0, 176, 144, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_area);
        m_render.reset(CreateRender());
    }
    void TearDown() override
    {
        m_render.reset();
        DestroyWindow(m_area);
    }

    // A second of 22050 Hz stereo tone through the Windows Media encoder: the format and the blocks.
    void EncodeSound()
    {
        IMPAudioCodec* encoder = CreateAudioCodec(1, &m_sound);
        ASSERT_NE(nullptr, encoder);
        ASSERT_TRUE(encoder->Open(&m_tag, &m_channels, &m_bits, &m_rate, &m_blockAlign, &m_avgBytes, &m_codecData,
                                  &m_codecDataLength));
        m_codec.assign(m_codecData, m_codecData + m_codecDataLength);
        std::vector<int16_t> tone;
        for (int i = 0; i < 22050; ++i) {
            const auto v = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440.0 * i / 22050));
            tone.push_back(v);
            tone.push_back(v);
        }
        const size_t block = 2205 * 2;
        for (size_t at = 0; at + block <= tone.size(); at += block)
            encoder->Encode(reinterpret_cast<const BYTE*>(&tone[at]), static_cast<DWORD>(block * 2),
                            static_cast<LONGLONG>(at / 2) * 10000000 / 22050);
        delete encoder;
        ASSERT_GT(m_sound.m_blocks.size(), 4u);
    }

    // Pictures of 176x144 through the H.264 encoder, 40 ms apart.
    std::vector<std::vector<BYTE>> EncodePictures(int aCount)
    {
        CVideoCodec encoder(true);
        EXPECT_TRUE(encoder.Open(176, 144, 176, 144, 25, 300000));
        std::vector<std::vector<BYTE>> frames;
        std::vector<BYTE> picture(176 * 144 * 3);
        for (int i = 0; i < aCount; ++i) {
            for (size_t p = 0; p < picture.size(); ++p)
                picture[p] = static_cast<BYTE>(p * 7 + i * 13);
            BYTE* out = nullptr;
            int length = 0;
            BYTE key = 0;
            EXPECT_TRUE(encoder.Encode(picture.data(), static_cast<int>(picture.size()), &out, &length, &key));
            frames.emplace_back(out, out + length);
        }
        encoder.Close();
        return frames;
    }

    bool OpenBoth()
    {
        return m_render->Open(m_area, true, 176, 144, true, m_tag, m_channels, m_bits, m_rate, m_blockAlign, m_avgBytes,
                              m_codec.data(), static_cast<DWORD>(m_codec.size()));
    }

    int AudioEmptyNotices()
    {
        int count = 0;
        MSG message;
        while (PeekMessageW(&message, m_area, kRenderAudioQueueEmpty, kRenderAudioQueueEmpty, PM_REMOVE))
            ++count;
        return count;
    }

    HWND m_area = nullptr;
    std::unique_ptr<IRender> m_render;
    Sound m_sound;
    WORD m_tag = 0;
    WORD m_channels = 2;
    WORD m_bits = 16;
    DWORD m_rate = 22050;
    WORD m_blockAlign = 0;
    DWORD m_avgBytes = 0;
    BYTE* m_codecData = nullptr;
    DWORD m_codecDataLength = 0;
    std::vector<BYTE> m_codec;
};

TEST_F(RenderImpTest, QueuedFramesAreDecodedAndShownAtTheirTimes)
{
    EncodeSound();
    const auto pictures = EncodePictures(10);
    Tap tap;
    ASSERT_TRUE(OpenBoth());
    for (size_t i = 0; i < pictures.size(); ++i)
        ASSERT_TRUE(m_render->PutVideoFrame(static_cast<LONGLONG>(i) * 400000, pictures[i].data(),
                                            static_cast<int>(pictures[i].size())));
    EXPECT_EQ(10, m_render->GetVideoFrameCount());
    CKwTestClockHeld clock;
    const LONGLONG started = KwDshowNow();
    ASSERT_TRUE(m_render->Run());
    ASSERT_TRUE(tap.WaitFor(1, 1));
    for (size_t i = 1; i < pictures.size(); ++i) {
        KwPlatformClockAdvance(40);
        ASSERT_TRUE(tap.WaitFor(1, i + 1)) << i;
    }
    const auto shown = tap.Samples(1);
    ASSERT_EQ(10u, shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(static_cast<LONGLONG>(i) * 400000, shown[i].m_start);
        EXPECT_LE(shown[i].m_start, shown[i].m_clock - started);
        EXPECT_EQ(176 * 144 * 3, shown[i].m_length);
        EXPECT_EQ(176, shown[i].m_width);
        EXPECT_EQ(144, shown[i].m_height);
    }
    EXPECT_EQ(0, m_render->GetVideoFrameCount());
    EXPECT_TRUE(m_render->Stop());
    EXPECT_TRUE(m_render->Close());
}

TEST_F(RenderImpTest, EachTakeThatEmptiesTheSoundQueuePostsOneNotice)
{
    EncodeSound();
    Tap tap;
    ASSERT_TRUE(m_render->Open(m_area, false, 0, 0, true, m_tag, m_channels, m_bits, m_rate, m_blockAlign, m_avgBytes,
                               m_codec.data(), static_cast<DWORD>(m_codec.size())));
    EXPECT_EQ(0, m_render->GetVideoFrameCount());
    EXPECT_FALSE(m_render->PutVideoFrame(0, m_sound.m_blocks[0].data(), 10));
    CKwTestClockHeld clock;
    ASSERT_TRUE(m_render->Run());
    // Two rounds: three frames, then the queue runs dry; one frame, dry again.
    size_t given = 0;
    for (const size_t round : {3u, 1u}) {
        for (size_t i = 0; i < round; ++i, ++given)
            ASSERT_TRUE(m_render->PutAudioFrame(m_sound.m_times[given], m_sound.m_blocks[given].data(),
                                                static_cast<int>(m_sound.m_blocks[given].size())));
        KwPlatformClockAdvance(1000);
        ASSERT_TRUE(tap.WaitFor(2, given));
        EXPECT_EQ(1, AudioEmptyNotices()) << round;
    }
    // The volume reaches the sound renderer compressed.
    EXPECT_TRUE(m_render->SetVolume(-9500));
    ASSERT_TRUE(m_render->PutAudioFrame(m_sound.m_times[given], m_sound.m_blocks[given].data(),
                                        static_cast<int>(m_sound.m_blocks[given].size())));
    KwPlatformClockAdvance(1000);
    ASSERT_TRUE(tap.WaitFor(2, given + 1));
    EXPECT_EQ(-4750, tap.Samples(2).back().m_volume);
    EXPECT_TRUE(m_render->Stop());
}

TEST_F(RenderImpTest, AFrameThatDoesNotDecodeIsShownEmptyAndTheStreamGoesOn)
{
    const auto pictures = EncodePictures(2);
    Tap tap;
    ASSERT_TRUE(m_render->Open(m_area, true, 176, 144, false, 0, 0, 0, 0, 0, 0, nullptr, 0));
    const BYTE garbage[] = {0, 0, 0, 1, 0x65, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(m_render->PutVideoFrame(0, garbage, sizeof(garbage)));
    ASSERT_TRUE(m_render->PutVideoFrame(0, pictures[0].data(), static_cast<int>(pictures[0].size())));
    CKwTestClockHeld clock;
    ASSERT_TRUE(m_render->Run());
    ASSERT_TRUE(tap.WaitFor(1, 2));
    const auto shown = tap.Samples(1);
    EXPECT_EQ(0, shown[0].m_length);
    EXPECT_EQ(176 * 144 * 3, shown[1].m_length);
}

TEST_F(RenderImpTest, AfterASeekThePinsStillTakeFramesAndTimeThemFromTheNextOne)
{
    const auto pictures = EncodePictures(6);
    Tap tap;
    ASSERT_TRUE(m_render->Open(m_area, true, 176, 144, false, 0, 0, 0, 0, 0, 0, nullptr, 0));
    CKwTestClockHeld clock;
    ASSERT_TRUE(m_render->Run());
    for (int i = 0; i < 3; ++i)
        m_render->PutVideoFrame(i * 400000LL, pictures[i].data(), static_cast<int>(pictures[i].size()));
    ASSERT_TRUE(tap.WaitFor(1, 1));
    EXPECT_TRUE(m_render->CanSeek());
    CKwTestLogProbe log;
    ASSERT_TRUE(m_render->SeekTo(5000));
    EXPECT_EQ(0, m_render->GetVideoFrameCount());
    // The first frame after the seek is the new time base.
    for (int i = 3; i < 6; ++i)
        m_render->PutVideoFrame(50000000LL + (i - 3) * 400000LL, pictures[i].data(),
                                static_cast<int>(pictures[i].size()));
    ASSERT_TRUE(tap.WaitFor(1, 2));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CVideoOutPin::New Start = 5000"));
    const auto shown = tap.Samples(1);
    EXPECT_EQ(0, shown.back().m_start);
    EXPECT_TRUE(m_render->Stop());
}

TEST_F(RenderImpTest, WhilePausedWithoutAPictureTheGraphCannotSeek)
{
    ASSERT_TRUE(m_render->Open(m_area, true, 176, 144, false, 0, 0, 0, 0, 0, 0, nullptr, 0));
    CKwTestLogProbe log;
    EXPECT_TRUE(m_render->CanSeek());
    ASSERT_TRUE(m_render->Pause());
    EXPECT_FALSE(m_render->CanSeek());
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CRenderImp::CanSeek() Middle State, Can not Seek."));
    EXPECT_TRUE(m_render->Stop());
    // After a stop the pins' takes fail at once: nothing queued is shown.
    EXPECT_TRUE(m_render->CanSeek());
    EXPECT_FALSE(m_render->Open(m_area, true, 176, 144, false, 0, 0, 0, 0, 0, 0, nullptr, 0));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CRenderImp::Graph Builder Already Exist."));
}

TEST_F(RenderImpTest, WithoutAGraphEveryControlFails)
{
    EXPECT_FALSE(m_render->Run());
    EXPECT_FALSE(m_render->Pause());
    EXPECT_FALSE(m_render->SeekTo(0));
    EXPECT_FALSE(m_render->CanSeek());
    EXPECT_FALSE(m_render->Stop());
    EXPECT_FALSE(m_render->SetVolume(0));
    EXPECT_FALSE(m_render->PutAudioFrame(0, reinterpret_cast<const BYTE*>("x"), 1));
    EXPECT_EQ(0, m_render->GetAudioFrameCount());
    EXPECT_FALSE(m_render->IsFullScreen());
    EXPECT_EQ(0, m_render->GetFlashTotalFrames());
    CKwTestLogProbe log;
    EXPECT_FALSE(m_render->OpenLocalFile(m_area, u"/nowhere/movie.swf"));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CRenderImp::OpenLocalFile. File = /nowhere/movie.swf"));
}

TEST_F(RenderImpTest, TheSoundOfA440HzToneIsPlayedAt440Hz)
{
    const std::string folder = KwTestMakeTempDir("kwmprender");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    KwSoundTestDevice speaker;
    speaker.m_name = "tone speaker";
    speaker.m_capture = false;
    speaker.m_preferred = true;
    speaker.m_file = folder + "/played.wav";
    ASSERT_TRUE(KwSoundTestPlug(speaker));
    EncodeSound();
    Tap tap;
    ASSERT_TRUE(m_render->Open(m_area, false, 0, 0, true, m_tag, m_channels, m_bits, m_rate, m_blockAlign, m_avgBytes,
                               m_codec.data(), static_cast<DWORD>(m_codec.size())));
    for (size_t i = 0; i < m_sound.m_blocks.size(); ++i)
        ASSERT_TRUE(m_render->PutAudioFrame(m_sound.m_times[i], m_sound.m_blocks[i].data(),
                                            static_cast<int>(m_sound.m_blocks[i].size())));
    CKwTestClockHeld clock;
    ASSERT_TRUE(m_render->Run());
    // Each block plays when due; the device takes one period of it at a time as the clock moves.
    auto played = [&] {
        const auto sound = tap.Samples(2);
        uint64_t frames = 0;
        for (const auto& one : sound)
            frames += static_cast<uint64_t>(one.m_length) / 4;
        return sound.size() == m_sound.m_blocks.size() && KwSoundTestFrames(speaker.m_name) >= frames;
    };
    // The streaming thread needs turns between the steps: each step waits briefly for the next sample.
    for (int step = 0; step < 20000 && !played(); ++step) {
        KwPlatformClockAdvance(10);
        std::unique_lock<std::mutex> lock(tap.m_lock);
        tap.m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(played());
    EXPECT_TRUE(m_render->Close());
    m_render.reset();
    const std::string wave = KwTestReadFile(speaker.m_file);
    ASSERT_GT(wave.size(), 44u + 22050u * 2);
    std::vector<int16_t> left;
    for (size_t at = 44; at + 4 <= wave.size(); at += 4) {
        int16_t sample;
        std::memcpy(&sample, &wave[at], 2);
        left.push_back(sample);
    }
    int crossings = 0;
    const size_t from = left.size() / 4;
    const size_t to = left.size() * 3 / 4;
    for (size_t i = from + 1; i < to; ++i)
        crossings += left[i - 1] < 0 && left[i] >= 0;
    EXPECT_NEAR(440.0, crossings * 22050.0 / static_cast<double>(to - from), 5.0);
    KwSoundTestUnplug(speaker.m_name);
    KwTestRemoveTree(folder);
}

} // namespace
