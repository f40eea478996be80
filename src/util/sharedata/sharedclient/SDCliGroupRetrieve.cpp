// Block retrieval of the client group: one retrieve per asked-for block, the 100 ms pump that starts pulls and
// delivers complete blocks, the choice between a holder and the server, the end of a pull, and cancellation.
#include <string>
#include <vector>

#include "KwDebug.h"
#include "KwLog.h"
#include "SDCliGroup.h"
#include "SDCliSvrImitate.h"
#include "SDCliUser.h"

CliRetrieve* CSDCliGroup::FindRetrieve(IFMBlock* aBlock) const
{
    auto found = m_blockRetrieves.find(aBlock);
    return found == m_blockRetrieves.end() ? NULL : found->second.Get();
}

// Looks up without adding an entry, so asking for an unknown handle leaves the table as it was;
// CountersOf below does add one.
CliPullCounters CSDCliGroup::GetPullCounters(DWORD aFileHandle) const
{
    auto found = m_file2pullsvrnm.find(aFileHandle);
    return found == m_file2pullsvrnm.end() ? CliPullCounters() : found->second;
}

CliPullCounters& CSDCliGroup::CountersOf(DWORD aFileHandle)
{
    // The first use of a handle makes an entry with both counters at 0. Later insertions into a
    // std::map do not move it, so callers may keep the reference while other files are added, but
    // not after the table is cleared.
    return m_file2pullsvrnm[aFileHandle];
}

// Only records the wish. The pull, or the delivery of a block already complete, begins in a later
// OnTimer_Retrieve, so the sink is not called from inside this function.
int CSDCliGroup::RetrieveBlock(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aPriority)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::RetrieveBlock, fileId=" << aFileHandle << ", blockId=" << aBlockID
                                                             << ", pri=" << aPriority << ",userId=" << aUser);
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return KW_ERROR_NOT_CONNECTED;
    }
    CKwComAutoPtr<IFMBlock> block;
    int ret = GetBlockOf(aFileHandle, aBlockID, TRUE, block);
    if (KW_FAILED(ret)) {
        KW_WARNING_TRACE_THIS("CSDCliGroup::RetrieveBlock, GetFileBlock failed: " << ret << ",fileId=" << aFileHandle
                                                                                  << ",blockId=" << aBlockID);
        return ret;
    }
    // The lookup adds an empty slot for a block not asked for yet, and it is filled at once. Later
    // requesters join the same retrieve, so one pull serves them all. A more urgent request does
    // not restart a pull under way; it counts the next time StartPull chooses a source.
    CKwComAutoPtr<CliRetrieve>& retrieve = m_blockRetrieves[block.Get()];
    if (!retrieve.Get())
        retrieve = new CliRetrieve(block.Get(), aFileHandle);
    retrieve->AddRequester(aUser, (int)aPriority);
    return KW_OK;
}

void CSDCliGroup::OnTimer_Retrieve()
{
    // A snapshot: a delivery calls the sink, which may ask for or cancel blocks.
    std::vector<std::pair<IFMBlock*, CKwComAutoPtr<CliRetrieve>>> walk(m_blockRetrieves.begin(),
                                                                       m_blockRetrieves.end());
    for (auto& entry : walk) {
        CliRetrieve* retrieve = entry.second.Get();
        auto still = m_blockRetrieves.find(entry.first);
        // Skips what an earlier delivery in this walk has cancelled. Comparing the retrieve as
        // well catches a block that was cancelled and asked for again: the snapshot still holds
        // the old retrieve, so the new one has another address.
        if (still == m_blockRetrieves.end() || still->second.Get() != retrieve)
            continue;
        if (!(retrieve && retrieve->GetFMBlock())) {
            KW_ASSERTE(retrieve && retrieve->GetFMBlock());
            continue;
        }
        switch (retrieve->GetStatus()) {
        case CliRetrieve::STATUS_WAITING:
            StartPull(retrieve);
            break;
        case CliRetrieve::STATUS_COMPLETE:
            // Erased before the delivery, so a sink that asks for the same block again gets a new
            // retrieve instead of joining one whose requesters are being emptied. The snapshot
            // keeps this one alive.
            m_blockRetrieves.erase(still);
            RetrieveBlockConfirm(retrieve);
            break;
        default:
            break;
        }
    }
}

// Chooses the source of one waiting retrieve. Priority 0 goes straight to the server; the others
// try the block's owner first and fall back to the server when it has none that can be asked. A
// retrieve that finds no source stays waiting and is tried again at the next tick.
void CSDCliGroup::StartPull(CliRetrieve* aRetrieve)
{
    CKwComAutoPtr<CliRetrieve> hold(aRetrieve);
    IFMBlock* block = aRetrieve->GetFMBlock();
    CliPullCounters& counters = CountersOf(aRetrieve->GetFileHandle());
    if (aRetrieve->GetPriority() != 0) {
        // Holders are the peers this group made or accepted; anything else the store names is not asked.
        CSDCliUser* owner = dynamic_cast<CSDCliUser*>(block->GetOwner());
        if (owner) {
            CKwAutoPtr<CSDCliUser> peer(owner);
            peer->RetrieveaBlock(aRetrieve);
            // Remembers which peer pulls the block, so that OnDataPullResult and
            // CancelRemoteRetrieve can find it, and keeps that peer alive meanwhile. Such a pull
            // takes no server slot.
            m_p2ppulls[block] = peer;
            aRetrieve->SetStatus(CliRetrieve::STATUS_PULL_PEER, counters);
            return;
        }
    }
    if (!m_sdsvrImitate.Get())
        return;
    // Each class has its own limit per file: with o at 2 and u at 1, a retrieve of priority 2 has
    // to wait while one of priority 0 still starts and brings u to 2.
    const BYTE inClass = aRetrieve->GetPriority() == 0 ? counters.u : counters.o;
    if (inClass >= SD_MAX_SERVER_PULLS)
        return;
    CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
    // The slot is counted only once the request went out; after a failure the retrieve is still
    // waiting.
    if (KW_SUCCEEDED(server->RetrieveaBlock(aRetrieve)))
        aRetrieve->SetStatus(CliRetrieve::STATUS_PULL_SERVER, counters);
}

// Ends a pull, from a peer or from the server, but delivers nothing: success marks the retrieve
// complete for a later tick to hand out, and any other result sets it back to waiting so that a
// source is chosen anew. A result for a block no longer wanted is dropped.
void CSDCliGroup::OnDataPullResult(IFMBlock* aBlock, int aResult, CSDUser* aUser)
{
    if (!(aBlock && aUser)) {
        KW_ASSERTE(aBlock && aUser);
        return;
    }
    auto found = m_blockRetrieves.find(aBlock);
    if (found == m_blockRetrieves.end()) {
        KW_WARNING_TRACE_THIS("CSDCliGroup::OnDataPullResult, get retrieve null! fmBlock=" << (const void*)aBlock);
        return;
    }
    CKwComAutoPtr<CliRetrieve> retrieve(found->second);
    CliPullCounters& counters = CountersOf(retrieve->GetFileHandle());
    // A redirect differs only in its trace; below it is treated like any other result that is not
    // KW_OK.
    if (aResult == KW_ERROR_WOULD_BLOCK) {
        KW_INFO_TRACE_THIS("CSDCliGroup::OnDataPullResult, fileId="
                           << retrieve->GetFileHandle() << ",blockID=" << aBlock->GetBlockID()
                           << ", redirect... pullsvr.u=" << (int)counters.u << ",pullsvr.o=" << (int)counters.o);
    } else {
        KW_INFO_TRACE_THIS("CSDCliGroup::OnDataPullResult, fileId="
                           << retrieve->GetFileHandle() << ",blockID=" << aBlock->GetBlockID() << ",aResult=" << aResult
                           << ",userID=" << aUser->GetNodeID() << ",pullsvr.u=" << (int)counters.u
                           << ",pullsvr.o=" << (int)counters.o);
    }
    if (retrieve->GetStatus() == CliRetrieve::STATUS_PULL_PEER) {
        auto pulling = m_p2ppulls.find(aBlock);
        if (pulling != m_p2ppulls.end()) {
            // The erase drops the table's reference while the peer is still needed below.
            CKwAutoPtr<CSDCliUser> peer(pulling->second);
            m_p2ppulls.erase(pulling);
            peer->DropRetrieve(retrieve.Get(), FALSE);
            // A holder that failed is not taken for one again.
            if (aResult != KW_OK)
                aBlock->SetOwner(peer.Get(), FALSE);
        }
        // Tells the server that this node now holds the block too. This is sent only for blocks
        // that came from a peer.
        if (aResult == KW_OK && m_sdsvrImitate.Get())
            m_sdsvrImitate->SendDataOwnnNotify(GetFileHandle(aBlock->GetFileID()), aBlock->GetBlockID(), TRUE);
    }
    // Leaving a server pull also frees its slot: o falls from 2 to 1, and another waiting block of
    // the file can start.
    retrieve->SetStatus(aResult == KW_OK ? CliRetrieve::STATUS_COMPLETE : CliRetrieve::STATUS_WAITING, counters);
}

// Answers the requesters in the order they asked. A block that is incomplete or cannot be read
// gives them length 0 and NULL bytes, which is how they learn of a failure.
void CSDCliGroup::RetrieveBlockConfirm(CliRetrieve* aRetrieve)
{
    CKwComAutoPtr<CliRetrieve> hold(aRetrieve);
    IFMBlock* block = aRetrieve->GetFMBlock();
    CKwMessageBlock* data = NULL;
    if (block->IsComplete()) {
        int ret = block->ReadData(0, block->GetBlockLen(), data);
        if (KW_FAILED(ret)) {
            KW_ERROR_TRACE_THIS("CSDCliGroup::RetrieveBlockConfirm, ReadData failed. ret=" << ret);
            if (data)
                data->DestroyChained();
            data = NULL;
        }
    }
    DWORD length = 0;
    const char* bytes = NULL;
    std::string flat;
    if (data) {
        length = data->GetChainedLength();
        // Data in one piece is handed over without a copy. Data in several pieces is joined in
        // flat, which has to live until the loop ends because bytes points into it. Either way the
        // pointer is good only during the callback.
        if (data->GetTopLevelLength() == length) {
            bytes = data->GetTopLevelReadPtr();
        } else {
            flat = data->FlattenChained();
            bytes = flat.data();
        }
    }
    const DWORD handle = GetFileHandle(block->GetFileID());
    std::list<CQuenSID>& requesters = aRetrieve->GetRequesters();
    while (!requesters.empty()) {
        const CQuenSID user = requesters.front();
        // Taken off the list before the callback, so nobody is answered twice if the sink calls
        // back into the group. Without a sink the list is emptied all the same.
        requesters.pop_front();
        if (m_fileServiceSink)
            m_fileServiceSink->OnRetrieveShareDataConfirm(user, handle, block->GetBlockID(), length, bytes);
    }
    if (data)
        data->DestroyChained();
}

// Drops the retrieve of a block for all of its requesters, without confirming anything to them.
// With aAbort a pull from the server is aborted on its own; without it the result 1 tells the
// caller to send one abort for the whole file. A pull from a peer is dropped singly in both cases.
int CSDCliGroup::CancelRemoteRetrieve(IFMBlock* aBlock, BOOL aAbort)
{
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return 0;
    }
    auto found = m_blockRetrieves.find(aBlock);
    if (found == m_blockRetrieves.end())
        return 0;
    CKwComAutoPtr<CliRetrieve> retrieve(found->second);
    int cut = 0;
    if (retrieve->GetStatus() == CliRetrieve::STATUS_PULL_SERVER) {
        if (aAbort)
            m_sdsvrImitate->DropRetrieve(retrieve.Get(), TRUE);
        else
            cut = 1;
    } else if (retrieve->GetStatus() == CliRetrieve::STATUS_PULL_PEER) {
        auto pulling = m_p2ppulls.find(aBlock);
        if (pulling != m_p2ppulls.end()) {
            CKwAutoPtr<CSDCliUser> peer(pulling->second);
            m_p2ppulls.erase(pulling);
            peer->DropRetrieve(retrieve.Get(), TRUE);
        } else {
            KW_WARNING_TRACE_THIS(
                "CSDCliGroup::CancelRemoteRetrieve, GetBlockP2PUser failed. fmblock=" << (const void*)aBlock);
        }
    }
    // Gives back the server slot if one was held, so it must come before the retrieve is
    // forgotten. The local reference keeps the retrieve valid after the erase.
    retrieve->SetStatus(CliRetrieve::STATUS_CANCELLED, CountersOf(retrieve->GetFileHandle()));
    m_blockRetrieves.erase(aBlock);
    return cut;
}

void CSDCliGroup::CancelRetrieve(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, BOOL aRemoveFromCache)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::CancelRetrieve, fileId=" << aFileHandle << ", blockId=" << aBlockID
                                                              << ", removecache=" << aRemoveFromCache
                                                              << ",userId=" << aUser);
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return;
    }
    CKwComAutoPtr<IFMBlock> block;
    // FALSE: cancelling does not create a block that was never asked for.
    int ret = GetBlockOf(aFileHandle, aBlockID, FALSE, block);
    if (KW_FAILED(ret)) {
        KW_WARNING_TRACE_THIS("CSDCliGroup::CancelRetrieve, GetFileBlock failed: " << ret << ",fileId=" << aFileHandle
                                                                                   << ",blockId=" << aBlockID);
        return;
    }
    CancelRemoteRetrieve(block.Get(), TRUE);
    if (!aRemoveFromCache)
        return;
    IFMBlock* removed = NULL;
    IFileStore::Instance()->RemoveBlock(CSDGroup::GetFileID(aFileHandle), aBlockID, removed);
    CKwComAutoPtr<IFMBlock> gone;
    // Takes over the reference that RemoveBlock hands out, so the block is released on return.
    gone.ParaOut() = removed;
    // Only complete blocks are announced to the server as held, so only for those is the
    // announcement taken back.
    if (gone.Get() && gone->IsComplete() && m_sdsvrImitate.Get())
        m_sdsvrImitate->SendDataOwnnNotify(aFileHandle, aBlockID, FALSE);
}

void CSDCliGroup::CancelRetrieve(const CQuenSID& aUser, DWORD aFileHandle, BOOL aRemoveFromCache)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::CancelRetrieve, fileId=" << aFileHandle << ", removecache=" << aRemoveFromCache
                                                              << ",userId=" << aUser);
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return;
    }
    CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
    const FMFileID id = CSDGroup::GetFileID(aFileHandle);
    if (id == FMFileID_None)
        return;
    bool cut = false;
    // A copy: cancelling lets go of blocks.
    const FMBlockList blocks = IFileStore::Instance()->GetBlockList(id);
    // Goes through the blocks of the file in the store and cancels waiting, running and complete
    // retrieves alike.
    for (const CKwComAutoPtr<IFMBlock>& block : blocks)
        if (block.Get() && CancelRemoteRetrieve(block.Get(), FALSE) == 1)
            cut = true;
    if (cut) {
        // One message for the file, with block id 0, replaces an abort per block: if two of five
        // blocks were being pulled from the server, it is sent once.
        int ret = server->SendDataPullAbort(aFileHandle, 0, TRUE);
        KW_ASSERTE(KW_SUCCEEDED(ret));
    }
    if (!aRemoveFromCache)
        return;
    // Has to come before RemoveFile, because NotifyFileOwn reads the list of complete blocks from
    // the store.
    NotifyFileOwn(id, aFileHandle, FALSE);
    IFMFile* removed = NULL;
    IFileStore::Instance()->RemoveFile(id, removed);
    if (removed)
        removed->ReleaseReference();
}
