// The loopback conference server's shared-data side: a serving group per meeting, a peer handler per participant
// whose units go inside share-data units on the participant's command connection.
#include "KwConfServerShareData.h"

#include <set>
#include <utility>
#include <vector>

#include "IFileStore.h"
#include "KwConfServer.h"
#include "KwConfServerPeer.h"
#include "KwError.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "QuenSvrShareData.h"
#include "SDGroup.h"
#include "SDPdu.h"
#include "SDUser.h"

// The channel of one participant's handler: each encoded unit leaves inside a share-data unit addressed to the
// participant, on its command connection.
class CKwConfServerSDSend : public ISDOnSend, public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    CKwConfServerSDSend(CKwConfServer* aServer, CKwConfServerPeer* aPeer, const CQuenSID& aNodeID)
        : m_pServer(aServer), m_pPeer(aPeer), m_NodeID(aNodeID)
    {}
    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference(); }

    int SendData(CKwMessageBlock& aData) override
    {
        if (!m_pPeer || !m_pPeer->IsOpen()) {
            return KW_ERROR_NOT_CONNECTED;
        }
        CQuenSvrShareData pdu(m_NodeID, aData);
        const int ret = m_pServer->Send(m_pPeer, pdu);
        if (ret == KW_OK) {
            aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        }
        return ret;
    }
    int GetOption(DWORD aOption, void* aValue) override
    {
        return m_pPeer ? m_pPeer->GetOption(aOption, aValue) : KW_ERROR_NOT_CONNECTED;
    }
    // The participant's connection is gone.
    void Detach() { m_pPeer = nullptr; }

private:
    CKwConfServer* m_pServer;
    CKwConfServerPeer* m_pPeer;
    CQuenSID m_NodeID;
};

// The server's handler of one participant in a meeting's group. Serving pulls, redirects and refusals are the
// library's; what only a server does (admission, file lists for all, holders, pushes) is here.
class CKwConfServerSDUser : public CSDUser
{
public:
    CKwConfServerSDUser(CKwConfServerSDSend* aSend, CSDGroup* aGroup, const CQuenSID& aNodeID)
        : CSDUser(aSend), m_pSend(aSend), m_Participant(aNodeID)
    {
        SetGroup(aGroup);
    }

    void Leave()
    {
        CKwAutoPtr<CSDUser> self(this);
        // Nobody will push what it shared: pulls held for those blocks are answered now, not left waiting.
        for (DWORD handle : m_Shared) {
            DropHeld(handle, nullptr);
        }
        m_Shared.clear();
        // What the server was pulling from it is asked of another holder.
        std::vector<std::pair<CKwComAutoPtr<IFMBlock>, DWORD>> pulling;
        for (const std::pair<DWORD, DWORD>& pull : m_openPulls) {
            CKwComAutoPtr<IFMBlock> block = Block(pull.first, pull.second, FALSE);
            if (block.Get()) {
                pulling.emplace_back(block, pull.first);
            }
        }
        m_openPulls.clear();
        Destory();
        m_pSend->Detach();
        for (auto& pull : pulling) {
            PullFromHolder(pull.first.Get(), pull.second, TRUE);
        }
    }

    // Admits the participant as itself into its own meeting's group only: another group or another node
    // identifier than the one the conference gave it is refused.
    int HandleNodeAuthRqst(CSDNodeAuthRqst* aPdu) override
    {
        if (!m_group.Get()) {
            return KW_ERROR_NOT_CONNECTED;
        }
        const CSDGroupInfo& info = aPdu->GetGroupInfo();
        int result = KW_OK;
        if (info.m_groupID != m_group->GetGroupInfo().m_groupID) {
            result = KW_ERROR_NOT_FOUND;
        } else if (!(aPdu->GetNodeID() == m_Participant)) {
            result = KW_ERROR_INVALID_ARG;
        }
        KW_INFO_TRACE_THIS("CKwConfServerSDUser::HandleNodeAuthRqst, nodeID="
                           << aPdu->GetNodeID() << ",groupID=" << info.m_groupID << ",result=" << result);
        const TransportAddress seen(CKwInetAddr::IpAddr4BytesToString(m_extIP).c_str(), 0, TRANSPORT_TYPE_TCP);
        CSDNodeAuthRspn rspn(SDServerNodeID, info.m_groupID, result, seen);
        if (result != KW_OK) {
            SendPdu(&rspn);
            return result;
        }
        m_nodeID = aPdu->GetNodeID();
        m_bP2P = aPdu->IsSupportP2P();
        SetAddress(aPdu->GetLocalAddress());
        SetAuthed(TRUE);
        SendPdu(&rspn);
        CKwAutoPtr<CSDGroup> group(m_group);
        group->OnUserJoin(this);
        // A late joiner learns the files shared so far as the others did.
        const SDFileInfoList known = group->GetFileInfos();
        if (!known.empty()) {
            CSDFileInfoUpdate update(SDServerNodeID, known);
            SendPdu(&update);
        }
        return KW_OK;
    }

    // Learns the entries and relays them to every other member: participants learn others' handles only so.
    int HandleFileInfoUpdate(CSDFileInfoUpdate* aPdu) override
    {
        CKwAutoPtr<CSDGroup> group(m_group);
        group->OnUpdateFileInfo(aPdu->GetFileInfos(), this);
        for (const tagFileInfo& info : aPdu->GetFileInfos()) {
            m_Shared.insert(info.fileHandle);
        }
        CSDFileInfoUpdate relay(SDServerNodeID, aPdu->GetFileInfos());
        CKwMessageBlock block(relay.GetLength());
        if (relay.Encode(block) == KW_OK) {
            group->BroadCastCommand(block, this);
        }
        return KW_OK;
    }

    int HandleDataOwnnNotify(CSDDataOwnnNotify* aPdu) override
    {
        const DWORD handle = aPdu->GetFileHandle();
        for (DWORD i = 0; i < aPdu->GetNumberBlock(); ++i) {
            DWORD id = 0;
            if (aPdu->GetBlockID(i, id) != KW_OK) {
                break;
            }
            CKwComAutoPtr<IFMBlock> block = Block(handle, id, TRUE);
            if (!block.Get()) {
                continue;
            }
            const std::pair<DWORD, DWORD> key(handle, id);
            if (aPdu->isOwnData() && !m_Owned.count(key)) {
                m_Owned.insert(key);
                block->SetOwner(this, TRUE);
            } else if (!aPdu->isOwnData() && m_Owned.erase(key)) {
                block->SetOwner(this, FALSE);
            }
            AddFile(handle);
            ProcessRetrieves(block.Get(), handle);
            PullFromHolder(block.Get(), handle, FALSE);
        }
        return KW_OK;
    }

    // Takes a piece into the store; the last one is confirmed and serves whoever waits for the block.
    int HandleDataPush(CSDDataPush* aPdu) override
    {
        const DWORD handle = aPdu->GetFileHandle();
        const DWORD blockID = aPdu->GetBlockID();
        const bool last = (ULONGLONG)aPdu->GetDataPos() + aPdu->GetDataLen() == (ULONGLONG)aPdu->GetBlockLen();
        CKwComAutoPtr<IFMBlock> block = Block(handle, blockID, TRUE);
        int ret = block.Get() ? KW_OK : KW_ERROR_NOT_FOUND;
        // A complete block is never written over.
        if (ret == KW_OK && !block->IsComplete()) {
            CKwMessageBlock empty(0);
            ret = block->WriteData(aPdu->GetBlockLen(), aPdu->GetDataPos(), aPdu->GetData() ? *aPdu->GetData() : empty);
        }
        if (ret != KW_OK) {
            KW_WARNING_TRACE_THIS("CKwConfServerSDUser::HandleDataPush, piece not taken. fileHandle="
                                  << handle << ",blockID=" << blockID << ",pos=" << aPdu->GetDataPos()
                                  << ",ret=" << ret);
            CSDDataPushConfirm refused(m_nodeID, handle, blockID, ret);
            SendPdu(&refused);
            return ret;
        }
        if (!last || !block->IsComplete()) {
            return KW_OK;
        }
        CSDDataPushConfirm confirm(m_nodeID, handle, blockID, KW_OK);
        SendPdu(&confirm);
        ProcessRetrieves(block.Get(), handle);
        return KW_OK;
    }

    // A pull waits on the server until the block comes; a file nobody announced is refused.
    int HandleDataPullRqst(CSDDataPullRqst* aPdu) override
    {
        const DWORD handle = aPdu->GetFileHandle();
        CKwComAutoPtr<IFMBlock> block = Block(handle, aPdu->GetBlockID(), TRUE);
        if (!block.Get()) {
            return BlockRespFail(this, handle, aPdu->GetBlockID(), KW_ERROR_NOT_FOUND);
        }
        AddFile(handle);
        block->AddRetrieve(this, (int)aPdu->GetRqstPri(), 0);
        ProcessRetrieves(block.Get(), handle);
        PullFromHolder(block.Get(), handle, FALSE);
        return KW_OK;
    }

    // The holder could not give the block: it holds it no more, and the next holder is asked (the pulls held for it
    // fail when there is none).
    int HandleDataPullRspnFail(CSDDataPullRspnFail* aPdu) override
    {
        const DWORD handle = aPdu->GetFileHandle();
        const DWORD blockID = aPdu->GetBlockID();
        if (!IsPulling(handle, blockID)) {
            return CSDUser::HandleDataPullRspnFail(aPdu);
        }
        KW_WARNING_TRACE_THIS("CKwConfServerSDUser::HandleDataPullRspnFail, holder refused. fileHandle="
                              << handle << ",blockID=" << blockID << ",result=" << aPdu->GetResult());
        m_openPulls.erase(std::make_pair(handle, blockID));
        CKwComAutoPtr<IFMBlock> block = Block(handle, blockID, FALSE);
        if (block.Get()) {
            m_Owned.erase(std::make_pair(handle, blockID));
            block->SetOwner(this, FALSE);
            PullFromHolder(block.Get(), handle, TRUE);
        }
        return KW_OK;
    }

    int HandleDataPushAbort(CSDDataPushAbort* aPdu) override
    {
        KW_INFO_TRACE_THIS("CKwConfServerSDUser::HandleDataPushAbort, fileHandle=" << aPdu->GetFileHandle()
                                                                                   << ",blockID=" << aPdu->GetBlockID()
                                                                                   << ",file=" << aPdu->IsFileAbort());
        // Only the sharer withdraws its own transfer.
        if (m_Shared.count(aPdu->GetFileHandle())) {
            const DWORD blockID = aPdu->GetBlockID();
            DropHeld(aPdu->GetFileHandle(), aPdu->IsFileAbort() ? nullptr : &blockID);
        }
        return KW_OK;
    }

    int HandleNodeInfoUpdate(CSDNodeInfoUpdate* aPdu) override
    {
        KW_INFO_TRACE_THIS("CKwConfServerSDUser::HandleNodeInfoUpdate, node=" << aPdu->GetUpdateID() << ",status="
                                                                              << (int)aPdu->GetP2PStatus());
        return KW_OK;
    }

private:
    // A block that waiting pulls want and the store does not hold whole, but a participant does (it kept the block
    // and only said so): the server pulls it from that holder, once at a time, and the pieces serve every held pull
    // as they complete it. Holders that are themselves waiting for it are no holders. Without a holder the pulls
    // stay held for a push, or fail when aFailWithout says the last holder refused.
    void PullFromHolder(IFMBlock* aBlock, DWORD aHandle, BOOL aFailWithout)
    {
        if (!aBlock || aBlock->IsComplete() || aBlock->GetRetrieves().empty()) {
            return;
        }
        CKwComAutoPtr<IFMBlock> hold(aBlock);
        const DWORD blockID = aBlock->GetBlockID();
        for (int tries = 0; tries < 16; ++tries) {
            CKwConfServerSDUser* holder = dynamic_cast<CKwConfServerSDUser*>(aBlock->GetOwner());
            if (!holder) {
                break;
            }
            if (holder->IsPulling(aHandle, blockID)) {
                return;
            }
            bool waiting = false;
            for (const FMRetrieve& item : aBlock->GetRetrieves()) {
                waiting = waiting || item.m_userNode.Get() == holder;
            }
            if (!waiting && holder->GetStatus() == USER_STATUS_AUTHED) {
                KW_INFO_TRACE_THIS("CKwConfServerSDUser::PullFromHolder, fileHandle="
                                   << aHandle << ",blockID=" << blockID << ",holder=" << holder->GetNodeID());
                if (KW_SUCCEEDED(holder->SendDataPullRqst(aHandle, blockID, 0))) {
                    return;
                }
            }
            holder->m_Owned.erase(std::make_pair(aHandle, blockID));
            aBlock->SetOwner(holder, FALSE);
        }
        if (!aFailWithout) {
            return;
        }
        const FMRetrieveList held = aBlock->GetRetrieves();
        aBlock->GetRetrieves().clear();
        for (const FMRetrieve& item : held) {
            KW_INFO_TRACE_THIS("CKwConfServerSDUser::PullFromHolder, no holder, fileHandle=" << aHandle
                                                                                             << ",blockID=" << blockID);
            if (item.m_userNode.Get()) {
                BlockRespFail(item.m_userNode.Get(), aHandle, blockID, KW_ERROR_NOT_FOUND);
            }
        }
    }

    // Pulls held for blocks of aHandle the store does not hold whole (or for *aBlockID only) get a failure and go.
    void DropHeld(DWORD aHandle, const DWORD* aBlockID)
    {
        const FMFileID& id = GetFileID(aHandle);
        if (id == FMFileID_None) {
            return;
        }
        // A copy: answering may let go of blocks.
        const FMBlockList blocks = IFileStore::Instance()->GetBlockList(id);
        for (const CKwComAutoPtr<IFMBlock>& block : blocks) {
            if (!block.Get() || block->IsComplete() || (aBlockID && block->GetBlockID() != *aBlockID)) {
                continue;
            }
            const FMRetrieveList held = block->GetRetrieves();
            block->GetRetrieves().clear();
            for (const FMRetrieve& item : held) {
                KW_INFO_TRACE_THIS("CKwConfServerSDUser::DropHeld, fileHandle=" << aHandle
                                                                                << ",blockID=" << block->GetBlockID());
                if (item.m_userNode.Get()) {
                    BlockRespFail(item.m_userNode.Get(), aHandle, block->GetBlockID(), KW_ERROR_NOT_FOUND);
                }
            }
        }
    }

    CKwComAutoPtr<IFMBlock> Block(DWORD aHandle, DWORD aBlockID, BOOL aCreate)
    {
        CKwComAutoPtr<IFMBlock> block;
        const FMFileID& id = GetFileID(aHandle);
        if (id == FMFileID_None) {
            return block;
        }
        IFMBlock* raw = NULL;
        IFileStore::Instance()->GetFileBlock(raw, id, aBlockID, aCreate);
        block.ParaOut() = raw;
        return block;
    }

    CKwAutoPtr<CKwConfServerSDSend> m_pSend;
    CQuenSID m_Participant;
    std::set<std::pair<DWORD, DWORD>> m_Owned; // (handle, block) it announced
    std::set<DWORD> m_Shared; // handles of the files it listed
};

CKwConfServerShareData::CKwConfServerShareData(CKwConfServer* aServer) : m_pServer(aServer) {}

CKwConfServerShareData::~CKwConfServerShareData()
{
    Clear();
}

void CKwConfServerShareData::OnShareData(CKwConfServerPeer* aPeer, const std::string& aConfID, const CQuenSID& aNodeID,
                                         const CQuenSvrShareData& aPdu)
{
    CKwMessageBlock* pData = aPdu.GetData();
    if (!pData) {
        KW_WARNING_TRACE("CKwConfServerShareData::OnShareData, no body, node=" << aNodeID);
        return;
    }
    CMeetingGroup& meeting = m_Groups[aConfID];
    if (!meeting.group.Get()) {
        meeting.group = new CSDGroup();
        meeting.group->SetGroupNodeID(SDServerNodeID);
        meeting.group->SetGroupInfo(CSDGroupInfo(aConfID.c_str(), 0, "", FALSE));
    }
    CKwAutoPtr<CKwConfServerSDUser>& user = meeting.users[aPeer];
    if (!user.Get()) {
        CKwAutoPtr<CKwConfServerSDSend> send(new CKwConfServerSDSend(m_pServer, aPeer, aNodeID));
        user = new CKwConfServerSDUser(send.Get(), meeting.group.Get(), aNodeID);
    }
    CKwAutoPtr<CKwConfServerSDUser> hold(user);
    hold->OnReceive(*pData, nullptr, nullptr);
    // A handler that dropped its participant (undecodable bytes before admission, a flooded queue) goes; the next
    // unit starts a new one.
    if (!hold->GetGroup()) {
        auto it = m_Groups.find(aConfID);
        if (it != m_Groups.end()) {
            it->second.users.erase(aPeer);
        }
        hold->Leave();
    }
}

void CKwConfServerShareData::OnPeerCanSend(CKwConfServerPeer* aPeer)
{
    std::vector<CKwAutoPtr<CKwConfServerSDUser>> users;
    for (auto& entry : m_Groups) {
        auto it = entry.second.users.find(aPeer);
        if (it != entry.second.users.end()) {
            users.push_back(it->second);
        }
    }
    for (CKwAutoPtr<CKwConfServerSDUser>& user : users) {
        user->OnSend(nullptr, nullptr);
    }
}

void CKwConfServerShareData::OnPeerLeft(CKwConfServerPeer* aPeer)
{
    for (auto& entry : m_Groups) {
        auto it = entry.second.users.find(aPeer);
        if (it == entry.second.users.end()) {
            continue;
        }
        CKwAutoPtr<CKwConfServerSDUser> user(it->second);
        entry.second.users.erase(it);
        user->Leave();
    }
}

void CKwConfServerShareData::OnMeetingEnded(const std::string& aConfID)
{
    auto it = m_Groups.find(aConfID);
    if (it == m_Groups.end()) {
        return;
    }
    CMeetingGroup meeting = it->second;
    m_Groups.erase(it);
    for (auto& user : meeting.users) {
        user.second->Leave();
    }
    if (meeting.group.Get()) {
        // The meeting's blocks leave the store with it.
        for (const tagFileInfo& info : meeting.group->GetFileInfos()) {
            IFMFile* removed = NULL;
            IFileStore::Instance()->RemoveFile(info.fileID, removed);
            if (removed) {
                removed->ReleaseReference();
            }
        }
        meeting.group->Destory();
    }
}

void CKwConfServerShareData::Clear()
{
    while (!m_Groups.empty()) {
        OnMeetingEnded(m_Groups.begin()->first);
    }
}

size_t CKwConfServerShareData::AdmittedCount(const std::string& aConfID) const
{
    auto it = m_Groups.find(aConfID);
    return it == m_Groups.end() || !it->second.group.Get() ? 0 : it->second.group->GetUserCount();
}
