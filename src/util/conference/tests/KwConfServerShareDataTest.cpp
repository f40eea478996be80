// The conference server's shared-data side over connection doubles: a participant is admitted into its meeting's
// group only under its own node and meeting, units before admission are not served, and a file list is relayed to
// the other members inside share-data units addressed to each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConfSessTestUtil.h"
#include "FMFileID.h"
#include "KwConfServer.h"
#include "KwConfServerPeer.h"
#include "KwConfServerShareData.h"
#include "QuenSvrShareData.h"
#include "SDPdu.h"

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
