// Three kwcomphost processes with the video component meet on the loopback conference server with the real video engine and a synthetic
// camera each: the host and two attendees. The host's synchronised view, 4:3 cells, must-see video and picture in
// picture reach the attendees; the host's rotation steps through the attendees' cameras; and what an attendee
// sends of a set request or a camera steering for the host's camera is refused there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AVCallKit.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

using namespace avcall;

// Caption bar buttons (control ids), the rotation dialog's items and play window menu items.
constexpr int kButton43 = 1;
constexpr int kButtonSync = 7;
constexpr int kButtonLoop = 8;
constexpr int kLoopSeconds = 13184;
constexpr int kLoopCount = 13187;
constexpr int kMenuFullScreen = 13024;
constexpr int kMenuMustSee = 13042;
constexpr int kMenuPipSync = 13190;

struct CWindowRect
{
    int m_width = 0;
    int m_height = 0;
};

// The shown play windows of a "CHILDREN" line of the client area.
std::vector<CWindowRect> Windows(const std::string& aLine)
{
    std::vector<CWindowRect> out;
    std::istringstream in(aLine);
    for (std::string size; in >> size;) {
        CWindowRect rect;
        if (std::sscanf(size.c_str(), "%dx%d", &rect.m_width, &rect.m_height) == 2) {
            out.push_back(rect);
        }
    }
    return out;
}

class AVVideoSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwav-sync");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
        std::string said;
        m_port = KwTestStartConfServer(m_server, {}, &said);
        ASSERT_FALSE(m_port.empty()) << said;
    }
    void TearDown() override
    {
        for (CHostEnd* end : {&m_host, &m_anna, &m_bert}) {
            if (end->m_process.IsRunning()) {
                end->m_process.Finish();
            }
        }
        m_server.Finish();
        KwTestRemoveTree(m_folder);
    }

    void Start(CHostEnd& aEnd, const std::string& aName, int aUser, bool aCamera, std::vector<std::string> aMore)
    {
        std::vector<std::string> args = {KwTestBuildProgram("kwcomphost"),
                                         "--library",
                                         KwTestBuildProgram("libkwav.so"),
                                         "--session",
                                         "0x20",
                                         "--component",
                                         "5",
                                         "--size",
                                         "352x288",
                                         "--popup",
                                         "--roles",
                                         "--controller",
                                         "127.0.0.1:" + m_port,
                                         "--conf",
                                         "sync-meeting",
                                         "--user",
                                         std::to_string(aUser),
                                         "--name",
                                         aName,
                                         "--settings",
                                         m_folder + "/" + aName + "-quenav.ini"};
        if (aCamera) {
            aMore.insert(aMore.end(), {"--camera", aName + " cam"});
        }
        args.insert(args.end(), aMore.begin(), aMore.end());
        ASSERT_TRUE(aEnd.m_process.Start(args, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT |
                                                   CKwTestProcess::INHERIT_ERROR));
        ASSERT_TRUE(aEnd.UntilPrefix("JOINED ")) << aName;
        aEnd.m_node = static_cast<uint32_t>(Field(aEnd.m_lines.back(), "node"));
        ASSERT_TRUE(aEnd.UntilPrefix("READY ")) << aName;
        aEnd.m_id = static_cast<uint32_t>(Field(aEnd.m_lines.back(), "user"));
        EXPECT_EQ(0, Field(aEnd.m_lines.back(), "result"));
        EXPECT_EQ(aCamera ? 1 : 0, Field(aEnd.m_lines.back(), "state")) << aName;
    }
    // The three in the meeting; each knows the others' cameras.
    void Meet(bool aHostCamera, std::vector<std::string> aHostMore = {}, std::vector<std::string> aAttendeeMore = {})
    {
        aHostMore.insert(aHostMore.begin(), "--host");
        Start(m_host, "host", 1, aHostCamera, aHostMore);
        Start(m_anna, "anna", 2, true, aAttendeeMore);
        Start(m_bert, "bert", 3, true, aAttendeeMore);
        for (CHostEnd* end : {&m_host, &m_anna, &m_bert}) {
            for (CHostEnd* other : {&m_host, &m_anna, &m_bert}) {
                if (other == end || (other == &m_host && !aHostCamera)) {
                    continue;
                }
                ASSERT_TRUE(Channel(*end, *other) != 0 ||
                            end->Until([&](const std::string& aLine) { return Camera(aLine, *other) != 0; }));
            }
        }
        m_channels = {
            {&m_host, Channel(m_anna, m_host)}, {&m_anna, Channel(m_host, m_anna)}, {&m_bert, Channel(m_host, m_bert)}};
    }
    // The channel of aOwner's camera in a "CAMERA kind=0" line, 0 in another line.
    static uint32_t Camera(const std::string& aLine, const CHostEnd& aOwner)
    {
        if (aLine.rfind("CAMERA kind=0 ", 0) != 0 ||
            (static_cast<uint32_t>(Field(aLine, "owner")) & 0xFFFFFF00u) != (aOwner.m_node & 0xFFFFFF00u)) {
            return 0;
        }
        return static_cast<uint32_t>(Field(aLine, "channel"));
    }
    // The channel of aOwner's camera as aEnd was told it.
    static uint32_t Channel(const CHostEnd& aEnd, const CHostEnd& aOwner)
    {
        for (const std::string& line : aEnd.m_lines) {
            if (const uint32_t channel = Camera(line, aOwner)) {
                return channel;
            }
        }
        return 0;
    }
    // A play window's menu choice, once the posted arrangement placed the windows (a right click goes to where the
    // window is shown).
    static void Choose(CHostEnd& aEnd, int aItem)
    {
        Act(aEnd, "wait 500");
        Act(aEnd, "menu " + std::to_string(aItem) + " ~3");
    }
    // One action, until it is done or failed; whether it was done.
    static bool Try(CHostEnd& aEnd, const std::string& aAction)
    {
        aEnd.m_process.WriteLine(aAction);
        const std::string verb = aAction.substr(0, aAction.find(' '));
        const bool ended = aEnd.Until([&](const std::string& aLine) {
            return aLine.rfind("DONE " + verb, 0) == 0 || aLine.rfind("FAILED", 0) == 0;
        });
        return ended && aEnd.m_lines.back().rfind("DONE", 0) == 0;
    }
    static void Act(CHostEnd& aEnd, const std::string& aAction)
    {
        ASSERT_TRUE(Try(aEnd, aAction)) << aAction << ": " << aEnd.m_lines.back();
    }
    // Whether a log line holding the text comes (a look waits 20 seconds at most).
    static bool Logs(CHostEnd& aEnd, const std::string& aText) { return Try(aEnd, "log " + aText); }
    // The shown play windows, looked at each second until aDone holds them.
    template <class Done>
    static std::vector<CWindowRect> WaitState(CHostEnd& aEnd, Done aDone)
    {
        std::vector<CWindowRect> windows;
        for (int look = 0; look < 15; ++look) {
            Act(aEnd, "children ~2");
            windows = Windows(aEnd.Last("CHILDREN"));
            if (aDone(windows)) {
                break;
            }
            EXPECT_TRUE(aEnd.UntilPrefix("TICK "));
        }
        return windows;
    }
    static std::string Said(const CHostEnd& aEnd)
    {
        std::string out;
        for (const std::string& line : aEnd.m_lines) {
            if (line.rfind("TICK", 0) != 0) {
                out += line + "\n";
            }
        }
        return out;
    }
    void Leave()
    {
        for (CHostEnd* end : {&m_bert, &m_anna, &m_host}) {
            end->m_process.WriteLine("quit");
            EXPECT_TRUE(end->UntilPrefix("LEFT"));
        }
    }

    std::string m_folder;
    std::string m_port;
    CKwTestProcess m_server;
    CHostEnd m_host;
    CHostEnd m_anna;
    CHostEnd m_bert;
    std::map<const CHostEnd*, uint32_t> m_channels; // each one's camera, as the others know it
};

// The host views both cameras, makes the first everybody's must-see and synchronises: the attendees are bound,
// told of the synchronised view and take the host's cells; its 4:3 button turns their cells 16:9; its full-screen
// video with picture in picture reaches them.
TEST_F(AVVideoSync, TheAttendeesFollowTheHostsSynchronisedView)
{
    Meet(false);
    Act(m_host, "view " + std::to_string(m_anna.m_id) + " " + std::to_string(m_channels[&m_anna]));
    Act(m_host, "view " + std::to_string(m_bert.m_id) + " " + std::to_string(m_channels[&m_bert]));
    WaitState(m_host, [](const std::vector<CWindowRect>& aShown) { return aShown.size() == 2; });
    Choose(m_host, kMenuMustSee);
    for (CHostEnd* end : {&m_anna, &m_bert}) {
        EXPECT_TRUE(end->UntilPrefix("SYNC value=1")) << "the bound view reaches " << end->m_id << Said(*end);
    }
    Act(m_host, "click " + std::to_string(kButtonSync));
    for (CHostEnd* end : {&m_anna, &m_bert}) {
        ASSERT_TRUE(end->UntilPrefix("SYNC value=8")) << "the synchronised view reaches " << end->m_id;
    }
    // Each attendee shows what the host shows.
    for (CHostEnd* end : {&m_anna, &m_bert}) {
        const std::vector<CWindowRect> shown =
            WaitState(*end, [](const std::vector<CWindowRect>& aShown) { return !aShown.empty(); });
        ASSERT_FALSE(shown.empty()) << end->Last("CHILDREN");
        EXPECT_NEAR(static_cast<double>(shown[0].m_width) / shown[0].m_height, 4.0 / 3, 0.1) << "4:3 cells";
    }
    Act(m_host, "click " + std::to_string(kButton43));
    for (CHostEnd* end : {&m_anna, &m_bert}) {
        const std::vector<CWindowRect> shown = WaitState(*end, [](const std::vector<CWindowRect>& aShown) {
            return !aShown.empty() && static_cast<double>(aShown[0].m_width) / aShown[0].m_height > 1.6;
        });
        ASSERT_FALSE(shown.empty());
        EXPECT_NEAR(static_cast<double>(shown[0].m_width) / shown[0].m_height, 16.0 / 9, 0.1) << "16:9 cells";
    }

    // The host's first video in full screen, then picture in picture synchronised from the other one's menu.
    Choose(m_host, kMenuFullScreen);
    Choose(m_host, kMenuPipSync);
    for (CHostEnd* end : {&m_anna, &m_bert}) {
        EXPECT_TRUE(Logs(*end, "SyncVideoPip On")) << "picture in picture reaches " << end->m_id;
    }
    Leave();
}

// An attendee's set request and camera steering for the host's camera, sent past its own component's rules, are
// refused at the host.
TEST_F(AVVideoSync, AnAttendeesSetRequestAndSteeringOfTheHostsCameraAreRefused)
{
    Meet(true);
    const std::string host = std::to_string(m_host.m_id);
    const std::string camera = std::to_string(m_channels[&m_host]);
    Act(m_anna, "forge set " + host + " " + camera + " 5");
    EXPECT_TRUE(Logs(m_host, "HandleVideoParam, set from " + std::to_string(m_anna.m_id) + " refused."));
    Act(m_anna, "forge ptz " + host + " " + camera + " 5");
    EXPECT_TRUE(Logs(m_host, "HandleVideoCtrlIndication, control from " + std::to_string(m_anna.m_id) + " refused."));
    Leave();
}

// The host, without a camera of its own, rotates one video a step over the two attendees' cameras it does not view:
// each step (30 seconds, the shortest) shows the other. The host's clock runs fast, so the step comes in a few
// seconds; the times are the host's own (its DONE lines).
TEST_F(AVVideoSync, TheHostsRotationStepsThroughTheAttendeesCameras)
{
    constexpr long long kStepMs = 30000;
    m_host.m_process.SetEnv("KW_CLOCK_SPEED", "5");
    Meet(false);
    for (CHostEnd* end : {&m_host, &m_anna, &m_bert}) {
        end->m_mostTicks = 80;
    }
    const std::string anna = "AttachPlayWnd: " + std::to_string(m_channels[&m_anna]) + ".";
    const std::string bert = "AttachPlayWnd: " + std::to_string(m_channels[&m_bert]) + ".";
    Act(m_host, "answer 1 " + std::to_string(kLoopSeconds) + "=30 " + std::to_string(kLoopCount) + "=1");
    Act(m_host, "click " + std::to_string(kButtonLoop));
    const long long started = Field(m_host.m_lines.back(), "at");
    // One of them shows at once; the other only after the next step. A late look only makes a time later: the
    // second's bound from below holds under any load, the first's from above leaves half a step (3 s) for it.
    ASSERT_TRUE(Logs(m_host, "AttachPlayWnd: ")) << "the first step shows one camera";
    EXPECT_LT(Field(m_host.m_lines.back(), "at") - started, kStepMs / 2) << "one camera shows at once";
    ASSERT_TRUE(Logs(m_host, anna)) << "Anna's camera shows";
    const long long annaAt = Field(m_host.m_lines.back(), "at");
    ASSERT_TRUE(Logs(m_host, bert)) << "Bert's camera shows";
    const long long bertAt = Field(m_host.m_lines.back(), "at");
    EXPECT_GE(std::max(annaAt, bertAt) - started, kStepMs / 2) << "the other camera waits for the next step";
    Leave();
}

} // namespace
