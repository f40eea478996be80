// End to end on loopback: sdprobe's server double on 127.0.0.1 and participants (sdpeer, each over this library
// in its own process) on 127.0.0.11, .12 and .13. Each test starts its own set and is bounded to seconds; every
// delivered block's SHA-256 is checked against the bytes that were shared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../sdprobe/SDProbeCommon.h"
#include "../../sdprobe/SDTestNode.h"
#include "KwTestCapture.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

class CSDEndToEndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwsde2e");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override
    {
        // What each program said, for a failed scenario.
        if (HasFailure()) {
            std::cout << "server: " << testing::PrintToString(m_server.Lines()) << "\n";
            for (auto& peer : m_peers)
                std::cout << "p" << peer.first << ": " << testing::PrintToString(peer.second->Lines()) << "\n";
        }
        // All are told first, so that they end together.
        for (auto& peer : m_peers)
            peer.second->Say("quit");
        for (auto& peer : m_peers)
            peer.second->Quit();
        m_server.Quit();
        KwTestRemoveTree(m_dir);
    }

    void StartServer(const std::vector<std::string>& aOptions = {})
    {
        std::vector<std::string> argv = {KwTestBuildProgram("sdprobe"), "serve", "127.0.0.1"};
        argv.insert(argv.end(), aOptions.begin(), aOptions.end());
        ASSERT_TRUE(m_server.Start(argv, Drive("server")));
        const std::string listen = m_server.WaitFor("LISTEN ");
        ASSERT_FALSE(listen.empty());
        m_port = listen.substr(listen.rfind(' ') + 1);
    }
    // Participants n on 127.0.0.n, started together; returns once every group reached the server (aConn: the
    // result expected).
    void StartPeers(const std::vector<int>& aNodes, const std::string& aConn = "SERVER_CONN 0")
    {
        for (int node : aNodes) {
            auto& peer = m_peers[node];
            peer = std::make_unique<CSDTestNode>();
            const std::string ip = "127.0.0." + std::to_string(node);
            EXPECT_TRUE(peer->Start({KwTestBuildProgram("sdpeer"), ip, std::to_string(node), "127.0.0.1", m_port},
                                    Drive("p" + std::to_string(node))));
        }
        for (int node : aNodes) {
            const std::string listen = Peer(node).WaitFor("LISTEN ");
            m_peerPorts[node] = listen.substr(listen.rfind(' ') + 1);
            EXPECT_EQ(Peer(node).WaitFor("SERVER_CONN"), aConn) << node;
        }
    }
    CSDTestNode& Peer(int aNode) { return *m_peers.at(aNode); }
    std::string Drive(const std::string& aName) { return m_dir + "/" + aName; }
    // The first handle a participant's GetNewFileID gives: its node word with low byte 1.
    static std::string Handle(int aNode)
    {
        return std::to_string((1u << 24) | (2u << 20) | ((unsigned)aNode << 8) | 1u);
    }
    static std::string Retrieved(const std::string& aHandle, int aBlock, unsigned aLength, unsigned aSeed)
    {
        return "RETRIEVED " + aHandle + " " + std::to_string(aBlock) + " " + std::to_string(aLength) + " " +
               SdProbeSha256Hex(SdProbePattern(aLength, aSeed));
    }
    // A participant shares one block (to the server or only announced).
    static void Share(CSDTestNode& aPeer, const std::string& aHandle, int aBlock, unsigned aLength, unsigned aSeed,
                      bool aToServer)
    {
        aPeer.Say("share " + aHandle + " " + std::to_string(aBlock) + " " + std::to_string(aLength) + " " +
                  std::to_string(aSeed) + (aToServer ? " 1" : " 0"));
        EXPECT_EQ(aPeer.WaitFor("SHARE "), "SHARE " + aHandle + " " + std::to_string(aBlock) + " 0");
    }
    // A file of participant aNode that the others know: until the server's list reached them, their retrieves of
    // it are refused.
    std::string NewFile(CSDTestNode& aPeer, int aNode)
    {
        const std::string h = Handle(aNode);
        aPeer.Say("newfile");
        EXPECT_EQ(aPeer.WaitFor("FILE "), "FILE " + h);
        EXPECT_FALSE(m_server.WaitFor("FILES " + std::to_string(aNode) + " ").empty());
        for (auto& other : m_peers)
            if (other.second.get() != &aPeer)
                other.second->Say("known " + h);
        for (auto& other : m_peers)
            if (other.second.get() != &aPeer) {
                EXPECT_EQ(other.second->WaitFor("KNOWN "), "KNOWN " + h + " 1") << other.first;
            }
        return h;
    }

    std::string m_dir;
    CSDTestNode m_server;
    std::string m_port;
    std::map<int, std::unique_ptr<CSDTestNode>> m_peers;
    std::map<int, std::string> m_peerPorts;
};

} // namespace

// Scenario 1: pushes to the server go one at a time, in pieces of 4096 (the last up to 6144), confirmed in order.
TEST_F(CSDEndToEndTest, BlocksPushedToTheServerOneAtATimeInPieces)
{
    StartServer();
    StartPeers({11});
    CSDTestNode& p1 = Peer(11);
    const std::string h = NewFile(p1, 11);
    const unsigned lengths[] = {10000, 6144, 16777215};
    for (int b = 1; b <= 3; ++b)
        Share(p1, h, b, lengths[b - 1], (unsigned)b, true);
    // The server's lines first: it prints one per piece, and must not be left blocked on a full pipe.
    const std::string n = "PUSH 11 " + h + " ";
    EXPECT_EQ(m_server.WaitFor(n + "1 "), n + "1 0 4096");
    EXPECT_EQ(m_server.WaitFor(n + "1 "), n + "1 4096 5904");
    for (int b = 1; b <= 3; ++b) {
        const std::string pushed = m_server.WaitFor("PUSHED " + h + " " + std::to_string(b) + " ");
        EXPECT_EQ(pushed, "PUSHED " + h + " " + std::to_string(b) + " " + std::to_string(lengths[b - 1]) + " " +
                              SdProbeSha256Hex(SdProbePattern(lengths[b - 1], (unsigned)b)));
        // Nothing of the next block came before this one was complete.
        if (b < 3) {
            const std::string next = m_server.WaitFor(n + std::to_string(b + 1) + " ");
            EXPECT_EQ(next, n + std::to_string(b + 1) + " 0 " + (b == 1 ? "6144" : "4096"));
        }
    }
    EXPECT_EQ(m_server.WaitFor(n + "3 16773120 "), n + "3 16773120 4095");
    for (int b = 1; b <= 3; ++b)
        EXPECT_EQ(p1.WaitFor("SEND_CONFIRM "), "SEND_CONFIRM " + h + " " + std::to_string(b) + " 0");
}

// Scenario 1, continued: while the block in flight waits for its confirm, a queued block can be moved first, and
// cancelling the one in flight aborts it at the server and starts the next.
TEST_F(CSDEndToEndTest, AQueuedBlockGoesFirstAndCancellingTheOneInFlightStartsTheNext)
{
    StartServer();
    StartPeers({11});
    CSDTestNode& p1 = Peer(11);
    const std::string h = NewFile(p1, 11);
    m_server.Say("confirms off");
    EXPECT_EQ(m_server.WaitFor("CONFIRMS "), "CONFIRMS 0");
    for (int b = 1; b <= 3; ++b)
        Share(p1, h, b, 5000, (unsigned)b, true);
    EXPECT_FALSE(m_server.WaitFor("PUSHED " + h + " 1 ").empty());
    p1.Say("sharefirst " + h + " 3");
    p1.Say("cancelshare " + h + " 1");
    EXPECT_EQ(m_server.WaitFor("PUSHABORT 11 "), "PUSHABORT 11 " + h + " 1 0");
    EXPECT_EQ(m_server.WaitFor("PUSHED " + h + " "),
              "PUSHED " + h + " 3 5000 " + SdProbeSha256Hex(SdProbePattern(5000, 3)));
    // One at a time: block 2 waits for block 3's confirm.
    EXPECT_FALSE(m_server.Saw("PUSH 11 " + h + " 2 "));
    m_server.Say("confirms on");
    EXPECT_EQ(m_server.WaitFor("CONFIRMS "), "CONFIRMS 1");
    EXPECT_EQ(m_server.WaitFor("PUSHED " + h + " "),
              "PUSHED " + h + " 2 5000 " + SdProbeSha256Hex(SdProbePattern(5000, 2)));
    // The cancelled block is not confirmed to the participant.
    EXPECT_EQ(p1.WaitFor("SEND_CONFIRM "), "SEND_CONFIRM " + h + " 3 0");
    EXPECT_EQ(p1.WaitFor("SEND_CONFIRM "), "SEND_CONFIRM " + h + " 2 0");
}

// Scenario 2: an urgent request goes to the server even though a participant holds the block.
TEST_F(CSDEndToEndTest, AnUrgentRequestIsServedByTheServer)
{
    StartServer();
    StartPeers({11, 12});
    CSDTestNode& p1 = Peer(11);
    CSDTestNode& p2 = Peer(12);
    const std::string h = NewFile(p1, 11);
    Share(p1, h, 1, 20000, 9, true);
    EXPECT_FALSE(m_server.WaitFor("PUSHED " + h + " 1 ").empty());
    Share(p1, h, 1, 20000, 9, false); // announced as held too
    EXPECT_EQ(m_server.WaitFor("OWN 11 "), "OWN 11 " + h + " 1 1");
    p2.Say("retrieve " + h + " 1 0");
    EXPECT_EQ(p2.WaitFor("RETRIEVED "), Retrieved(h, 1, 20000, 9));
    EXPECT_EQ(m_server.WaitFor("PULL 12 "), "PULL 12 " + h + " 1 0");
    EXPECT_EQ(m_server.WaitFor("SERVED 12 "), "SERVED 12 " + h + " 1");
}

// Scenario 2, continued: ordinary pulls from the server go two at a time per file, the next once one was served;
// a refused ordinary pull is asked urgently from its fifth start on, an urgent one stays urgent.
TEST_F(CSDEndToEndTest, ServerPullsAreCappedAndRefusalsRaiseThePriority)
{
    StartServer();
    StartPeers({11, 12});
    CSDTestNode& p1 = Peer(11);
    CSDTestNode& p2 = Peer(12);
    const std::string h = NewFile(p1, 11);
    for (int b = 1; b <= 3; ++b) {
        p2.Say("retrieve " + h + " " + std::to_string(b) + " 2");
        EXPECT_EQ(p2.WaitFor("RETRIEVE "), "RETRIEVE " + h + " " + std::to_string(b) + " 0");
    }
    // Nobody has them: the server holds the requests.
    std::vector<std::string> first;
    for (int i = 0; i < 2; ++i) {
        const std::string pull = m_server.WaitFor("PULL 12 " + h + " ");
        ASSERT_FALSE(pull.empty());
        EXPECT_EQ(pull.substr(pull.size() - 2), " 2") << pull;
        first.push_back(pull.substr(("PULL 12 " + h + " ").size(), 1));
    }
    ASSERT_NE(first[0], first[1]);
    m_server.Drain(500); // ticks of the participant's pump go by
    EXPECT_TRUE(m_server.WaitFor("PULL 12 ", 0).empty());
    Share(p1, h, std::stoi(first[0]), 7000, 1, true);
    EXPECT_FALSE(m_server.WaitFor("SERVED 12 " + h + " " + first[0]).empty());
    const std::string third = m_server.WaitFor("PULL 12 " + h + " ");
    ASSERT_FALSE(third.empty());
    for (int b = 1; b <= 3; ++b)
        if (std::to_string(b) != first[0])
            Share(p1, h, b, 7000, 1, true);
    for (int i = 0; i < 3; ++i) {
        const std::string got = p2.WaitFor("RETRIEVED ");
        EXPECT_EQ(got, Retrieved(h, std::stoi(got.substr(("RETRIEVED " + h + " ").size(), 1)), 7000, 1));
    }
    // Refusals: four of an ordinary and of an urgent block, both on the server.
    for (int b = 4; b <= 5; ++b) {
        Share(p1, h, b, 3000, (unsigned)b, true);
        EXPECT_FALSE(m_server.WaitFor("PUSHED " + h + " " + std::to_string(b) + " ").empty());
        m_server.Say("refuse " + h + " " + std::to_string(b) + " 4");
        EXPECT_EQ(m_server.WaitFor("REFUSING "), "REFUSING " + h + " " + std::to_string(b) + " 4");
    }
    p2.Say("retrieve " + h + " 4 2");
    p2.Say("retrieve " + h + " 5 0");
    const std::map<int, std::vector<std::string>> expected = {{4, {"2", "2", "2", "2", "1"}},
                                                              {5, {"0", "0", "0", "0", "0"}}};
    for (const auto& block : expected) {
        const std::string n = "PULL 12 " + h + " " + std::to_string(block.first) + " ";
        std::vector<std::string> priorities;
        for (size_t i = 0; i < block.second.size(); ++i)
            priorities.push_back(m_server.WaitFor(n).substr(n.size()));
        EXPECT_EQ(priorities, block.second) << block.first;
    }
    for (int i = 0; i < 2; ++i) {
        const std::string got = p2.WaitFor("RETRIEVED ");
        const int b = got.size() > 30 ? std::stoi(got.substr(("RETRIEVED " + h + " ").size(), 1)) : 0;
        EXPECT_EQ(got, Retrieved(h, b, 3000, (unsigned)b));
    }
}

// Scenario 3: a block only announced is pulled from its holder after the server's redirect, directly; the new holder
// announces it, and a third participant is redirected in turn. A capture of the loopback shows the block's bytes
// coming from the holder's listener and none from the server.
TEST_F(CSDEndToEndTest, PeersPullDirectlyFromHoldersTheServerNames)
{
    StartServer();
    // tshark opens the device while the participants start.
    CKwTestCapture capture;
    const bool tshark = KwTestUseTool("tshark");
    const std::string filter = "tcp and (host 127.0.0.11 or host 127.0.0.12 or host 127.0.0.13 or port " + m_port + ")";
    std::string why = tshark ? capture.Start(m_dir, filter) : "tshark is not installed";
    StartPeers({11, 12, 13});
    CSDTestNode& p1 = Peer(11);
    CSDTestNode& p2 = Peer(12);
    CSDTestNode& p3 = Peer(13);
    bool capturing = false;
    if (tshark) {
        if (why.empty())
            why = capture.WaitCapturing();
        capturing = why.empty();
        // Under CI the capture is part of the test; elsewhere a machine may deny the right to capture.
        if (!capturing && std::getenv("CI") != nullptr)
            ADD_FAILURE() << "no capture: " << why;
        else if (!capturing)
            std::cout << "no capture: " << why << "\n";
    }
    const std::string h = NewFile(p1, 11);
    const unsigned length = 30000;
    Share(p1, h, 1, length, 4, false);
    EXPECT_EQ(p1.WaitFor("SEND_CONFIRM "), "SEND_CONFIRM " + h + " 1 0"); // at once
    EXPECT_EQ(m_server.WaitFor("OWN 11 "), "OWN 11 " + h + " 1 1");
    p2.Say("retrieve " + h + " 1 2");
    EXPECT_EQ(p2.WaitFor("RETRIEVED "), Retrieved(h, 1, length, 4));
    EXPECT_EQ(m_server.WaitFor("REDIRECTED 12 "), "REDIRECTED 12 " + h + " 1 1");
    EXPECT_EQ(m_server.WaitFor("OWN 12 "), "OWN 12 " + h + " 1 1");
    p3.Say("retrieve " + h + " 1 2");
    EXPECT_EQ(p3.WaitFor("RETRIEVED "), Retrieved(h, 1, length, 4));
    EXPECT_FALSE(m_server.WaitFor("REDIRECTED 13 ").empty());
    // The server never sent the block itself.
    EXPECT_FALSE(m_server.Saw("SERVED "));
    if (!capturing)
        return;
    ASSERT_TRUE(capture.Stop());
    // The block goes in pieces of 4096 bytes, the last up to 6144, each whole within its unit.
    const std::string block = SdProbePattern(length, 4);
    std::vector<std::string> pieces;
    for (unsigned pos = 0; pos < length;) {
        const unsigned len = length - pos <= 6144 ? length - pos : 4096;
        pieces.push_back(block.substr(pos, len));
        pos += len;
    }
    auto carries = [&](const KwTestTcpFlow& aFlow) {
        size_t at = 0;
        for (const std::string& piece : pieces) {
            at = aFlow.bytes.find(piece, at);
            if (at == std::string::npos)
                return false;
            at += piece.size();
        }
        return true;
    };
    int fromHolder = 0;
    for (const KwTestTcpFlow& flow : capture.TcpFlows()) {
        const std::string from = flow.srcIP + ":" + std::to_string(flow.srcPort);
        if (from == "127.0.0.11:" + m_peerPorts[11] && carries(flow))
            ++fromHolder;
        EXPECT_FALSE(flow.srcPort == std::stoi(m_port) && flow.bytes.find(pieces[0]) != std::string::npos)
            << "the server sent block bytes to " << flow.dstIP << ":" << flow.dstPort;
    }
    EXPECT_GE(fromHolder, 1) << "no connection from the holder's listener carried the block";
}

// Scenario 4: the holder disappears while it is asked: the retrieve waits and is served by the server.
TEST_F(CSDEndToEndTest, AHolderThatDisappearsIsSurvived)
{
    StartServer();
    StartPeers({11, 12});
    CSDTestNode& p1 = Peer(11);
    CSDTestNode& p2 = Peer(12);
    const std::string h = NewFile(p1, 11);
    const unsigned length = 8 * 1024 * 1024;
    Share(p1, h, 1, length, 3, true);
    EXPECT_FALSE(m_server.WaitFor("PUSHED " + h + " 1 ").empty());
    Share(p1, h, 1, length, 3, false);
    EXPECT_FALSE(m_server.WaitFor("OWN 11 ").empty());
    p2.Say("retrieve " + h + " 1 2");
    EXPECT_FALSE(m_server.WaitFor("REDIRECTED 12 ").empty());
    p1.Kill();
    EXPECT_EQ(p2.WaitFor("RETRIEVED ", 30000), Retrieved(h, 1, length, 3));
    EXPECT_FALSE(m_server.WaitFor("GONE 11").empty());
    EXPECT_EQ(m_server.WaitFor("SERVED 12 "), "SERVED 12 " + h + " 1");
}

// Scenario 5: a holder the participant cannot reach is reported to the server.
TEST_F(CSDEndToEndTest, AnUnreachableHolderIsReportedBehindAWall)
{
    StartServer();
    StartPeers({11, 12});
    CSDTestNode& p1 = Peer(11);
    CSDTestNode& p2 = Peer(12);
    const std::string h = NewFile(p1, 11);
    p2.Say("retrieve " + h + " 5 0"); // the server holds it back: nobody has it
    EXPECT_EQ(m_server.WaitFor("PULL 12 "), "PULL 12 " + h + " 5 0");
    m_server.Say("redirect 12 " + h + " 5 127.0.0.14 9 44");
    EXPECT_EQ(m_server.WaitFor("NODEINFO 12 "), "NODEINFO 12 44 20005");
}

// Scenario 6: a participant that stops serving peers tells the server, stops listening, keeps its group.
TEST_F(CSDEndToEndTest, StoppingThePeerServiceKeepsTheGroup)
{
    StartServer();
    StartPeers({11, 12});
    CSDTestNode& p1 = Peer(11);
    CSDTestNode& p2 = Peer(12);
    const std::string h = NewFile(p1, 11);
    Share(p1, h, 1, 5000, 1, false);
    EXPECT_EQ(p1.WaitFor("SEND_CONFIRM "), "SEND_CONFIRM " + h + " 1 0");
    p2.Say("retrieve " + h + " 1 2");
    EXPECT_EQ(p2.WaitFor("RETRIEVED "), Retrieved(h, 1, 5000, 1));
    p1.Say("stopp2p");
    EXPECT_EQ(p1.WaitFor("STOPPED "), "STOPPED 0");
    EXPECT_EQ(m_server.WaitFor("NODEINFO 11 "), "NODEINFO 11 11 10009");
    p1.Say("stats");
    EXPECT_EQ(p1.WaitFor("STATS "), "STATS p2pusers=0 retrieves=0");
    // Nobody answers at its address any more.
    const KwTestCommandResult probe =
        KwTestRunCommand({KwTestBuildProgram("sdprobe"), "127.0.0.11:" + m_peerPorts[11]}, 20000);
    EXPECT_NE(probe.output.find("FAILED connect"), std::string::npos) << probe.output;
    Share(p1, h, 2, 100, 2, true);
    EXPECT_EQ(p1.WaitFor("SEND_CONFIRM "), "SEND_CONFIRM " + h + " 2 0");
}

// Scenario 7: a refusing server is reported, kept, and a second connection is refused while it is held.
TEST_F(CSDEndToEndTest, ARefusedAuthenticationIsReportedAndHeld)
{
    StartServer({"--auth-result", "10015"});
    StartPeers({11}, "SERVER_CONN 10015");
    CSDTestNode& p1 = Peer(11);
    p1.Say("connect");
    EXPECT_EQ(p1.WaitFor("CONNECT "), "CONNECT 10015");
    // A handle is still handed out, but nothing reaches a server that did not admit this node.
    p1.Say("newfile");
    EXPECT_EQ(p1.WaitFor("FILE "), "FILE " + Handle(11));
    p1.Say("share " + Handle(11) + " 1 100 1 1");
    EXPECT_EQ(p1.WaitFor("SHARE "), "SHARE " + Handle(11) + " 1 10008");
    m_server.Drain(300);
    EXPECT_FALSE(m_server.Saw("FILES "));
    EXPECT_FALSE(m_server.Saw("PUSH "));
}

// Scenario 8: a block that left the holder's memory for its cache file is read back once, for both requesters.
TEST_F(CSDEndToEndTest, ABlockOnDiskIsReadBackOnceForTwoRequesters)
{
    StartServer();
    StartPeers({11, 12, 13});
    CSDTestNode& p1 = Peer(11);
    CSDTestNode& p2 = Peer(12);
    CSDTestNode& p3 = Peer(13);
    const std::string h = NewFile(p1, 11);
    const unsigned length = 300000;
    Share(p1, h, 1, length, 6, false);
    EXPECT_EQ(p1.WaitFor("SEND_CONFIRM "), "SEND_CONFIRM " + h + " 1 0");
    EXPECT_EQ(m_server.WaitFor("OWN 11 "), "OWN 11 " + h + " 1 1");
    p1.Say("spill");
    EXPECT_EQ(p1.WaitFor("SPILLED "), "SPILLED 0");
    p1.Say("reads");
    EXPECT_EQ(p1.WaitFor("READS "), "READS 0 0");
    p2.Say("retrieve " + h + " 1 2");
    p3.Say("retrieve " + h + " 1 2");
    EXPECT_EQ(m_server.WaitFor("REDIRECTED 12 "), "REDIRECTED 12 " + h + " 1 1");
    EXPECT_FALSE(m_server.WaitFor("REDIRECTED 13 ").empty()); // to the first holder, or to both by then
    EXPECT_EQ(p2.WaitFor("RETRIEVED "), Retrieved(h, 1, length, 6));
    EXPECT_EQ(p3.WaitFor("RETRIEVED "), Retrieved(h, 1, length, 6));
    // One read of the cache file: a request that comes while it is on its way waits for it, a later one finds the
    // data back in memory.
    p1.Say("reads");
    EXPECT_EQ(p1.WaitFor("READS "), "READS 1 " + std::to_string(length));
}

// Scenario 9: a peer that has not authenticated is not served and is dropped when it sends what cannot be decoded.
TEST_F(CSDEndToEndTest, UnauthenticatedNoiseIsNotServed)
{
    StartServer();
    StartPeers({11});
    CSDTestNode& p1 = Peer(11);
    const std::string h = NewFile(p1, 11);
    Share(p1, h, 1, 100, 1, false);
    const KwTestCommandResult probe =
        KwTestRunCommand({KwTestBuildProgram("sdprobe"), "127.0.0.11:" + m_peerPorts[11], "pull", h, "1", "2", "sleep",
                          "300", "raw", "14000102", "expect-close"},
                         20000);
    EXPECT_EQ(probe.status, 0) << probe.output;
    EXPECT_EQ(probe.output, "CONNECTED\nCLOSED\n");
}

// Scenario 10: with the server peer alive, 30 more peers are accepted and the next one is refused.
TEST_F(CSDEndToEndTest, PeersPastTheCapAreRefused)
{
    StartServer();
    StartPeers({11});
    std::vector<std::unique_ptr<CSDTestNode>> probes;
    // The thirty within the cap start together (thirty sanitized processes one after another take most of the
    // test's time on a small machine); the last starts once they all hold their places.
    for (int i = 0; i < 31; ++i) {
        probes.push_back(std::make_unique<CSDTestNode>());
        if (i == 30) {
            for (int j = 0; j < 30; ++j)
                EXPECT_EQ(probes[j]->WaitFor("CONNECTED"), "CONNECTED") << j;
        }
        ASSERT_TRUE(probes.back()->Start(
            {KwTestBuildProgram("sdprobe"), "127.0.0.11:" + m_peerPorts[11], "sleep", "60000"}, Drive("probe")));
    }
    // The last one is dropped, whether or not its side saw the connection complete first.
    EXPECT_EQ(probes.back()->WaitFor("CLOSED"), "CLOSED");
    for (int i = 0; i < 30; ++i) {
        probes[i]->Drain(0);
        EXPECT_FALSE(probes[i]->Saw("CLOSED")) << i;
    }
}
