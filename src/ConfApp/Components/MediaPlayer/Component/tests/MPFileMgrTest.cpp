// Flash movies in blocks: what the owner pushes, what a viewer asks for and keeps, where it keeps it, and what a
// peer's units and confirms cannot make it write or delete.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "MPTestKit.h"

namespace {

// Binary mode keeps the bytes as given. The stream closes on return, so the file is complete
// before the code under test opens it.
void WriteFile(const std::string& aPath, const std::string& aBytes)
{
    std::ofstream out(aPath, std::ios::binary);
    out << aBytes;
}

// A file that can't be opened reads as an empty string, so use Exists where a missing file must be
// told from an empty one.
std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True for anything stat can reach, folders included.
bool Exists(const std::string& aPath)
{
    struct stat info
    {};
    return stat(aPath.c_str(), &info) == 0;
}

// Widens byte by byte, which is right for ASCII paths only; no UTF-8 is decoded.
std::u16string Wide(const std::string& aText)
{
    return std::u16string(aText.begin(), aText.end());
}

// Repeats the letters a to w. As 23 does not divide 64000, the second block starts with 'o' (64000
// % 23 = 14) and not 'a', so a block sent twice or out of order changes the result.
std::string Pattern(size_t aLength)
{
    std::string bytes(aLength, '\0');
    for (size_t i = 0; i < aLength; ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

} // namespace

class MPFileMgrTest : public CMPComponentTest
{
public:
    // Builds the encoded unit a peer would send. It uses EXPECT_TRUE because gtest's ASSERT macros
    // can't be used in a function that returns a value.
    std::string ShareUnit(DWORD aHandle, DWORD aBlocks, const std::u16string& aPath, DWORD aSize, DWORD aAction,
                          DWORD aOwner)
    {
        CMPShareFilePdu pdu;
        pdu.m_handle = aHandle;
        pdu.m_blockCount = aBlocks;
        pdu.m_path = MPPathBytes(aPath);
        pdu.m_fileSize = aSize;
        pdu.m_action = aAction;
        pdu.m_ownerId = aOwner;
        std::string bytes;
        EXPECT_TRUE(MPEncode(pdu, bytes));
        return bytes;
    }
    CFileMgr& Files() { return *m_session->FileMgr(); }
};

TEST_F(MPFileMgrTest, TheOwnerPushesOneBlockATickUntilTheLastIsConfirmed)
{
    Enrol();
    struct Case
    {
        size_t m_size;
        std::vector<DWORD> m_lengths;
    };
    // Raised before use, so the first file gets handle 500. The session lives through all four
    // cases, and the handles go on counting.
    DWORD handle = 499;
    // A size on the block limit gives no extra block, and one byte more gives a block of length 1.
    // The empty file announces (0 + 63999) / 64000 = 0 blocks, yet one empty block is still pushed
    // and confirmed.
    for (const Case& c : {Case{64000, {64000}}, Case{64001, {64000, 1}}, Case{0, {0}}, Case{128000, {64000, 64000}}}) {
        SCOPED_TRACE(c.m_size);
        // The odd case of the extension shows that Flash files are recognised whatever the case of
        // their letters.
        const std::string path = m_folder + "/movie" + std::to_string(c.m_size) + ".SwF";
        const std::string body = Pattern(c.m_size);
        WriteFile(path, body);
        m_client.ClearSent();
        m_client.m_sentBlocks.clear();
        m_session->AddFile(Wide(path));
        ++handle;
        ASSERT_EQ(m_client.SentData().size(), 1u);
        CMPShareFilePdu unit;
        const std::string sent = m_client.SentData()[0].m_bytes;
        ASSERT_TRUE(MPDecode(sent.data(), static_cast<DWORD>(sent.size()), unit));
        EXPECT_EQ(unit.m_handle, handle);
        EXPECT_EQ(unit.m_blockCount, (c.m_size + 63999) / 64000);
        EXPECT_EQ(unit.m_fileSize, c.m_size);
        EXPECT_EQ(unit.m_action, 1u);
        EXPECT_EQ(unit.m_ownerId, kOwnSid);
        EXPECT_EQ(m_client.SentData()[0].m_dst, kDefaultChannel);

        std::string pushed;
        for (size_t i = 0; i < c.m_lengths.size(); ++i) {
            Files().OnTimer(nullptr);
            Files().OnTimer(nullptr); // waiting for the confirm: nothing more
            ASSERT_EQ(m_client.m_sentBlocks.size(), i + 1);
            // Block numbers start at 100, not 0.
            EXPECT_EQ(m_client.m_sentBlocks[i].m_block, 100 + i);
            EXPECT_EQ(m_client.m_sentBlocks[i].m_bytes.size(), c.m_lengths[i]);
            pushed += m_client.m_sentBlocks[i].m_bytes;
            if (i == 0) {
                // A refused block is read and sent again.
                Files().OnSendShareDataConfirm(handle, 100, 1);
                Files().OnTimer(nullptr);
                ASSERT_EQ(m_client.m_sentBlocks.size(), 2u);
                EXPECT_EQ(m_client.m_sentBlocks[1].m_block, 100u);
                // Takes the repeated block out of the record, so that index i again matches block
                // 100 + i in the following rounds.
                m_client.m_sentBlocks.pop_back();
            }
            // Result 0 accepts the block and lets the next tick send the next one; the 1 used
            // above refuses it.
            Files().OnSendShareDataConfirm(handle, static_cast<DWORD>(100 + i), 0);
        }
        EXPECT_EQ(pushed, body);
        // One more tick after the last confirm must send nothing.
        Files().OnTimer(nullptr);
        EXPECT_EQ(m_client.m_sentBlocks.size(), c.m_lengths.size());
        EXPECT_EQ(Files().Tasks().back().m_state, CFileMgr::kStateFinished);
    }
}

TEST_F(MPFileMgrTest, AViewerKeepsOnlyTheBlocksItAskedForInItsOwnFolder)
{
    Enrol(kOwnSid, 0, 0);
    const std::string body = Pattern(64001);
    // Offers two blocks for 64001 bytes under handle 77. Of the owner's path, just the last name
    // is used locally, placed in the cache folder.
    Receive(ShareUnit(77, 2, u"C:\\Owner\\films\\movie.swf", 64001, 1, kOtherSid));
    ASSERT_EQ(Files().Tasks().size(), 1u);
    const std::string local = m_folder + "/cache/movie.swf";
    EXPECT_EQ(Files().Tasks().front().m_localPath, local);
    struct stat info
    {};
    ASSERT_EQ(stat((m_folder + "/cache").c_str(), &info), 0);
    // The cache folder is open to its own user alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(m_session->FileOwnerId(), kOtherSid);

    Files().OnTimer(nullptr);
    ASSERT_EQ(m_client.m_retrieves.size(), 1u);
    EXPECT_EQ(m_client.m_retrieves[0].m_block, 100u);
    // A block not asked for, a late duplicate and an empty answer change nothing.
    Files().OnRetrieveShareDataConfirm(77, 101, 1, "x");
    Files().OnRetrieveShareDataConfirm(78, 100, 3, "abc");
    // Neither answer counted: block 101 had not been requested yet, and handle 78 belongs to no
    // download.
    EXPECT_EQ(Files().GetDownLoadFileRatio(u"C:\\Owner\\films\\movie.swf"), 0);
    Files().OnRetrieveShareDataConfirm(77, 100, 64000, body.data());
    Files().OnRetrieveShareDataConfirm(77, 100, 64000, body.data());
    // 64000 * 100 / 64001 is cut down to 99, so an unfinished file doesn't show as 100. The block
    // delivered twice is counted once.
    EXPECT_EQ(Files().GetDownLoadFileRatio(u"C:\\Owner\\films\\movie.swf"), 99);
    Files().OnTimer(nullptr);
    ASSERT_EQ(m_client.m_retrieves.size(), 2u);
    EXPECT_EQ(m_client.m_retrieves[1].m_block, 101u);
    // More than the file lacks: only what it lacks is written.
    Files().OnRetrieveShareDataConfirm(77, 101, 10, "zzzzzzzzzz");
    EXPECT_EQ(Files().IsDownLoadFileFinished(u"C:\\Owner\\films\\movie.swf"), 1);
    // One byte was lacking, so one of the ten is written. 'z' does not occur in the pattern, which
    // proves that the byte came from the answer.
    EXPECT_EQ(ReadFile(local), body.substr(0, 64000) + "z");
    // Passed in as the owner's path and overwritten with the local one on success.
    std::u16string real = u"C:\\Owner\\films\\movie.swf";
    ASSERT_EQ(Files().GetDownLoadFileRealPath(real), 1);
    EXPECT_EQ(real, Wide(local));

    // The owner withdraws it: the copy goes.
    Receive(ShareUnit(77, 2, u"C:\\Owner\\films\\movie.swf", 64001, 0, kOtherSid));
    EXPECT_FALSE(Exists(local));
    EXPECT_TRUE(Files().Tasks().empty());
}

TEST_F(MPFileMgrTest, AnOwnersPathOnlyNamesTheFile)
{
    Enrol(kOwnSid, 0, 0);
    // Lies one level above the cache, under the name that two of the paths carry. Its content is
    // read again at the end to show that it was not overwritten.
    const std::string outside = m_folder + "/outside.swf";
    WriteFile(outside, "keep");
    struct Case
    {
        std::u16string m_path;
        const char* m_stored; // "": no file made
    };
    // Both kinds of slash separate folders, and what follows the last one is the name. A name that
    // is empty or "..", or that holds a line break or a colon, gets no file.
    for (const Case& c : {Case{u"C:\\a\\..\\..\\outside.swf", "outside.swf"}, Case{u"../../outside.swf", "outside.swf"},
                          Case{u"C:\\a\\b/c.swf", "c.swf"}, Case{u"C:\\a\\..", ""}, Case{u"C:\\a\\", ""},
                          Case{u"C:\\a\\x\ny.swf", ""}, Case{u"C:\\a\\d:e.swf", ""}}) {
        Receive(ShareUnit(90, 1, c.m_path, 4, 1, kOtherSid));
        // A refused path may leave no task at all or an inactive one; both are accepted here.
        if (*c.m_stored == 0) {
            EXPECT_TRUE(Files().Tasks().empty() || !Files().Tasks().front().m_active)
                << std::string(c.m_path.begin(), c.m_path.end());
        } else {
            ASSERT_EQ(Files().Tasks().size(), 1u);
            EXPECT_EQ(Files().Tasks().front().m_localPath, m_folder + "/cache/" + c.m_stored);
        }
        // Handle 0 with an empty path clears the list, so the next row starts without tasks and
        // can use handle 90 again.
        Receive(ShareUnit(0, 0, u"", 0, 1, 0)); // the owner drops all downloads
        EXPECT_TRUE(Files().Tasks().empty());
    }
    EXPECT_EQ(ReadFile(outside), "keep");
}

TEST_F(MPFileMgrTest, AnotherOwnerFirstDropsThePreviousOwnersDownloads)
{
    Enrol(kOwnSid, 0, 0);
    Receive(ShareUnit(91, 1, u"C:\\one\\a.swf", 10, 1, kOtherSid));
    Receive(ShareUnit(91, 1, u"C:\\one\\a.swf", 10, 1, kOtherSid)); // listed already
    Receive(ShareUnit(0, 0, u"C:\\one\\notes.wmv", 0, 1, kOtherSid));
    // Three units but two tasks, as the repeated one adds nothing. The .wmv file is listed without
    // being downloaded, hence inactive and not finished.
    ASSERT_EQ(Files().Tasks().size(), 2u);
    EXPECT_EQ(Files().IsDownLoadFileFinished(u"C:\\one\\notes.wmv"), 0);
    EXPECT_EQ(Files().Tasks().back().m_active, 0);
    const std::string first = m_folder + "/cache/a.swf";
    ASSERT_TRUE(Exists(first));
    // The second owner's session id carries a sequence; its leaving record is matched by node.
    Receive(ShareUnit(92, 1, u"C:\\two\\b.swf", 10, 1, kOtherSid + 0x105));
    EXPECT_FALSE(Exists(first));
    // Just the new owner's file is left; the .wmv entry went together with the first owner's
    // download.
    ASSERT_EQ(Files().Tasks().size(), 1u);
    EXPECT_EQ(Files().Tasks().front().m_path, u"C:\\two\\b.swf");
    EXPECT_EQ(m_session->FileOwnerId(), kOtherSid + 0x105);

    // The owner leaves: its downloads go.
    CUpdateSessRoster leave(UPDATE_TYPE_REMOVE, CSessRosterInfo(CQuenSID(kOtherSid + 0x105), 0, CKwString()));
    m_session->OnRosterUpdateIndication(1, &leave);
    EXPECT_TRUE(Files().Tasks().empty());
    EXPECT_FALSE(Exists(m_folder + "/cache/b.swf"));
    // 0 stands for no owner, so a later offer starts afresh.
    EXPECT_EQ(m_session->FileOwnerId(), 0u);
}

TEST_F(MPFileMgrTest, APresentersSharedFilesSurviveAReconnect)
{
    Enrol();
    const std::string path = m_folder + "/kept.swf";
    WriteFile(path, "FWS");
    m_session->AddFile(Wide(path));
    // Losing the connection is what saves the shared files, so this has to come before Detach.
    m_session->OnDetach(40100);
    ASSERT_EQ(m_session->SavedShareList().size(), 1u);
    m_session->Detach(0);
    // Cleared so that the one unit counted below can only stem from the second enrolment.
    m_client.ClearSent();
    Enrol();
    EXPECT_TRUE(m_session->SavedShareList().empty());
    ASSERT_EQ(m_client.SentData().size(), 1u);
    // Sharing the file again must not list it a second time.
    EXPECT_EQ(m_session->Playlist().size(), 1u);
}
