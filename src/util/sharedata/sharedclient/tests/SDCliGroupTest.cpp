// The client group against the server's end of its registered channel: the start-up exchange, file handles, the
// push queue, retrieval by the 100 ms pump and its choice between the server and holders, detach, and the time-out
// of silent holders.
#include <gtest/gtest.h>

#include "KwPlatformTestPump.h"
#include "KwTestClockHeld.h"
#include "KwTestDeferredDeletions.h"
#include "KwTestLogProbe.h"
#include "SDCliGroup.h"
#include "SDCliSvrImitate.h"
#include "SDCliUser.h"
#include "SharedClientTestUtil.h"

namespace {

const CQuenSID kNode(CQuenSID::SID_TYPE_2, 1, 11, 0, 0);
const CQuenSID kAlice(CQuenSID::SID_TYPE_2, 1, 11, 3, 0);
const CQuenSID kBob(CQuenSID::SID_TYPE_2, 1, 11, 4, 0);

std::string Pattern(DWORD aLength, DWORD aSeed)
{
    std::string bytes(aLength, '\0');
    for (DWORD i = 0; i < aLength; ++i)
        bytes[i] = (char)((i * 31 + aSeed * 7 + (i >> 9)) & 0xFF);
    return bytes;
}

class CSDCliGroupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_group = new CSDCliGroup(CSDGroupInfo("conf-c", 0, "name", TRUE), &m_sinks);
        m_group->SetNodeID(kNode);
        m_group->Register(&m_sinks);
    }
    void TearDown() override
    {
        for (DWORD handle : m_handles) {
            IFMFile* file = nullptr;
            IFileStore::Instance()->RemoveFile(m_group->GetFileID(handle), file);
            if (file)
                file->ReleaseReference();
        }
        m_group->Destory();
        m_group = nullptr;
        m_blocks.clear();
        // Holders still connecting went with the group; their connectors (on the network thread) go at the next
        // timer checks, before the leak check at exit.
        EXPECT_EQ(CSDCliUser::GetAliveCount(), 0u);
        KwTestRunDeferredDeletions();
    }

    void Attach(CScServerChannel& aChannel) { ASSERT_EQ(m_group->RegisterSDServer(&aChannel), 0); }
    void Answer(int aResult)
    {
        ScServerSays(m_group.Get(), CSDNodeAuthRspn(SDServerNodeID, "conf-c", aResult,
                                                    TransportAddress("127.0.0.1", 0, TRANSPORT_TYPE_TCP)));
    }
    void Connect()
    {
        Attach(m_channel);
        Answer(0);
        m_channel.Clear();
    }
    // A handle of a file another participant shares, as the server relays it.
    DWORD LearnFromServer(DWORD aHandle)
    {
        tagFileInfo info;
        info.fileHandle = aHandle;
        info.fileID = ScNewFileID();
        ScServerSays(m_group.Get(), CSDFileInfoUpdate(SDServerNodeID, SDFileInfoList{info}));
        m_handles.push_back(aHandle);
        return aHandle;
    }
    DWORD NewFile()
    {
        const DWORD handle = m_group->GetNewFileID();
        m_handles.push_back(handle);
        return handle;
    }
    int Share(DWORD aHandle, DWORD aBlock, const std::string& aBytes, BOOL aToServer, const CQuenSID& aUser = kAlice)
    {
        return m_group->ShareBlock(aUser, aHandle, aBlock, (DWORD)aBytes.size(), aBytes.data(), 2, aToServer);
    }
    // The server serves a pull in pieces of 4096 bytes (the last one whole up to 6144).
    void ServerServes(DWORD aHandle, DWORD aBlock, const std::string& aBytes)
    {
        DWORD pos = 0;
        while (pos < aBytes.size()) {
            const DWORD left = (DWORD)aBytes.size() - pos;
            const DWORD len = left <= 6144 ? left : 4096;
            CSdPiece piece(aBytes.substr(pos, len));
            ScServerSays(m_group.Get(), CSDDataPullRspn(kNode, aHandle, aBlock, (DWORD)aBytes.size(), pos, *piece));
            pos += len;
        }
    }
    void Tick() { m_group->OnTimer(100); }
    std::vector<std::pair<DWORD, DWORD>> Pulls() const
    {
        std::vector<std::pair<DWORD, DWORD>> pulls;
        for (CSDDataPullRqst* rqst : m_channel.Of<CSDDataPullRqst>(SD_PDU_DATA_PULL_RQST))
            pulls.push_back(std::make_pair(rqst->GetBlockID(), (DWORD)rqst->GetRqstPri()));
        return pulls;
    }
    IFMBlock* Block(DWORD aHandle, DWORD aBlock)
    {
        IFMBlock* raw = nullptr;
        IFileStore::Instance()->GetFileBlock(raw, m_group->GetFileID(aHandle), aBlock, FALSE);
        m_blocks.push_back(ScAdopt(raw));
        return raw;
    }

    CScGroupSinks m_sinks;
    CScServerChannel m_channel;
    CKwAutoPtr<CSDCliGroup> m_group;
    std::vector<DWORD> m_handles;
    std::vector<CKwComAutoPtr<IFMBlock>> m_blocks;
};

// Pieces of each push seen by the server: (block, position, length).
std::vector<std::vector<DWORD>> PushPieces(const CScServerChannel& aChannel)
{
    std::vector<std::vector<DWORD>> pieces;
    for (CSDDataPush* push : aChannel.Of<CSDDataPush>(SD_PDU_DATA_PUSH))
        pieces.push_back({push->GetBlockID(), push->GetDataPos(), push->GetDataLen()});
    return pieces;
}

} // namespace

TEST_F(CSDCliGroupTest, ServerAcceptanceSendsFileListThenOwnedBlocksThenTheInterruptedPushFirst)
{
    EXPECT_EQ(m_group->GetSDServerID(), SDServerNodeID);
    Connect();
    const DWORD handle = NewFile();
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(Share(handle, 1, Pattern(10000, 1), TRUE), 0);
    ASSERT_EQ(Share(handle, 2, Pattern(100, 2), TRUE), 0);
    ASSERT_EQ(Share(handle, 3, Pattern(50, 3), FALSE), 0);
    EXPECT_TRUE(m_group->IsSharing());
    // The conference leaves the server and comes back before block 1 was confirmed.
    ASSERT_EQ(m_group->RegisterSDServer(nullptr), 0);
    CScServerChannel again;
    Attach(again);
    EXPECT_EQ(again.Types(), (std::vector<WORD>{SD_PDU_NODE_AUTH_RQST}));
    const size_t connectionsBefore = m_sinks.m_connections.size();
    Answer(0);
    EXPECT_EQ(again.Types(), (std::vector<WORD>{SD_PDU_NODE_AUTH_RQST, SD_PDU_FILE_INFO_UPDATE, SD_PDU_DATA_OWNN_NOTIFY,
                                                SD_PDU_DATA_PUSH, SD_PDU_DATA_PUSH}));
    ASSERT_EQ(m_sinks.m_connections.size(), connectionsBefore + 1);
    EXPECT_EQ(m_sinks.m_connections.back(), std::make_pair(std::string("conf-c"), 0));
    CSDFileInfoUpdate* files = again.Of<CSDFileInfoUpdate>(SD_PDU_FILE_INFO_UPDATE)[0];
    ASSERT_EQ(files->GetFileInfos().size(), 1u);
    EXPECT_EQ(files->GetFileInfos().front().fileHandle, handle);
    CSDDataOwnnNotify* owned = again.Of<CSDDataOwnnNotify>(SD_PDU_DATA_OWNN_NOTIFY)[0];
    std::vector<DWORD> ids;
    for (DWORD i = 0; i < owned->GetNumberBlock(); ++i) {
        DWORD id = 0;
        owned->GetBlockID(i, id);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<DWORD>{1, 2, 3}));
    EXPECT_TRUE(owned->isOwnData());
    EXPECT_EQ(PushPieces(again), (std::vector<std::vector<DWORD>>{{1, 0, 4096}, {1, 4096, 5904}}));
    EXPECT_EQ(m_group->GetShareCount(), 1u); // block 2 still waits behind it
    m_group->RegisterSDServer(nullptr);
}

TEST_F(CSDCliGroupTest, ARefusedServerStaysUntilDetachedAndASecondServerIsRefused)
{
    EXPECT_EQ(m_group->GetNewFileID(), 0u); // no server yet
    Attach(m_channel);
    Answer(20);
    ASSERT_FALSE(m_sinks.m_connections.empty());
    EXPECT_EQ(m_sinks.m_connections.back().second, 20);
    CScServerChannel second;
    EXPECT_EQ(m_group->RegisterSDServer(&second), KW_ERROR_NOT_CONNECTED);
    EXPECT_EQ(m_group->Connect2SDServer(TransportAddress("127.0.0.1", 9, TRANSPORT_TYPE_TCP)), KW_ERROR_NOT_CONNECTED);
    EXPECT_TRUE(second.m_units.empty());
    ASSERT_EQ(m_group->RegisterSDServer(nullptr), 0);
    EXPECT_EQ(m_group->RegisterSDServer(&second), 0);
    EXPECT_EQ(second.Types(), (std::vector<WORD>{SD_PDU_NODE_AUTH_RQST}));
    m_group->RegisterSDServer(nullptr);
}

TEST_F(CSDCliGroupTest, NewFileIdsUseTheNodeWordUntilEveryLowByteIsTaken)
{
    Connect();
    CKwTestLogProbe probe;
    std::vector<DWORD> low;
    for (int i = 0; i < 255; ++i) {
        const DWORD handle = NewFile();
        EXPECT_EQ(handle & ~0xFFu, kNode.GetBuffer() & ~0xFFu);
        low.push_back(handle & 0xFF);
    }
    std::vector<DWORD> expected;
    for (DWORD i = 1; i <= 254; ++i)
        expected.push_back(i);
    expected.push_back(0);
    EXPECT_EQ(low, expected);
    EXPECT_EQ(probe.CountContaining("CSDCliGroup::GetNewFileID, reach max, set zero again."), 1u);
    // Every value taken: no handle, instead of searching for ever.
    EXPECT_EQ(m_group->GetNewFileID(), 0u);
    const std::vector<CSDFileInfoUpdate*> sent = m_channel.Of<CSDFileInfoUpdate>(SD_PDU_FILE_INFO_UPDATE);
    ASSERT_EQ(sent.size(), 255u);
    EXPECT_EQ(sent.front()->GetFileInfos().front().fileParam, 1u); // a conference's own file leaves with the group
    m_handles.clear(); // the group removes its own files when it goes
}

TEST_F(CSDCliGroupTest, BlocksArePushedInPiecesOneAtATimeAndConfirmedInOrder)
{
    Connect();
    const DWORD h = NewFile();
    m_channel.Clear();
    m_sinks.m_sent.clear();
    struct Refused
    {
        DWORD handle, length;
        int result;
    } refused[] = {{h, SD_MAX_SHARE_BLOCK_LEN, KW_ERROR_INVALID_ARG}, {h + 0x100, 10, KW_ERROR_INVALID_ARG}};
    for (const Refused& r : refused) {
        std::string none;
        EXPECT_EQ(m_group->ShareBlock(kAlice, r.handle, 9, r.length, none.data(), 2, TRUE), r.result) << r.length;
    }
    ASSERT_EQ(Share(h, 1, Pattern(10000, 1), TRUE), 0);
    ASSERT_EQ(Share(h, 2, Pattern(6144, 2), TRUE, kBob), 0);
    ASSERT_EQ(Share(h, 3, Pattern(7, 3), TRUE), 0);
    ASSERT_EQ(Share(h, 4, Pattern(6145, 4), TRUE), 0);
    EXPECT_EQ(PushPieces(m_channel), (std::vector<std::vector<DWORD>>{{1, 0, 4096}, {1, 4096, 5904}}));
    EXPECT_EQ(m_group->ShareBlockFirst(h, 4), 0);
    EXPECT_EQ(m_group->ShareBlockFirst(h, 1), 0); // in flight: unchanged
    m_channel.Clear();
    // A confirmation of another block than the one in flight changes nothing.
    ScServerSays(m_group.Get(), CSDDataPushConfirm(kNode, h, 2, 0));
    EXPECT_TRUE(m_channel.m_units.empty());
    ScServerSays(m_group.Get(), CSDDataPushConfirm(kNode, h, 1, 0));
    EXPECT_EQ(PushPieces(m_channel), (std::vector<std::vector<DWORD>>{{4, 0, 4096}, {4, 4096, 2049}}));
    m_channel.Clear();
    ScServerSays(m_group.Get(), CSDDataPushConfirm(kNode, h, 4, KW_ERROR_FAILURE));
    EXPECT_EQ(PushPieces(m_channel), (std::vector<std::vector<DWORD>>{{2, 0, 6144}}));
    m_channel.Clear();
    ScServerSays(m_group.Get(), CSDDataPushConfirm(kNode, h, 2, 0));
    ScServerSays(m_group.Get(), CSDDataPushConfirm(kNode, h, 3, 0));
    EXPECT_EQ(m_sinks.m_sent, (std::vector<CScGroupSinks::Sent>{{kAlice.GetBuffer(), h, 1, 0},
                                                                {kAlice.GetBuffer(), h, 4, KW_ERROR_FAILURE},
                                                                {kBob.GetBuffer(), h, 2, 0},
                                                                {kAlice.GetBuffer(), h, 3, 0}}));
    EXPECT_FALSE(m_group->IsSharing());
    // The largest block is taken.
    const std::string largest(SD_MAX_SHARE_BLOCK_LEN - 1, 'x');
    EXPECT_EQ(Share(h, 5, largest, FALSE), 0);
}

TEST_F(CSDCliGroupTest, CancellingAQueuedBlockTheBlockInFlightOrAWholeFile)
{
    Connect();
    const DWORD h = NewFile();
    for (DWORD b = 1; b <= 4; ++b)
        ASSERT_EQ(Share(h, b, Pattern(100, b), TRUE), 0);
    m_channel.Clear();
    m_group->CancelShare(h, 3); // queued: only dropped
    EXPECT_TRUE(m_channel.m_units.empty());
    EXPECT_EQ(m_group->GetShareCount(), 2u);
    m_group->CancelShare(h, 1); // in flight: aborted, the next goes
    ASSERT_EQ(m_channel.Types(), (std::vector<WORD>{SD_PDU_DATA_PUSH_ABORT, SD_PDU_DATA_PUSH}));
    CSDDataPushAbort* abort = m_channel.Of<CSDDataPushAbort>(SD_PDU_DATA_PUSH_ABORT)[0];
    EXPECT_EQ(abort->GetBlockID(), 1u);
    EXPECT_FALSE(abort->IsFileAbort());
    EXPECT_EQ(PushPieces(m_channel), (std::vector<std::vector<DWORD>>{{2, 0, 100}}));
    // The server gives up the block in flight: it ends as failed and the queue goes on.
    m_channel.Clear();
    ScServerSays(m_group.Get(), CSDSvrDataPushAbort(SDServerNodeID, h, 2, FALSE));
    EXPECT_EQ(PushPieces(m_channel), (std::vector<std::vector<DWORD>>{{4, 0, 100}}));
    EXPECT_EQ(m_sinks.m_sent.back().m_result, KW_ERROR_FAILURE);
    {
        CKwTestLogProbe probe;
        m_group->CancelShare(h + 0x100);
        EXPECT_EQ(probe.CountContaining("CSDCliGroup::CancelShare, GetFile failed: 10008"), 1u);
        EXPECT_TRUE(m_group->IsSharing());
    }
    m_channel.Clear();
    m_group->CancelShare(h);
    ASSERT_EQ(m_channel.Types(), (std::vector<WORD>{SD_PDU_DATA_PUSH_ABORT}));
    abort = m_channel.Of<CSDDataPushAbort>(SD_PDU_DATA_PUSH_ABORT)[0];
    EXPECT_EQ(abort->GetBlockID(), 0u);
    EXPECT_TRUE(abort->IsFileAbort());
    EXPECT_FALSE(m_group->IsSharing());
    EXPECT_EQ(Block(h, 4), nullptr); // the file left the store
}

TEST_F(CSDCliGroupTest, RetrievesStartAtTheNextTickAndAreServedToEveryRequesterInOrder)
{
    Connect();
    const DWORD h = LearnFromServer(0x00104301);
    EXPECT_EQ(m_group->RetrieveBlock(kAlice, 0x00104302, 1, 2), KW_ERROR_INVALID_ARG); // a handle never learnt
    // Nor from the server's own kind of file list (24): participants learn handles from 23 only.
    tagFileInfo info;
    info.fileHandle = 0x00104302;
    info.fileID = ScNewFileID();
    ScServerSays(m_group.Get(), CSDSvrFileInfoUpdate(SDServerNodeID, SDFileInfoList{info}));
    EXPECT_EQ(m_group->RetrieveBlock(kAlice, 0x00104302, 1, 2), KW_ERROR_INVALID_ARG);
    ASSERT_EQ(m_group->RetrieveBlock(kBob, h, 1, 2), 0);
    ASSERT_EQ(m_group->RetrieveBlock(kAlice, h, 1, 0), 0);
    ASSERT_EQ(m_group->RetrieveBlock(kBob, h, 1, 2), 0); // stands once
    EXPECT_EQ(m_group->GetRetrieveCount(), 1u);
    EXPECT_TRUE(m_channel.m_units.empty()); // nothing before the tick
    Tick();
    EXPECT_EQ(Pulls(), (std::vector<std::pair<DWORD, DWORD>>{{1, 0}}));
    const std::string bytes = Pattern(10000, 9);
    ServerServes(h, 1, bytes);
    EXPECT_TRUE(m_sinks.m_got.empty()); // delivered by the pump
    Tick();
    ASSERT_EQ(m_sinks.m_got.size(), 2u);
    EXPECT_EQ(m_sinks.m_got[0].m_user, kBob.GetBuffer());
    EXPECT_EQ(m_sinks.m_got[1].m_user, kAlice.GetBuffer());
    EXPECT_EQ(m_sinks.m_got[0].m_bytes, bytes);
    EXPECT_EQ(m_sinks.m_got[1].m_bytes, bytes);
    EXPECT_EQ(m_group->GetRetrieveCount(), 0u);
    // A block the store holds complete is delivered at the next tick without a pull.
    m_channel.Clear();
    ASSERT_EQ(m_group->RetrieveBlock(kAlice, h, 1, 2), 0);
    Tick();
    EXPECT_TRUE(Pulls().empty());
    ASSERT_EQ(m_sinks.m_got.size(), 3u);
    EXPECT_EQ(m_sinks.m_got[2].m_bytes, bytes);
}

TEST_F(CSDCliGroupTest, ServerPullsAreCappedPerFileAndClassAndRefusalsRaiseThePriority)
{
    Connect();
    const DWORD h = LearnFromServer(0x00104301);
    for (DWORD b = 1; b <= 3; ++b)
        ASSERT_EQ(m_group->RetrieveBlock(kAlice, h, b, 2), 0);
    ASSERT_EQ(m_group->RetrieveBlock(kAlice, h, 4, 0), 0);
    Tick();
    // Two of the ordinary class, and the urgent one beside them.
    std::vector<std::pair<DWORD, DWORD>> pulls = Pulls();
    EXPECT_EQ(pulls.size(), 3u);
    EXPECT_EQ(m_group->GetPullCounters(h).o, 2);
    EXPECT_EQ(m_group->GetPullCounters(h).u, 1);
    // Refusals of one block: it is asked again at every tick; its fourth start raises it, later starts ask with 1.
    IFMBlock* third = Block(h, 3);
    ASSERT_NE(third, nullptr);
    DWORD refused = 0;
    for (CSDDataPullRqst* rqst : m_channel.Of<CSDDataPullRqst>(SD_PDU_DATA_PULL_RQST))
        if (rqst->GetBlockID() != 4)
            refused = rqst->GetBlockID();
    CKwTestLogProbe probe;
    std::vector<DWORD> priorities;
    for (int round = 0; round < 5; ++round) {
        m_channel.Clear();
        ScServerSays(m_group.Get(), CSDDataPullRspnFail(kNode, h, refused, KW_ERROR_NOT_AVAILABLE));
        Tick();
        for (CSDDataPullRqst* rqst : m_channel.Of<CSDDataPullRqst>(SD_PDU_DATA_PULL_RQST))
            if (rqst->GetBlockID() == refused)
                priorities.push_back((DWORD)rqst->GetRqstPri());
    }
    EXPECT_EQ(priorities, (std::vector<DWORD>{2, 2, 2, 1, 1})); // starts 2 to 6
    EXPECT_GE(probe.CountContaining("CliRetrieve::SetStatus, upgrade retrieve priority to urgent"), 1u);
    EXPECT_EQ(m_group->GetPullCounters(h).o, 2);
}

TEST_F(CSDCliGroupTest, ARedirectMakesTheNamedHoldersPeersAndTheNextTickAsksOne)
{
    Connect();
    const DWORD h = LearnFromServer(0x00104301);
    ASSERT_EQ(m_group->RetrieveBlock(kAlice, h, 1, 2), 0);
    ASSERT_EQ(m_group->RetrieveBlock(kAlice, h, 2, 0), 0);
    Tick();
    ASSERT_EQ(Pulls().size(), 2u);
    SDDataAddressItem holders[3];
    const char* ips[] = {"127.0.0.61", "127.0.0.61", "not-an-ip"};
    for (int i = 0; i < 3; ++i) {
        static_cast<TransportAddress&>(holders[i]) = TransportAddress(ips[i], (WORD)(7000 + i), TRANSPORT_TYPE_TCP);
        holders[i].m_nodeID = CQuenSID(CQuenSID::SID_TYPE_2, 1, 40 + i, 0, 0);
    }
    CKwTestLogProbe probe;
    for (DWORD b = 1; b <= 2; ++b)
        ScServerSays(m_group.Get(), CSDDataInfoNotify(kNode, h, b, 3, holders));
    // Two holders behind one address are two peers; a host name is refused.
    EXPECT_EQ(m_group->GetP2PUserCount(), 2u);
    EXPECT_EQ(probe.CountContaining("CSDCliGroup::GetP2PUserByAddr, IpTo4Bytes failed! addr=not-an-ip"), 2u);
    EXPECT_EQ(m_group->GetPullCounters(h).o, 0);
    EXPECT_EQ(m_group->GetPullCounters(h).u, 0);
    m_channel.Clear();
    Tick();
    // The ordinary request goes to a holder, the urgent one to the server again.
    EXPECT_EQ(Pulls(), (std::vector<std::pair<DWORD, DWORD>>{{2, 0}}));
    CliRetrieve* first = m_group->FindRetrieve(Block(h, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetStatus(), CliRetrieve::STATUS_PULL_PEER);
    // The holder asked is connecting: it keeps the retrieve for its authentication.
    IFMBlock* block = Block(h, 1);
    CSDCliUser* holder = dynamic_cast<CSDCliUser*>(block->GetOwner());
    ASSERT_NE(holder, nullptr);
    // A holder that fails is no holder any more and the retrieve waits for the next choice.
    m_group->OnDataPullResult(block, KW_ERROR_FAILURE, holder);
    EXPECT_EQ(first->GetStatus(), CliRetrieve::STATUS_WAITING);
}

TEST_F(CSDCliGroupTest, DetachAnswersEveryPendingRequester)
{
    Connect();
    const DWORD h = LearnFromServer(0x00104301);
    ASSERT_EQ(m_group->RetrieveBlock(kAlice, h, 1, 0), 0);
    ASSERT_EQ(m_group->RetrieveBlock(kBob, h, 2, 0), 0);
    Tick();
    const std::string bytes = Pattern(300, 4);
    ServerServes(h, 1, bytes); // complete, not yet delivered
    ASSERT_EQ(m_group->RegisterSDServer(nullptr), 0);
    ASSERT_EQ(m_sinks.m_got.size(), 2u);
    for (const CScGroupSinks::Got& got : m_sinks.m_got)
        EXPECT_EQ(got.m_bytes, got.m_block == 1 ? bytes : std::string()) << got.m_block;
    EXPECT_EQ(m_group->GetRetrieveCount(), 2u); // the retrieves stay
    // Without a server it still answers, now nobody.
    EXPECT_EQ(m_group->RegisterSDServer(nullptr), 0);
    EXPECT_EQ(m_sinks.m_got.size(), 2u);
    EXPECT_EQ(m_group->RetrieveBlock(kAlice, h, 3, 0), KW_ERROR_NOT_CONNECTED);
}

TEST_F(CSDCliGroupTest, OneSilentHolderIsDroppedPerTick)
{
    CKwTestClockHeld held;
    Connect();
    const DWORD h = LearnFromServer(0x00104301);
    ASSERT_EQ(m_group->RetrieveBlock(kAlice, h, 1, 2), 0);
    SDDataAddressItem holders[2];
    for (int i = 0; i < 2; ++i) {
        static_cast<TransportAddress&>(holders[i]) =
            TransportAddress(i == 0 ? "127.0.0.63" : "127.0.0.62", 7100, TRANSPORT_TYPE_TCP);
        holders[i].m_nodeID = CQuenSID(CQuenSID::SID_TYPE_2, 1, 50 + i, 0, 0);
    }
    ScServerSays(m_group.Get(), CSDDataInfoNotify(kNode, h, 1, 2, holders));
    ASSERT_EQ(m_group->GetP2PUserCount(), 2u);
    KwPlatformClockAdvance(240000);
    Tick();
    EXPECT_EQ(m_group->GetP2PUserCount(), 2u); // exactly 240 s is no time-out
    KwPlatformClockAdvance(1);
    CKwTestLogProbe probe;
    Tick();
    EXPECT_EQ(m_group->GetP2PUserCount(), 1u);
    Tick();
    EXPECT_EQ(m_group->GetP2PUserCount(), 0u);
    EXPECT_EQ(probe.CountContaining("CSDCliGroup::OnTimer_Useristimeout, user="), 2u);
    // The server peer never times out.
    EXPECT_FALSE(m_group->GetServerPeer()->IsTimeout());
}

// Participants on one host share the address, not the listener's port: a holder at this node's address but
// another port is another participant, and only this node's own address and port is itself.
TEST_F(CSDCliGroupTest, AHolderOnThisHostIsAPeerUnlessItIsThisNodesOwnListener)
{
    CScServer local;
    ASSERT_EQ(local.Start(TransportAddress("127.0.0.79", 9, 0)), 0);
    const TransportAddress own = local.GetListenAddress();
    ASSERT_EQ(own.strIP, "127.0.0.79");
    Connect();
    const DWORD h = LearnFromServer(0x00104301);
    ASSERT_EQ(m_group->RetrieveBlock(kAlice, h, 1, 2), 0);
    Tick();
    SDDataAddressItem holders[2];
    static_cast<TransportAddress&>(holders[0]) = TransportAddress(own.strIP.c_str(), own.nPort, TRANSPORT_TYPE_TCP);
    static_cast<TransportAddress&>(holders[1]) =
        TransportAddress(own.strIP.c_str(), (WORD)(own.nPort + 1), TRANSPORT_TYPE_TCP);
    for (int i = 0; i < 2; ++i)
        holders[i].m_nodeID = CQuenSID(CQuenSID::SID_TYPE_2, 1, 60 + i, 0, 0);
    ScServerSays(m_group.Get(), CSDDataInfoNotify(kNode, h, 1, 2, holders));
    EXPECT_EQ(m_group->GetP2PUserCount(), 1u);
    CSDCliUser* holder = dynamic_cast<CSDCliUser*>(Block(h, 1)->GetOwner());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetAddress().nPort, (WORD)(own.nPort + 1));
    local.StopAll();
}
