// The wave calls over the test devices, on the manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "KwSoundTestKit.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestSox.h"
#include "KwTestSpeech.h"
#include "KwTestTool.h"

namespace {

// Exercises the wave calls from opening to closing: capture, playback, device queries, injected
// failures and the ways a returned buffer is announced. Each test plugs in the devices it needs,
// queues prepared headers and advances a held clock, then waits until the device side has caught
// up. Buffers follow a fixed path: prepare, queue, return by time, stop or reset, unprepare, and
// only then close. Failure injection is state shared between tests, so it is cleared before and
// after each one.
class KwSoundWaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwSoundUseTestDevices();
        KwSoundClearFailures();
    }
    // A test that ends early may leave an injected failure unused; clearing here keeps it from
    // hitting a later test.
    void TearDown() override { KwSoundClearFailures(); }

    CKwTestClockHeld m_clock;
};

TEST_F(KwSoundWaveTest, CaptureFillsQueuedBuffersInOrderOnePeriodPerAdvance)
{
    KwSoundTestDevice tone = KwSoundDevice("tone", true, KwSoundTestDevice::Source::Tone);
    tone.m_frequency = 1000.0;
    tone.m_amplitude = 10000.0;
    ASSERT_TRUE(KwSoundTestPlug(tone));
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 16000);
    // 320 bytes are 160 samples of 2 bytes, 10 ms at 16000 Hz.
    CKwSoundBuffers buffers(3, 320);
    HWAVEIN in = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&in, 0, &format, buffers.In(), buffers.Self(), CALLBACK_FUNCTION));
    // Queueing needs a prepared header; the refusal leaves the buffer free to be prepared and
    // queued below.
    EXPECT_EQ(WAVERR_UNPREPARED, waveInAddBuffer(in, buffers.Header(0), sizeof(WAVEHDR)));
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, buffers.Header(i), sizeof(WAVEHDR)));
    }
    // A queued header belongs to the stream until it is returned.
    EXPECT_EQ(WAVERR_STILLPLAYING, waveInUnprepareHeader(in, buffers.Header(1), sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(in));

    // Nothing moves without the clock; each 10 ms returns the next buffer.
    EXPECT_TRUE(buffers.Done().empty());
    KwPlatformClockAdvance(10);
    ASSERT_TRUE(buffers.WaitReturned(1));
    KwPlatformClockAdvance(10);
    ASSERT_TRUE(buffers.WaitReturned(2));
    EXPECT_EQ((std::vector<size_t>{0, 1}), buffers.Done());
    for (size_t b = 0; b < 2; ++b) {
        const WAVEHDR* header = buffers.Header(b);
        // An exact comparison, so it also shows that the queued flag was taken off on return.
        EXPECT_EQ(WHDR_DONE | WHDR_PREPARED, header->dwFlags);
        EXPECT_EQ(320u, header->dwBytesRecorded);
        // The tone's period is 16 samples. Steps of 7 share no factor with it, so the 23 samples
        // checked in each buffer cover every phase of the wave.
        for (size_t i = 0; i < 160; i += 7) {
            // Time runs on across buffers: the first sample of buffer 1 is 160 / 16000 = 0.01 s
            // after the start.
            double t = (b * 160 + i) / 16000.0;
            EXPECT_NEAR(10000.0 * std::sin(2 * 3.14159265358979 * 1000.0 * t), KwSoundSampleAt(header, i), 1.0);
        }
    }

    // Stop gives back the buffer being filled, even empty ones stay queued until the reset.
    KwPlatformClockAdvance(5); // half a period: nothing is due yet
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStop(in));
    // The third buffer holds nothing yet, so the stop leaves it queued, and for that reason the
    // close below is refused.
    EXPECT_EQ(2u, buffers.Done().size());
    EXPECT_EQ(WAVERR_STILLPLAYING, waveInClose(in));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(in));
    EXPECT_EQ((std::vector<size_t>{0, 1, 2}), buffers.Done());
    // The reset returns the buffer unfilled, so a reader must go by the recorded length and not by
    // the buffer's size.
    EXPECT_EQ(0u, buffers.Header(2)->dwBytesRecorded);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
    }
    EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(in));
    EXPECT_EQ(MMSYSERR_INVALHANDLE, waveInStart(in));
    // Open and close reach the callback as well, but without a header, so they appear here and not
    // among the returned buffers. The third data message is the one from the reset.
    EXPECT_EQ((std::vector<UINT>{WIM_OPEN, WIM_DATA, WIM_DATA, WIM_DATA, WIM_CLOSE}), buffers.Messages());
}

TEST_F(KwSoundWaveTest, StopReturnsThePartlyFilledBufferAndStartGoesOnInTheNext)
{
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("mic", true, KwSoundTestDevice::Source::Noise)));
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 16000);
    CKwSoundBuffers buffers(2, 640); // 20 ms each
    HWAVEIN in = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&in, 0, &format, buffers.In(), buffers.Self(), CALLBACK_FUNCTION));
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, buffers.Header(i), sizeof(WAVEHDR)));
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(in));
    KwPlatformClockAdvance(10);
    // No buffer is due after 10 of 20 ms, so the device's frame count is the only thing to wait
    // on. Stopping before it reaches 160 could return a shorter buffer.
    ASSERT_TRUE(KwTestPumpUntil([] { return KwSoundTestFrames("mic") >= 160; }, "half a buffer"));
    EXPECT_TRUE(buffers.Done().empty());
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStop(in));
    // Read without a wait: the buffer is already back when the stop returns.
    ASSERT_EQ((std::vector<size_t>{0}), buffers.Done());
    // 10 ms at 16000 Hz are 160 samples, 320 of the 640 bytes.
    EXPECT_EQ(320u, buffers.Header(0)->dwBytesRecorded);
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(in));
    KwPlatformClockAdvance(20);
    ASSERT_TRUE(buffers.WaitReturned(2));
    // The new start doesn't touch the first buffer; it fills the second from its beginning, 20 ms
    // for all 640 bytes.
    EXPECT_EQ(640u, buffers.Header(1)->dwBytesRecorded);
    ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(in));
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
    }
    EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(in));
}

TEST_F(KwSoundWaveTest, PlaybackWritesWhatWasQueuedToTheSinkInOrder)
{
    std::string folder = KwTestMakeTempDir("kwsound");
    // Checked before anything is written, because the whole folder is removed at the end.
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    KwSoundTestDevice sink = KwSoundDevice("sink", false);
    sink.m_file = folder + "/out.wav";
    ASSERT_TRUE(KwSoundTestPlug(sink));
    const WAVEFORMATEX format = KwSoundPcmFormat(2, 8000);
    CKwSoundBuffers buffers(3, 320); // 20 ms each
    HWAVEOUT out = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR,
              waveOutOpen(&out, WAVE_MAPPER, &format, buffers.Out(), buffers.Self(), CALLBACK_FUNCTION));
    std::string written;
    for (size_t i = 0; i < 3; ++i) {
        WAVEHDR* header = buffers.Header(i);
        for (size_t k = 0; k < 320; ++k) {
            // Each buffer starts at another value (0, 100, 200 as a byte), so buffers written in
            // the wrong order would not match.
            header->lpData[k] = static_cast<char>(i * 100 + k);
        }
        written.append(header->lpData, 320);
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(out, header, sizeof(WAVEHDR)));
    }
    // Pausing first lets all three buffers queue up before any of them plays.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPause(out));
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, buffers.Header(i), sizeof(WAVEHDR)));
    }
    KwPlatformClockAdvance(40); // paused: nothing plays
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutRestart(out));
    for (int step = 1; step <= 6; ++step) {
        KwPlatformClockAdvance(10);
        // Integer division asks for at least 0, 1, 1, 2, 2 and 3 returned buffers over the six
        // steps.
        ASSERT_TRUE(buffers.WaitReturned(step / 2));
    }
    EXPECT_EQ((std::vector<size_t>{0, 1, 2}), buffers.Done());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(WHDR_DONE | WHDR_PREPARED, buffers.Header(i)->dwFlags);
        EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(out, buffers.Header(i), sizeof(WAVEHDR)));
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
    std::string file = KwTestReadFile(sink.m_file);
    // 44 bytes are a plain PCM wave header; with 3 * 320 bytes of sound the file has 1004.
    ASSERT_EQ(44u + written.size(), file.size());
    EXPECT_EQ(written, file.substr(44));
    // A second reader checks the rate and channels in the header, which the byte comparison above
    // skips. Without the tool this part is left out.
    if (KwTestUseTool("soxi")) {
        KwTestCommandResult rate = KwTestRunCommand({"soxi", "-r", sink.m_file});
        KwTestCommandResult channels = KwTestRunCommand({"soxi", "-c", sink.m_file});
        EXPECT_EQ("8000\n", rate.output);
        EXPECT_EQ("2\n", channels.output);
    }
    KwTestRemoveTree(folder);
}

TEST_F(KwSoundWaveTest, ACaptureOfAWaveFileGivesItsSamplesByteForByte)
{
    std::string folder = KwTestMakeTempDir("kwsound");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    // make writes the sound to the given path and returns false if it couldn't, in which case the
    // material is skipped.
    struct Material
    {
        const char* name;
        std::function<bool(const std::string&)> make;
    } materials[] = {
        {"tone", [](const std::string& aPath) { return KwTestSoxTone(aPath, 16000, 0.1, 440); }},
        {"noise", [](const std::string& aPath) { return KwTestSoxNoise(aPath, 16000, 0.1, 0.3); }},
        {"speech",
         [](const std::string& aPath) {
             return KwTestSpeech(aPath, {"one", "two"}, 16000, 0.05);
         }},
    };
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 16000);
    for (const Material& material : materials) {
        SCOPED_TRACE(material.name);
        std::string wav = folder + "/" + material.name + ".wav";
        if (!material.make(wav)) {
            continue; // the tool is missing (a failure under CI)
        }
        std::string raw = KwTestSoxRawSamples(wav);
        // 0.1 s at 16000 Hz are 1600 samples or 3200 bytes, just what the ten buffers of 320 bytes
        // take. A shorter file couldn't fill them.
        ASSERT_GE(raw.size(), 3200u);
        KwSoundTestDevice file = KwSoundDevice(material.name, true, KwSoundTestDevice::Source::WaveFile);
        file.m_file = wav;
        ASSERT_TRUE(KwSoundTestPlug(file));
        // Devices of earlier materials stay plugged in, so the newest has the last number.
        const UINT device = waveInGetNumDevs() - 1;
        // The device takes the file's rate only.
        WAVEFORMATEX other = KwSoundPcmFormat(1, 8000);
        // A query opens nothing: it takes no handle and leaves nothing to close.
        EXPECT_EQ(WAVERR_BADFORMAT, waveInOpen(nullptr, device, &other, 0, 0, WAVE_FORMAT_QUERY));

        CKwSoundBuffers buffers(10, 320);
        HWAVEIN in = nullptr;
        ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&in, device, &format, buffers.In(), buffers.Self(), CALLBACK_FUNCTION));
        for (size_t i = 0; i < 10; ++i) {
            ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
            ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, buffers.Header(i), sizeof(WAVEHDR)));
        }
        ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(in));
        for (size_t i = 1; i <= 10; ++i) {
            KwPlatformClockAdvance(10);
            ASSERT_TRUE(buffers.WaitReturned(i));
        }
        std::string captured;
        for (size_t i = 0; i < 10; ++i) {
            captured.append(buffers.Header(i)->lpData, buffers.Header(i)->dwBytesRecorded);
        }
        // The file may be longer than the 100 ms captured, as speech can be, so only its beginning
        // is compared.
        EXPECT_EQ(raw.substr(0, captured.size()), captured);
        ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(in));
        for (size_t i = 0; i < 10; ++i) {
            ASSERT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
        }
        EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(in));
    }
    KwTestRemoveTree(folder);
}

TEST_F(KwSoundWaveTest, DevicesAnswerCapsFormatQueriesAndDriverMessages)
{
    KwSoundTestDevice first = KwSoundDevice("first mic", true);
    first.m_channels = 1;
    // The formats listed are those reported in the caps. They don't limit what can be opened:
    // 16000 Hz mono is accepted below.
    first.m_formats = WAVE_FORMAT_1M16 | WAVE_FORMAT_48M16;
    KwSoundTestDevice second = KwSoundDevice("second mic", true);
    // Makes the mapper choose this device although it was plugged in second.
    second.m_preferred = true;
    second.m_maxChannels = 4;
    // Decides by the rate alone, so 48000 Hz passes in mono and stereo while 16000 Hz is refused.
    second.m_accepts = [](const WAVEFORMATEX& aFormat) { return aFormat.nSamplesPerSec == 48000; };
    ASSERT_TRUE(KwSoundTestPlug(first));
    ASSERT_TRUE(KwSoundTestPlug(second));
    ASSERT_EQ(2u, waveInGetNumDevs());
    EXPECT_EQ(0u, waveOutGetNumDevs());

    WAVEINCAPSA caps{};
    ASSERT_EQ(MMSYSERR_NOERROR, waveInGetDevCapsA(0, &caps, sizeof(caps)));
    EXPECT_STREQ("first mic", caps.szPname);
    EXPECT_EQ(WAVE_FORMAT_1M16 | WAVE_FORMAT_48M16, caps.dwFormats);
    EXPECT_EQ(1, caps.wChannels);
    EXPECT_EQ(MMSYSERR_BADDEVICEID, waveInGetDevCapsA(2, &caps, sizeof(caps)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof(caps)));

    // One format query per row. A number without a device must give its own error, distinct from a
    // format that is refused.
    struct Query
    {
        UINT device;
        WAVEFORMATEX format;
        MMRESULT expected;
    } queries[] = {
        {0, KwSoundPcmFormat(1, 16000), MMSYSERR_NOERROR},
        {0, KwSoundPcmFormat(2, 16000), WAVERR_BADFORMAT}, // one channel only
        {0, KwSoundPcmFormat(1, 16000, 24), WAVERR_BADFORMAT},
        {1, KwSoundPcmFormat(1, 16000), WAVERR_BADFORMAT},
        {1, KwSoundPcmFormat(2, 48000), MMSYSERR_NOERROR},
        {WAVE_MAPPER, KwSoundPcmFormat(1, 48000), MMSYSERR_NOERROR}, // the preferred device
        {WAVE_MAPPER, KwSoundPcmFormat(1, 16000), WAVERR_BADFORMAT},
        {7, KwSoundPcmFormat(1, 16000), MMSYSERR_BADDEVICEID},
    };
    for (const Query& query : queries) {
        SCOPED_TRACE(testing::Message() << "device " << query.device << " rate " << query.format.nSamplesPerSec
                                        << " channels " << query.format.nChannels);
        EXPECT_EQ(query.expected, waveInOpen(nullptr, query.device, &query.format, 0, 0, WAVE_FORMAT_QUERY));
    }

    DWORD preferred = 0;
    // Starts at a wrong value so that the 0 expected below shows the call wrote it.
    DWORD flags = 7;
    // Driver messages take a device number, or the mapper, cast to a handle; no stream has to be
    // open.
    ASSERT_EQ(MMSYSERR_NOERROR,
              waveInMessage(reinterpret_cast<HWAVEIN>(WAVE_MAPPER), DRVM_MAPPER_PREFERRED_GET,
                            reinterpret_cast<DWORD_PTR>(&preferred), reinterpret_cast<DWORD_PTR>(&flags)));
    EXPECT_EQ(1u, preferred);
    EXPECT_EQ(0u, flags);
    ULONG size = 0;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInMessage(reinterpret_cast<HWAVEIN>(1), DRV_QUERYFUNCTIONINSTANCEIDSIZE,
                                              reinterpret_cast<DWORD_PTR>(&size), 0));
    // The size is in bytes and includes the terminator, so it is divided by the character size.
    // The question marks would show a part left unwritten.
    std::u16string id(size / sizeof(WCHAR), u'?');
    // Two bytes less is one character too few, which must be refused.
    EXPECT_EQ(MMSYSERR_MOREDATA, waveInMessage(reinterpret_cast<HWAVEIN>(1), DRV_QUERYFUNCTIONINSTANCEID,
                                               reinterpret_cast<DWORD_PTR>(id.data()), size - 2));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInMessage(reinterpret_cast<HWAVEIN>(1), DRV_QUERYFUNCTIONINSTANCEID,
                                              reinterpret_cast<DWORD_PTR>(id.data()), size));
    // Going through c_str cuts the text at its terminator, which the string's own length includes.
    EXPECT_EQ(u"{kwsound.test}.second mic", std::u16string(id.c_str()));
    DWORD channels = 0;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInMessage(reinterpret_cast<HWAVEIN>(WAVE_MAPPER), KW_DRV_QUERYMAXCHANNELS,
                                              reinterpret_cast<DWORD_PTR>(&channels), 0));
    EXPECT_EQ(4u, channels);

    // A playback device's volume, by number, by the mapper and by handle (low word left, high word right).
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("speaker", false)));
    EXPECT_EQ(0xFFFFFFFFu, KwSoundTestVolume("speaker"));
    // Device number 0 in place of a handle. The low word 0x4CCC is about 30 % on the left, the
    // high word 0x9999 about 60 % on the right.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(0)), 0x99994CCCu));
    EXPECT_EQ(0x99994CCCu, KwSoundTestVolume("speaker"));
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 16000);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL));
    DWORD volume = 0;
    // The volume belongs to the device: the stream opened afterwards reads the value set by
    // number.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetVolume(out, &volume));
    EXPECT_EQ(0x99994CCCu, volume);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(reinterpret_cast<HWAVEOUT>(WAVE_MAPPER), 0x80008000u));
    EXPECT_EQ(0x80008000u, KwSoundTestVolume("speaker"));
    // 5 is taken for a device number, and there is no such playback device.
    EXPECT_EQ(MMSYSERR_BADDEVICEID, waveOutGetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(5)), &volume));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
}

TEST_F(KwSoundWaveTest, InjectedFailuresHitTheNamedCallsThenPass)
{
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("mic", true)));
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("speaker", false)));
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 16000);
    CKwSoundBuffers in(1, 320);
    CKwSoundBuffers out(3, 320);
    HWAVEIN capture = nullptr;
    HWAVEOUT playback = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&capture, 0, &format, in.In(), in.Self(), CALLBACK_FUNCTION));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&playback, 0, &format, out.Out(), out.Self(), CALLBACK_FUNCTION));

    // The last number is how many calls fail: the first start gets the error, the second goes
    // through.
    KwSoundInjectFailure("waveInStart", MMSYSERR_ERROR, 1);
    EXPECT_EQ(MMSYSERR_ERROR, waveInStart(capture));
    EXPECT_EQ(MMSYSERR_NOERROR, waveInStart(capture));
    KwSoundInjectFailure("waveInPrepareHeader", MMSYSERR_NOMEM, 1);
    EXPECT_EQ(MMSYSERR_NOMEM, waveInPrepareHeader(capture, in.Header(0), sizeof(WAVEHDR)));
    // A failed prepare leaves the header untouched, with no flag set.
    EXPECT_EQ(0u, in.Header(0)->dwFlags);
    // The second write fails once, the third passes.
    KwSoundInjectFailure("waveOutWrite", MMSYSERR_NOMEM, 1, 1);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(playback, out.Header(i), sizeof(WAVEHDR)));
        EXPECT_EQ(i == 1 ? MMSYSERR_NOMEM : MMSYSERR_NOERROR, waveOutWrite(playback, out.Header(i), sizeof(WAVEHDR)));
    }
    // The failed write left the header prepared but not queued, so it could be written again.
    EXPECT_EQ(WHDR_PREPARED, out.Header(1)->dwFlags);
    KwSoundInjectFailure("waveOutUnprepareHeader", WAVERR_STILLPLAYING, 2);
    // The reset has already returned the first header, so the two refusals that follow come from
    // the injection and not from the stream. The third call passes because the count of 2 is used
    // up.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(playback));
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutUnprepareHeader(playback, out.Header(0), sizeof(WAVEHDR)));
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutUnprepareHeader(playback, out.Header(0), sizeof(WAVEHDR)));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(playback, out.Header(0), sizeof(WAVEHDR)));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(playback));
    EXPECT_EQ(MMSYSERR_NOERROR, waveInReset(capture));
    EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(capture));
}

// Global because the window procedure below gets no pointer to the test. It is filled while the
// test pumps its messages.
std::vector<MSG> g_waveMessages;
LRESULT CALLBACK RecordWaveMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // The six wave messages, three for playback and three for capture, have consecutive numbers,
    // so one range covers them.
    if (aMessage >= MM_WOM_OPEN && aMessage <= MM_WIM_DATA) {
        g_waveMessages.push_back(MSG{aWindow, aMessage, aWParam, aLParam, 0, {}});
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

TEST_F(KwSoundWaveTest, AnEventIsSetAndAWindowToldForEveryReturnedBuffer)
{
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("mic", true)));
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("speaker", false)));
    HWND window = KwSoundTestWindow("KwSoundWaveTest", &RecordWaveMessage);
    ASSERT_NE(nullptr, window);
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 16000);
    // Auto-reset and initially unset: each successful wait takes the signal away, so the next one
    // needs a new buffer.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    WAVEHDR headers[2] = {};
    char data[2][320];

    // An event: set once per returned buffer (an auto-reset event, waited on each time); a lost one is not set,
    // though its buffer is done.
    HWAVEIN in = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&in, 0, &format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT));
    // Queued ahead of the other two, so it is filled in the first period and meets the injected
    // failure.
    WAVEHDR lost{};
    char lostData[320];
    lost.lpData = lostData;
    lost.dwBufferLength = 320;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, &lost, sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, &lost, sizeof(WAVEHDR)));
    for (int i = 0; i < 2; ++i) {
        headers[i].lpData = data[i];
        headers[i].dwBufferLength = 320;
        ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, &headers[i], sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR)));
    }
    // Names a notification, not a call: the buffer is still filled and marked done, only its
    // signal is dropped.
    KwSoundInjectFailure("WIM_DATA", MMSYSERR_ERROR, 1);
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(in));
    KwPlatformClockAdvance(10);
    // The event can't tell that this period has passed, so the frame count does. Only then does
    // the unset event below mean something.
    ASSERT_TRUE(KwTestPumpUntil([] { return KwSoundTestFrames("mic") >= 160; }, "the first period"));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(event, 0));
    for (int i = 0; i < 2; ++i) {
        KwPlatformClockAdvance(10);
        // Polls with no timeout inside the pump, so the message loop keeps running while it waits.
        ASSERT_TRUE(KwTestPumpUntil([&] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }, "the event"));
        EXPECT_EQ(WHDR_DONE | WHDR_PREPARED, headers[i].dwFlags);
    }
    EXPECT_EQ(WHDR_DONE | WHDR_PREPARED, lost.dwFlags);
    ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(in));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(in, &lost, sizeof(WAVEHDR)));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(in, &headers[i], sizeof(WAVEHDR)));
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveInClose(in));

    // A window: open, every buffer done (the handle and the header), close.
    HWAVEOUT out = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, 0, &format, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW));
    for (int i = 0; i < 2; ++i) {
        // Clears the flags left from the capture, so each header starts as new on the playback
        // stream.
        headers[i] = WAVEHDR{};
        headers[i].lpData = data[i];
        headers[i].dwBufferLength = 320;
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(out, &headers[i], sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, &headers[i], sizeof(WAVEHDR)));
    }
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutUnprepareHeader(out, &headers[1], sizeof(WAVEHDR)));
    // Each buffer lasts 10 ms, so two advances play both.
    KwPlatformClockAdvance(10);
    KwPlatformClockAdvance(10);
    // The open message counts too: one open and two done make three.
    ASSERT_TRUE(KwTestPumpUntil([] { return g_waveMessages.size() >= 3; }, "two buffers played"));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(out, &headers[i], sizeof(WAVEHDR)));
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
    ASSERT_TRUE(KwTestPumpUntil([] { return g_waveMessages.size() >= 4; }, "the close"));
    // The handle's value is kept only for comparison, since the stream is closed by now. The
    // messages must carry it in wParam, the close included.
    const WPARAM handle = reinterpret_cast<WPARAM>(out);
    // In lParam a done message carries the address of its header, while open and close carry zero.
    struct Expected
    {
        UINT message;
        LPARAM header;
    } expected[] = {{MM_WOM_OPEN, 0},
                    {MM_WOM_DONE, reinterpret_cast<LPARAM>(&headers[0])},
                    {MM_WOM_DONE, reinterpret_cast<LPARAM>(&headers[1])},
                    {MM_WOM_CLOSE, 0}};
    ASSERT_EQ(4u, g_waveMessages.size());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].message, g_waveMessages[i].message) << i;
        EXPECT_EQ(handle, g_waveMessages[i].wParam) << i;
        EXPECT_EQ(expected[i].header, g_waveMessages[i].lParam) << i;
    }
    // Closed only after the stream that signalled it.
    CloseHandle(event);
    DestroyWindow(window);
}

} // namespace
