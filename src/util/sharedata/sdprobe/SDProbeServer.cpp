// The server-double role of sdprobe: a shared-data server for the participants of a test, on the block store in
// serving mode. It admits nodes (21/22, or a scripted refusal), learns and relays file lists (23: clients learn the
// handles of other participants' files only that way; a late joiner gets all known entries after its admission), records holders (19), takes pushed blocks and confirms them
// (11/12), and answers pulls as the serving store says: the data in pieces, the addresses of up to three holders, or
// nothing yet. Every unit it gets is printed as an event.
//
//   sdprobe serve IP [--auth-result CODE]
// Prints "LISTEN IP PORT" once listening. Commands on standard input:
//   redirect NODE HANDLE BLOCK IP PORT HOLDER   name one holder of a block to a node (18)
//   confirms off|on   withhold the confirms (12) of complete pushes, or send the withheld ones in order and go on
//                     confirming (-> CONFIRMS 0|1); a withheld confirm of an aborted push is dropped
//   refuse HANDLE BLOCK COUNT   refuse (16, 10009) the next COUNT pulls of a block (-> REFUSING h b count)
//   quit
// Events: AUTH n ip port p2p | FILES n h | OWN n h b own | PUSH n h b pos len | PUSHED h b len sha256 | PULL n h b pri |
// SERVED n h b | REDIRECTED n h b count | REFUSED n h b | PUSHABORT n h b file | PULLABORT n h b |
// NODEINFO n node code | GONE n (n: the node number of the sender).
#include <list>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "IFileStore.h"
#include "KwConnectionManager.h"
#include "KwInetAddr.h"
#include "KwNetworkInterface.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformWinsock.h"
#include "KwThreadManager.h"
#include "SDLineInput.h"
#include "SDPdu.h"
#include "SDProbeCommon.h"

namespace {

// CServerDouble owns the participants and the handle table, and CNode wraps one connection and its
// send queue. Bytes come in through CNode::OnReceive, are decoded and go to CServerDouble::Handle,
// which changes the block store and then runs Process to answer the pulls waiting for that block.
// Answers go back through CNode::SendPdu. Neither class takes a lock, so transport callbacks and
// commands must run on the thread that pumps.
class CServerDouble;

// One connected participant as the serving store sees it.
class CNode : public ISDUser, public IKwTransportSink
{
public:
    // The count starts at zero, so a new node must go straight into a CKwAutoPtr, whose reference
    // keeps it alive. The owner is a plain pointer and has to outlive the node.
    CNode(CServerDouble* aOwner, IKwTransport* aTrpt) : m_pOwner(aOwner), m_transport(aTrpt) {}

    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override
    {
        // The count is copied before the delete, because the member is gone once the object has
        // deleted itself. It is a plain int, so references may not be taken or dropped from
        // several threads at once.
        const DWORD left = --m_nRefs;
        if (left == 0)
            delete this;
        return left;
    }
    const CQuenSID& GetNodeID() override { return m_id; }
    // Queues the unit and tries to send at once. KW_OK means that the unit was encoded and queued,
    // not that it has left; the caller may release its unit right after the call.
    int SendPdu(CSDPduBase* aPdu) override
    {
        CKwMessageBlock mb(aPdu->GetLength());
        if (aPdu->Encode(mb) != 0)
            return KW_ERROR_FAILURE;
        // The encoded block is local to this call, while the queue may hold the message until a
        // later OnSend, so a duplicate is queued. The queue owns it until Flush or Close destroys
        // it.
        CKwMessageBlock* dup = mb.DuplicateChained();
        if (!dup)
            return KW_ERROR_OUT_OF_MEMORY;
        m_queue.push_back(dup);
        Flush();
        return KW_OK;
    }
    BOOL IsP2P() override { return m_bP2P; }
    BOOL IsPublicAddress() override { return m_bPublic; }
    BOOL IsAuthed() override { return m_bAuthed; }
    DWORD GetExtIP() override { return m_extIP; }
    const TransportAddress& GetAddress() override { return m_addr; }

    void OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter*) override;
    void OnSend(IKwTransport*, CKwTransportParameter*) override { Flush(); }
    void OnDisconnect(int aReason, IKwTransport*) override;

    // Sends what waits while the transport takes it.
    void Flush()
    {
        while (!m_queue.empty() && m_transport.Get()) {
            // When the transport refuses a message, it stays at the head of the queue and OnSend
            // tries it again. Nothing overtakes it, so the pieces of a block and the units around
            // them keep their order.
            if (m_transport->SendData(*m_queue.front(), NULL) != 0)
                return;
            // The message is destroyed here after a successful send, so the transport is not
            // expected to take it over.
            m_queue.front()->DestroyChained();
            m_queue.pop_front();
        }
    }
    // Drops what was not sent and ends the connection. A second call does nothing, since by then
    // the queue is empty and the transport is null.
    void Close()
    {
        for (CKwMessageBlock* mb : m_queue)
            mb->DestroyChained();
        m_queue.clear();
        if (m_transport.Get())
            m_transport->Disconnect(0);
        m_transport = NULL;
    }
    // Gives the node number used in events. It comes from the id in the authentication request, so
    // before that request it is the value of a default id.
    std::string Name() const { return std::to_string(m_id.GetNodeSequence()); }

    CServerDouble* m_pOwner;
    CKwAutoPtr<IKwTransport> m_transport;
    std::list<CKwMessageBlock*> m_queue;
    int m_nRefs = 0;
    CQuenSID m_id;
    CKwString m_group;
    TransportAddress m_addr;
    BOOL m_bP2P = FALSE;
    BOOL m_bPublic = FALSE;
    BOOL m_bAuthed = FALSE;
    DWORD m_extIP = 0;
    // Mirrors what was reported to the store with SetOwner, so that a repeated announcement is not
    // counted twice and Forget can take back exactly these entries.
    std::set<std::pair<DWORD, DWORD>> m_owned; // (handle, block) it announced
};

class CServerDouble : public IKwAcceptorConnectorSink
{
public:
    explicit CServerDouble(int aAuthResult) : m_nAuthResult(aAuthResult) {}

    // Returns the port it listens on, or 0 when no acceptor could be created or all 50 tries
    // failed. The caller has to learn the port from the result, as it is picked at random.
    WORD Listen(const std::string& aIP)
    {
        IKwAcceptor* raw = NULL;
        if (CKwConnectionManager::Instance()->CreateConnectionServer(0x32000001, raw) != 0 || !raw)
            return 0;
        // ParaOut() stores the raw pointer as it is, so the reference that came with it passes to
        // the smart pointer and no ReleaseReference follows.
        m_acceptor.ParaOut() = raw;
        // Seeding from the random device gives each run its own sequence of ports, so test servers
        // running side by side seldom try the same one. A port that is taken just costs one of the
        // tries.
        std::mt19937 generator{std::random_device{}()};
        std::uniform_int_distribution<int> ports(20000, 32767);
        for (int i = 0; i < 50; ++i) {
            const WORD port = (WORD)ports(generator);
            if (m_acceptor->StartListen(this, CKwInetAddr(aIP.c_str(), port)) == 0)
                return port;
        }
        return 0;
    }
    // Stops listening first, so that no participant joins while the present ones are being
    // forgotten.
    void Stop()
    {
        if (m_acceptor.Get())
            m_acceptor->StopListen(0);
        m_acceptor = NULL;
        // Forget removes the node from m_nodes, which would invalidate an iterator over that list,
        // so the loop walks a copy. The copy also keeps the nodes alive meanwhile.
        std::list<CKwAutoPtr<CNode>> nodes = m_nodes;
        for (CKwAutoPtr<CNode>& node : nodes)
            Forget(node.Get());
        m_nodes.clear();
    }

    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId*) override
    {
        if (aReason != 0 || !aTrpt)
            return;
        // This reference covers the node until it is in m_nodes. If Open fails, the node is freed
        // on return and was never listed.
        CKwAutoPtr<CNode> node(new CNode(this, aTrpt));
        CKwInetAddr peer;
        aTrpt->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &peer);
        // The address as seen from this end, in network byte order as inet_addr gives it. The
        // authentication case compares it with the address the node claims, so it has to be set
        // before any unit is handled.
        node->m_extIP = (DWORD)inet_addr(peer.GetIpDisplayName().c_str());
        if (aTrpt->Open(node.Get()) != 0) {
            aTrpt->Disconnect(KW_ERROR_NETWORK_SOCKET_ERROR); // not opened: the peer is turned away
            return;
        }
        m_nodes.push_back(node);
    }

    void Handle(CNode* aNode, CSDPduBase* aPdu);
    // A node that went: it holds nothing and waits for nothing any more.
    void Forget(CNode* aNode)
    {
        // The lists changed below may hold the last other references to the node, so this one
        // keeps it alive to the end of the call.
        CKwAutoPtr<CNode> hold(aNode);
        for (const std::pair<DWORD, DWORD>& owned : aNode->m_owned) {
            // Looks the block up without creating it, since there is no owner to remove from a
            // block the store does not have.
            CKwComAutoPtr<IFMBlock> block = GetBlock(owned.first, owned.second, FALSE);
            if (block.Get())
                block->SetOwner(aNode, FALSE);
        }
        aNode->m_owned.clear();
        // Nothing records which blocks a node has asked for, so its pulls are cancelled on every
        // block of every known file. A pull left behind would make Process answer a node that is
        // gone.
        for (auto& file : m_h2f) {
            const FMBlockList blocks = IFileStore::Instance()->GetBlockList(file.second);
            for (const CKwComAutoPtr<IFMBlock>& block : blocks)
                if (block.Get())
                    block->CancelRetrieve(aNode);
        }
        // A withheld entry holds a reference to its node, so leaving it would keep the node alive
        // and send it a confirm at the next "confirms on".
        m_withheld.remove_if([aNode](const Withheld& aEntry) { return aEntry.m_node.Get() == aNode; });
        aNode->Close();
        m_nodes.remove_if([aNode](const CKwAutoPtr<CNode>& aEntry) { return aEntry.Get() == aNode; });
    }

    // Runs one line of the test script and returns false for "quit" alone. An unknown verb or an
    // empty line is ignored without an event.
    bool Command(const std::string& aLine)
    {
        std::istringstream in(aLine);
        std::string verb;
        in >> verb;
        if (verb == "quit")
            return false;
        if (verb == "confirms") {
            std::string how;
            in >> how;
            // Any word other than "on" switches the confirms off.
            m_bConfirm = how == "on";
            if (m_bConfirm) {
                // The confirms go out in the order in which the pushes were completed, and the
                // list is cleared afterwards, so that a later "confirms on" does not send them
                // again.
                for (const Withheld& entry : m_withheld) {
                    CSDDataPushConfirm confirm(entry.m_node->m_id, entry.m_handle, entry.m_block, 0);
                    entry.m_node->SendPdu(&confirm);
                }
                m_withheld.clear();
            }
            SdProbeSay("CONFIRMS " + std::to_string(m_bConfirm));
        } else if (verb == "refuse") {
            DWORD handle = 0, block = 0, count = 0;
            in >> handle >> block >> count;
            // The new count replaces what was left of an earlier one, so a count of 0 ends the
            // refusals for that block.
            m_refusals[std::make_pair(handle, block)] = count;
            SdProbeSay("REFUSING " + std::to_string(handle) + " " + std::to_string(block) + " " +
                       std::to_string(count));
        } else if (verb == "redirect") {
            DWORD node = 0, handle = 0, block = 0, port = 0, holder = 0;
            std::string ip;
            in >> node >> handle >> block >> ip >> port >> holder;
            SDDataAddressItem item;
            // The item is a transport address with a node id added. The cast assigns just the
            // address part, and the id of the holder is set separately below.
            static_cast<TransportAddress&>(item) = TransportAddress(ip.c_str(), (WORD)port, TRANSPORT_TYPE_TCP);
            item.m_nodeID = CQuenSID(CQuenSID::SID_TYPE_2, 1, holder, 0, 0);
            // The notice is sent without asking the store, so a test can name a holder the store
            // knows nothing about. If no connected node has this number, nothing is sent, and no
            // event is printed either way.
            for (CKwAutoPtr<CNode>& entry : m_nodes) {
                if (entry->m_id.GetNodeSequence() == node) {
                    CSDDataInfoNotify notify(entry->m_id, handle, block, 1, &item);
                    entry->SendPdu(&notify);
                }
            }
        }
        return true;
    }

private:
    // Finds a block by file handle. The result is empty when the handle was never announced by a
    // file list, even with aCreate set, because the store keys blocks by file id and a handle
    // alone does not give one.
    CKwComAutoPtr<IFMBlock> GetBlock(DWORD aHandle, DWORD aBlockID, BOOL aCreate)
    {
        CKwComAutoPtr<IFMBlock> block;
        auto it = m_h2f.find(aHandle);
        if (it == m_h2f.end())
            return block;
        IFMBlock* raw = NULL;
        IFileStore::Instance()->GetFileBlock(raw, it->second, aBlockID, aCreate);
        block.ParaOut() = raw;
        return block;
    }
    // Serves what waits for a block, as the serving store says.
    void Process(IFMBlock* aBlock, DWORD aHandle);
    void Serve(CNode* aTo, IFMBlock* aBlock, DWORD aHandle);

    // A confirm not sent yet ("confirms off").
    struct Withheld
    {
        CKwAutoPtr<CNode> m_node;
        DWORD m_handle;
        DWORD m_block;
    };

    int m_nAuthResult;
    bool m_bConfirm = true;
    std::list<Withheld> m_withheld;
    // Counts down to 0 in the pull case; an entry at 0 stays in the map and refuses nothing.
    std::map<std::pair<DWORD, DWORD>, DWORD> m_refusals; // (handle, block): pulls still to refuse
    CKwAutoPtr<IKwAcceptor> m_acceptor;
    std::list<CKwAutoPtr<CNode>> m_nodes;
    // Maps a file handle to the file id under which the store keeps its blocks. It is filled from
    // file lists alone, so pushes, pulls and holder notices for a handle have no effect on the
    // store until its list has come.
    std::map<DWORD, FMFileID> m_h2f;
    SDFileInfoList m_files; // every entry learnt, in order
};

void CNode::OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter*)
{
    // Handling the unit may lead to Forget, which drops the node from the owner's list; this
    // reference keeps the object valid until the call returns.
    CKwAutoPtr<CNode> hold(this);
    CSDPduBase* pdu = NULL;
    // A unit that cannot be decoded is reported and skipped, and the connection stays open. A
    // decoded unit comes with a reference, which is released after Handle.
    if (CSDPduBase::DecodePdu(aData, pdu) != 0 || !pdu) {
        SdProbeSay("UNDECODABLE " + Name());
        return;
    }
    m_pOwner->Handle(this, pdu);
    pdu->ReleaseReference();
}

void CNode::OnDisconnect(int, IKwTransport*)
{
    CKwAutoPtr<CNode> hold(this);
    SdProbeSay("GONE " + Name());
    // Cleared before Forget, so that Close does not call Disconnect on a connection that has
    // already ended.
    m_transport = NULL;
    m_pOwner->Forget(this);
}

// Sends a whole block to one node as a run of pieces, each carrying the total length and its own
// position. If a read fails, it stops without the SERVED event, although earlier pieces may
// already be queued.
void CServerDouble::Serve(CNode* aTo, IFMBlock* aBlock, DWORD aHandle)
{
    const DWORD total = aBlock->GetBlockLen();
    for (DWORD pos = 0; pos < total;) {
        const DWORD left = total - pos;
        // A rest of up to 6144 bytes goes as one piece, otherwise 4096 are cut off, so a longer
        // block never ends in a tiny piece. With 10000 bytes, the first piece has 4096 and the
        // rest of 5904 goes whole; with 12288 there are three pieces of 4096.
        const DWORD len = left <= 6144 ? left : 4096;
        CKwMessageBlock* data = NULL;
        if (aBlock->ReadData(pos, len, data) != 0 || !data)
            return;
        CSDDataPullRspn piece(aTo->m_id, aHandle, aBlock->GetBlockID(), total, pos, *data);
        data->DestroyChained();
        aTo->SendPdu(&piece);
        pos += len;
    }
    SdProbeSay("SERVED " + aTo->Name() + " " + std::to_string(aHandle) + " " + std::to_string(aBlock->GetBlockID()));
}

// Goes through all pulls waiting for a block and removes the answered ones. It must run after each
// change that could let a pull be answered: a new holder, a completed push or a new pull.
void CServerDouble::Process(IFMBlock* aBlock, DWORD aHandle)
{
    FMRetrieveList& list = aBlock->GetRetrieves();
    for (auto it = list.begin(); it != list.end();) {
        // The cast holds because the pull case adds CNode objects and nothing else to these lists.
        CNode* node = static_cast<CNode*>(it->m_userNode.Get());
        bool done = false;
        // The store decides for each pull: 1 means send the data, 2 means name holders, and with
        // any other value the pull stays in the list until the next call.
        switch (aBlock->CheckRetrieve(*it)) {
        case 1:
            Serve(node, aBlock, aHandle);
            done = true;
            break;
        case 2: {
            SDDataAddressItem items[3];
            // Goes in as the room in items and comes back as the number of addresses filled in.
            WORD count = 3;
            aBlock->GetOwnerAddresses(*it, count, items);
            if (count > 0) {
                CSDDataInfoNotify notify(node->m_id, aHandle, aBlock->GetBlockID(), count, items);
                node->SendPdu(&notify);
                SdProbeSay("REDIRECTED " + node->Name() + " " + std::to_string(aHandle) + " " +
                           std::to_string(aBlock->GetBlockID()) + " " + std::to_string(count));
                // When the store has no holder to name, the server sends the data itself if it has
                // the whole block. If it has not, the pull is neither answered nor removed and
                // waits for a push or a holder.
                done = true;
            } else if (aBlock->IsComplete()) {
                Serve(node, aBlock, aHandle);
                done = true;
            }
            break;
        }
        default:
            break;
        }
        it = done ? list.erase(it) : std::next(it);
    }
}

void CServerDouble::Handle(CNode* aNode, CSDPduBase* aPdu)
{
    // Taken before the authentication case stores the node's id, which is why that case calls
    // Name() again for its event.
    const std::string n = aNode->Name();
    // Authentication is handled in a switch of its own, ahead of the admission check, because it
    // is the one request a node may make before it is admitted.
    switch (aPdu->GetType()) {
    case SD_PDU_NODE_AUTH_RQST: {
        CSDNodeAuthRqst* rqst = static_cast<CSDNodeAuthRqst*>(aPdu);
        aNode->m_id = rqst->GetNodeID();
        aNode->m_group = rqst->GetGroupInfo().m_groupID;
        aNode->m_addr = rqst->GetLocalAddress();
        aNode->m_bP2P = rqst->IsSupportP2P();
        // The node counts as public when the address it gives as its own is the one its connection
        // comes from; behind address translation the two differ.
        aNode->m_bPublic = !aNode->m_addr.strIP.empty() && inet_addr(aNode->m_addr.strIP.c_str()) == aNode->m_extIP;
        aNode->m_bAuthed = m_nAuthResult == 0;
        SdProbeSay("AUTH " + aNode->Name() + " " + std::string(aNode->m_addr.strIP) + " " +
                   std::to_string(aNode->m_addr.nPort) + " " + std::to_string(aNode->m_bP2P));
        // The answer goes out for a refusal too, and the server leaves the connection open. It
        // also tells the node the address it was seen with; the port is 0.
        CSDNodeAuthRspn rspn(
            SDServerNodeID, aNode->m_group, m_nAuthResult,
            TransportAddress(CKwInetAddr::IpAddr4BytesToString(aNode->m_extIP).c_str(), 0, TRANSPORT_TYPE_TCP));
        aNode->SendPdu(&rspn);
        // A late joiner learns the files shared so far the same way as the others did.
        if (aNode->m_bAuthed && !m_files.empty()) {
            CSDFileInfoUpdate known(SDServerNodeID, m_files);
            aNode->SendPdu(&known);
        }
        return;
    }
    default:
        break;
    }
    // Other units from a node that is not admitted are reported and dropped without an answer, so
    // they cannot change files, holders or blocks.
    if (!aNode->m_bAuthed) {
        SdProbeSay("UNAUTHED " + n + " " + std::to_string(aPdu->GetType()));
        return;
    }
    switch (aPdu->GetType()) {
    case SD_PDU_FILE_INFO_UPDATE: {
        CSDFileInfoUpdate* update = static_cast<CSDFileInfoUpdate*>(aPdu);
        for (const tagFileInfo& info : update->GetFileInfos()) {
            // Tested before the map is written below, since afterwards every handle would look
            // known. This keeps a file that is announced again from being listed twice for late
            // joiners.
            if (!m_h2f.count(info.fileHandle))
                m_files.push_back(info);
            m_h2f[info.fileHandle] = info.fileID;
            SdProbeSay("FILES " + n + " " + std::to_string(info.fileHandle));
        }
        // The list is passed on under the server's id to the other admitted nodes. The sender does
        // not get its own list back.
        CSDFileInfoUpdate relay(SDServerNodeID, update->GetFileInfos());
        for (CKwAutoPtr<CNode>& other : m_nodes)
            if (other.Get() != aNode && other->m_bAuthed)
                other->SendPdu(&relay);
        break;
    }
    case SD_PDU_DATA_OWNN_NOTIFY: {
        CSDDataOwnnNotify* own = static_cast<CSDDataOwnnNotify*>(aPdu);
        for (DWORD i = 0; i < own->GetNumberBlock(); ++i) {
            DWORD id = 0;
            own->GetBlockID(i, id);
            CKwComAutoPtr<IFMBlock> block = GetBlock(own->GetFileHandle(), id, TRUE);
            if (!block.Get())
                continue;
            const auto key = std::make_pair(own->GetFileHandle(), id);
            // SetOwner is called just when the state changes. If a node announces a block twice
            // and withdraws it once, the store sees one TRUE and one FALSE.
            if (own->isOwnData() && !aNode->m_owned.count(key)) {
                aNode->m_owned.insert(key);
                block->SetOwner(aNode, TRUE);
            } else if (!own->isOwnData() && aNode->m_owned.count(key)) {
                aNode->m_owned.erase(key);
                block->SetOwner(aNode, FALSE);
            }
            SdProbeSay("OWN " + n + " " + std::to_string(own->GetFileHandle()) + " " + std::to_string(id) + " " +
                       std::to_string(own->isOwnData()));
            // A new holder can turn a waiting pull into a redirect, so the pulls of this block are
            // looked at again.
            Process(block.Get(), own->GetFileHandle());
        }
        break;
    }
    case SD_PDU_DATA_PUSH: {
        CSDDataPush* push = static_cast<CSDDataPush*>(aPdu);
        SdProbeSay("PUSH " + n + " " + std::to_string(push->GetFileHandle()) + " " +
                   std::to_string(push->GetBlockID()) + " " + std::to_string(push->GetDataPos()) + " " +
                   std::to_string(push->GetDataLen()));
        CKwComAutoPtr<IFMBlock> block = GetBlock(push->GetFileHandle(), push->GetBlockID(), TRUE);
        CKwMessageBlock empty(0);
        // For an unknown handle or a piece the store rejects, the PUSH event is all that happens;
        // the sender gets no answer.
        if (!block.Get() ||
            block->WriteData(push->GetBlockLen(), push->GetDataPos(), push->GetData() ? *push->GetData() : empty) != 0)
            break;
        // Being complete is not enough: the piece must also reach the end of the block. With 10000
        // bytes pushed as 4096 and 5904, the second piece gives 4096 + 5904 = 10000 and is
        // confirmed. If a complete block is pushed again and the store accepts it, its first piece
        // does not set off a confirm, its last one does.
        if (!block->IsComplete() || push->GetDataPos() + push->GetDataLen() != push->GetBlockLen())
            break;
        CKwMessageBlock* data = NULL;
        std::string bytes;
        // If the block cannot be read back, bytes stays empty and the event shows length 0 with
        // the digest of no data.
        if (block->ReadData(0, block->GetBlockLen(), data) == 0 && data) {
            bytes = data->FlattenChained();
            data->DestroyChained();
        }
        SdProbeSay("PUSHED " + std::to_string(push->GetFileHandle()) + " " + std::to_string(push->GetBlockID()) + " " +
                   std::to_string(bytes.size()) + " " + SdProbeSha256Hex(bytes));
        if (m_bConfirm) {
            CSDDataPushConfirm confirm(aNode->m_id, push->GetFileHandle(), push->GetBlockID(), 0);
            aNode->SendPdu(&confirm);
        } else {
            m_withheld.push_back(Withheld{CKwAutoPtr<CNode>(aNode), push->GetFileHandle(), push->GetBlockID()});
        }
        // Runs whether or not the confirm was withheld, so "confirms off" delays the pusher alone
        // and not the nodes waiting for the block.
        Process(block.Get(), push->GetFileHandle());
        break;
    }
    case SD_PDU_DATA_PUSH_ABORT: {
        CSDDataPushAbort* abort = static_cast<CSDDataPushAbort*>(aPdu);
        SdProbeSay("PUSHABORT " + n + " " + std::to_string(abort->GetFileHandle()) + " " +
                   std::to_string(abort->GetBlockID()) + " " + std::to_string(abort->IsFileAbort()));
        // An abort of the whole file drops this node's withheld confirms for every block of the
        // handle, otherwise just the one for the named block. Entries of other nodes stay, and so
        // does the data already stored.
        m_withheld.remove_if([&](const Withheld& aEntry) {
            return aEntry.m_node.Get() == aNode && aEntry.m_handle == abort->GetFileHandle() &&
                   (abort->IsFileAbort() || aEntry.m_block == abort->GetBlockID());
        });
        break;
    }
    case SD_PDU_DATA_PULL_RQST: {
        CSDDataPullRqst* rqst = static_cast<CSDDataPullRqst*>(aPdu);
        SdProbeSay("PULL " + n + " " + std::to_string(rqst->GetFileHandle()) + " " +
                   std::to_string(rqst->GetBlockID()) + " " + std::to_string((int)rqst->GetRqstPri()));
        // Scripted refusals come before the store is asked, so they work for blocks it has and for
        // unknown handles. With a count of 2, two pulls from whichever nodes are refused and the
        // third is handled normally.
        auto refusal = m_refusals.find(std::make_pair(rqst->GetFileHandle(), rqst->GetBlockID()));
        if (refusal != m_refusals.end() && refusal->second > 0) {
            --refusal->second;
            CSDDataPullRspnFail fail(aNode->m_id, rqst->GetFileHandle(), rqst->GetBlockID(), KW_ERROR_NOT_AVAILABLE);
            aNode->SendPdu(&fail);
            SdProbeSay("REFUSED " + n + " " + std::to_string(rqst->GetFileHandle()) + " " +
                       std::to_string(rqst->GetBlockID()));
            break;
        }
        CKwComAutoPtr<IFMBlock> block = GetBlock(rqst->GetFileHandle(), rqst->GetBlockID(), TRUE);
        // An unknown handle is answered with a failure at once rather than left waiting. No
        // REFUSED event is printed, which tells this case from a scripted refusal.
        if (!block.Get()) {
            CSDDataPullRspnFail fail(aNode->m_id, rqst->GetFileHandle(), rqst->GetBlockID(), KW_ERROR_NOT_FOUND);
            aNode->SendPdu(&fail);
            break;
        }
        // The pull is queued first and then judged with the others waiting for the block, so
        // Process is the one place where pulls are answered from the store. If nothing can be
        // given yet, it simply stays queued.
        block->AddRetrieve(aNode, (int)rqst->GetRqstPri(), 0);
        Process(block.Get(), rqst->GetFileHandle());
        break;
    }
    case SD_PDU_DATA_PULL_ABORT: {
        CSDDataPullAbort* abort = static_cast<CSDDataPullAbort*>(aPdu);
        SdProbeSay("PULLABORT " + n + " " + std::to_string(abort->GetFileHandle()) + " " +
                   std::to_string(abort->GetBlockID()));
        // Does not create the block, as one the store does not have cannot have a waiting pull.
        CKwComAutoPtr<IFMBlock> block = GetBlock(abort->GetFileHandle(), abort->GetBlockID(), FALSE);
        if (block.Get())
            block->CancelRetrieve(aNode);
        break;
    }
    case SD_PDU_NODE_INFO_UPDATE: {
        CSDNodeInfoUpdate* info = static_cast<CSDNodeInfoUpdate*>(aPdu);
        SdProbeSay("NODEINFO " + n + " " + std::to_string(info->GetUpdateID().GetNodeSequence()) + " " +
                   std::to_string((int)info->GetP2PStatus()));
        break;
    }
    default:
        SdProbeSay("UNIT " + n + " " + std::to_string(aPdu->GetType()));
        break;
    }
}

} // namespace

// Runs the server until "quit" or the end of input. Returns 2 when the address is missing, 1 when
// no port could be opened and 0 otherwise.
int SdProbeServe(int aArgc, char** aArgv)
{
    if (aArgc < 3)
        return 2;
    const std::string ip = aArgv[2];
    int authResult = 0;
    // The option counts only with a value after it, and the last one given wins. Text that is not
    // a number gives 0, which admits the nodes.
    for (int i = 3; i + 1 < aArgc; ++i)
        if (std::string(aArgv[i]) == "--auth-result")
            authResult = atoi(aArgv[i + 1]);
    CKwThreadManager::Instance();
    // The store is opened with TRUE as its last argument, unlike in the probe role, which passes
    // FALSE and only collects blocks.
    IFileStore::Instance()->Initialize("", 1, TRUE);
    {
        // The inner scope destroys the server, and with it its references to nodes, before the
        // store is shut down below.
        CServerDouble server(authResult);
        const WORD port = server.Listen(ip);
        if (port == 0) {
            SdProbeSay("FAILED listen");
            return 1;
        }
        SdProbeSay("LISTEN " + ip + " " + std::to_string(port));
        CSDLineInput input;
        for (;;) {
            // Network callbacks run inside this pump, and commands are taken between two pumps, so
            // the two never overlap. A command waits about 5 ms at most while the loop is idle.
            KwPlatformPumpFor(5);
            std::string line;
            bool ended = false;
            bool go = true;
            // Takes every line that has come before pumping again. Next sets ended only when the
            // queue is empty too, so commands sent just before the input closes are still carried
            // out.
            while (go && input.Next(line, ended))
                go = server.Command(line);
            if (!go || ended)
                break;
        }
        server.Stop();
    }
    IFileStore::Instance()->UnInitialize();
    // A last short pump gives work still queued for this thread a chance to run before the process
    // ends.
    KwPlatformPumpFor(50);
    return 0;
}
