/*
 * Tests speech preprocessing from its parts up to the whole. The volume rule gets frames with
 * chosen peaks, the echo queue gets far-end and capture frames in a set order, and the
 * preprocessor is driven with its speexdsp requests recorded on the way. Rule, queue and
 * preprocessor all keep state between calls, so the order of calls within a test is part of what
 * it checks.
 */
#include "SpeexPreprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KwPlatformDebug.h"
#include "PreprocessVolumeRule.h"
#include "SpeexEchoQueue.h"
#include "SpeexPreprocessorForTesting.h"

extern "C" {
#include <speex/speex_preprocess.h>
}

namespace {

// 10 ms at the 16000 Hz given to the Create calls.
constexpr int kFrame = 160;

// One frame whose peak is aPeak.
std::vector<int16_t> Frame(int aPeak)
{
    // All zero but for two samples: Frame(30000) holds 30000 and -15000. The negative one is half
    // as large, so it never decides the peak.
    std::vector<int16_t> frame(kFrame, 0);
    frame[10] = static_cast<int16_t>(aPeak);
    frame[20] = static_cast<int16_t>(-aPeak / 2);
    return frame;
}

// The two peaks are separate so that a case can set off the limiter, the peak events or neither.
struct VolumeStep
{
    int processedPeak; // of the frame after preprocessing
    int inputPeak;
};

struct VolumeCase
{
    const char* what;
    // The loop increments before it calls Apply, so 999 makes the first step frame 1000 and 1000
    // makes it frame 1001.
    int firstFrame; // frames already processed before the first step
    int volume;
    std::vector<VolumeStep> steps;
    int expectedVolume;
    int expectedPeak; // of the last processed frame after the rule
};

// n rises and falls of the input peak: each pair is one peak event whose peak is aHigh.
std::vector<VolumeStep> Events(int aCount, int aHigh, int aLow)
{
    std::vector<VolumeStep> steps;
    for (int i = 0; i < aCount; ++i) {
        // A processed peak of 1000 is far below the limiter's 28000, so any change of volume comes
        // from the input peaks alone.
        steps.push_back({1000, aHigh});
        steps.push_back({1000, aLow});
    }
    return steps;
}

TEST(PreprocessVolumeRuleTest, VolumeFollowsTheLimiterAndThePeakEvents)
{
    // Several rows sit on either side of a border: frame 1000 leaves the volume alone and frame
    // 1001 lowers it; 19 quiet events do nothing and 20 raise it. The frame itself is cut to 28000
    // in both phases. The volume stops at 10 on the way down and at 95 on the way up.
    const VolumeCase cases[] = {
        {"limited but left alone while settling", 0, 50, {{30000, 20000}}, 50, 28000},
        {"limited at frame 1000 still", 999, 50, {{30000, 20000}}, 50, 28000},
        {"limiter lowers the volume", 1000, 50, {{30000, 20000}}, 46, 28000},
        {"limiter twice", 1000, 50, {{30000, 20000}, {29000, 20000}}, 40, 28000},
        {"limiter never below 10", 1000, 12, {{30000, 20000}}, 10, 28000},
        {"a loud peak event lowers", 1000, 50, Events(1, 29000, 20000), 46, 1000},
        {"loud events within 20 frames lower once", 1000, 50, Events(3, 29000, 20000), 46, 1000},
        {"loud events 20 frames apart lower twice", 1000, 50,
         [] {
             // The first event takes frames 1001 and 1002, the filler 1003 to 1022, and the second
             // rise comes at 1023. The filler stays at 20000, the level the event fell to, so it
             // adds no event of its own. The volume goes from 50 to 46 and then to 40.
             std::vector<VolumeStep> steps = Events(1, 29000, 20000);
             steps.insert(steps.end(), 20, {1000, 20000});
             std::vector<VolumeStep> more = Events(1, 29000, 20000);
             steps.insert(steps.end(), more.begin(), more.end());
             return steps;
         }(),
         40, 1000},
        {"twenty quiet events raise from the current peak", 1000, 50, Events(20, 14000, 1000), 54, 1000},
        {"nineteen quiet events do nothing", 1000, 50, Events(19, 14000, 1000), 50, 1000},
        {"a rise from 11 reaches 12 at least", 1000, 11, Events(20, 14995, 14990), 12, 1000},
        {"the raise stops at 95", 1000, 94, Events(20, 14000, 0), 95, 1000},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The rule remembers earlier peaks and events, so each case needs its own.
        PreprocessVolumeRule rule;
        int volume = c.volume;
        int frame = c.firstFrame;
        int lastPeak = 0;
        for (const VolumeStep& step : c.steps) {
            std::vector<int16_t> processed = Frame(step.processedPeak);
            rule.Apply(processed.data(), kFrame, step.inputPeak, ++frame, &volume);
            // Measured after Apply, which limits the samples in place: 30000 going in reads 28000
            // here.
            lastPeak = PreprocessPeak(processed.data(), kFrame);
        }
        EXPECT_EQ(volume, c.expectedVolume);
        EXPECT_EQ(lastPeak, c.expectedPeak);
    }
    // Without a volume the frame is still limited.
    PreprocessVolumeRule rule;
    std::vector<int16_t> loud = Frame(32000);
    rule.Apply(loud.data(), kFrame, 32000, 5000, nullptr);
    EXPECT_EQ(PreprocessPeak(loud.data(), kFrame), 28000);
}

// Follows the queue through its phases: pushes are ignored until the first Cancel, then frames
// gather until four are waiting, and from there each Cancel uses up one. Cancel returns the frame
// size when it had a far-end frame to work with and 0 when it hadn't.
TEST(SpeexEchoQueueTest, FarEndFramesWaitForCaptureAndFourInTheQueue)
{
    SpeexEchoQueue* echo = SpeexEchoQueue::Create(kFrame, 16000);
    ASSERT_NE(echo, nullptr);
    std::vector<int16_t> far = Frame(1000);
    std::vector<int16_t> capture = Frame(500);
    std::vector<int16_t> out(kFrame);
    for (int i = 0; i < 5; ++i)
        echo->Push(far.data());
    EXPECT_EQ(echo->Queued(), 0) << "nothing is queued before the first capture frame";
    EXPECT_EQ(echo->Cancel(capture.data(), out.data()), 0);
    for (int i = 0; i < 3; ++i) {
        // The null push counts as a frame too: these three and the one after the loop make the 4
        // expected below. The Cancel calls in this loop return 0 and take nothing out.
        echo->Push(i == 1 ? nullptr : far.data());
        EXPECT_EQ(echo->Cancel(capture.data(), out.data()), 0);
    }
    echo->Push(far.data());
    EXPECT_EQ(echo->Queued(), 4);
    EXPECT_EQ(echo->Cancel(capture.data(), out.data()), kFrame);
    EXPECT_EQ(echo->Queued(), 3);
    // 3 are waiting and 6 more come, 9 in all, of which 4 are kept.
    for (int i = 0; i < 6; ++i)
        echo->Push(far.data());
    EXPECT_EQ(echo->Queued(), 4) << "the four most recent";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(echo->Cancel(capture.data(), out.data()), kFrame);
    EXPECT_EQ(echo->Cancel(capture.data(), out.data()), 0) << "empty again";
    echo->Push(far.data());
    EXPECT_EQ(echo->Cancel(capture.data(), out.data()), kFrame) << "started once, it goes on with fewer";
    delete echo;
}

// Global because RecordingCtl is a plain function and can't carry state of its own; the test
// clears it first.
std::vector<int> g_requests;

// Notes the request and passes it on to speexdsp, so the results stay real and the list holds just
// what was sent that way.
int RecordingCtl(SpeexPreprocessState* aState, int aRequest, void* aValue)
{
    g_requests.push_back(aRequest);
    return speex_preprocess_ctl(aState, aRequest, aValue);
}

TEST(SpeexPreprocessorTest, PrivateRequestsNeverReachSpeexdsp)
{
    g_requests.clear();
    // Set before Create, so that requests made while the preprocessor is built are recorded as
    // well.
    SpeexPreprocessor_SetCtlForTesting(RecordingCtl);
    KwPlatformDebugCaptureStart();
    SpeexPreprocessor* pre = SpeexPreprocessor::Create(kFrame, 16000);
    ASSERT_NE(pre, nullptr);
    SpeexEchoQueue* first = nullptr;
    SpeexEchoQueue* second = nullptr;
    EXPECT_EQ(pre->Control(SE_PREPROCESS_CREATE_ECHO, &first), 0);
    // Asking again hands out the queue that already exists rather than a second one.
    EXPECT_EQ(pre->Control(SE_PREPROCESS_CREATE_ECHO, &second), 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);

    std::vector<int16_t> frame = Frame(3000);
    int volume = 50;
    for (int i = 0; i < 3; ++i)
        pre->Run(frame.data(), &volume);
    EXPECT_EQ(pre->Frames(), 3);
    // A loudness query would write its answer here, so an unchanged -1 shows that the request was
    // handled as a reset.
    float loudness = -1;
    EXPECT_EQ(pre->Control(SE_PREPROCESS_RESET, &loudness), 0);
    EXPECT_EQ(loudness, -1) << "33 is not speexdsp's loudness query here";
    EXPECT_EQ(pre->Frames(), 0);
    EXPECT_EQ(pre->Echo(), first) << "the canceller stays attached";

    // Empties the log, so that the warning found below can only come from request 34.
    KwPlatformDebugCaptureTake();
    int value = 0;
    EXPECT_EQ(pre->Control(34, &value), -1);
    EXPECT_NE(KwPlatformDebugCaptureTake().find("Warning: Unknown preprocess_ctl request: 34"), std::string::npos);
    int on = 1;
    // An ordinary speexdsp request, in contrast, is passed through: the value set here can be read
    // back.
    EXPECT_EQ(pre->Control(SPEEX_PREPROCESS_SET_AGC, &on), 0);
    int agc = 0;
    EXPECT_EQ(pre->Control(SPEEX_PREPROCESS_GET_AGC, &agc), 0);
    EXPECT_EQ(agc, 1);

    EXPECT_EQ(std::count(g_requests.begin(), g_requests.end(), 32), 0);
    EXPECT_EQ(std::count(g_requests.begin(), g_requests.end(), 33), 0);
    EXPECT_EQ(std::count(g_requests.begin(), g_requests.end(), 34), 0);
    EXPECT_EQ(std::count(g_requests.begin(), g_requests.end(), SPEEX_PREPROCESS_SET_ECHO_STATE), 2)
        << "attached once, and again after the reset";
    delete pre;
    SpeexPreprocessor_SetCtlForTesting(nullptr);
    KwPlatformDebugCaptureStop();
}

// The counter reaches 20000 and the next frame takes it to 19961, 39 lower, instead of 20001. That
// is still far beyond the first 1000 frames, in which the volume rule leaves the volume alone.
TEST(SpeexPreprocessorTest, FrameCounterStepsBackBeforePassing20000)
{
    SpeexPreprocessor* pre = SpeexPreprocessor::Create(kFrame, 16000);
    ASSERT_NE(pre, nullptr);
    std::vector<int16_t> silence(kFrame, 0);
    for (int i = 0; i < 20000; ++i)
        pre->Run(silence.data(), nullptr);
    EXPECT_EQ(pre->Frames(), 20000);
    pre->Run(silence.data(), nullptr);
    EXPECT_EQ(pre->Frames(), 19961);
    delete pre;
}

} // namespace
