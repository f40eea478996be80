// Three participants in three kwcomphost processes on the loopback conference server: one shares a file of random
// bytes, the two others accept it, and each saved copy has the sharer's SHA-256.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "KwTestHostMeeting.h"

namespace {

constexpr unsigned kDownloadRight = 0x00800000u;
constexpr unsigned kShareRight = 0x01000000u;
// Random bytes do not pack: every block travels whole. 50 MB pass in about a minute in both builds, but the copies,
// the sharer's, the receivers' and the server's block stores hold some 350 MB then, more than a shared test machine
// may have free.
constexpr size_t kFileBytes = size_t(8) << 20;
constexpr int kClockSpeed = 8;

class FTPeerTest : public KwTestHostMeeting
{
protected:
    std::string Start(CKwTestComponentHost& aHost, int aUser, bool aPresenter, unsigned aPrivilege)
    {
        CKwTestComponentHost::CStart start;
        start.m_Library = "libkwft.so";
        start.m_Session = "0x8";
        start.m_Component = 22;
        start.m_User = aUser;
        start.m_Presenter = aPresenter;
        start.m_Privilege = aPrivilege;
        // The pumps' 200 ms ticks, sped up: the transfer keeps its pace in the host's time.
        aHost.m_Process.SetEnv("KW_CLOCK_SPEED", std::to_string(kClockSpeed));
        return Join(aHost, start);
    }
    // The host's drive root is "/": C: and backslashes.
    static std::string WindowsPath(const std::string& aNative)
    {
        std::string path = "C:" + aNative;
        for (char& c : path)
            c = c == '/' ? '\\' : c;
        return path;
    }
    std::string FreeSpace() const
    {
        std::error_code error;
        const std::filesystem::space_info space = std::filesystem::space(m_folder, error);
        return error ? std::string("unknown") : std::to_string(space.available >> 20) + " MB";
    }
    static uint64_t SizeOf(const std::string& aPath)
    {
        std::error_code error;
        const uint64_t size = std::filesystem::file_size(aPath, error);
        return error ? 0 : size;
    }
    static std::string Sha256(const std::string& aPath)
    {
        CKwTestProcess sum;
        if (!sum.Start({"sha256sum", aPath}, CKwTestProcess::PIPE_OUTPUT))
            return std::string();
        const std::string line = sum.ReadLine(60000);
        sum.Finish();
        return line.substr(0, line.find(' '));
    }
    // One participant shares a file of random bytes, the two others accept and save it; aPulled is what the
    // sharer's log says of a pull it served (followed by the first receiver's node when it pulls directly).
    void Transfer(bool aPresenter, unsigned aPrivilege, const std::string& aPulled,
                  const std::function<void(const std::function<long long()>&)>& aMidway = nullptr)
    {
        ASSERT_FALSE(Start(m_a, 1, aPresenter, aPrivilege).empty());
        const std::string b = Start(m_b, 2, false, kDownloadRight);
        const std::string c = Start(m_c, 3, false, kDownloadRight);
        ASSERT_FALSE(b.empty());
        ASSERT_FALSE(c.empty());
        const std::string shared = m_folder + "/shared.bin";
        {
            std::mt19937_64 random(93);
            std::ofstream out(shared, std::ios::binary);
            for (size_t i = 0; i < kFileBytes / 8; ++i) {
                const uint64_t word = random();
                out.write(reinterpret_cast<const char*>(&word), sizeof(word));
            }
        }
        // New share: the dialog takes the path.
        ASSERT_TRUE(m_a.Act("answer 1 8314=" + WindowsPath(shared)));
        ASSERT_TRUE(m_a.Act("click 8307"));
        ASSERT_TRUE(m_a.Act("log CFTComponent::FTShareFile, send PduShareFileRequest"));

        const std::string toB = Home(2) + "/copy.bin";
        const std::string toC = Home(3) + "/copy.bin";
        for (auto [host, path] : {std::pair{&m_b, toB}, std::pair{&m_c, toC}}) {
            ASSERT_TRUE(host->Act("log CFTComponent::OnShareFile, filehandle = "));
            ASSERT_TRUE(host->Act("save " + path));
            ASSERT_TRUE(host->Act("select #8312 0"));
            ASSERT_TRUE(host->Act("click 8310"));
            ASSERT_TRUE(host->Act("log CFTComponent::FTAcceptFile, send PduShareFileResponse"));
        }
        // Done when both copies are whole; progress is the bytes written so far, either in the temporary files or in
        // the copies.
        auto written = [&] {
            return static_cast<long long>(SizeOf(toB) + SizeOf(toB + ".ft") + SizeOf(toC) + SizeOf(toC + ".ft"));
        };
        if (aMidway)
            aMidway(written);
        ASSERT_TRUE(KwTestWaitWhileProgressing([&] { return SizeOf(toB) == kFileBytes && SizeOf(toC) == kFileBytes; },
                                               written, 60000))
            << written() << " of " << 2 * kFileBytes << " bytes; free space: " << FreeSpace();
        EXPECT_TRUE(m_a.Act("log " + aPulled + (aPresenter ? std::string() : b + "["))) << "the pulls' road";
        const std::string sum = Sha256(shared);
        ASSERT_EQ(64u, sum.size());
        EXPECT_EQ(sum, Sha256(toB));
        EXPECT_EQ(sum, Sha256(toC));
    }
    void QuitAll()
    {
        for (CKwTestComponentHost* host : {&m_a, &m_b, &m_c})
            EXPECT_TRUE(host->Quit());
    }
};

} // namespace

// A presenter shares: a managing role takes no peer-to-peer part, so the server pulls each block from the sharer and
// serves both receivers (the sharer sees pulls of priority 0, the server's).
TEST_F(FTPeerTest, ThroughTheServerBothReceiversSaveTheSharersBytes)
{
    Transfer(true, 0, "pri=0,nodeID=");
    QuitAll();
}

// An attendee with the sharing right shares: every participant takes part peer to peer, the server names the
// sharer as the holder and the receivers pull from it directly (the sharer sees their own pulls, of priority 2).
TEST_F(FTPeerTest, DirectFromTheSharerBothReceiversSaveTheSharersBytes)
{
    Transfer(false, kShareRight, "pri=2,nodeID=");
    QuitAll();
}

// The meeting's connections lead through kwfaultrelay, which cuts them all halfway through and refuses new ones
// for a while (a presenter shares, so that every block goes through the server and the cut): every participant
// comes back, each download goes on after its last written block, and the copies still have the sharer's
// SHA-256.
TEST_F(FTPeerTest, AfterACutTheDownloadsResumeAfterTheirLastWrittenBlock)
{
    CKwTestProcess relay;
    ASSERT_TRUE(relay.Start({KwTestBuildProgram("kwfaultrelay"), "--listen", "127.0.0.1:0", "--target", "127.0.0.1:9"},
                            CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT));
    const std::string listen = relay.ReadLine();
    ASSERT_EQ(listen.rfind("LISTEN ", 0), 0u) << listen;
    relay.ReadLine(); // SEED
    m_server.Finish();
    m_port = KwTestStartConfServer(m_server, {"--advertise-port", listen.substr(7)});
    ASSERT_FALSE(m_port.empty());
    ASSERT_EQ("OK target", relay.Command("target 127.0.0.1:" + m_port));
    Transfer(true, 0, "pri=0,nodeID=", [&](const std::function<long long()>& aWritten) {
        ASSERT_TRUE(KwTestWaitWhileProgressing([&] { return aWritten() >= static_cast<long long>(kFileBytes); },
                                               aWritten, 60000));
        ASSERT_EQ("OK cut", relay.Command("cut"));
        ASSERT_EQ("OK refuse", relay.Command("refuse"));
        ASSERT_TRUE(m_b.Act("wait 1000"));
        ASSERT_EQ("OK accept", relay.Command("accept"));
    });
    // The reliable connection under the meeting took the cut and connected again: the sessions stayed, and each
    // download went on with its next block (a block written twice is refused and fails the download).
    for (CKwTestComponentHost* host : {&m_b, &m_c})
        EXPECT_TRUE(host->Act("log CRlbConnTCPClient::OnDisconnect(), Need Reconnection"));
    QuitAll();
    relay.Command("quit");
}
