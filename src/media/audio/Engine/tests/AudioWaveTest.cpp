/*
 * Runs AudioCapture and AudioPlayback against test sound devices and a clock that the tests
 * advance by hand. The device returns a buffer, the worker thread wakes and calls the sink, and
 * SinkLog records the call under its lock while the test thread waits for the count to grow. Step
 * keeps the two threads in line: it lets the worker reach its wait, moves the clock by one period
 * and then waits for the sink. The playback tests also read back the wave file the device wrote.
 */
#include "AudioCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioCaptureForTesting.h"
#include "AudioPlayback.h"
#include "KwPlatformClock.h"
#include "KwPlatformDebug.h"
#include "KwPlatformThreads.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "KwTestTempDir.h"

namespace {

// What reached a sink, in order; waits follow its progress.
class SinkLog
{
public:
    // Runs on the capture's worker thread. The samples are copied, so the recorded block stays as
    // it was when the device fills the same ring buffer again.
    static void OnCapture(void* aSelf, const int16_t* aData, int aSamples)
    {
        auto* self = static_cast<SinkLog*>(aSelf);
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_blocks.emplace_back(aData, aData + aSamples);
    }
    // Both indices are pushed under one lock, so entry i of m_filled and entry i of m_played
    // belong to the same call. The push comes before the fill, which is why the first buffer
    // carries 1 and not 0.
    static void OnPlay(void* aSelf, int16_t* aBuffer, const int16_t* aPlayed, int aSamples)
    {
        auto* self = static_cast<SinkLog*>(aSelf);
        std::lock_guard<std::mutex> guard(self->m_lock);
        int index = self->m_playback->IndexOf(aBuffer);
        self->m_filled.push_back(index);
        self->m_played.push_back(self->m_playback->IndexOf(aPlayed));
        // Each fill carries its own number, so the device's output shows the order.
        for (int i = 0; i < aSamples; ++i)
            aBuffer[i] = static_cast<int16_t>(self->m_filled.size());
    }
    // Each test uses its log for one direction, so the sum is simply the number of calls the sink
    // has had.
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_blocks.size() + m_filled.size();
    }
    bool WaitFor(size_t aCount, const char* aWhat)
    {
        // Count takes the lock afresh at each look; holding it across the wait would block the
        // callback being waited for.
        return KwTestPumpUntil([&] { return Count() >= aCount; }, aWhat);
    }
    std::vector<std::vector<int16_t>> Blocks()
    {
        // A copy is returned, so the test can look through it while the worker goes on adding
        // blocks.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_blocks;
    }
    std::vector<int> Filled()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_filled;
    }
    std::vector<int> Played()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_played;
    }
    AudioCaptureSink Capture() { return {this, OnCapture}; }
    AudioPlaybackSink Playback(AudioPlayback* aPlayback)
    {
        // Set while the sink for Open is still being built, so OnPlay has a playback to ask for
        // indices by the time the worker can call it.
        m_playback = aPlayback;
        return {this, OnPlay};
    }

private:
    std::mutex m_lock;
    std::vector<std::vector<int16_t>> m_blocks;
    std::vector<int> m_filled;
    std::vector<int> m_played;
    AudioPlayback* m_playback = nullptr;
};

// The worker waits for the device: only now may the clock move (else the device could return a buffer before
// the worker looks for its first one).
bool WorkerWaits(HANDLE aEvent)
{
    return KwTestPumpUntil([&] { return KwPlatformWaiterCount(aEvent) > 0; }, "the worker's wait");
}

// One period of the clock once the worker waits, then the sink's next call.
bool Step(HANDLE aEvent, SinkLog& aSink, size_t aCount, const char* aWhat)
{
    // The && and the comma fix the order: if the worker never gets to its wait, the clock stays
    // put and the step fails. The 10 ms are one buffer of 160 samples at 16 kHz.
    return WorkerWaits(aEvent) && (KwPlatformClockAdvance(10), aSink.WaitFor(aCount, aWhat));
}

class AudioWaveTest : public ::testing::Test
{
protected:
    void SetUp() override { KwSoundUseTestDevices(); }
    void TearDown() override
    {
        // An injected failure that was not used up must not reach the next test.
        KwSoundClearFailures();
        KwSoundSetBackend(nullptr);
    }
    CKwTestClockHeld m_clock;
};

KwSoundTestDevice ToneDevice(const char* aName)
{
    KwSoundTestDevice tone;
    tone.m_name = aName;
    tone.m_capture = true;
    tone.m_source = KwSoundTestDevice::Source::Tone;
    // At 16 kHz this is a period of 32 samples, so a buffer of 160 holds five whole periods.
    tone.m_frequency = 500.0;
    tone.m_amplitude = 12000.0;
    return tone;
}

TEST_F(AudioWaveTest, CaptureHandsEveryBufferToTheSinkInOrderAndStopsWith8209)
{
    ASSERT_TRUE(KwSoundTestPlug(ToneDevice("mic")));
    SinkLog sink; // outlives the capture, whose worker calls it
    AudioCapture capture;
    // 8200 answers Start and Stop while nothing is open, and again after Close further down.
    EXPECT_EQ(capture.Start(), 8200);
    EXPECT_EQ(capture.Stop(), 8200);
    // A sink without a callback is refused with 8202 and leaves the capture closed, so the next
    // Open is a real one.
    EXPECT_EQ(capture.Open(-1, 1, 16000, 160, {nullptr, nullptr}), 8202);
    ASSERT_EQ(capture.Open(-1, 1, 16000, 160, sink.Capture()), 0);
    EXPECT_EQ(capture.Open(-1, 1, 16000, 160, sink.Capture()), 0) << "already open";
    EXPECT_EQ(capture.Stop(), 8209) << "open, not running";
    ASSERT_EQ(capture.Start(), 0);
    EXPECT_EQ(capture.Start(), 8210);
    for (size_t n = 1; n <= 40; ++n)
        ASSERT_TRUE(Step(capture.DataEvent(), sink, n, "a captured buffer"));
    std::vector<std::vector<int16_t>> blocks = sink.Blocks();
    ASSERT_EQ(blocks.size(), 40u) << "past the ring's 32 buffers";
    for (size_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(blocks[b].size(), 160u);
        // A step of 13 does not divide the period of 32, so the 13 samples checked in a block fall
        // on different points of the wave.
        for (size_t i = 0; i < 160; i += 13) {
            // Time runs on across blocks: sample 13 of block 1 is sample 173 of the stream, at
            // about 10.8 ms.
            double t = static_cast<double>(b * 160 + i) / 16000.0;
            EXPECT_NEAR(blocks[b][i], 12000.0 * std::sin(2 * M_PI * 500.0 * t), 1.0) << b << ":" << i;
        }
    }
    // Stop gives 8209 both when it ends a run and when there was none to end; State shows that the
    // device stays open either way.
    EXPECT_EQ(capture.Stop(), 8209);
    EXPECT_EQ(capture.State(), AUDIO_STATE_OPEN);
    EXPECT_EQ(capture.Stop(), 8209);
    // Started again, it goes on from a fresh ring.
    ASSERT_EQ(capture.Start(), 0);
    // The log keeps its 40 blocks over the restart, so the first new one is number 41.
    ASSERT_TRUE(Step(capture.DataEvent(), sink, 41, "a buffer after the restart"));
    // Close is called on a running capture here, without a Stop before it.
    EXPECT_EQ(capture.Close(), 0);
    EXPECT_EQ(capture.Stop(), 8200);
}

TEST_F(AudioWaveTest, ARefusedFormatTakesTheRequestedChannelsAtTheOfferedRate)
{
    struct Case
    {
        const char* what;
        WORD acceptedChannels; // 0 any
        WORD channels;
    } cases[] = {{"mono at 48 kHz taken", 0, 1}, {"only stereo", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set up anew for each case, because Open(0) below has to meet this round's device.
        KwSoundUseTestDevices();
        KwSoundTestDevice device = ToneDevice("mic");
        device.m_formats = WAVE_FORMAT_48S16;
        device.m_channels = 2;
        WORD accepted = c.acceptedChannels;
        // The 16 kHz asked for is refused in both cases. With 0 the single channel passes at 48
        // kHz; with 2 it is refused there as well, and the capture has to settle for stereo.
        device.m_accepts = [accepted](const WAVEFORMATEX& aFormat) {
            return aFormat.nSamplesPerSec == 48000 && (accepted == 0 || aFormat.nChannels == accepted);
        };
        ASSERT_TRUE(KwSoundTestPlug(device));
        SinkLog sink; // outlives the capture, whose worker calls it
        AudioCapture capture;
        ASSERT_EQ(capture.Open(0, 1, 16000, 160, sink.Capture()), 0);
        EXPECT_EQ(capture.Format().nSamplesPerSec, 48000u);
        EXPECT_EQ(capture.Format().nChannels, c.channels);
        capture.Close();
    }
    KwSoundUseTestDevices();
    KwSoundTestDevice none = ToneDevice("mic");
    none.m_formats = 0;
    none.m_accepts = [](const WAVEFORMATEX&) { return false; };
    ASSERT_TRUE(KwSoundTestPlug(none));
    SinkLog sink; // outlives the capture, whose worker calls it
    AudioCapture capture;
    // With no format on offer and each one tried refused, there is nothing to fall back to and
    // Open gives 8207.
    EXPECT_EQ(capture.Open(0, 1, 16000, 160, sink.Capture()), 8207);
}

TEST_F(AudioWaveTest, CaptureThatCannotStartIsLeftOpenForAnotherTry)
{
    ASSERT_TRUE(KwSoundTestPlug(ToneDevice("mic")));
    SinkLog sink; // outlives the capture, whose worker calls it
    AudioCapture capture;
    ASSERT_EQ(capture.Open(0, 1, 16000, 160, sink.Capture()), 0);
    // The failure is good for one call, so the second Start below gets through.
    KwSoundInjectFailure("waveInStart", MMSYSERR_ERROR, 1);
    EXPECT_EQ(capture.Start(), 8201);
    EXPECT_EQ(capture.State(), AUDIO_STATE_OPEN);
    ASSERT_EQ(capture.Start(), 0);
    ASSERT_TRUE(Step(capture.DataEvent(), sink, 1, "a buffer after the second start"));
}

// The device returns buffer 0 before the worker looks for its first buffer, then goes silent: the worker waits for
// buffer 1, and after its time-out takes over buffer 0, so the ring's order holds.
TEST_F(AudioWaveTest, AfterATimeOutTheWorkerTakesOverTheBufferReturnedBeforeItLooked)
{
    ASSERT_TRUE(KwSoundTestPlug(ToneDevice("mic")));
    SinkLog sink;
    AudioCapture capture;
    ASSERT_EQ(capture.Open(0, 1, 16000, 160, sink.Capture()), 0);
    // The hook runs on the worker before its first look at the ring. It moves the clock by one
    // buffer and holds the worker until buffer 0 is back, which forces an order that would
    // otherwise be a matter of luck.
    AudioCapture_SetRunHookForTesting([](AudioCapture* aCapture) {
        KwPlatformClockAdvance(10);
        KwTestPumpUntil([&] { return aCapture->BufferDone(0); }, "buffer 0's return");
    });
    ASSERT_EQ(capture.Start(), 0);
    ASSERT_TRUE(WorkerWaits(capture.DataEvent()));
    // Cleared only once the worker is seen waiting, since by then it has passed the hook.
    AudioCapture_SetRunHookForTesting(nullptr);
    // With the device gone buffer 1 does not come back, so the wait can end only by its time-out.
    ASSERT_TRUE(KwSoundTestUnplug("mic"));
    EXPECT_EQ(sink.Count(), 0u) << "buffer 0 was skipped by the first look";
    KwPlatformClockAdvance(kAudioWaitMs);
    ASSERT_TRUE(sink.WaitFor(1, "the buffer taken over"));
    std::vector<std::vector<int16_t>> blocks = sink.Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0][0], 0);
    // Sample 8 is a quarter of the 32-sample period, so the sine is at its peak of 12000; sample 0
    // is at the zero crossing.
    EXPECT_NEAR(blocks[0][8], 12000.0 * std::sin(2 * M_PI * 500.0 * 8 / 16000.0), 1.0) << "the first 10 ms";
    EXPECT_EQ(capture.Stop(), 8209);
}

class PlaybackFile : public AudioWaveTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it puts the test devices in place before the speaker is plugged
        // in.
        AudioWaveTest::SetUp();
        m_dir = KwTestMakeTempDir("kwaudiowave");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        KwSoundTestDevice speaker;
        speaker.m_name = "speaker";
        speaker.m_capture = false;
        speaker.m_file = m_dir + "/out.wav";
        ASSERT_TRUE(KwSoundTestPlug(speaker));
    }
    void TearDown() override
    {
        // The sound backend is let go before the folder that holds its output file is removed.
        AudioWaveTest::TearDown();
        KwTestRemoveTree(m_dir);
    }
    // The 16-bit samples the device wrote, past the 44-byte head.
    std::vector<int16_t> Written()
    {
        std::string file = KwTestReadFile(m_dir + "/out.wav");
        // A file with no more than the head gives no samples; one of 364 bytes gives (364 - 44) /
        // 2 = 160.
        std::vector<int16_t> samples(file.size() > 44 ? (file.size() - 44) / 2 : 0);
        std::memcpy(samples.data(), file.data() + 44, samples.size() * 2);
        return samples;
    }
    std::string m_dir;
};

TEST_F(PlaybackFile, StartsWithThreeSilentBuffersAndTellsThePlayedOne)
{
    SinkLog sink; // outlives the playback, whose worker calls it
    AudioPlayback playback;
    ASSERT_EQ(playback.Open(0, 1, 16000, 160, sink.Playback(&playback)), 0);
    ASSERT_EQ(playback.Start(), 0);
    // Every buffer the device does not hold yet is filled at once, from buffer 3 on.
    ASSERT_TRUE(sink.WaitFor(13, "the first fills"));
    std::vector<int> filled = sink.Filled();
    std::vector<int> played = sink.Played();
    EXPECT_EQ(filled.front(), 3);
    EXPECT_EQ(played.front(), 2);
    // Thirteen fills cover buffers 3 to 15. All 16 are then with the device, so no further fill
    // comes until the clock moves.
    EXPECT_EQ(filled.back(), 15);
    // Each period frees one buffer and so brings one fill. The 17 steps go once round the ring of
    // 16 and one further.
    for (size_t n = 14; n <= 30; ++n)
        ASSERT_TRUE(Step(playback.DataEvent(), sink, n, "a fill after a played buffer"));
    // Filled is copied before Played, so the second list is at least as long and the shared index
    // below stays in range.
    filled = sink.Filled();
    played = sink.Played();
    for (size_t i = 13; i < filled.size(); ++i) {
        // Fill 13 is buffer 16 % 16 = 0, and the one told as played is then 13.
        EXPECT_EQ(filled[i], static_cast<int>((i + 3) % 16));
        EXPECT_EQ(played[i], (filled[i] + 13) % 16) << "three behind the one being filled";
    }
    EXPECT_EQ(playback.Stop(), 8209);
    EXPECT_EQ(playback.Close(), 0);
    EXPECT_EQ(playback.Stop(), 8200);

    std::vector<int16_t> out = Written();
    ASSERT_GE(out.size(), 16u * 160);
    for (size_t i = 0; i < 3 * 160; ++i)
        ASSERT_EQ(out[i], 0) << "the 30 ms of silence first, at " << i;
    // Buffer 3 got fill number 1 and buffer 15 got number 13, hence b - 2. One sample is enough,
    // as a fill writes the same number throughout.
    for (size_t b = 3; b < 16; ++b)
        EXPECT_EQ(out[b * 160], static_cast<int16_t>(b - 2)) << "then the fills in order";
}

TEST_F(PlaybackFile, AFailedWriteFillsTheSameBufferAgain)
{
    SinkLog sink; // outlives the playback, whose worker calls it
    AudioPlayback playback;
    ASSERT_EQ(playback.Open(0, 1, 16000, 160, sink.Playback(&playback)), 0);
    // The three silent buffers pass; the first filled one fails once.
    KwSoundInjectFailure("waveOutWrite", MMSYSERR_NOMEM, 1, 3);
    ASSERT_EQ(playback.Start(), 0);
    // One more than the usual 13, because buffer 3 is filled twice.
    ASSERT_TRUE(sink.WaitFor(14, "the first fills"));
    std::vector<int> filled = sink.Filled();
    EXPECT_EQ(filled[0], 3);
    EXPECT_EQ(filled[1], 3);
    EXPECT_EQ(filled[2], 4);
    playback.Close();
}

// The device holds a header twice more after the reset: the stop resets again, waits 30 ms and tries once more.
TEST_F(PlaybackFile, AHeaderStillPlayingIsResetAndTriedAgain)
{
    SinkLog sink; // outlives the playback, whose worker calls it
    AudioPlayback playback;
    ASSERT_EQ(playback.Open(0, 1, 16000, 160, sink.Playback(&playback)), 0);
    ASSERT_EQ(playback.Start(), 0);
    ASSERT_TRUE(sink.WaitFor(13, "the first fills"));
    KwPlatformDebugCaptureStart();
    // Two failures: the first try and the one after the second reset fail, and the third goes
    // through.
    KwSoundInjectFailure("waveOutUnprepareHeader", WAVERR_STILLPLAYING, 2);
    std::atomic<int> result{0};
    // Stop sleeps on the held clock, so it needs a thread of its own; called from here it would
    // wait for time that nobody moves.
    std::thread stopper([&] { result = playback.Stop(); });
    // Each retry sleeps 30 ms of the clock.
    ASSERT_TRUE(KwTestPumpUntil(
        [&] {
            KwPlatformClockAdvance(30);
            // The result starts at 0 and Stop gives a code other than 0, so the change marks its
            // return.
            return result.load() != 0;
        },
        "the stop"));
    stopper.join();
    EXPECT_EQ(result.load(), 8209);
    std::string log = KwPlatformDebugCaptureTake();
    KwPlatformDebugCaptureStop();
    // WAVERR_STILLPLAYING is 33. The numbers 1 and 2 in the text show that both tries were made.
    EXPECT_NE(log.find("AudioPlayback::Stop: 1.waveOutUnprepareHeader error, code = 33"), std::string::npos);
    EXPECT_NE(log.find("AudioPlayback::Stop: 2.waveOutUnprepareHeader error, code = 33"), std::string::npos);
    EXPECT_EQ(playback.Close(), 0);
}

} // namespace
