/*
 * Exercises the frame queue: what a push accepts, how a pop copies, how abort, reset and clear act
 * on queued frames and on a waiting reader, and how the queue limits itself by time span and by
 * count. Frames go in through PushText or PushAt and come out through PopFrom, which turns Pop's
 * out-parameters into strings that can be compared. The second block of a frame is read as a time
 * stamp in 100 ns units, so its bytes decide when the queue counts as full. A pop on an empty
 * queue waits, so the tests pop on their own thread only when a frame is queued or the queue is
 * aborted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CFrameFifo.h"
#include "KwTestLogProbe.h"

namespace {

struct Popped
{
    bool m_ok = false;
    std::string m_data;
    std::string m_second;
};

// The lengths start at -1 and are read only after a successful pop, so a failed one leaves both
// strings empty. With aSecond false, the null destination is passed together with a nonzero
// capacity, and m_second stays empty.
Popped PopFrom(CFrameFifo& aFifo, int aCapacity = 64, int aSecondCapacity = 8, bool aSecond = true)
{
    std::vector<BYTE> data(static_cast<size_t>(aCapacity));
    std::vector<BYTE> second(static_cast<size_t>(aSecondCapacity));
    int length = -1;
    int secondLength = -1;
    Popped popped;
    popped.m_ok =
        aFifo.Pop(data.data(), aCapacity, &length, aSecond ? second.data() : nullptr, aSecondCapacity, &secondLength);
    if (popped.m_ok) {
        popped.m_data.assign(reinterpret_cast<const char*>(data.data()), static_cast<size_t>(length));
        if (aSecond)
            popped.m_second.assign(reinterpret_cast<const char*>(second.data()), static_cast<size_t>(secondLength));
    }
    return popped;
}

// An empty aSecond is passed as null with length 0, the pair Push takes as a frame without a time
// stamp. A pointer with length 0 would be refused.
bool PushText(CFrameFifo& aFifo, const std::string& aData, const std::string& aSecond)
{
    return aFifo.Push(reinterpret_cast<const BYTE*>(aData.data()), static_cast<int>(aData.size()),
                      aSecond.empty() ? nullptr : reinterpret_cast<const BYTE*>(aSecond.data()),
                      static_cast<int>(aSecond.size()));
}

bool PushAt(CFrameFifo& aFifo, LONGLONG aTime)
{
    const BYTE frame[3] = {1, 2, 3};
    BYTE stamp[8];
    std::memcpy(stamp, &aTime, sizeof(stamp));
    return aFifo.Push(frame, sizeof(frame), stamp, sizeof(stamp));
}

TEST(CFrameFifoTest, PushRefusesWhatIsNotAFrameAndPopCopiesWithinItsCapacities)
{
    CFrameFifo fifo;
    const BYTE frame[4] = {1, 2, 3, 4};
    const BYTE stamp[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    struct Case
    {
        const char* m_what;
        const BYTE* m_data;
        int m_length;
        const BYTE* m_second;
        int m_secondLength;
        bool m_taken;
    };
    const Case cases[] = {
        {"no frame", nullptr, 4, stamp, 8, false},
        {"empty frame", frame, 0, stamp, 8, false},
        {"a time stamp of no length", frame, 4, stamp, 0, false},
        {"a length without a time stamp", frame, 4, nullptr, 8, false},
        {"negative second length", frame, 4, stamp, -8, false},
        {"frame and time stamp", frame, 4, stamp, 8, true},
        {"frame alone", frame, 4, nullptr, 0, true},
    };
    int taken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        EXPECT_EQ(c.m_taken, fifo.Push(c.m_data, c.m_length, c.m_second, c.m_secondLength));
        // The bool adds 0 or 1, so the count after each case also shows that a refused push left
        // the queue unchanged. The seven cases end at 2.
        taken += c.m_taken;
        EXPECT_EQ(taken, fifo.GetCount());
    }
    int length = 0;
    // A null destination fails without using up a frame: the count stays 2 and the next pop still
    // gets the first one.
    EXPECT_FALSE(fifo.Pop(nullptr, 4, &length, nullptr, 0, nullptr));
    EXPECT_EQ(2, fifo.GetCount());
    // Cut to the capacities.
    const Popped first = PopFrom(fifo, 3, 5);
    EXPECT_TRUE(first.m_ok);
    EXPECT_EQ(std::string("\1\2\3"), first.m_data);
    EXPECT_EQ(std::string(5, '\x09'), first.m_second);
    // This frame was pushed without a time stamp, so the second length comes back as 0 although
    // eight bytes were offered.
    const Popped second = PopFrom(fifo, 64, 8);
    EXPECT_EQ(std::string("\1\2\3\4"), second.m_data);
    EXPECT_EQ("", second.m_second);
    EXPECT_EQ(0, fifo.GetCount());
    // No second destination: the frame only.
    ASSERT_TRUE(PushText(fifo, "abc", "12345678"));
    const Popped third = PopFrom(fifo, 64, 8, false);
    EXPECT_EQ("abc", third.m_data);
}

TEST(CFrameFifoTest, AnAbortedQueueRefusesPopsUntilResetAndClearEmptiesIt)
{
    CFrameFifo fifo;
    ASSERT_TRUE(PushText(fifo, "one", "11111111"));
    // Text as time stamps: the same one each time, so the two-second span never fills.
    ASSERT_TRUE(PushText(fifo, "two", "11111111"));
    fifo.Abort();
    EXPECT_FALSE(PopFrom(fifo).m_ok);
    EXPECT_EQ(2, fifo.GetCount());
    // Pushes still queue while aborted.
    EXPECT_TRUE(PushText(fifo, "three", "11111111"));
    // Frames queued before the abort come out in their order. The one pushed during the abort is
    // left over, so Clear has something to remove.
    fifo.Reset();
    EXPECT_EQ("one", PopFrom(fifo).m_data);
    EXPECT_EQ("two", PopFrom(fifo).m_data);
    fifo.Clear();
    EXPECT_EQ(0, fifo.GetCount());
}

TEST(CFrameFifoTest, AWaitingPopWakesForAPushAndForAnAbort)
{
    CFrameFifo fifo;
    Popped popped;
    // The push may come before or after the thread reaches Pop; the outcome is the same. The join
    // orders the thread's write to popped before the reads below.
    std::thread pin([&] { popped = PopFrom(fifo); });
    ASSERT_TRUE(PushText(fifo, "frame", "00000001"));
    pin.join();
    EXPECT_TRUE(popped.m_ok);
    EXPECT_EQ("frame", popped.m_data);
    EXPECT_EQ("00000001", popped.m_second);

    Popped aborted;
    // Set to true first, so that the false below can only come from the pop.
    aborted.m_ok = true;
    std::thread stopped([&] { aborted = PopFrom(fifo); });
    // The abort lasts until a Reset, so the pop fails even if it starts after this call.
    fifo.Abort();
    stopped.join();
    EXPECT_FALSE(aborted.m_ok);
}

TEST(CFrameFifoTest, AStalledPinCannotPileUpMoreThanTwoSecondsOfFrames)
{
    CKwTestLogProbe log;
    CFrameFifo fifo;
    // 25 frames a second, in 100 ns: frames 0 to 50 span two seconds exactly.
    const LONGLONG step = 400000;
    for (int i = 0; i <= 50; ++i)
        ASSERT_TRUE(PushAt(fifo, i * step)) << i;
    for (int i = 51; i < 60; ++i)
        EXPECT_FALSE(PushAt(fifo, i * step)) << i;
    EXPECT_EQ(51, fifo.GetCount());
    const std::string line = "info: MediaPlayer::CFrameFifo::Push, Queue Full, Frames Refused. Count = 51";
    // The nine refusals in a row make a single line.
    EXPECT_EQ(1u, log.Count(line));
    // A frame taken makes room for one more; the next run of refusals is logged again.
    EXPECT_TRUE(PopFrom(fifo).m_ok);
    // With frame 0 taken, the oldest is at 400000: frame 51 at 20400000 spans 20000000, just two
    // seconds, and frame 52 is one step too far.
    EXPECT_TRUE(PushAt(fifo, 51 * step));
    EXPECT_FALSE(PushAt(fifo, 52 * step));
    EXPECT_EQ(2u, log.Count(line));
    // Time stamps that go back (a seek) start again.
    EXPECT_TRUE(PushAt(fifo, 0));
}

TEST(CFrameFifoTest, FramesWithoutUsableTimeStampsAreCappedByCount)
{
    struct Case
    {
        const char* m_what;
        bool m_stamped;
    };
    for (const Case& c : {Case{"no time stamps", false}, Case{"one time stamp for all", true}}) {
        SCOPED_TRACE(c.m_what);
        // Missing or equal time stamps give no growing span, so the limit of 5 frames is what
        // stops the sixth push.
        CFrameFifo fifo(kFrameFifoMaxSpan, 5);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(c.m_stamped ? PushAt(fifo, 7) : PushText(fifo, "f", ""));
        EXPECT_FALSE(c.m_stamped ? PushAt(fifo, 7) : PushText(fifo, "f", ""));
        EXPECT_EQ(5, fifo.GetCount());
    }
}

} // namespace
