/*
 * Drives the VISCA side of the adapter against a fake camera and checks both directions of the
 * line: the packets that calls such as PanTilt, Lens and Auxiliary write, and the outcome that the
 * camera's replies give a command. Commands block until a reply or a time-out decides them, so
 * scripted replies are set up before the call, and the silence test runs the command on a second
 * thread while it moves the held clock. Outcomes are read by calling Up on the VISCA object
 * directly.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "KwTestClockHeld.h"
#include "PtzTestFixture.h"

namespace {

using CKwBytes = CKwTestFakeCamera::CKwBytes;

// The packet for up on camera 1 at speed 5 in both axes. The first byte is 0x80 plus the camera
// number, as the cases for cameras 2 (0x82) and 7 (0x87) show, and 0xFF ends the packet.
const CKwBytes kUpCamera1 = {0x81, 0x01, 0x06, 0x01, 0x05, 0x05, 0x03, 0x01, 0xFF};

class CPtzViscaTest : public CPtzTest
{
protected:
    // Waits in real time (bounded) until the camera got the command, sent its reply, the reply was read from the
    // line, and a read waits for more.
    bool UntilReplyConsumed(size_t aSentBefore, size_t aReplyBytes)
    {
        // Bounded by 10,000 sleeps of 1 ms, so a command that never gets this far fails the test
        // instead of hanging it.
        for (int i = 0; i < 10000; ++i) {
            COMSTAT stat{};
            // All four conditions are needed before the clock may move: the whole command arrived,
            // the reply left the camera, the input queue is empty again, and a read is blocked.
            // The sent count runs on across commands, hence the baseline aSentBefore. The received
            // count has no baseline, so the camera has to be cleared between commands.
            if (m_Camera.Bytes().size() >= kUpCamera1.size() && m_Camera.SentBytes() >= aSentBefore + aReplyBytes &&
                ClearCommError(Visca().Link().m_hPort, nullptr, &stat) && stat.cbInQue == 0 &&
                KwPlatformSerialWaitingCalls() > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Gives the tests the link's settings and the result code of a command.
    CPtzVisca& Visca() { return Bridge().m_visca; }
    std::vector<CKwBytes> PacketsAfterOpen()
    {
        std::vector<CKwBytes> all = m_Camera.Packets();
        if (!all.empty() && all.front() == kPtzAddressSet)
            all.erase(all.begin());
        return all;
    }
};

TEST_F(CPtzViscaTest, OpenSetsAddressesAndCommandsCarryTheirVectors)
{
    m_Ptz->Open(0, kPort, nullptr);
    ASSERT_EQ(m_Camera.Packets(), std::vector<CKwBytes>{kPtzAddressSet}) << "the broadcast address set comes first";
    // With no settings passed, the link falls back to 9600 baud.
    EXPECT_EQ(Visca().Link().m_nBaudRate, 9600);
    EXPECT_EQ(Visca().Link().m_nBroadcast, 0);

    struct Case
    {
        const char* m_What;
        std::function<void(IKWPTZInterface*)> m_Call;
        CKwBytes m_Packet;
    } cases[] = {
        {"up, camera 1, speeds 5", [](IKWPTZInterface* p) { p->PanTilt(4, 1); }, kUpCamera1},
        {"down-right, camera 2",
         [](IKWPTZInterface* p) { p->PanTilt(9, 2); },
         {0x82, 0x01, 0x06, 0x01, 0x05, 0x05, 0x02, 0x02, 0xFF}},
        {"stop carries 10 10",
         [](IKWPTZInterface* p) { p->PanTilt(1, 1); },
         {0x81, 0x01, 0x06, 0x01, 0x10, 0x10, 0x03, 0x03, 0xFF}},
        {"reset", [](IKWPTZInterface* p) { p->PanTilt(0, 1); }, {0x81, 0x01, 0x06, 0x05, 0xFF}},
        {"zoom wide", [](IKWPTZInterface* p) { p->Lens(0, 1, 1); }, {0x81, 0x01, 0x04, 0x07, 0x03, 0xFF}},
        {"focus near", [](IKWPTZInterface* p) { p->Lens(2, 0, 1); }, {0x81, 0x01, 0x04, 0x08, 0x03, 0xFF}},
        {"iris open", [](IKWPTZInterface* p) { p->Lens(4, 1, 1); }, {0x81, 0x01, 0x04, 0x0B, 0x02, 0xFF}},
        {"iris stop", [](IKWPTZInterface* p) { p->Lens(5, 0, 1); }, {0x81, 0x01, 0x04, 0x0B, 0x00, 0xFF}},
        {"power on", [](IKWPTZInterface* p) { p->Auxiliary(2, 1, 1); }, {0x81, 0x01, 0x04, 0x00, 0x02, 0xFF}},
        {"power off", [](IKWPTZInterface* p) { p->Auxiliary(2, 0, 1); }, {0x81, 0x01, 0x04, 0x00, 0x03, 0xFF}},
        {"speeds from SetSpeed, camera 7",
         [](IKWPTZInterface* p) {
             // Only the low byte of a speed reaches the packet: 0x118 goes out as 0x18, next to
             // the tilt speed 0x03.
             p->SetSpeed(0x118, 3);
             p->PanTilt(2, 7);
         },
         {0x87, 0x01, 0x06, 0x01, 0x18, 0x03, 0x01, 0x03, 0xFF}},
    };
    for (const Case& c : cases) {
        // Without this the list would still hold the packet of the previous case.
        m_Camera.Clear();
        c.m_Call(m_Ptz); // returns after the camera's acknowledge and completion
        EXPECT_EQ(m_Camera.Packets(), std::vector<CKwBytes>{c.m_Packet}) << c.m_What;
    }
    // Operations VISCA lacks, and codes out of range, write nothing.
    m_Ptz->SetSpeed(5, 5);
    // SetSpeed has just undone the speeds of the last case, so that the valid PanTilt below yields
    // kUpCamera1 again.
    m_Camera.Clear();
    m_Ptz->Auxiliary(0, 1, 1);
    m_Ptz->Auxiliary(3, 1, 1);
    m_Ptz->Lens(6, 0, 1);
    m_Ptz->PanTilt(10, 1);
    m_Ptz->PanTilt(4, 8); // camera 8 does not exist on a VISCA line
    m_Ptz->PanTilt(4, 1);
    // The one valid call comes last, so a packet list holding exactly that command shows that the
    // calls before it wrote nothing.
    EXPECT_EQ(m_Camera.Packets(), std::vector<CKwBytes>{kUpCamera1});
    // Up goes to the camera that the last PanTilt named: it succeeds for camera 1 and fails once
    // camera 8 was asked for, although that PanTilt wrote nothing.
    EXPECT_EQ(Visca().Up(), CPtzVisca::kSuccess);
    m_Ptz->PanTilt(4, 8);
    EXPECT_EQ(Visca().Up(), CPtzVisca::kFailure) << "camera 8: nothing written, the command fails";
}

TEST_F(CPtzViscaTest, ProtocolFiveCarriesSpeedsTwelveAndKeepsThemForProtocolZero)
{
    PTZSerialSettings fast{19200, 8, 0, 0};
    m_Ptz->Open(5, kPort, &fast);
    EXPECT_EQ(Visca().Link().m_nBaudRate, 19200);
    m_Camera.Clear();
    m_Ptz->PanTilt(4, 1);
    // Speed 12 is 0x0C in both speed bytes, where a fresh protocol 0 link sends 0x05.
    EXPECT_EQ(m_Camera.Packets(), (std::vector<CKwBytes>{{0x81, 0x01, 0x06, 0x01, 0x0C, 0x0C, 0x03, 0x01, 0xFF}}));
    KwPlatformClockSetSpeed(20);
    m_Ptz->Open(0, kPort, nullptr);
    m_Camera.Clear();
    m_Ptz->PanTilt(4, 1);
    // Opening with protocol 0 does not bring back speed 5; the speeds live longer than the link.
    EXPECT_EQ(m_Camera.Packets(), (std::vector<CKwBytes>{{0x81, 0x01, 0x06, 0x01, 0x0C, 0x0C, 0x03, 0x01, 0xFF}}));
}

// The camera's replies -> the command's outcome.
TEST_F(CPtzViscaTest, RepliesDecideTheOutcome)
{
    m_Ptz->Open(0, kPort, nullptr);
    // The upper half of a reply's second byte decides. 0x4x is an acknowledge and the command
    // reads on, 0x5x and 0x3x end it with success, and 0x6x or an unknown type such as 0x70 ends
    // it with failure.
    struct Case
    {
        const char* m_What;
        std::vector<CKwBytes> m_Replies; // one reply per scripted packet, all sent at once
        int m_Result;
    } cases[] = {
        {"acknowledge and completion", {{0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF}}, CPtzVisca::kSuccess},
        {"completion alone", {{0x90, 0x51, 0xFF}}, CPtzVisca::kSuccess},
        {"acknowledges then completion", {{0x90, 0x41, 0xFF, 0x90, 0x42, 0xFF, 0x90, 0x52, 0xFF}}, CPtzVisca::kSuccess},
        {"address-set reply type", {{0x90, 0x30, 0x02, 0xFF}}, CPtzVisca::kSuccess},
        {"camera error (syntax)", {{0x90, 0x60, 0x02, 0xFF}}, CPtzVisca::kFailure},
        {"acknowledge then error (not executable)", {{0x90, 0x41, 0xFF, 0x90, 0x61, 0x41, 0xFF}}, CPtzVisca::kFailure},
        {"unknown type", {{0x90, 0x70, 0xFF}}, CPtzVisca::kFailure},
        {"a lone terminator", {{0xFF}}, CPtzVisca::kFailure},
    };
    // The cases share one open link, so each command has to read its reply to the end; bytes left
    // over would decide the next case.
    for (const Case& c : cases) {
        for (const CKwBytes& r : c.m_Replies)
            m_Camera.Script(r);
        EXPECT_EQ(Visca().Up(), c.m_Result) << c.m_What;
    }
    // A refusal by the camera is an ordinary result and is not shown to the user.
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty());
}

TEST_F(CPtzViscaTest, AReplyWithoutItsEndByteShowsTheBoxAndFails)
{
    m_Ptz->Open(0, kPort, nullptr);
    // None of the 21 bytes is the 0xFF that ends a packet. Unlike in the silence test, data does
    // arrive, and that is the case that shows a box.
    m_Camera.Script(CKwBytes(21, 0x90));
    EXPECT_EQ(Visca().Up(), CPtzVisca::kFailure);
    auto boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "Read the data from the comm port failed!");
    EXPECT_EQ(boxes[0].m_caption, "Error");
    // Masked, so that other style flags in the type do not matter.
    EXPECT_EQ(boxes[0].m_type & MB_ICONSTOP, MB_ICONSTOP);
    EXPECT_EQ(boxes[0].m_owner, nullptr);
}

// Silence: each byte asked for waits 300 + 300 ms of the platform clock, then the command fails.
TEST_F(CPtzViscaTest, SilenceFailsAtTheTimeOutOfThePlatformClock)
{
    m_Ptz->Open(0, kPort, nullptr);
    // Held only after Open, whose own exchange with the camera still runs on the moving clock.
    CKwTestClockHeld held;
    struct Case
    {
        const char* m_What;
        CKwBytes m_Reply;
    } cases[] = {
        {"no reply at all", {}},
        {"an acknowledge, then silence", {0x90, 0x41, 0xFF}},
        {"a reply cut short", {0x90, 0x51}},
    };
    for (const Case& c : cases) {
        // An empty script replaces the acknowledge and completion that the camera otherwise sends
        // by itself, so the first case is real silence.
        m_Camera.Script(c.m_Reply);
        const size_t sentBefore = m_Camera.SentBytes();
        // -1 stands for still running and has to differ from both result codes, since the loops
        // below stop on any other value.
        std::atomic<int> result{-1};
        // Up blocks until the clock reaches its time-out, so it cannot run on the thread that
        // advances the clock.
        std::thread command([&] { result = Visca().Up(); });
        // The reply that did come is read first; the read that then waits for more ends after 600 ms. (The exact
        // bound is pinned by the serial ports' own test; here a reply may still be on its way when the clock moves.)
        ASSERT_TRUE(UntilReplyConsumed(sentBefore, c.m_Reply.size())) << c.m_What;
        LONGLONG advanced = 0;
        // Platform time moves in steps of 100 ms, at most 20,000 ms in all. After each step the
        // command gets up to 20 real milliseconds to notice, which keeps the advanced total close
        // to the moment it gave up.
        for (int i = 0; i < 200 && result.load() == -1; ++i) {
            KwPlatformClockAdvance(100);
            advanced += 100;
            for (int j = 0; j < 20 && result.load() == -1; ++j)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(result.load(), CPtzVisca::kFailure) << c.m_What;
        // Six steps is the least that a wait of 300 + 300 ms allows; fewer would mean the command
        // gave up early.
        EXPECT_GE(advanced, 600) << c.m_What << ": not before its time-out";
        command.join();
        // UntilReplyConsumed counts received bytes from zero, so the next case must not see this
        // command.
        m_Camera.Clear();
    }
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty()) << "silence shows no box";
}

TEST_F(CPtzViscaTest, APortThatCannotBeOpenedFailsEveryCommandWithoutABox)
{
    KwPlatformSerialSetPortPath(7, "/nonexistent/visca-port");
    m_Ptz->Open(0, 7, nullptr);
    // The failed Open reports nothing itself; it leaves an invalid handle, and each later command
    // fails on that.
    EXPECT_EQ(Visca().Link().m_hPort, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Visca().Up(), CPtzVisca::kFailure);
    EXPECT_FALSE(Visca().ClosePort());
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty());
    // TearDown resets only kPort, so port 7 is taken back here.
    KwPlatformSerialSetPortPath(7, nullptr);
}

} // namespace
