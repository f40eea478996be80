// The loopback conference server's side of file transfer: a file transfer session speaks on "def_channel_all" and
// "def_channel_alluser", and the server answers search-file requests itself, 0 while the file is offered and 1
// once its sharer withdrew it. (Two participants of the shared-data store need two processes: the block store is
// one per process.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "ConfSessTestUtil.h"
#include "FTTestKit.h"
#include "IFileStore.h"

using namespace kwconftest;

namespace {

const CSessionKey kFiles(0x8, 0);

// Keeps the channels of the session as they come.
class CChannelSink : public CSessionSink
{
public:
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override
    {
        for (WORD i = 0; aChannels != nullptr && i < aCount; ++i)
            m_channels.push_back(aChannels[i].m_Channel);
        CSessionSink::OnChannelUpdate(aCount, aChannels);
    }
    CQuenSID Named(const char* aName) const
    {
        for (const CQuenChannel& channel : m_channels)
            if (channel.GetName() == aName && channel.GetChannelType() == 30)
                return channel.GetChannelId();
        return CQuenSID();
    }
    std::vector<CQuenChannel> m_channels;
};

class FTConfTest : public CConfSessionLoopbackTest
{
protected:
    void SetUp() override
    {
        m_drive = KwTestMakeTempDir("kwftconf");
        ASSERT_FALSE(m_drive.empty());
        setenv("KW_CACHE_DRIVES", m_drive.c_str(), 1);
        ASSERT_EQ(IFileStore::Instance()->Initialize("", 1, FALSE), 0);
        CConfSessionLoopbackTest::SetUp();
        m_Server.ServeSharedData();
    }
    void TearDown() override
    {
        CConfSessionLoopbackTest::TearDown();
        IFileStore::Instance()->UnInitialize();
        KwTestRemoveTree(m_drive);
    }
    template <class Unit>
    static CKwString Bytes(const Unit& aUnit)
    {
        CKwMessageBlock block(aUnit.GetStreamLength());
        CKwByteStream stream(block);
        aUnit.StreamTo(stream);
        return block.FlattenChained();
    }

    std::string m_drive;
    CChannelSink m_sink;
};

} // namespace

TEST_F(FTConfTest, SearchesAreAnsweredByWhetherTheFileIsStillOffered)
{
    CClient& a = NewClient(1);
    int off = 0;
    ASSERT_EQ(a.conf->SetOption(CONF_OPT_P2P, &off), 0);
    JoinHere(a);
    ISessionClient* session = Create(a, kFiles);
    ASSERT_NE(session, nullptr);
    CChannelSink& sink = m_sink;
    ASSERT_EQ(session->OpenWith(&sink), 0);
    ASSERT_EQ(session->Enroll(0, nullptr, CSessRosterInfo(CQuenSID(), 0, "a"), 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return sink.CountOf("Enroll") == 1; }));
    ASSERT_EQ(0, sink.Calls("Enroll").back().result);
    // The session's two default channels came with the enrolment.
    const CQuenSID all = sink.Named("def_channel_all");
    ASSERT_TRUE(all.IsValid());
    ASSERT_TRUE(sink.Named("def_channel_alluser").IsValid());
    const CQuenSID own = sink.Calls("Enroll").back().id;

    auto search = [&](DWORD aFile, WORD aType) -> int {
        const CKwString out = Bytes(CFTPduSearchFileRequest(FTTestUtf16(u"C:\\a.bin"), aFile, aType));
        const size_t before = sink.CountOf("Data");
        EXPECT_EQ(
            0, session->SendData(CQuenSID(KW_CONF_SERVER_SID), DATA_PRIORITY_HIGH, 2, DWORD(out.size()), out.data()));
        if (!PumpUntil([&] { return sink.CountOf("Data") > before; }))
            return -1;
        const std::string answer = sink.Calls("Data").back().bytes;
        CKwMessageBlock in(DWORD(answer.size()), answer.data(), CKwMessageBlock::DONT_DELETE, DWORD(answer.size()));
        std::unique_ptr<CFTPdu> pdu(CFTPdu::StreamFrom(in));
        if (pdu == nullptr || pdu->GetPduType() != FT_PDU_SEARCH_FILE_RESPONSE)
            return -2;
        const auto& response = static_cast<const CFTPduSearchFileResponse&>(*pdu);
        EXPECT_EQ(aFile, response.GetFileHandle());
        EXPECT_EQ(aType, response.GetFileType());
        EXPECT_EQ(FTTestUtf16(u"C:\\a.bin"), response.GetFileName());
        return response.GetResult();
    };
    auto toChannel = [&](const CKwString& aBytes) {
        EXPECT_EQ(0, session->SendData(all, DATA_PRIORITY_HIGH, 2, DWORD(aBytes.size()), aBytes.data()));
        Settle();
    };
    DWORD file = 0;
    ASSERT_EQ(0, session->AllocFileHandle(file));
    EXPECT_EQ(1, search(file, WORD(kFTTypeUpload)));
    toChannel(Bytes(CFTPduShareFileRequest(FTTestUtf16(u"C:\\a.bin"), "", 100, file, kFTBlockSize, kFTStartBlockHandle,
                                           1, own, "", 0)));
    EXPECT_EQ(0, search(file, WORD(kFTTypeUpload)));
    EXPECT_EQ(0, search(file, WORD(kFTTypeDownload)));
    EXPECT_EQ(1, search(file + 1, WORD(kFTTypeDownload)));
    // A progress status keeps it offered; the withdrawal ends it.
    toChannel(Bytes(CFTPduFileStatus(FTTestUtf16(u"C:\\a.bin"), file, int(kFTStartBlockHandle))));
    EXPECT_EQ(0, search(file, WORD(kFTTypeDownload)));
    toChannel(Bytes(CFTPduFileStatus(FTTestUtf16(u"C:\\a.bin"), file, int(kFTReasonWithdrawn))));
    EXPECT_EQ(1, search(file, WORD(kFTTypeDownload)));
    // The search itself was answered, never relayed: every unit the sink got is a response.
    for (const auto& call : sink.Calls("Data"))
        EXPECT_EQ(char(FT_PDU_SEARCH_FILE_RESPONSE & 0xFF), call.bytes[0]);
    session->OpenWith(nullptr);
}
