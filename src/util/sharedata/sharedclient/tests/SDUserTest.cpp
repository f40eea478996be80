// Two peer users wired through an in-memory sender pair: the authentication exchange, pulls served in pieces,
// refusals, withdrawals, the send queues and the checks on what a peer may send.
#include <gtest/gtest.h>

#include "KwPlatformClock.h"
#include "KwPlatformWinsock.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwPlatformTestPump.h"
#include "SharedClientTestUtil.h"

namespace {

const CQuenSID kNodeA(CQuenSID::SID_TYPE_2, 1, 11, 0, 0);
const CQuenSID kNodeB(CQuenSID::SID_TYPE_2, 1, 12, 0, 0);
const DWORD kHandle = 7;

// A serving node (A, the accepting end, with its group in the local server) and a requesting node (B, whose user
// belongs to B's own group from the start). Each side maps the shared handle to its own file id: one store serves
// both ends of the pair.
class CSDUserPairTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_groupA = new CScGroup("conf-1", kNodeA);
        m_groupB = new CScGroup("conf-1", kNodeB);
        m_idA = ScNewFileID();
        m_idB = ScNewFileID();
        m_groupA->Learn(kHandle, m_idA);
        m_groupB->Learn(kHandle, m_idB);
        m_a = new CSDUser();
        m_b = new CSDUser();
        m_b->SetGroup(m_groupB.Get());
        m_pair.Join(m_a.Get(), m_b.Get());
    }
    void TearDown() override
    {
        m_a->Destory();
        m_b->Destory();
        m_server.StopAll();
        IFMFile* file = nullptr;
        for (const FMFileID& id : {m_idA, m_idB}) {
            IFileStore::Instance()->RemoveFile(id, file);
            if (file)
                file->ReleaseReference();
        }
    }

    // Runs the exchange; both ends authenticated afterwards when A's server holds the group.
    void Authenticate(bool aServerHoldsGroup = true)
    {
        if (aServerHoldsGroup) {
            ASSERT_EQ(m_server.AddGroup(m_groupA.Get()), 0);
        }
        CSharedClient client(m_b.Get());
        ASSERT_EQ(client.AuthentUser(), 0);
        m_pair.Flush();
    }

    // Calls aVisit with every unit of type aType that A sent to B, in order.
    template <class TUnit>
    void ForEachSentByA(WORD aType, const std::function<void(TUnit&)>& aVisit) const
    {
        for (const std::string& bytes : m_pair.m_toB.m_sent) {
            CKwMessageBlock mb((DWORD)bytes.size());
            mb.Write(bytes.data(), (DWORD)bytes.size());
            CSDPduBase* pdu = nullptr;
            if (CSDPduBase::DecodePdu(mb, pdu) != 0)
                continue;
            if (pdu->GetType() == aType)
                aVisit(*static_cast<TUnit*>(pdu));
            pdu->ReleaseReference();
        }
    }
    // The pieces A sent to B: lengths of the pull responses, in order.
    std::vector<DWORD> PieceLengthsSentByA() const
    {
        std::vector<DWORD> lengths;
        ForEachSentByA<CSDDataPullRspn>(SD_PDU_DATA_PULL_RSPN,
                                        [&](CSDDataPullRspn& aUnit) { lengths.push_back(aUnit.GetDataLen()); });
        return lengths;
    }
    // The result codes of the pull refusals A sent.
    std::vector<int> RefusalsSentByA() const
    {
        std::vector<int> codes;
        ForEachSentByA<CSDDataPullRspnFail>(SD_PDU_DATA_PULL_RSPN_FAIL,
                                            [&](CSDDataPullRspnFail& aUnit) { codes.push_back(aUnit.GetResult()); });
        return codes;
    }

    static std::string Encode(const CSDPduBase& aPdu)
    {
        CKwMessageBlock mb(aPdu.GetLength());
        EXPECT_EQ(aPdu.Encode(mb), 0);
        return std::string(mb.FlattenChained());
    }

    CScServer m_server;
    CKwAutoPtr<CScGroup> m_groupA, m_groupB;
    FMFileID m_idA, m_idB;
    CKwAutoPtr<CSDUser> m_a, m_b;
    CScPair m_pair;
};

TEST_F(CSDUserPairTest, AuthenticationReachesTheAuthenticatedStateOnBothSides)
{
    Authenticate();

    EXPECT_EQ(m_a->GetStatus(), CSDUser::USER_STATUS_AUTHED);
    EXPECT_EQ(m_b->GetStatus(), CSDUser::USER_STATUS_AUTHED);
    EXPECT_TRUE(m_a->IsAuthed());
    EXPECT_TRUE(m_b->IsAuthed());
    // Each side learnt the other's node; A joined the group its peer named.
    EXPECT_EQ(m_a->GetNodeID(), kNodeB);
    EXPECT_EQ(m_b->GetNodeID(), kNodeA);
    EXPECT_EQ(m_a->GetGroup(), m_groupA.Get());
    EXPECT_EQ(m_groupA->GetUserCount(), 1u);
    EXPECT_EQ(m_pair.m_toA.SentTypes(), std::vector<WORD>{SD_PDU_NODE_AUTH_RQST});
    EXPECT_EQ(m_pair.m_toB.SentTypes(), std::vector<WORD>{SD_PDU_NODE_AUTH_RSPN});
    // No local server address was announced: no direct exchange, whatever the group says.
    EXPECT_FALSE(m_a->IsP2P());
    // A sees B from the connection; B's answer carries no external address, so B's peer counts as public.
    EXPECT_EQ(m_a->GetExtIP(), (DWORD)inet_addr("127.0.0.21"));
    EXPECT_EQ(m_b->GetExtIP(), 0u);
    EXPECT_TRUE(m_b->IsPublicAddress());
}

TEST_F(CSDUserPairTest, APeerNamingAGroupNotHeldHereIsRefusedWithoutAnswer)
{
    Authenticate(false);

    EXPECT_TRUE(m_pair.m_toB.m_sent.empty());
    EXPECT_FALSE(m_a->IsAuthed());
    EXPECT_EQ(m_a->GetStatus(), CSDUser::USER_STATUS_INIT);
    EXPECT_EQ(m_a->GetSource(), nullptr);
    EXPECT_EQ(m_b->GetStatus(), CSDUser::USER_STATUS_AUTHING);
}

TEST_F(CSDUserPairTest, RequestsOutOfStateReturnNotConnectedAndSendNothing)
{
    CSharedClient client(m_b.Get());
    CSdPiece piece("abc");
    // Before authentication nothing but the request may go.
    EXPECT_EQ(client.SendDataPush(kHandle, 1, 3, 0, *piece), KW_ERROR_NOT_CONNECTED);
    EXPECT_EQ(m_b->SendDataPullRqst(kHandle, 1, 2), KW_ERROR_NOT_CONNECTED);
    EXPECT_EQ(client.AuthentUser(), 0);
    EXPECT_EQ(client.AuthentUser(), KW_ERROR_NOT_CONNECTED); // already authenticating
    EXPECT_EQ(m_pair.m_toA.m_sent.size(), 1u);
    ASSERT_EQ(m_server.AddGroup(m_groupA.Get()), 0);
    m_pair.Flush();
    EXPECT_EQ(client.AuthentUser(), KW_ERROR_NOT_CONNECTED); // authenticated
    EXPECT_EQ(m_pair.m_toA.m_sent.size(), 1u);
    EXPECT_EQ(client.SendDataPush(kHandle, 1, 3, 0, *piece), 0);
    EXPECT_EQ(m_pair.m_toA.SentTypes().back(), SD_PDU_DATA_PUSH);
}

TEST_F(CSDUserPairTest, AnswersDecideTheRequestersState)
{
    struct Case
    {
        bool m_bSentRequest;
        int m_nResult;
        int m_nStatusAfter;
    } cases[] = {
        {true, 0, CSDUser::USER_STATUS_AUTHED},
        {true, 20005, CSDUser::USER_STATUS_INIT}, // refused: destroyed by the receive path
        {false, 0, CSDUser::USER_STATUS_INIT}, // an answer nobody asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_nResult);
        CKwAutoPtr<CSDUser> user(new CSDUser());
        CScPipe out("127.0.0.5");
        user->SetGroup(m_groupB.Get());
        user->SetOnSend(&out);
        if (c.m_bSentRequest) {
            CSharedClient client(user.Get());
            ASSERT_EQ(client.AuthentUser(), 0);
        }
        CSDNodeAuthRspn rspn(kNodeA, "conf-1", c.m_nResult, TransportAddress("10.1.2.3", 0, 0));
        CScPair::Deliver(user.Get(), Encode(rspn));
        EXPECT_EQ(user->GetStatus(), c.m_nStatusAfter);
        if (c.m_nStatusAfter == CSDUser::USER_STATUS_AUTHED) {
            EXPECT_EQ(user->GetNodeID(), kNodeA);
            EXPECT_EQ(user->GetExtIP(), (DWORD)inet_addr("10.1.2.3"));
        }
        user->Destory();
    }
}

TEST_F(CSDUserPairTest, UndecodableBytesDestroyBeforeAuthenticationAndOnlyLogAfter)
{
    const std::string type20("\x14\x00\x01\x02", 4);
    CScPair::Deliver(m_a.Get(), type20);
    EXPECT_EQ(m_a->GetStatus(), CSDUser::USER_STATUS_INIT);
    EXPECT_EQ(m_a->GetSource(), nullptr);

    CKwAutoPtr<CSDUser> a2(new CSDUser());
    m_pair.Join(a2.Get(), m_b.Get());
    m_a = a2;
    Authenticate();
    ASSERT_TRUE(m_a->IsAuthed());
    CKwTestLogProbe log;
    CScPair::Deliver(m_a.Get(), type20);
    EXPECT_EQ(m_a->GetStatus(), CSDUser::USER_STATUS_AUTHED);
    EXPECT_EQ(log.CountContaining("CSDUser::OnReceiveData, receive wrong pdu, ret="), 1u);
}

TEST_F(CSDUserPairTest, BlockUnitsBeforeAuthenticationAreRefusedAndThePeerStays)
{
    ScPutBlock(m_idA, 1, SdPieceBytes(100));
    CSDDataPullRqst rqst(kNodeB, SD_DATA_PRIORITY_NORMAL, kHandle, 1);
    CScPair::Deliver(m_a.Get(), Encode(rqst));
    EXPECT_TRUE(m_pair.m_toB.m_sent.empty());
    EXPECT_EQ(m_a->GetStatus(), CSDUser::USER_STATUS_CONNECTED);
}

TEST_F(CSDUserPairTest, PullsAreServedInPiecesOfTheRightSizes)
{
    struct Case
    {
        DWORD m_dwLength;
        std::vector<DWORD> m_pieces;
    } cases[] = {{1, {1}}, {6144, {6144}}, {6145, {4096, 2049}}, {10000, {4096, 5904}}, {12289, {4096, 4096, 4097}}};
    Authenticate();
    DWORD blockID = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_dwLength);
        const std::string bytes = SdPieceBytes(c.m_dwLength, blockID);
        ScPutBlock(m_idA, blockID, bytes);
        m_pair.m_toB.m_sent.clear();
        m_groupB->m_results.clear();
        ASSERT_EQ(m_b->SendDataPullRqst(kHandle, blockID, 2), 0);
        EXPECT_TRUE(m_b->IsPulling(kHandle, blockID));
        m_pair.Flush();
        EXPECT_EQ(PieceLengthsSentByA(), c.m_pieces);
        EXPECT_EQ(ScBlockBytes(m_idB, blockID), bytes);
        ASSERT_EQ(m_groupB->m_results.size(), 1u);
        EXPECT_EQ(m_groupB->m_results[0].m_block, blockID);
        EXPECT_EQ(m_groupB->m_results[0].m_result, 0);
        EXPECT_FALSE(m_b->IsPulling(kHandle, blockID));
        // The requester is now an owner of the block at the serving side, and both sides took part in the file.
        EXPECT_TRUE(ScAdopt([&] {
                        IFMBlock* b = nullptr;
                        IFileStore::Instance()->GetFileBlock(b, m_idA, blockID, FALSE);
                        return b;
                    }())
                        ->HasOwner());
        EXPECT_EQ(m_a->GetFiles().count(kHandle), 1u);
        EXPECT_EQ(m_b->GetFiles().count(kHandle), 1u);
        ++blockID;
    }
}

TEST_F(CSDUserPairTest, PullsOfWhatIsNotHeldAreRefusedWithNotFoundAndCreateNothing)
{
    Authenticate();
    ASSERT_EQ(m_b->SendDataPullRqst(99, 1, 2), 0); // a handle A does not know
    ASSERT_EQ(m_b->SendDataPullRqst(kHandle, 5, 2), 0); // a block A does not hold
    m_pair.Flush();
    EXPECT_EQ(RefusalsSentByA(), (std::vector<int>{KW_ERROR_NOT_FOUND, KW_ERROR_NOT_FOUND}));
    IFMBlock* raw = nullptr;
    EXPECT_NE(IFileStore::Instance()->GetFileBlock(raw, m_idA, 5, FALSE), 0);
    EXPECT_FALSE(m_b->IsPulling(kHandle, 5));
}

TEST_F(CSDUserPairTest, APieceNobodyAskedForIsIgnored)
{
    Authenticate();
    const std::string bytes = SdPieceBytes(100);
    CSdPiece piece(bytes);
    CSDDataPullRspn rspn(kNodeB, kHandle, 3, 100, 0, *piece);
    CScPair::Deliver(m_b.Get(), Encode(rspn));
    IFMBlock* raw = nullptr;
    EXPECT_NE(IFileStore::Instance()->GetFileBlock(raw, m_idB, 3, FALSE), 0);
    EXPECT_TRUE(m_groupB->m_results.empty());

    // Nor does a piece overwrite a block this node already holds complete.
    const std::string held = SdPieceBytes(100, 9);
    ScPutBlock(m_idB, 4, held);
    ASSERT_EQ(m_b->SendDataPullRqst(kHandle, 4, 2), 0);
    CSDDataPullRspn again(kNodeB, kHandle, 4, 100, 0, *piece);
    CScPair::Deliver(m_b.Get(), Encode(again));
    EXPECT_EQ(ScBlockBytes(m_idB, 4), held);
}

TEST_F(CSDUserPairTest, ABlockOnDiskIsReadOnceForAllWaitingPulls)
{
    CKwTestClockHeld clock;
    Authenticate();
    const std::string bytes = SdPieceBytes(5000, 3);
    CKwComAutoPtr<IFMBlock> block = ScPutBlock(m_idA, 1, bytes);
    // Once its copy is in the cache file, the store's 60-second timer lets the idle block leave memory.
    for (int minute = 0; minute < 10 && block->IsInMemory(); ++minute) {
        KwPlatformClockAdvance(60000);
        KwPlatformPumpUntil([&] { return !block->IsInMemory(); }, 300);
    }
    ASSERT_FALSE(block->IsInMemory());

    // Two pulls before the read is back: one read, both wait for it.
    ASSERT_EQ(m_b->SendDataPullRqst(kHandle, 1, 2), 0);
    m_pair.Flush();
    CSDDataPullRqst second(kNodeB, SD_DATA_PRIORITY_NORMAL, kHandle, 1);
    CScPair::Deliver(m_a.Get(), Encode(second));
    EXPECT_EQ(m_a->GetAsyncBlockCount(), 1u);
    EXPECT_EQ(block->GetRetrieves().size(), 2u);
    EXPECT_TRUE(PieceLengthsSentByA().empty());

    ASSERT_TRUE(KwPlatformPumpUntil([&] { return m_a->GetAsyncBlockCount() == 0; }, 10000));
    EXPECT_EQ(PieceLengthsSentByA(), (std::vector<DWORD>{5000, 5000}));
    EXPECT_TRUE(block->GetRetrieves().empty());
    m_pair.Flush();
    EXPECT_EQ(ScBlockBytes(m_idB, 1), bytes);
}

TEST_F(CSDUserPairTest, AWholeFileAbortDropsThatFilesQueuedDataAndKeepsCommands)
{
    Authenticate();
    const FMFileID other = ScNewFileID();
    m_groupA->Learn(8, other);
    ScPutBlock(m_idA, 1, SdPieceBytes(9000));
    ScPutBlock(other, 1, SdPieceBytes(5000));
    m_pair.m_toB.m_bOpen = false; // A's connection takes nothing for now
    CSDDataPullRqst p7(kNodeB, SD_DATA_PRIORITY_NORMAL, kHandle, 1), p8(kNodeB, SD_DATA_PRIORITY_NORMAL, 8, 1);
    CScPair::Deliver(m_a.Get(), Encode(p7));
    CScPair::Deliver(m_a.Get(), Encode(p8));
    ASSERT_EQ(m_a->SendDataOwnnNotify(8, 1, TRUE), 0);
    EXPECT_EQ(m_a->GetDataQueueLength(), 3u); // 4096 + 4904 of file 7, 5000 of file 8
    EXPECT_EQ(m_a->GetCmdQueueLength(), 1u);

    CSDDataPullAbort abort(kNodeB, kHandle, 0, TRUE);
    CScPair::Deliver(m_a.Get(), Encode(abort));
    EXPECT_EQ(m_a->GetDataQueueLength(), 1u);
    EXPECT_EQ(m_a->GetCmdQueueLength(), 1u);
    EXPECT_EQ(m_a->GetFiles().count(kHandle), 0u);

    m_pair.m_toB.m_bOpen = true;
    m_a->OnSend(nullptr);
    EXPECT_EQ(m_pair.m_toB.SentTypes(),
              (std::vector<WORD>{SD_PDU_NODE_AUTH_RSPN, SD_PDU_DATA_OWNN_NOTIFY, SD_PDU_DATA_PULL_RSPN}));
    IFMFile* file = nullptr;
    IFileStore::Instance()->RemoveFile(other, file);
    if (file)
        file->ReleaseReference();
}

TEST_F(CSDUserPairTest, ARefusingSenderKeepsOrderAndWaitsForOnSend)
{
    Authenticate();
    ScPutBlock(m_idA, 1, SdPieceBytes(100));
    m_pair.m_toB.m_sent.clear();

    // Queued while refused: the data unit first, then a command; the drain sends commands first.
    m_pair.m_toB.m_bOpen = false;
    CSDDataPullRqst rqst(kNodeB, SD_DATA_PRIORITY_NORMAL, kHandle, 1);
    CScPair::Deliver(m_a.Get(), Encode(rqst));
    ASSERT_EQ(m_a->SendDataOwnnNotify(kHandle, 1, TRUE), 0);
    EXPECT_FALSE(m_a->IsSendable());
    m_pair.m_toB.m_bOpen = true;
    ASSERT_EQ(m_a->SendDataOwnnNotify(kHandle, 2, TRUE), 0); // not sendable: stays queued
    EXPECT_TRUE(m_pair.m_toB.m_sent.empty());
    m_a->OnSend(nullptr);
    EXPECT_EQ(m_pair.m_toB.SentTypes(),
              (std::vector<WORD>{SD_PDU_DATA_OWNN_NOTIFY, SD_PDU_DATA_OWNN_NOTIFY, SD_PDU_DATA_PULL_RSPN}));

    // A refused command does not hold back data in the same drain; the command waits for OnSend.
    m_pair.m_toB.m_sent.clear();
    ScPutBlock(m_idA, 2, SdPieceBytes(100));
    CSDDataPullRqst rqst2(kNodeB, SD_DATA_PRIORITY_NORMAL, kHandle, 2);
    m_pair.m_toB.m_bOpen = false;
    CScPair::Deliver(m_a.Get(), Encode(rqst2)); // the piece waits
    ASSERT_EQ(m_a->SendDataOwnnNotify(kHandle, 3, TRUE), 0);
    m_pair.m_toB.m_bOpen = true;
    m_pair.m_toB.m_nRefuse = 1;
    m_a->OnSend(nullptr); // the command is refused, the piece goes
    EXPECT_EQ(m_pair.m_toB.SentTypes(), (std::vector<WORD>{SD_PDU_DATA_PULL_RSPN}));
    EXPECT_FALSE(m_a->IsSendable());
    m_a->OnSend(nullptr);
    EXPECT_EQ(m_pair.m_toB.SentTypes(), (std::vector<WORD>{SD_PDU_DATA_PULL_RSPN, SD_PDU_DATA_OWNN_NOTIFY}));
}

TEST_F(CSDUserPairTest, APeerThatLetsTooMuchPileUpIsDropped)
{
    Authenticate();
    ScPutBlock(m_idA, 1, SdPieceBytes(20000));
    m_a->SetMaxQueuedBytes(10000);
    m_pair.m_toB.m_bOpen = false;
    CSDDataPullRqst rqst(kNodeB, SD_DATA_PRIORITY_NORMAL, kHandle, 1);
    CScPair::Deliver(m_a.Get(), Encode(rqst));
    EXPECT_TRUE(m_a->IsTimeout());
    m_a->OnSend(nullptr);
    EXPECT_EQ(m_a->GetStatus(), CSDUser::USER_STATUS_INIT);
    EXPECT_EQ(m_groupA->GetUserCount(), 0u);
}

TEST_F(CSDUserPairTest, TimeOutComesStrictlyAfter240Seconds)
{
    CKwTestClockHeld clock;
    CKwAutoPtr<CSDUser> user(new CSDUser());
    KwPlatformClockAdvance(SD_USER_TIMEOUT_MS);
    EXPECT_FALSE(user->IsTimeout());
    KwPlatformClockAdvance(1);
    EXPECT_TRUE(user->IsTimeout());
    // A send attempt counts as activity.
    CScPipe out("127.0.0.9");
    user->SetOnSend(&out);
    CSDNodeInfoUpdate info(kNodeA, kNodeB, 0);
    ASSERT_EQ(user->SendPdu(&info), 0);
    EXPECT_FALSE(user->IsTimeout());
    user->Destory();
}

TEST_F(CSDUserPairTest, DestroyLeavesTheGroupOnceAndTheCountersShowIt)
{
    const int created = CSDUser::s_user_createcount;
    const int destroyed = CSDUser::s_user_destroycount;
    {
        CKwAutoPtr<CSDUser> u1(new CSDUser()), u2(new CSDUser()), u3(new CSDUser());
        u1 = nullptr;
    }
    EXPECT_EQ(CSDUser::s_user_createcount - created, 3);
    EXPECT_EQ(CSDUser::s_user_destroycount - destroyed, 3);
    char text[64];
    snprintf(text, sizeof(text), " [user c-%d d-%d]", CSDUser::s_user_createcount, CSDUser::s_user_destroycount);
    EXPECT_EQ(CSDUser::GetStatisticsTraceInfo(), text);

    Authenticate();
    ASSERT_EQ(m_groupA->GetUserCount(), 1u);
    m_a->Destory(); // the group's leave calls Destory again: it returns at once
    EXPECT_EQ(m_groupA->GetUserCount(), 0u);
    EXPECT_EQ(m_a->GetStatus(), CSDUser::USER_STATUS_INIT);
    EXPECT_EQ(m_a->GetGroup(), nullptr);
    m_a->Destory(); // runs again on the empty user
    EXPECT_EQ(m_a->GetStatus(), CSDUser::USER_STATUS_INIT);
}

} // namespace
