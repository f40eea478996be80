// The conference server's shared-data side over connection doubles: a participant is admitted into its meeting's
// group only under its own node and meeting, units before admission are not served, and a file list is relayed to
// the other members inside share-data units addressed to each.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ConfSessTestUtil.h"
#include "FMFileID.h"
#include "IFileStore.h"
#include "KwConfServer.h"
#include "KwConfServerPeer.h"
#include "KwConfServerShareData.h"
#include "QuenSvrShareData.h"
#include "SDPdu.h"
#include "KwTestTempDir.h"

using kwconftest::CFakeConnection;

namespace {

const CQuenSID kAnn(CQuenSID::SID_TYPE_2, 1, 1, 0, 0);
const CQuenSID kBen(CQuenSID::SID_TYPE_2, 1, 2, 0, 0);

struct CParticipant
{
    CParticipant(CKwConfServer* aServer, int aId, const CQuenSID& aNode) : node(aNode), peer(aServer, &conn, aId) {}
    CFakeConnection conn;
    CQuenSID node;
    CKwConfServerPeer peer;
};

// The shared-data units the participant got, each with the destination of its share-data unit.
struct CGot
{
    CQuenSID dst;
    WORD type = 0;
    int result = -1; // of an admission answer
    size_t files = 0; // of a file list
    DWORD block = 0; // of a block's piece or failure
};
std::vector<CGot> Received(const CFakeConnection& aConn)
{
    std::vector<CGot> out;
    for (const std::string& bytes : aConn.m_Sent) {
        CKwMessageBlock block(static_cast<DWORD>(bytes.size()), bytes.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(bytes.size()));
        CQuenSvrPduBase* outer = nullptr;
        if (CQuenSvrPduBase::DecodePdu(block, outer) != 0 || !outer) {
            ADD_FAILURE() << "undecodable unit";
            continue;
        }
        CGot got;
        got.dst = outer->GetdstID();
        CKwMessageBlock* data =
            outer->GetType() == QUEN_PDU_SHARE_DATA ? static_cast<CQuenSvrShareData*>(outer)->GetData() : nullptr;
        CSDPduBase* inner = nullptr;
        if (data && CSDPduBase::DecodePdu(*data, inner) == 0 && inner) {
            got.type = inner->GetType();
            if (got.type == SD_PDU_NODE_AUTH_RSPN) {
                got.result = static_cast<CSDNodeAuthRspn*>(inner)->GetResult();
            } else if (got.type == SD_PDU_FILE_INFO_UPDATE) {
                got.files = static_cast<CSDFileInfoUpdate*>(inner)->GetFileInfos().size();
            } else if (got.type == SD_PDU_DATA_PULL_RSPN) {
                got.block = static_cast<CSDDataPullRspn*>(inner)->GetBlockID();
            } else if (got.type == SD_PDU_DATA_PULL_RQST) {
                got.block = static_cast<CSDDataPullRqst*>(inner)->GetBlockID();
            } else if (got.type == SD_PDU_DATA_PULL_RSPN_FAIL) {
                got.block = static_cast<CSDDataPullRspnFail*>(inner)->GetBlockID();
            }
            inner->ReleaseReference();
        }
        outer->ReleaseReference();
        out.push_back(got);
    }
    return out;
}

// aUnit inside a share-data unit, as a client's group sends it.
void Say(CKwConfServerShareData& aData, CParticipant& aFrom, const CSDPduBase& aUnit, const char* aConf = "C1")
{
    CKwMessageBlock store(aUnit.GetLength());
    ASSERT_EQ(aUnit.Encode(store), 0);
    const CQuenSvrShareData pdu(SDServerNodeID, store);
    aData.OnShareData(&aFrom.peer, aConf, aFrom.node, pdu);
}

CSDNodeAuthRqst Admission(const CQuenSID& aNode, const char* aGroup)
{
    return CSDNodeAuthRqst(aNode, CSDGroupInfo(aGroup, 0, "", FALSE), TransportAddress(), 150);
}

} // namespace

TEST(CKwConfServerShareDataTest, AParticipantIsAdmittedOnlyAsItselfIntoItsOwnMeeting)
{
    struct CCase
    {
        const char* name;
        CQuenSID node;
        const char* group;
        int result;
    } cases[] = {
        {"itself", kAnn, "C1", 0},
        {"another meeting's group", kAnn, "C2", 10011},
        {"another node", kBen, "C1", 10008},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CKwConfServer server;
        CKwConfServerShareData data(&server);
        CParticipant ann(&server, 1, kAnn);
        Say(data, ann, Admission(c.node, c.group));
        const std::vector<CGot> got = Received(ann.conn);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, SD_PDU_NODE_AUTH_RSPN);
        EXPECT_EQ(got[0].result, c.result);
        EXPECT_EQ(got[0].dst.GetBuffer(), kAnn.GetBuffer());
        EXPECT_EQ(data.AdmittedCount("C1"), c.result == 0 ? 1u : 0u);
        data.Clear();
    }
}

TEST(CKwConfServerShareDataTest, NothingIsServedBeforeAdmissionAndFileListsReachTheOthers)
{
    CKwConfServer server;
    CKwConfServerShareData data(&server);
    CParticipant ann(&server, 1, kAnn);
    CParticipant ben(&server, 2, kBen);
    FMFileID id;
    CoCreateFMFileID(id);
    tagFileInfo info;
    info.fileHandle = 7;
    info.fileID = id;
    const CSDFileInfoUpdate files(kAnn, SDFileInfoList{info});
    const CSDDataPullRqst pull(kAnn, (SDDataPriority)0, 7, 1);

    Say(data, ann, files);
    Say(data, ann, pull);
    EXPECT_TRUE(ann.conn.m_Sent.empty()) << "units of a participant not admitted yet are not served";

    Say(data, ann, Admission(kAnn, "C1"));
    Say(data, ben, Admission(kBen, "C1"));
    Say(data, ann, files);
    const std::vector<CGot> toBen = Received(ben.conn);
    ASSERT_EQ(toBen.size(), 2u);
    EXPECT_EQ(toBen[1].type, SD_PDU_FILE_INFO_UPDATE);
    EXPECT_EQ(toBen[1].files, 1u);
    EXPECT_EQ(toBen[1].dst.GetBuffer(), kBen.GetBuffer());
    EXPECT_EQ(Received(ann.conn).size(), 1u) << "the sender gets no copy of its own list";

    // A late joiner learns the list at its admission; a participant that leaves is no member any more.
    CParticipant cid(&server, 3, CQuenSID(CQuenSID::SID_TYPE_2, 1, 3, 0, 0));
    Say(data, cid, Admission(cid.node, "C1"));
    const std::vector<CGot> toCid = Received(cid.conn);
    ASSERT_EQ(toCid.size(), 2u);
    EXPECT_EQ(toCid[1].files, 1u);
    data.OnPeerLeft(&ben.peer);
    EXPECT_EQ(data.AdmittedCount("C1"), 2u);
    data.OnMeetingEnded("C1");
    EXPECT_EQ(data.AdmittedCount("C1"), 0u);
}

// The serving block store in a scratch cache drive of the test.
class CKwConfServerShareDataStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Drive = KwTestMakeTempDir("kwconfsdh");
        ASSERT_FALSE(m_Drive.empty());
        setenv("KW_CACHE_DRIVES", m_Drive.c_str(), 1);
        ASSERT_EQ(IFileStore::Instance()->Initialize("", 1, TRUE), 0);
    }
    void TearDown() override
    {
        IFileStore::Instance()->UnInitialize();
        KwTestRemoveTree(m_Drive);
    }
    static size_t Count(const std::vector<CGot>& aGot, WORD aType, DWORD aBlock)
    {
        size_t n = 0;
        for (const CGot& got : aGot) {
            n += got.type == aType && got.block == aBlock ? 1 : 0;
        }
        return n;
    }
    std::string m_Drive;
};

// A fast receiver asks for a block before the sharer has pushed it: the pull is held and answered when the push
// completes the block, once; a pull for a block never pushed goes when the sharer leaves.
TEST_F(CKwConfServerShareDataStoreTest, APullBeforeItsPushIsAnsweredWhenTheBlockArrives)
{
    CKwConfServer server;
    CKwConfServerShareData data(&server);
    CParticipant ann(&server, 1, kAnn);
    CParticipant ben(&server, 2, kBen);
    FMFileID id;
    CoCreateFMFileID(id);
    tagFileInfo info;
    info.fileHandle = 7;
    info.fileID = id;
    Say(data, ann, Admission(kAnn, "C1"));
    Say(data, ben, Admission(kBen, "C1"));
    Say(data, ann, CSDFileInfoUpdate(kAnn, SDFileInfoList{info}));

    for (SDDataPriority pri : {(SDDataPriority)0, (SDDataPriority)1, (SDDataPriority)2}) {
        SCOPED_TRACE((int)pri);
        const DWORD blockID = 1 + (DWORD)pri;
        ben.conn.m_Sent.clear();
        Say(data, ben, CSDDataPullRqst(kBen, pri, 7, blockID));
        EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN, blockID), 0u) << "nothing to serve yet";
        EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN_FAIL, blockID), 0u);

        // A full block in the pieces a client pushes it in.
        const std::string bytes(65600, static_cast<char>('a' + blockID));
        const DWORD total = static_cast<DWORD>(bytes.size());
        for (DWORD pos = 0; pos < total; pos += 4096) {
            const DWORD len = std::min<DWORD>(4096, total - pos);
            CKwMessageBlock piece(len, bytes.data() + pos, CKwMessageBlock::DONT_DELETE, len);
            Say(data, ann, CSDDataPush(kAnn, 7, blockID, total, pos, piece));
        }
        EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN, blockID), 16u) << "the held pull is answered";
    }

    // Never pushed: held until the sharer withdraws the transfer or leaves, then answered with a failure, once.
    ben.conn.m_Sent.clear();
    Say(data, ben, CSDDataPullRqst(kBen, (SDDataPriority)0, 7, 9));
    Say(data, ben, CSDDataPushAbort(kBen, 7, 0, TRUE));
    EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN_FAIL, 9), 0u) << "only the sharer withdraws";
    Say(data, ann, CSDDataPushAbort(kAnn, 7, 0, TRUE));
    EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN_FAIL, 9), 1u);
    Say(data, ben, CSDDataPullRqst(kBen, (SDDataPriority)0, 7, 10));
    data.OnPeerLeft(&ann.peer);
    EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN_FAIL, 9), 1u);
    EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN_FAIL, 10), 1u);
    EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN, 1), 0u) << "answered pulls are not answered again";
    data.OnPeerLeft(&ben.peer);
    data.Clear();
}

// A sharer that keeps its blocks only says it holds them (the file transfer's pushes): the server pulls such a block
// from its holder, once however many wait, and the pieces answer every held pull. A holder that refuses or leaves
// is no holder any more: the next one is asked, and without one the held pulls fail instead of waiting for ever.
TEST_F(CKwConfServerShareDataStoreTest, ABlockOnlyItsHolderKeepsIsPulledFromItOnceForAllWhoWait)
{
    CKwConfServer server;
    CKwConfServerShareData data(&server);
    CParticipant ann(&server, 1, kAnn);
    CParticipant ben(&server, 2, kBen);
    CParticipant cid(&server, 3, CQuenSID(CQuenSID::SID_TYPE_2, 1, 3, 0, 0));
    FMFileID id;
    CoCreateFMFileID(id);
    tagFileInfo info;
    info.fileHandle = 7;
    info.fileID = id;
    for (CParticipant* p : {&ann, &ben, &cid}) {
        Say(data, *p, Admission(p->node, "C1"));
    }
    Say(data, ann, CSDFileInfoUpdate(kAnn, SDFileInfoList{info}));
    auto holds = [&](CParticipant& aWho, DWORD aBlock) {
        CSDDataOwnnNotify notify(aWho.node, 7, TRUE, FALSE);
        notify.AddBlock(aBlock);
        Say(data, aWho, notify);
    };
    auto clear = [&] {
        for (CParticipant* p : {&ann, &ben, &cid}) {
            p->conn.m_Sent.clear();
        }
    };

    clear();
    holds(ann, 1);
    Say(data, ben, CSDDataPullRqst(kBen, (SDDataPriority)2, 7, 1));
    Say(data, cid, CSDDataPullRqst(cid.node, (SDDataPriority)2, 7, 1));
    EXPECT_EQ(Count(Received(ann.conn), SD_PDU_DATA_PULL_RQST, 1), 1u) << "one pull of the holder serves both";
    const std::string bytes(65600, 'x');
    const DWORD total = static_cast<DWORD>(bytes.size());
    for (DWORD pos = 0; pos < total; pos += 4096) {
        const DWORD len = std::min<DWORD>(4096, total - pos);
        CKwMessageBlock piece(len, bytes.data() + pos, CKwMessageBlock::DONT_DELETE, len);
        Say(data, ann, CSDDataPullRspn(kAnn, 7, 1, total, pos, piece));
    }
    EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN, 1), 16u);
    EXPECT_EQ(Count(Received(cid.conn), SD_PDU_DATA_PULL_RSPN, 1), 16u);
    // Held whole now: a later pull is served from the store without asking the holder.
    Say(data, ben, CSDDataPullRqst(kBen, (SDDataPriority)2, 7, 1));
    EXPECT_EQ(Count(Received(ann.conn), SD_PDU_DATA_PULL_RQST, 1), 1u);
    EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN, 1), 32u);

    // A pull held before the holder says so is pulled then; its refusal leaves no holder, and the pull fails.
    clear();
    Say(data, ben, CSDDataPullRqst(kBen, (SDDataPriority)2, 7, 2));
    EXPECT_EQ(Count(Received(ann.conn), SD_PDU_DATA_PULL_RQST, 2), 0u);
    holds(ann, 2);
    EXPECT_EQ(Count(Received(ann.conn), SD_PDU_DATA_PULL_RQST, 2), 1u);
    Say(data, ann, CSDDataPullRspnFail(SDServerNodeID, 7, 2, 10001));
    EXPECT_EQ(Count(Received(ben.conn), SD_PDU_DATA_PULL_RSPN_FAIL, 2), 1u);
    EXPECT_EQ(Count(Received(ann.conn), SD_PDU_DATA_PULL_RQST, 2), 1u) << "a refusing holder is not asked again";

    // Two holders besides the sharer: whichever is asked leaves, and the other is asked.
    CParticipant dee(&server, 4, CQuenSID(CQuenSID::SID_TYPE_2, 1, 4, 0, 0));
    Say(data, dee, Admission(dee.node, "C1"));
    clear();
    holds(ben, 3);
    holds(cid, 3);
    Say(data, dee, CSDDataPullRqst(dee.node, (SDDataPriority)2, 7, 3));
    const size_t toBen = Count(Received(ben.conn), SD_PDU_DATA_PULL_RQST, 3);
    ASSERT_EQ(toBen + Count(Received(cid.conn), SD_PDU_DATA_PULL_RQST, 3), 1u);
    CParticipant& asked = toBen ? ben : cid;
    CParticipant& other = toBen ? cid : ben;
    data.OnPeerLeft(&asked.peer);
    EXPECT_EQ(Count(Received(other.conn), SD_PDU_DATA_PULL_RQST, 3), 1u);
    EXPECT_EQ(Count(Received(dee.conn), SD_PDU_DATA_PULL_RSPN_FAIL, 3), 0u) << "still a holder to ask";
    data.OnPeerLeft(&other.peer);
    EXPECT_EQ(Count(Received(dee.conn), SD_PDU_DATA_PULL_RSPN_FAIL, 3), 1u) << "the last holder left";
    data.Clear();
}
