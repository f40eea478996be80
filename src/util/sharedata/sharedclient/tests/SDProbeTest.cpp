// Two processes on loopback: sdprobe, a node built without this library, against this process's local server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <openssl/evp.h>

#include "KwTestChild.h"
#include "KwPlatformTestPump.h"
#include "KwTestTempDir.h"
#include "SharedClientTestUtil.h"

namespace {

// Hashes with OpenSSL directly, which gives a figure to hold against the one the probe prints. The
// result is lower-case hex, 64 characters for the 32 bytes of a SHA-256 digest.
std::string Sha256Hex(const std::string& aBytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(aBytes.data(), aBytes.size(), digest, &len, EVP_sha256(), nullptr);
    // Room for two digits and the terminating zero. The width in the format keeps leading zeros,
    // so a byte of 10 becomes "0a" and not "a".
    char hex[3];
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        snprintf(hex, sizeof(hex), "%02x", digest[i]);
        out += hex;
    }
    return out;
}

// Line ends are stripped. A file that cannot be opened gives an empty list, which then fails the
// callers' comparisons.
std::vector<std::string> LinesOf(const std::string& aFile)
{
    std::ifstream in(aFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CSDProbeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwsdprobe");
        ASSERT_FALSE(m_dir.empty());
        ASSERT_EQ(m_server.Start(TransportAddress("127.0.0.83", 9, 0)), 0);
        m_group = new CScGroup("conf-p", CQuenSID(CQuenSID::SID_TYPE_2, 1, 50, 0, 0));
        m_id = ScNewFileID();
        // Handle 7 is the name the probe uses for this file in its steps, so the two must stay in
        // agreement.
        m_group->Learn(7, m_id);
        ASSERT_EQ(m_server.AddGroup(m_group.Get()), 0);
    }
    void TearDown() override
    {
        // The server stops first, so that no peer is still being served when the file is taken
        // from the store. The pumping further down lets pending work finish before the directory
        // goes.
        m_server.StopAll();
        IFMFile* file = nullptr;
        IFileStore::Instance()->RemoveFile(m_id, file);
        if (file)
            file->ReleaseReference();
        KwPlatformPumpFor(50);
        KwTestRemoveTree(m_dir);
    }

    // Runs sdprobe against the server with the given steps, serving this side meanwhile; its output lines.
    std::vector<std::string> RunProbe(const std::vector<std::string>& aSteps, int& aExit)
    {
        std::vector<std::string> argv = {KwTestBuildProgram("sdprobe"),
                                         "127.0.0.83:" + std::to_string(m_server.GetListenAddress().nPort)};
        argv.insert(argv.end(), aSteps.begin(), aSteps.end());
        const std::string out = m_dir + "/probe.out";
        CKwTestProcess probe;
        EXPECT_TRUE(probe.Start(argv, 0, out));
        // Waiting has to pump, because the server does its work in this process: a plain blocking
        // wait would leave the probe without answers. The limit is 60 seconds.
        EXPECT_TRUE(KwPlatformPumpUntil([&] { return !probe.IsRunning(); }, 60000));
        aExit = probe.ExitCode();
        // Let this side see the connection go.
        KwPlatformPumpFor(100);
        return LinesOf(out);
    }

    // Matches whole lines, so a longer line that merely contains the text does not count.
    static bool Has(const std::vector<std::string>& aLines, const std::string& aLine)
    {
        return std::find(aLines.begin(), aLines.end(), aLine) != aLines.end();
    }

    CScServer m_server;
    CKwAutoPtr<CScGroup> m_group;
    FMFileID m_id;
    std::string m_dir;
};

TEST_F(CSDProbeTest, ARemotePeerAuthenticatesAndPullsABlockWhoseSha256Matches)
{
    const std::string bytes = SdPieceBytes(10000, 5);
    // Only block 1 is stored. The later pull of block 9 therefore has nothing to deliver and must
    // end in the REFUSED line.
    ScPutBlock(m_id, 1, bytes);
    int exit = -1;
    std::vector<std::string> lines = RunProbe(
        {"auth", "conf-p", "60", "pull", "7", "1", "2", "wait", "7", "1", "pull", "7", "9", "2", "wait", "7", "9"},
        exit);
    EXPECT_EQ(exit, 0);
    EXPECT_TRUE(Has(lines, "AUTH 0"));
    // The block arrives in two pieces of unequal size: 4096 bytes at position 0, then the
    // remaining 5904 at 4096, together 10000.
    EXPECT_TRUE(Has(lines, "PIECE 7 1 0 4096"));
    EXPECT_TRUE(Has(lines, "PIECE 7 1 4096 5904"));
    EXPECT_TRUE(Has(lines, "RETRIEVED 7 1 10000 " + Sha256Hex(bytes))) << testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "REFUSED 7 9 10011"));
    // The peer joined the group while connected, and left it with its connection.
    EXPECT_TRUE(
        KwPlatformPumpUntil([&] { return m_group->GetUserCount() == 0 && m_server.GetTmpUserCount() == 0; }, 10000));
}

TEST_F(CSDProbeTest, AnUnauthenticatedPeerIsNotServedAndGarbageDropsIt)
{
    // The block does exist, so the silence towards the peer can only come from the missing
    // authentication.
    ScPutBlock(m_id, 1, SdPieceBytes(100));
    int exit = -1;
    // A pull before authentication gets nothing; undecodable bytes (type 20) then close the connection.
    std::vector<std::string> lines =
        RunProbe({"pull", "7", "1", "2", "sleep", "300", "raw", "14000102", "expect-close"}, exit);
    EXPECT_EQ(exit, 0);
    // The output is compared as a whole: a PIECE line, or even a REFUSED one, would show that the
    // early pull had been answered.
    EXPECT_EQ(lines, (std::vector<std::string>{"CONNECTED", "CLOSED"}));
    EXPECT_EQ(m_server.GetTmpUserCount(), 0u);
    EXPECT_EQ(m_group->GetUserCount(), 0u);
}

} // namespace
