/*
 * Runs the renderer's playback graph and checks what it shows, plays and reports. Coded pictures
 * and sound blocks are made with the encoders, queued through IRender, and observed through Tap,
 * the pixels of the area window, a test speaker and the log. While a test holds the clock, playing
 * time moves only by the test's own advances, so a wait for a later sample has to follow the
 * advance that makes it due. The fixture gives each test a new window and renderer. Flash movies
 * go through the same interface but are opened from a file and not fed through the queues.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <zlib.h>

#include "CRenderImp.h"
#include "CVideoCodec.h"
#include "IMPAudioCodec.h"
#include "KwDshowBase.h"
#include "KwPlatformComClasses.h"
#include "KwShockwaveFlash.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwPlatformTestPump.h"
#include "KwTestClockHeld.h"
#include "KwSoundTestDevices.h"
#include "KwTestChild.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestXvfb.h"
#include "KwUserPaint.h"
#include "KwUserPresenter.h"
#include "KwUserWindows.h"
#include "MediaPlayerTestKit.h"

namespace {

TEST(RenderVolumeTest, TheQuietEndIsSpreadOutAndDivisionTruncates)
{
    // The pairs show a divisor for each range: 2 below -9000, 3 from -9000, 4 from -8000, 6 from
    // -6000 and 10 from -4000. So -9001 gives -4500 (from -4500.5), while -9000 already gives
    // -3000. The values next to the borders catch a range that is off by one.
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
    // The tests keep their Tap as a local, while the fixture's renderer lives on until TearDown.
    // The callback therefore has to be removed here, or a late sample would reach a destroyed
    // object.
    ~Tap() { KwDshowSetRenderTap(nullptr, nullptr); }
    // Called from the rendering side while the test's thread reads the list, hence the lock. The
    // clock is read on arrival, so a test can compare the time a sample came with the time it was
    // due.
    static void Take(void* aContext, const KwRenderedSample* aSample)
    {
        auto* tap = static_cast<Tap*>(aContext);
        std::lock_guard<std::mutex> lock(tap->m_lock);
        tap->m_samples.push_back({aSample->kind, aSample->start, aSample->length, aSample->width, aSample->height,
                                  aSample->volume, KwDshowNow()});
        tap->m_changed.notify_all();
    }
    // Kind 1 is a picture and kind 2 a sound. m_start and m_clock are in units of 100 ns, but
    // m_start counts within the stream and m_clock is the plain clock reading, so tests subtract
    // the clock value at the start.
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
    // Takes no lock itself. WaitFor calls it with m_lock held, and locking the same mutex again
    // from that thread would be an error.
    size_t Count(int aKind)
    {
        size_t count = 0;
        for (const Seen& seen : m_samples)
            count += seen.m_kind == aKind;
        return count;
    }
    // Waits up to 60 seconds of real time, whatever the held clock says, and returns false if
    // fewer samples came. The condition is tested before the wait, so samples that arrived earlier
    // count as well.
    bool WaitFor(int aKind, size_t aCount)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return Count(aKind) >= aCount; });
    }
    // Returns a copy, so the caller can look through it without the lock while more samples
    // arrive.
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

// Block i belongs to time i; the tests feed the two lists to PutAudioFrame with the same index.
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

// Holds the window, the renderer and the sound format. EncodeSound has to run before a test opens
// the renderer with sound, because it fills in the format, the codec data and the blocks.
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
        // The renderer was given the area to draw in, so it goes before the window is destroyed.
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
        // Copied while the encoder still exists; the renderer is opened with m_codec after the
        // encoder was deleted.
        m_codec.assign(m_codecData, m_codecData + m_codecDataLength);
        std::vector<int16_t> tone;
        for (int i = 0; i < 22050; ++i) {
            const auto v = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440.0 * i / 22050));
            tone.push_back(v);
            tone.push_back(v);
        }
        // 100 ms of stereo: 2205 frames or 4410 samples. The 44100 samples of the tone make ten
        // such calls with nothing left over.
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
            // The step of 13 from picture to picture makes neighbours differ. The content itself
            // is not compared by the tests that use these pictures, only their number, order, size
            // and times.
            for (size_t p = 0; p < picture.size(); ++p)
                picture[p] = static_cast<BYTE>(p * 7 + i * 13);
            BYTE* out = nullptr;
            int length = 0;
            BYTE key = 0;
            EXPECT_TRUE(encoder.Encode(picture.data(), static_cast<int>(picture.size()), &out, &length, &key));
            // The coded bytes are copied before the next Encode call, so the vector does not rely
            // on the encoder's output staying as it is.
            frames.emplace_back(out, out + length);
        }
        encoder.Close();
        return frames;
    }

    // The positive height means rows from the bottom up. The tests that compare pixels open the
    // renderer themselves with -144 instead.
    bool OpenBoth()
    {
        return m_render->Open(m_area, true, 176, 144, true, m_tag, m_channels, m_bits, m_rate, m_blockAlign, m_avgBytes,
                              m_codec.data(), static_cast<DWORD>(m_codec.size()));
    }

    // ffmpeg's test pattern turning through the hues, 176x144 at 25 a second, as bgr24 rows top first; with
    // aThrough420 as it comes back from the 4:2:0 sampling any H.264 stream has (the best a decoder can show).
    std::vector<std::string> PatternPictures(const std::string& aFolder, int aCount, bool aThrough420)
    {
        // The two variants go to different files, so a test can make both in one folder.
        const std::string raw = aFolder + (aThrough420 ? "/pattern420.bgr" : "/pattern.bgr");
        const std::string filter = std::string("hue=H=2*PI*t") + (aThrough420 ? ",format=yuv420p" : "");
        EXPECT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=25",
                                       "-vf", filter, "-frames:v", std::to_string(aCount), "-f", "rawvideo", "-pix_fmt",
                                       "bgr24", raw})
                         .status);
        const std::string all = KwTestReadFile(raw);
        std::vector<std::string> pictures;
        // Cuts the raw stream into whole pictures and ignores an incomplete rest; the count below
        // then reports what is missing.
        for (size_t at = 0; at + kPictureBytes <= all.size(); at += kPictureBytes)
            pictures.push_back(all.substr(at, kPictureBytes));
        EXPECT_EQ(static_cast<size_t>(aCount), pictures.size());
        return pictures;
    }

    // The pictures through the H.264 encoder, rows kept in their order.
    static std::vector<std::vector<BYTE>> EncodeAll(const std::vector<std::string>& aPictures)
    {
        CVideoCodec encoder(true);
        EXPECT_TRUE(encoder.Open(176, 144, 176, 144, 25, 800000));
        std::vector<std::vector<BYTE>> frames;
        for (const std::string& picture : aPictures) {
            BYTE* out = nullptr;
            int length = 0;
            BYTE key = 0;
            std::vector<BYTE> rows(picture.begin(), picture.end());
            EXPECT_TRUE(encoder.Encode(rows.data(), static_cast<int>(rows.size()), &out, &length, &key));
            frames.emplace_back(out, out + length);
        }
        encoder.Close();
        return frames;
    }

    // What the area's client shows, as bgr24 rows top first.
    std::vector<BYTE> AreaPicture()
    {
        HDC dc = GetDC(m_area);
        HDC memory = CreateCompatibleDC(dc);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 176;
        // The negative height puts the top row first, as in ffmpeg's raw pictures. A row of 176 *
        // 3 = 528 bytes is already a multiple of four, so the bitmap has no padding and its bytes
        // can be compared one to one.
        info.bmiHeader.biHeight = -144;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(memory, 0, 0, 176, 144, dc, 0, 0, SRCCOPY);
        // The bits belong to the bitmap, so they have to be copied before it is deleted.
        std::vector<BYTE> rows(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + kPictureBytes);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one is
        // put back first.
        SelectObject(memory, old);
        DeleteObject(picture);
        DeleteDC(memory);
        ReleaseDC(m_area, dc);
        return rows;
    }

    static constexpr size_t kPictureBytes = 176 * 144 * 3;

    // Takes the notices out of the window's queue, so a call counts those posted since the
    // previous one. The equal filter bounds leave other messages alone. It has to run on the
    // thread that created the area, since messages are peeked from the caller's own queue.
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
    // Set by the encoder's Open and read only until EncodeSound has copied it to m_codec.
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
    // No frame is taken before Run, so the count is exact here.
    EXPECT_EQ(10, m_render->GetVideoFrameCount());
    CKwTestClockHeld clock;
    const LONGLONG started = KwDshowNow();
    ASSERT_TRUE(m_render->Run());
    ASSERT_TRUE(tap.WaitFor(1, 1));
    for (size_t i = 1; i < pictures.size(); ++i) {
        // The pictures are 400000 units or 40 ms apart, so one advance makes one more due. The
        // first, at time 0, needed none.
        KwPlatformClockAdvance(40);
        ASSERT_TRUE(tap.WaitFor(1, i + 1)) << i;
    }
    const auto shown = tap.Samples(1);
    ASSERT_EQ(10u, shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(static_cast<LONGLONG>(i) * 400000, shown[i].m_start);
        // A picture may come late on a slow machine but not early: the one stamped 1200000 has to
        // arrive at least 120 ms after the start.
        EXPECT_LE(shown[i].m_start, shown[i].m_clock - started);
        EXPECT_EQ(176 * 144 * 3, shown[i].m_length);
        EXPECT_EQ(176, shown[i].m_width);
        EXPECT_EQ(144, shown[i].m_height);
    }
    EXPECT_EQ(0, m_render->GetVideoFrameCount());
    EXPECT_TRUE(m_render->Stop());
    EXPECT_TRUE(m_render->Close());
}

TEST_F(RenderImpTest, ThePictureOfItsTimeIsDrawnIntoTheAreaAndTheSoundStartsWithTheFirst)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string folder = KwTestMakeTempDir("kwmpdraw");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    // SetUp leaves the tests without a playback device, so the sound needs this one plugged in to
    // be heard at all.
    KwSoundTestDevice speaker;
    speaker.m_name = "picture speaker";
    speaker.m_capture = false;
    speaker.m_preferred = true;
    ASSERT_TRUE(KwSoundTestPlug(speaker));
    const auto pattern = PatternPictures(folder, 10, false);
    // The encoder is fed the plain pattern, but the area is compared with this set. It has already
    // lost the colour detail that 4:2:0 sampling drops, so the remaining difference comes from the
    // coding.
    const auto best = PatternPictures(folder, 10, true);
    ASSERT_EQ(10u, pattern.size());
    ASSERT_EQ(10u, best.size());
    const auto frames = EncodeAll(pattern);
    EncodeSound();
    // SetUp creates the area hidden, and the test reads the picture back from it.
    ShowWindow(m_area, SW_SHOWNA);
    Tap tap;
    // Negative height: the rows come top first, as the readers give them.
    ASSERT_TRUE(m_render->Open(m_area, true, 176, -144, true, m_tag, m_channels, m_bits, m_rate, m_blockAlign,
                               m_avgBytes, m_codec.data(), static_cast<DWORD>(m_codec.size())));
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_TRUE(m_render->PutVideoFrame(static_cast<LONGLONG>(i) * 400000, frames[i].data(),
                                            static_cast<int>(frames[i].size())));
    for (size_t i = 0; i < m_sound.m_blocks.size(); ++i)
        ASSERT_TRUE(m_render->PutAudioFrame(m_sound.m_times[i], m_sound.m_blocks[i].data(),
                                            static_cast<int>(m_sound.m_blocks[i].size())));
    CKwTestClockHeld clock;
    const LONGLONG started = KwDshowNow();
    ASSERT_TRUE(m_render->Run());
    // Ten milliseconds a step up to the sixth picture (200 ms), noting when the speaker first moved sound. The clock
    // moves on only once the renderers caught up with it (the pictures due drawn, the first sound at an open
    // speaker, the last step's sound moved), so a slow machine makes neither of them late.
    LONGLONG heard = -1;
    // The speaker's count before the last advance. From the second step on, the wait asks for more
    // than this, which proves that the sound followed the clock; the first step has no earlier
    // count to beat.
    uint64_t moved = 0;
    for (int step = 0; step < 60 && tap.Samples(1).size() < 6; ++step) {
        const LONGLONG now = KwDshowNow() - started;
        // At 90 ms, 900000 / 400000 is 2, plus the one at time 0 makes three pictures due: 0, 40
        // and 80 ms. The cap is the sixth picture, where the loop ends.
        const size_t due = std::min<size_t>(6, static_cast<size_t>(now / 400000) + 1);
        KwPlatformPumpUntil(
            [&] {
                return tap.Samples(1).size() >= due && tap.Samples(2).size() >= 1 &&
                       KwSoundTestStreams(speaker.m_name) > 0 &&
                       (step == 0 || KwSoundTestFrames(speaker.m_name) > moved);
            },
            20000, "the renderers catching up with the clock");
        // Notes only the first step with sound at the speaker, so the value is exact to the 10 ms
        // of a step.
        if (heard < 0 && KwSoundTestFrames(speaker.m_name) > 0)
            heard = now;
        if (tap.Samples(1).size() >= 6)
            break;
        moved = KwSoundTestFrames(speaker.m_name);
        KwPlatformClockAdvance(10);
    }
    const auto shown = tap.Samples(1);
    ASSERT_EQ(6u, shown.size());
    ASSERT_GE(heard, 0) << "no sound before the sixth picture";
    // The allowed distance of 400000 units is 40 ms, the time of one picture.
    const LONGLONG firstPicture = shown[0].m_clock - started;
    EXPECT_LE(std::llabs(heard - firstPicture), 400000)
        << "sound at " << heard / 10000 << " ms, the first picture at " << firstPicture / 10000 << " ms";
    // The picture of 200 ms reaches the area once the window's thread drew it.
    std::vector<BYTE> drawn;
    KwPlatformPumpUntil(
        [&] {
            drawn = AreaPicture();
            return Psnr(best[5], drawn) >= 33.0;
        },
        20000);
    EXPECT_GE(Psnr(best[5], drawn), 33.0);
    // Three decibels are about half the squared error. Beating both neighbours by that much shows
    // that the area holds the picture of 200 ms, not one a step early or late.
    EXPECT_GT(Psnr(best[5], drawn), Psnr(best[4], drawn) + 3);
    EXPECT_GT(Psnr(best[5], drawn), Psnr(best[6], drawn) + 3);
    EXPECT_TRUE(m_render->Close());
    KwSoundTestUnplug(speaker.m_name);
    KwTestRemoveTree(folder);
}

TEST_F(RenderImpTest, OnAnXDisplayTheAreaShowsWhatItsSurfaceHolds)
{
    for (const char* tool : {"ffmpeg", "Xvfb", "import", "compare"})
        KW_TEST_REQUIRE_TOOL(tool);
    CKwTestXvfb xvfb;
    ASSERT_TRUE(xvfb.Start(640, 480)) << "Xvfb did not start";
    xvfb.Use(true);
    const std::string folder = KwTestMakeTempDir("kwmpxdraw");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const auto pattern = PatternPictures(folder, 3, false);
    ASSERT_EQ(3u, pattern.size());
    const auto frames = EncodeAll(pattern);
    // The window gets a known place on the screen, and the crop below uses the same numbers to cut
    // out just the area.
    const int x = 60, y = 40;
    SetWindowPos(m_area, nullptr, x, y, 176, 144, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Tap tap;
    ASSERT_TRUE(m_render->Open(m_area, true, 176, -144, false, 0, 0, 0, 0, 0, 0, nullptr, 0));
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_TRUE(m_render->PutVideoFrame(static_cast<LONGLONG>(i) * 400000, frames[i].data(),
                                            static_cast<int>(frames[i].size())));
    // The clock is not advanced in this test, so the pictures of 40 and 80 ms do not become due
    // and the area keeps the first one while screen and surface are compared.
    CKwTestClockHeld clock;
    ASSERT_TRUE(m_render->Run());
    ASSERT_TRUE(tap.WaitFor(1, 1));
    std::vector<BYTE> drawn;
    // Only has to tell that the first picture was drawn, so 20 dB against the plain pattern is
    // enough. The strict comparison is the one between the surface and the screen.
    KwPlatformPumpUntil(
        [&] {
            drawn = AreaPicture();
            return Psnr(pattern[0], drawn) >= 20.0;
        },
        20000);
    ASSERT_GE(Psnr(pattern[0], drawn), 20.0) << "the first picture was not drawn";
    ASSERT_NE(KwPlatformPresenterOn(), nullptr) << "the presenter did not come up";
    const std::string own = folder + "/surface.png", shown = folder + "/screen.png";
    ASSERT_TRUE(KwPlatformSaveWindowPng(m_area, own.c_str()));
    // The presenter copies the surface after the paint; the screen catches up.
    long differ = -1;
    const std::string crop = "176x144+" + std::to_string(x) + "+" + std::to_string(y);
    KwPlatformPumpUntil(
        [&] {
            // A failed capture is not an error yet; the pump tries again until its time is up.
            if (xvfb.Run({"import", "-window", "root", "-crop", crop, "+repage", shown}).status != 0)
                return false;
            // The AE metric is the number of differing pixels, and compare writes it to the error
            // stream, hence the redirection.
            const KwTestCommandResult r =
                xvfb.Run({"sh", "-c", "compare -metric AE '" + shown + "' '" + own + "' null: 2>&1"});
            // Status 1 only means that the pictures differ, and its count is still a number. With
            // other statuses the output may be an error text that stol would throw on, so -1 keeps
            // the loop going.
            differ = (r.status == 0 || r.status == 1) ? std::stol(r.output) : -1;
            return differ == 0;
        },
        20000);
    EXPECT_EQ(0, differ) << "pixels of the screen that differ from the area's surface";
    EXPECT_TRUE(m_render->Close());
    KwTestRemoveTree(folder);
}

TEST_F(RenderImpTest, EachTakeThatEmptiesTheSoundQueuePostsOneNotice)
{
    EncodeSound();
    Tap tap;
    ASSERT_TRUE(m_render->Open(m_area, false, 0, 0, true, m_tag, m_channels, m_bits, m_rate, m_blockAlign, m_avgBytes,
                               m_codec.data(), static_cast<DWORD>(m_codec.size())));
    // Opened without video, the renderer has no picture queue: the count is 0 and a picture is
    // refused.
    EXPECT_EQ(0, m_render->GetVideoFrameCount());
    EXPECT_FALSE(m_render->PutVideoFrame(0, m_sound.m_blocks[0].data(), 10));
    CKwTestClockHeld clock;
    // Two rounds: three frames queued before the run, then the queue runs dry; one frame, dry again.
    size_t given = 0;
    // given runs on over the rounds, so the second one continues with block 3 and its own time,
    // and the tap has to have seen 3 and then 4 sounds.
    for (const size_t round : {3u, 1u}) {
        // Read before the loop below moves given on, so that Run is called in the first round
        // only.
        const bool first = given == 0;
        for (size_t i = 0; i < round; ++i, ++given)
            ASSERT_TRUE(m_render->PutAudioFrame(m_sound.m_times[given], m_sound.m_blocks[given].data(),
                                                static_cast<int>(m_sound.m_blocks[given].size())));
        if (first)
            ASSERT_TRUE(m_render->Run());
        KwPlatformClockAdvance(1000);
        ASSERT_TRUE(tap.WaitFor(2, given));
        // Three queued frames still make one notice, because only the take that leaves the queue
        // empty posts it. The count also clears the message queue for the next round.
        EXPECT_EQ(1, AudioEmptyNotices()) << round;
    }
    // The volume reaches the sound renderer compressed.
    EXPECT_TRUE(m_render->SetVolume(-9500));
    ASSERT_TRUE(m_render->PutAudioFrame(m_sound.m_times[given], m_sound.m_blocks[given].data(),
                                        static_cast<int>(m_sound.m_blocks[given].size())));
    KwPlatformClockAdvance(1000);
    ASSERT_TRUE(tap.WaitFor(2, given + 1));
    // -9500 lies in the range that RenderVolume halves. The volume is recorded with a sample, so
    // another block had to be played after SetVolume.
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
    // Both frames are stamped 0, so both are due at once and the clock need not move.
    ASSERT_TRUE(m_render->PutVideoFrame(0, pictures[0].data(), static_cast<int>(pictures[0].size())));
    CKwTestClockHeld clock;
    ASSERT_TRUE(m_render->Run());
    ASSERT_TRUE(tap.WaitFor(1, 2));
    const auto shown = tap.Samples(1);
    // The bad frame still reaches the renderer as a sample of length 0, ahead of the good one, so
    // nothing waits for it.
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
    // The clock stands still, so only the picture of time 0 becomes due; the others are left for
    // the seek to deal with.
    for (int i = 0; i < 3; ++i)
        m_render->PutVideoFrame(i * 400000LL, pictures[i].data(), static_cast<int>(pictures[i].size()));
    ASSERT_TRUE(tap.WaitFor(1, 1));
    EXPECT_TRUE(m_render->CanSeek());
    CKwTestLogProbe log;
    // SeekTo takes milliseconds, while frame times are in 100 ns: 5000 here matches the 50000000
    // of the next frame. The seek also drops the pictures still queued, as the count below shows.
    ASSERT_TRUE(m_render->SeekTo(5000));
    EXPECT_EQ(0, m_render->GetVideoFrameCount());
    // The first frame after the seek is the new time base.
    for (int i = 3; i < 6; ++i)
        m_render->PutVideoFrame(50000000LL + (i - 3) * 400000LL, pictures[i].data(),
                                static_cast<int>(pictures[i].size()));
    // The new picture comes without an advance of the clock. Measured from the old start it would
    // be due only after five seconds.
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
    // The renderer needs a first picture to complete the pause. With an empty queue the graph
    // stays between two states, and a seek has to be refused until that ends.
    ASSERT_TRUE(m_render->Pause());
    EXPECT_FALSE(m_render->CanSeek());
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CRenderImp::CanSeek() Middle State, Can not Seek."));
    EXPECT_TRUE(m_render->Stop());
    // After a stop the pins' takes fail at once: nothing queued is shown.
    EXPECT_TRUE(m_render->CanSeek());
    // Stop keeps the graph, so a second Open on the same renderer is refused.
    EXPECT_FALSE(m_render->Open(m_area, true, 176, 144, false, 0, 0, 0, 0, 0, 0, nullptr, 0));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CRenderImp::Graph Builder Already Exist."));
}

// ffmpeg's movie of 12 frames at 10 a second, the area's size (its video in Sorenson H.263, ffmpeg's choice for
// the format), as written (FWS), compressed (CWS) and as an LZMA one (ZWS), which the control does not read.
std::string FlashMovie(const std::string& aFolder, char aKind)
{
    const std::string plain = aFolder + "/plain.swf";
    // The tests call this several times with the same folder, so -y lets ffmpeg replace the
    // earlier plain.swf without asking.
    EXPECT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=10",
                                   "-frames:v", "12", "-f", "swf", plain})
                     .status);
    std::string movie = KwTestReadFile(plain);
    EXPECT_GT(movie.size(), 8u);
    if (aKind == 'C') {
        // The first 8 bytes of a Flash file, with its signature and length, stay uncompressed, so
        // only the rest goes through zlib. The bound is taken for the whole file and is thus large
        // enough; compress then sets length to the real size, which cuts the body.
        uLongf length = compressBound(static_cast<uLong>(movie.size()));
        std::string body(length, '\0');
        EXPECT_EQ(Z_OK,
                  compress(reinterpret_cast<Bytef*>(&body[0]), &length,
                           reinterpret_cast<const Bytef*>(movie.data()) + 8, static_cast<uLong>(movie.size() - 8)));
        movie = movie.substr(0, 8) + body.substr(0, length);
    }
    // For 'Z' only this letter changes and the body stays as written, so the signature alone marks
    // it as an LZMA movie.
    movie[0] = aKind;
    const std::string path = aFolder + "/movie-" + aKind + ".swf";
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(path, std::ios::binary) << movie;
    return path;
}

TEST_F(RenderImpTest, AFlashMovieCountsItsFramesOnTheClockInItsHostWindow)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string folder = KwTestMakeTempDir("kwmpflash");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    // ffmpeg's own pictures of the movie's twelve frames.
    const std::string movie = FlashMovie(folder, 'F');
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-i", movie, "-f", "rawvideo", "-pix_fmt", "bgr24",
                                   folder + "/frames.bgr"})
                     .status);
    const std::string all = KwTestReadFile(folder + "/frames.bgr");
    ASSERT_EQ(12 * kPictureBytes, all.size());
    // The area shows the picture of the frame (the pictures a frame apart differ by far more).
    const auto shows = [&](int aFrame) {
        std::vector<BYTE> drawn;
        // Refers to drawn, so the result is for the picture last read from the area.
        const auto psnr = [&](int aOf) { return Psnr(all.substr(aOf * kPictureBytes, kPictureBytes), drawn); };
        KwPlatformPumpUntil(
            [&] {
                drawn = AreaPicture();
                return psnr(aFrame) >= 40.0;
            },
            20000);
        EXPECT_GE(psnr(aFrame), 40.0) << "frame " << aFrame;
        // The first and last frames have only one neighbour. For the other, the better match by 10
        // dB or a tenth of the error rules out a display that is one frame off.
        for (const int other : {aFrame - 1, aFrame + 1})
            if (other >= 0 && other < 12)
                EXPECT_GT(psnr(aFrame), psnr(other) + 10) << "frame " << aFrame << " against " << other;
    };
    ShowWindow(m_area, SW_SHOWNA);
    for (const char kind : {'F', 'C'}) {
        SCOPED_TRACE(kind);
        const std::string path = FlashMovie(folder, kind);
        // Held before the movie is loaded, because the movie starts to play by itself and frame 0
        // could otherwise be missed.
        CKwTestClockHeld clock;
        std::unique_ptr<IRender> render(CreateRender());
        CKwTestLogProbe log;
        ASSERT_TRUE(render->OpenLocalFile(m_area, Wide(path).c_str()));
        EXPECT_EQ(1u, log.Count("info: MediaPlayer::CRenderImp::OpenLocalFile. File = " + path));
        EXPECT_EQ(12, render->GetFlashTotalFrames());
        EXPECT_EQ(0, render->GetFlashCurrentFrame());
        shows(0);
        // The movie plays once loaded: 10 frames a second.
        KwPlatformClockAdvance(250);
        // At 100 ms a frame, 250 ms completes two of them.
        EXPECT_EQ(2, render->GetFlashCurrentFrame());
        shows(2);
        // A pause steps one frame back and halts there.
        ASSERT_TRUE(render->Pause());
        EXPECT_EQ(1, render->GetFlashCurrentFrame());
        shows(1);
        // Long enough for five frames if the movie were still running.
        KwPlatformClockAdvance(500);
        EXPECT_EQ(1, render->GetFlashCurrentFrame());
        KwPlatformPumpFor(20);
        shows(1);
        ASSERT_TRUE(render->Run());
        KwPlatformClockAdvance(300);
        // Counted from the frame of the pause: 1 and three more.
        EXPECT_EQ(4, render->GetFlashCurrentFrame());
        shows(4);
        // The last frame (which the compressed movie keeps too) is followed by the first.
        KwPlatformClockAdvance(700);
        // 4 and seven more make 11, the last of the twelve.
        EXPECT_EQ(11, render->GetFlashCurrentFrame());
        shows(11);
        KwPlatformClockAdvance(300);
        // Three steps from frame 11 lead over 0 and 1 to 2.
        EXPECT_EQ(2, render->GetFlashCurrentFrame());
        shows(2);
        // Seeking and the volume are the movie's own business.
        EXPECT_TRUE(render->SeekTo(5000));
        EXPECT_TRUE(render->SetVolume(-5000));
        EXPECT_TRUE(render->Stop());
        // The movie is stopped and stays at frame 2. This also shows that SeekTo returned true
        // without moving it.
        KwPlatformClockAdvance(1000);
        EXPECT_EQ(2, render->GetFlashCurrentFrame());
        EXPECT_TRUE(render->Close());
        EXPECT_EQ(0, render->GetFlashTotalFrames());
    }
    // A movie the control cannot read leaves it without frames; without the control the host has nothing to give.
    {
        std::unique_ptr<IRender> render(CreateRender());
        // Opening succeeds even though the movie cannot be read, so only the frame count of 0
        // tells the caller.
        ASSERT_TRUE(render->OpenLocalFile(m_area, Wide(FlashMovie(folder, 'Z')).c_str()));
        EXPECT_EQ(0, render->GetFlashTotalFrames());
        EXPECT_EQ(0, render->GetFlashCurrentFrame());
    }
    // Kept so that the class can be registered again below. The registration outlives this test,
    // and others that open a movie need the control.
    const KwPlatformClassMaker control = KwPlatformFindClass(CLSID_ShockwaveFlash);
    ASSERT_NE(nullptr, control);
    ASSERT_TRUE(KwPlatformUnregisterClass(CLSID_ShockwaveFlash));
    {
        std::unique_ptr<IRender> render(CreateRender());
        CKwTestLogProbe log;
        EXPECT_FALSE(render->OpenLocalFile(m_area, Wide(FlashMovie(folder, 'F')).c_str()));
        EXPECT_EQ(1u, log.CountContaining("MediaPlayer::CRenderImp::Create Flash Ocx Error. ID = "));
        EXPECT_EQ(0, render->GetFlashTotalFrames());
    }
    KwPlatformRegisterClass(CLSID_ShockwaveFlash, control);
    KwTestRemoveTree(folder);
}

TEST_F(RenderImpTest, WithoutAGraphEveryControlFails)
{
    // SetUp only creates the renderer. Until something is opened, the controls return false and
    // the counts are 0.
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
    // A missing movie: the control is there, with no frames.
    EXPECT_TRUE(m_render->OpenLocalFile(m_area, u"/nowhere/movie.swf"));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CRenderImp::OpenLocalFile. File = /nowhere/movie.swf"));
    EXPECT_EQ(0, m_render->GetFlashTotalFrames());
}

TEST_F(RenderImpTest, TheSoundOfA440HzToneIsPlayedAt440Hz)
{
    const std::string folder = KwTestMakeTempDir("kwmprender");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    KwSoundTestDevice speaker;
    speaker.m_name = "tone speaker";
    speaker.m_capture = false;
    speaker.m_preferred = true;
    // What the speaker plays is recorded in this file, which the test reads to measure the tone.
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
        // A stereo frame of 16 bits takes 4 bytes. It is not enough that the renderer has received
        // the blocks: the device must also have taken as many frames as they hold, or the end of
        // the recording would be missing.
        const auto sound = tap.Samples(2);
        uint64_t frames = 0;
        for (const auto& one : sound)
            frames += static_cast<uint64_t>(one.m_length) / 4;
        return sound.size() == m_sound.m_blocks.size() && KwSoundTestFrames(speaker.m_name) >= frames;
    };
    // The streaming thread needs turns between the steps: each step waits briefly for the next sample.
    for (int step = 0; step < 20000 && !played(); ++step) {
        KwPlatformClockAdvance(10);
        // The wait also ends on a timeout or without cause, which does no harm because the loop
        // tests played() again. The lock has to be released by then, since played() takes it
        // through Samples; its scope ends with the step.
        std::unique_lock<std::mutex> lock(tap.m_lock);
        tap.m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(played());
    EXPECT_TRUE(m_render->Close());
    // Closed and released before the file is read, so the renderer is no longer playing into it.
    m_render.reset();
    const std::string wave = KwTestReadFile(speaker.m_file);
    // Skips a header of 44 bytes and asks for more than 44100 bytes of sound, which is 11025
    // stereo frames or half a second.
    ASSERT_GT(wave.size(), 44u + 22050u * 2);
    std::vector<int16_t> left;
    // Goes on by whole stereo frames and keeps the first sample of each. memcpy reads it without
    // relying on the alignment of the string's bytes.
    for (size_t at = 44; at + 4 <= wave.size(); at += 4) {
        int16_t sample;
        std::memcpy(&sample, &wave[at], 2);
        left.push_back(sample);
    }
    int crossings = 0;
    // Only the middle half is measured, which keeps silence at the start and the end out of the
    // count.
    const size_t from = left.size() / 4;
    const size_t to = left.size() * 3 / 4;
    // Counts only the crossings from below zero, one for each cycle. Over 11025 frames a 440 Hz
    // tone has 220 of them, and 220 * 22050 / 11025 is 440. One crossing more or less at the edges
    // shifts this by 2 Hz, within the 5 allowed.
    for (size_t i = from + 1; i < to; ++i)
        crossings += left[i - 1] < 0 && left[i] >= 0;
    EXPECT_NEAR(440.0, crossings * 22050.0 / static_cast<double>(to - from), 5.0);
    KwSoundTestUnplug(speaker.m_name);
    KwTestRemoveTree(folder);
}

} // namespace
