// The transfer engine and protocol on the session bus: a sharer and receivers in one process, the pumps ticked by
// the test. Whole transfers end byte-identical (checked with cmp), the pacing is the designed one, and every
// mended failure path (damaged blocks, refused pushes, pulls never answered or answered empty, sizes past 32 bits)
// ends in a bounded retry or a failure status instead of a silent hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FTTestKit.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestTool.h"

namespace {

constexpr DWORD kSharer = 0x01000100;
constexpr DWORD kFirst = 0x01000200;
constexpr DWORD kSecond = 0x01000300;

class FTEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.Ok());
        for (CFTTestParticipant* one : All())
            one->Join();
        m_bus.Pump();
        for (CFTTestParticipant* one : All())
            ASSERT_EQ(kFTStateEnrolled, one->m_component.State());
    }
    std::vector<CFTTestParticipant*> All() { return {&m_sharer, &m_first, &m_second}; }
    // Shares aName; every receiver has the offer afterwards. The file handle.
    DWORD Share(const std::string& aName)
    {
        EXPECT_EQ(0, m_sharer.m_component.FTShareFile(m_files.Windows(aName), u"a description"));
        m_bus.Pump();
        EXPECT_FALSE(m_sharer.m_notify.m_shared.empty());
        return m_sharer.m_notify.m_shared.empty() ? 0 : m_sharer.m_notify.m_shared.back().second;
    }
    void Accept(CFTTestParticipant& aWho, const std::string& aSource, const std::string& aSave)
    {
        DWORD handle = 0;
        ASSERT_EQ(0, aWho.m_component.FTAcceptFile(CQuenSID(kSharer), m_files.Windows(aSource), true,
                                                   m_files.Windows(aSave), handle));
        m_bus.Pump();
    }
    bool Same(const std::string& aLeft, const std::string& aRight)
    {
        if (!KwTestUseTool("cmp"))
            return KwTestReadFile(m_files.Native(aLeft)) == KwTestReadFile(m_files.Native(aRight));
        return KwTestRunCommand({"cmp", m_files.Native(aLeft), m_files.Native(aRight)}).status == 0;
    }

    CKwTestClockHeld m_clock;
    CKwTestSessionBus m_bus;
    CFTTestFiles m_files;
    CFTTestParticipant m_sharer{m_bus, kSharer, u"Sharer"};
    CFTTestParticipant m_first{m_bus, kFirst, u"First"};
    CFTTestParticipant m_second{m_bus, kSecond, u"Second"};
};

} // namespace

TEST_F(FTEngineTest, FiveBlocksGoFourAtATimeOneTaskATick)
{
    m_files.Make("five.bin", 4 * kFTBlockSize + 1000);
    const DWORD file = Share("five.bin");
    ASSERT_EQ(1u, m_first.m_notify.m_offers.size());
    EXPECT_EQ(4 * kFTBlockSize + 1000, m_first.m_notify.m_offers[0].m_size);
    EXPECT_EQ(m_files.Windows("five.bin"), m_first.m_notify.m_offers[0].m_name);
    EXPECT_EQ(1, m_first.m_host.m_attention);
    // Nothing is pushed before somebody accepts.
    EXPECT_EQ(0u, m_sharer.m_component.SendQueueSize());

    Accept(m_first, "five.bin", "five-saved.bin");
    EXPECT_TRUE(std::filesystem::exists(m_files.Native("five-saved.bin.ft")));
    EXPECT_EQ(4u, m_sharer.m_component.SendQueueSize());
    ASSERT_EQ(1u, m_sharer.m_notify.m_answers.size());
    EXPECT_EQ(kFirst, m_sharer.m_notify.m_answers[0].first);

    // One push per tick; the progress unit naming the fourth block and the fifth block come with the fourth
    // confirmation.
    for (int tick = 1; tick <= 4; ++tick) {
        m_sharer.m_component.OnTimer(&m_sharer.m_component.SendPump());
        EXPECT_EQ(tick < 4 ? size_t(4 - tick) : 1u, m_sharer.m_component.SendQueueSize()) << tick;
        EXPECT_EQ(tick < 4 ? 0u : 1u, m_sharer.Sent(FT_PDU_FILE_STATUS).size()) << tick;
    }
    auto progress = m_sharer.Sent(FT_PDU_FILE_STATUS);
    ASSERT_EQ(1u, progress.size());
    EXPECT_EQ(int(kFTStartBlockHandle + 3), static_cast<CFTPduFileStatus&>(*progress[0]).GetReason());
    m_sharer.m_component.OnTimer(&m_sharer.m_component.SendPump());
    EXPECT_EQ(kFTFinished, DWORD(m_sharer.m_notify.Last(file)));
    progress = m_sharer.Sent(FT_PDU_FILE_STATUS);
    ASSERT_EQ(2u, progress.size());
    EXPECT_EQ(int(kFTStartBlockHandle + 4), static_cast<CFTPduFileStatus&>(*progress[1]).GetReason());

    // The receiver pulls one block at a time, in order.
    const int ticks = FTTestRun(m_bus, All(), [&] { return m_first.m_notify.Last(file) == int(kFTFinished); });
    ASSERT_GE(ticks, 0);
    for (const auto& retrieve : m_first.m_member.m_retrieves)
        EXPECT_EQ(1u, retrieve.m_count);
    EXPECT_EQ(5u, m_first.m_member.m_retrieves.size());
    EXPECT_FALSE(std::filesystem::exists(m_files.Native("five-saved.bin.ft")));
    EXPECT_TRUE(Same("five.bin", "five-saved.bin"));
    // The second participant never accepted: it pulled nothing.
    EXPECT_TRUE(m_second.m_member.m_retrieves.empty());
}

TEST_F(FTEngineTest, BlockCountsAtTheEdgesOfABlock)
{
    struct Case
    {
        size_t m_size;
        DWORD m_blocks;
        bool m_text;
    };
    const Case cases[] = {{1, 1, false},
                          {kFTBlockSize, 1, false},
                          {kFTBlockSize + 1, 2, true},
                          {3 * kFTBlockSize, 3, true},
                          {5 * kFTBlockSize + 1, 6, false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "edge" + std::to_string(n) + ".dat";
        const std::string saved = "edge" + std::to_string(n++) + "-saved.dat";
        m_files.Make(name, c.m_size, !c.m_text, unsigned(n));
        const DWORD file = Share(name);
        ASSERT_NE(0u, file);
        EXPECT_EQ(c.m_blocks, m_sharer.m_component.Uploads().back()->m_blockCount) << c.m_size;
        Accept(m_second, name, saved);
        EXPECT_EQ(std::min<DWORD>(c.m_blocks, kFTBatch), m_sharer.m_component.SendQueueSize()) << c.m_size;
        ASSERT_GE(FTTestRun(m_bus, All(), [&] { return m_second.m_notify.Last(file) == int(kFTFinished); }), 0)
            << c.m_size;
        EXPECT_TRUE(Same(name, saved)) << c.m_size;
    }
}

TEST_F(FTEngineTest, TwoReceiversPullTheSamePushedBlocks)
{
    // A packed type travels raw; text of another name is packed: both arrive whole.
    for (const std::string name : {"notes.txt", "bundle.zip"}) {
        m_files.Make(name, 3 * kFTBlockSize + 17, false);
        const DWORD file = Share(name);
        Accept(m_first, name, "first-" + name);
        Accept(m_second, name, "second-" + name);
        ASSERT_GE(FTTestRun(m_bus, All(),
                            [&] {
                                return m_first.m_notify.Last(file) == int(kFTFinished) &&
                                       m_second.m_notify.Last(file) == int(kFTFinished);
                            }),
                  0);
        EXPECT_TRUE(Same(name, "first-" + name));
        EXPECT_TRUE(Same(name, "second-" + name));
        const std::string& stored = m_bus.m_store[{file, kFTStartBlockHandle}];
        ASSERT_GE(stored.size(), kFTFrameHead);
        EXPECT_EQ(name == "notes.txt" ? 1 : 0, stored[8]) << name;
    }
}

TEST_F(FTEngineTest, ADamagedBlockIsAskedAgainAndThenTheDownloadFails)
{
    m_files.Make("damaged.bin", 2 * kFTBlockSize, false);
    const DWORD file = Share("damaged.bin");
    Accept(m_first, "damaged.bin", "damaged-saved.bin");
    // Push everything first, then damage the first block in the store: the pulls get a broken frame.
    FTTestRun(m_bus, {&m_sharer}, [&] { return m_sharer.m_notify.Last(file) == int(kFTFinished); });
    std::string& first = m_bus.m_store[{file, kFTStartBlockHandle}];
    const std::string good = first;
    first[first.size() / 2] ^= 0x5A;
    // Damaged once: asked again; the store heals; the file arrives whole.
    int asked = 0;
    FTTestRun(m_bus, {&m_first}, [&] {
        asked = int(m_first.m_member.m_retrieves.size());
        if (asked == 2)
            m_bus.m_store[{file, kFTStartBlockHandle}] = good;
        return m_first.m_notify.Last(file) == int(kFTFinished);
    });
    EXPECT_EQ(kFTFinished, DWORD(m_first.m_notify.Last(file)));
    EXPECT_TRUE(Same("damaged.bin", "damaged-saved.bin"));

    // Damaged for good: three more asks, then status 2 and no temporary file left.
    first[first.size() / 2] ^= 0x5A;
    Accept(m_second, "damaged.bin", "damaged-second.bin");
    ASSERT_GE(FTTestRun(m_bus, {&m_second}, [&] { return m_second.m_notify.Last(file) == int(kFTFailed); }), 0);
    EXPECT_EQ(1u + kFTMaxRetries, m_second.m_member.m_retrieves.size());
    EXPECT_FALSE(std::filesystem::exists(m_files.Native("damaged-second.bin.ft")));
    EXPECT_FALSE(std::filesystem::exists(m_files.Native("damaged-second.bin")));
}

TEST_F(FTEngineTest, ARefusedPushIsTriedAgainAndThenTheUploadFails)
{
    m_files.Make("push.bin", 6 * kFTBlockSize);
    const DWORD file = Share("push.bin");
    Accept(m_first, "push.bin", "push-saved.bin");
    // The second push is refused twice, then taken: the upload goes on to its end.
    int refused = 0;
    ASSERT_GE(FTTestRun(m_bus, All(),
                        [&] {
                            if (m_bus.m_store.size() == 1 && refused < 2) {
                                m_sharer.m_member.m_results["SendShareData"] = 10015;
                                ++refused;
                            } else {
                                m_sharer.m_member.m_results.erase("SendShareData");
                            }
                            return m_first.m_notify.Last(file) == int(kFTFinished);
                        }),
              0);
    EXPECT_TRUE(Same("push.bin", "push-saved.bin"));
    EXPECT_EQ(kFTFinished, DWORD(m_sharer.m_notify.Last(file)));

    // Refused for good: status 2 after the bounded retries, and the queue runs dry.
    m_files.Make("never.bin", 2 * kFTBlockSize);
    const DWORD never = Share("never.bin");
    m_sharer.m_member.m_results["SendShareData"] = 10015;
    Accept(m_second, "never.bin", "never-saved.bin");
    ASSERT_GE(FTTestRun(m_bus, {&m_sharer}, [&] { return m_sharer.m_notify.Last(never) == int(kFTFailed); }), 0);
    FTTestRun(
        m_bus, {&m_sharer}, [] { return false; }, 20);
    EXPECT_EQ(0u, m_sharer.m_component.SendQueueSize());
}

TEST_F(FTEngineTest, APullNeverAnsweredIsAskedAgainWithBackOffThenFails)
{
    m_files.Make("late.bin", kFTBlockSize + 5);
    const DWORD file = Share("late.bin");
    m_first.m_member.m_retrieveMode = CKwTestSessionBus::kNever;
    Accept(m_first, "late.bin", "late-saved.bin");
    ASSERT_GE(FTTestRun(m_bus, All(), [&] { return m_first.m_member.m_retrieves.size() == 1; }), 0);
    // Asked again after 30 s, then 60 s, then 120 s (a tick is 200 ms); the fourth time-out fails the download.
    for (DWORD i = 0; i < kFTMaxRetries; ++i) {
        const int ticks = FTTestRun(
            m_bus, All(), [&] { return m_first.m_member.m_retrieves.size() == i + 2; }, 2000);
        const int expected = int((kFTPullTimeoutMs << i) / kFTPumpMs);
        EXPECT_GE(ticks, expected - 1) << i;
        EXPECT_LE(ticks, expected + 1) << i;
    }
    ASSERT_GE(FTTestRun(
                  m_bus, All(), [&] { return m_first.m_notify.Last(file) == int(kFTFailed); }, 2000),
              0);
    EXPECT_EQ(1u + kFTMaxRetries, m_first.m_member.m_retrieves.size());
    // Each pull asked again left the service first, or the service would keep the old one pending and swallow it.
    const std::string cancel =
        "CancelRetriveData " + std::to_string(file) + " " + std::to_string(kFTStartBlockHandle) + " 1";
    EXPECT_EQ(ptrdiff_t(kFTMaxRetries),
              std::count(m_first.m_member.m_calls.begin(), m_first.m_member.m_calls.end(), cancel));
    EXPECT_FALSE(std::filesystem::exists(m_files.Native("late-saved.bin.ft")));

    // An answer that comes once the pull is asked anew is taken.
    m_second.m_member.m_retrieveMode = CKwTestSessionBus::kNever;
    Accept(m_second, "late.bin", "late-second.bin");
    FTTestRun(
        m_bus, All(), [] { return false; }, 5);
    m_second.m_member.m_retrieveMode = CKwTestSessionBus::kAnswer;
    ASSERT_GE(FTTestRun(m_bus, All(), [&] { return m_second.m_notify.Last(file) == int(kFTFinished); }), 0);
    EXPECT_TRUE(Same("late.bin", "late-second.bin"));
}

TEST_F(FTEngineTest, EmptyAnswersArePacedAndBounded)
{
    m_files.Make("empty.bin", 100);
    const DWORD file = Share("empty.bin");
    m_first.m_member.m_retrieveMode = CKwTestSessionBus::kEmpty;
    Accept(m_first, "empty.bin", "empty-saved.bin");
    // Asked again after pauses that grow, not once a tick for ever: the failure after the bound.
    const int ticks = FTTestRun(m_bus, All(), [&] { return m_first.m_notify.Last(file) == int(kFTFailed); });
    ASSERT_GE(ticks, 0);
    EXPECT_EQ(kFTMaxEmpty + 1, m_first.m_member.m_retrieves.size());
    EXPECT_GT(ticks, 5 * int(kFTMaxEmpty));
    EXPECT_FALSE(std::filesystem::exists(m_files.Native("empty-saved.bin.ft")));
}

TEST_F(FTEngineTest, FileSizesAndTheLimit)
{
    CFTComponent& ft = m_sharer.m_component;
    m_files.Make("empty.dat", 0);
    m_files.Make("mb.dat", 1048576);
    m_files.Make("mb1.dat", 1048577);
    // A sparse file past 32 bits costs no disk.
    {
        std::ofstream(m_files.Native("huge.dat"), std::ios::binary).put('x');
        std::filesystem::resize_file(m_files.Native("huge.dat"), 0x100000064ull);
        std::ofstream(m_files.Native("edge.dat"), std::ios::binary).put('x');
        std::filesystem::resize_file(m_files.Native("edge.dat"), 0xFFFFFFFFull);
    }
    struct Case
    {
        const char* m_name;
        LONGLONG m_maxMB;
        int m_result;
    };
    const Case cases[] = {
        {"missing.dat", 0, kFTFailure},
        {"empty.dat", 0, kFTFailure},
        {"mb.dat", 1, 0},
        {"mb1.dat", 1, kFTTooLarge},
        {"mb1.dat", 0, 0},
        {"mb1.dat", 4096, 0},
        {"mb1.dat", -5, 0},
        {"huge.dat", 0, kFTTooLarge},
        {"huge.dat", 8192, kFTTooLarge},
        {"edge.dat", 0, kFTTooLarge},
    };
    for (const Case& c : cases) {
        ft.SetMaxUploadSize(static_cast<DWORD>(c.m_maxMB), static_cast<DWORD>(uint64_t(c.m_maxMB) >> 32));
        uint64_t size = 0;
        EXPECT_EQ(c.m_result, ft.CheckFileSize(m_files.Windows(c.m_name), size)) << c.m_name << " " << c.m_maxMB;
    }
    ft.SetMaxUploadSize(0, 0);
    EXPECT_EQ(kFTTooLarge, ft.FTShareFile(m_files.Windows("huge.dat"), u""));
    EXPECT_EQ(kFTFailure, ft.FTShareFile(m_files.Windows("empty.dat"), u""));
    EXPECT_TRUE(ft.Uploads().empty());
}

TEST_F(FTEngineTest, SharingTwiceAndWithdrawing)
{
    m_files.Make("Twice.bin", 300);
    const DWORD file = Share("Twice.bin");
    CFTComponent& ft = m_sharer.m_component;
    EXPECT_EQ(kFTAgain, ft.FTShareFile(m_files.Windows("Twice.bin"), u""));
    std::u16string other = m_files.Windows("Twice.bin");
    other[other.size() - 9] = u't';
    EXPECT_EQ(kFTAgain, ft.FTShareFile(other, u""));
    Accept(m_first, "Twice.bin", "twice-saved.bin");
    ASSERT_TRUE(std::filesystem::exists(m_files.Native("twice-saved.bin.ft")));
    EXPECT_EQ(0, ft.CancelShareByPath(other));
    m_bus.Pump();
    EXPECT_EQ(kFTWithdrawn, DWORD(m_first.m_notify.Last(file)));
    ASSERT_EQ(1u, m_first.m_notify.m_withdrawn.size());
    EXPECT_FALSE(std::filesystem::exists(m_files.Native("twice-saved.bin.ft")));
    // Shared again under a new handle.
    EXPECT_NE(file, Share("Twice.bin"));
    // A receiver's cancel reaches the sharer as status 4; an unknown handle sends nothing.
    const DWORD again = m_sharer.m_notify.m_shared.back().second;
    Accept(m_second, "Twice.bin", "twice-second.bin");
    m_second.m_member.ClearSent();
    EXPECT_EQ(0, m_second.m_component.CancelFile(0x7777));
    EXPECT_TRUE(m_second.m_member.SentData().empty());
    EXPECT_EQ(0, m_second.m_component.CancelFile(again));
    m_bus.Pump();
    EXPECT_EQ(kFTCancelled, DWORD(m_sharer.m_notify.Last(again)));
    EXPECT_FALSE(std::filesystem::exists(m_files.Native("twice-second.bin.ft")));
}

TEST_F(FTEngineTest, NamesTravelUnderTheSessionCipher)
{
    for (CFTTestParticipant* one : All())
        one->m_member.m_options[kFTOptEncrypts] = 1;
    m_files.Make("secret name.bin", 500);
    Share("secret name.bin");
    const std::u16string name = m_files.Windows("secret name.bin");
    const CKwString plain = FTTestUtf16(name);
    auto requests = m_sharer.Sent(FT_PDU_SHARE_FILE_REQUEST);
    ASSERT_EQ(1u, requests.size());
    const CKwString& wire = static_cast<CFTPduShareFileRequest&>(*requests[0]).GetFileName();
    EXPECT_EQ(plain.size(), wire.size());
    EXPECT_NE(plain, wire);
    ASSERT_EQ(1u, m_first.m_notify.m_offers.size());
    EXPECT_EQ(name, m_first.m_notify.m_offers[0].m_name);
    EXPECT_EQ(u"a description", m_first.m_notify.m_offers[0].m_description);
}

TEST_F(FTEngineTest, ForgedOffersAndWithdrawalsAreDropped)
{
    m_files.Make("local.bin", 700);
    const DWORD file = Share("local.bin");
    // Another participant announces this node's own local file under this node's name: nothing is pushed.
    CFTPduShareFileRequest forged(FTTestUtf16(m_files.Windows("local.bin")), "", 700, 0x4444, kFTBlockSize,
                                  kFTStartBlockHandle, 1, CQuenSID(kSharer), FTTestUtf16(u"Sharer"), 0);
    CKwMessageBlock block(forged.GetStreamLength());
    CKwByteStream stream(block);
    forged.StreamTo(stream);
    const CKwString bytes = block.FlattenChained();
    m_sharer.m_component.OnReceiveData(CQuenSID(kFirst), CQuenSID(CKwTestSessionBus::kChannelAll), DATA_Priority(0), 1,
                                       DWORD(bytes.size()), bytes.data());
    EXPECT_EQ(1u, m_sharer.m_component.Uploads().size());
    EXPECT_EQ(0u, m_sharer.m_component.SendQueueSize());

    // A withdrawal sent by somebody other than the sharer leaves the download alone.
    Accept(m_first, "local.bin", "local-saved.bin");
    CFTPduFileStatus withdraw(FTTestUtf16(m_files.Windows("local.bin")), file, kFTReasonWithdrawn);
    CKwMessageBlock status(withdraw.GetStreamLength());
    CKwByteStream out(status);
    withdraw.StreamTo(out);
    const CKwString statusBytes = status.FlattenChained();
    m_first.m_component.OnReceiveData(CQuenSID(kSecond), CQuenSID(CKwTestSessionBus::kChannelAll), DATA_Priority(0), 1,
                                      DWORD(statusBytes.size()), statusBytes.data());
    EXPECT_TRUE(m_first.m_notify.m_withdrawn.empty());
    ASSERT_GE(FTTestRun(m_bus, All(), [&] { return m_first.m_notify.Last(file) == int(kFTFinished); }), 0);
    EXPECT_TRUE(Same("local.bin", "local-saved.bin"));
}

TEST_F(FTEngineTest, ALostSessionRecoversAndTheDownloadResumes)
{
    m_files.Make("resume.bin", 6 * kFTBlockSize + 3);
    const DWORD file = Share("resume.bin");
    Accept(m_first, "resume.bin", "resume-saved.bin");
    FTTestRun(m_bus, All(), [&] { return m_first.m_component.Downloads().back()->m_received.size() >= 2; });
    // The receiver's session goes while a pull is under way.
    m_first.m_member.m_sink->OnDetach(5);
    EXPECT_EQ(kFTStateLost, m_first.m_component.State());
    ASSERT_EQ(1u, m_first.m_host.m_detaches.size());
    const size_t written = m_first.m_component.Downloads().back()->m_received.size();
    FTTestRun(
        m_bus, All(), [] { return false; }, 20);
    EXPECT_EQ(written, m_first.m_component.Downloads().back()->m_received.size());
    // Attached again: the recovery asks the server about the download 30 s later; the pull resumes after the
    // last written block.
    ASSERT_EQ(0, m_first.m_component.Attach(&m_first.m_member));
    m_bus.Pump();
    EXPECT_EQ(kFTStateEnrolled, m_first.m_component.State());
    m_first.m_component.OnTimer(&m_first.m_component.ResearchTimer());
    bool searched = false;
    for (const auto& pdu : m_first.Sent(FT_PDU_SEARCH_FILE_REQUEST))
        searched = searched || static_cast<CFTPduSearchFileRequest&>(*pdu).GetFileType() == kFTTypeDownload;
    EXPECT_TRUE(searched);
    ASSERT_GE(FTTestRun(m_bus, All(), [&] { return m_first.m_notify.Last(file) == int(kFTFinished); }), 0);
    EXPECT_TRUE(Same("resume.bin", "resume-saved.bin"));
    // No block was asked for twice after the last written one.
    std::set<DWORD> asked;
    for (const auto& retrieve : m_first.m_member.m_retrieves)
        asked.insert(retrieve.m_block);
    EXPECT_EQ(7u, asked.size());

    // The sharer's own recovery announces a search for its upload, and re-announces it on the answer.
    m_sharer.m_member.m_sink->OnDetach(7);
    ASSERT_EQ(0, m_sharer.m_component.Attach(&m_sharer.m_member));
    m_bus.Pump();
    ASSERT_FALSE(m_bus.m_toServer.empty());
    CFTPduSearchFileResponse answer(FTTestUtf16(m_files.Windows("resume.bin")), file, WORD(kFTTypeUpload), 0);
    CKwMessageBlock block(answer.GetStreamLength());
    CKwByteStream stream(block);
    answer.StreamTo(stream);
    const size_t before = m_sharer.Sent(FT_PDU_SHARE_FILE_REQUEST).size();
    m_bus.FromServer(m_sharer.m_member, block.FlattenChained());
    m_bus.Pump();
    EXPECT_EQ(before + 1, m_sharer.Sent(FT_PDU_SHARE_FILE_REQUEST).size());
}

TEST_F(FTEngineTest, ADownloadSearchAnsweredGoneEndsTheDownload)
{
    m_files.Make("gone.bin", 3 * kFTBlockSize);
    const DWORD file = Share("gone.bin");
    Accept(m_first, "gone.bin", "gone-saved.bin");
    FTTestRun(m_bus, All(), [&] { return m_first.m_component.Downloads().back()->m_received.size() >= 1; });
    CFTPduSearchFileResponse answer(FTTestUtf16(m_files.Windows("gone.bin")), file, WORD(kFTTypeDownload), 1);
    CKwMessageBlock block(answer.GetStreamLength());
    CKwByteStream stream(block);
    answer.StreamTo(stream);
    m_bus.FromServer(m_first.m_member, block.FlattenChained());
    m_bus.Pump();
    EXPECT_EQ(kFTWithdrawn, DWORD(m_first.m_notify.Last(file)));
    EXPECT_FALSE(std::filesystem::exists(m_files.Native("gone-saved.bin.ft")));
}
