// Block pull and push between peers: serving pulls from the store in pieces, receiving the pieces of this node's
// own pulls, redirects, refusals and withdrawals.
#include <new>

#include "KwDebug.h"
#include "KwLog.h"
#include "SDGroup.h"
#include "SDServer.h"
#include "SDUser.h"

// Serves pulls that peers send and takes in the pieces of pulls this user sent. A request is put
// on the block's own retrieve list, and ProcessRetrieves walks that list, answering an entry with
// data, a redirect or a refusal, or leaving it to wait. A block not in memory is read
// asynchronously, and OnDataReady runs the list again. In the other direction SendDataPullRqst
// opens an entry in m_openPulls, without which incoming pieces and refusals are ignored. The last
// piece closes the entry, tells the group, and runs the block's list so that peers waiting here
// for the same block get it too.
int CSDUser::s_pullCountdown = 2048;

BOOL CSDUser::IsPulling(DWORD aFileHandle, DWORD aBlockID) const
{
    return m_openPulls.count(std::make_pair(aFileHandle, aBlockID)) ? TRUE : FALSE;
}

void CSDUser::AddFile(DWORD aFileHandle)
{
    m_files.insert(aFileHandle);
}

// A KW_OK return means the request was taken, not that data went out: the entry may still be
// waiting in the block's list. When the block is not found, the return value is that of sending
// the refusal.
int CSDUser::HandleDataPullRqst(CSDDataPullRqst* aPdu)
{
    KW_ASSERTE_RETURN(aPdu && m_group.Get(), KW_ERROR_INVALID_ARG);
    const DWORD handle = aPdu->GetFileHandle();
    const DWORD blockID = aPdu->GetBlockID();
    KW_INFO_TRACE_THIS("CSDUser::HandleDataPullRqst, fileID=" << handle << ",blockID=" << blockID
                                                              << ",pri=" << (DWORD)aPdu->GetRqstPri()
                                                              << ",nodeID=" << aPdu->GetsrcID());
    // A peer never makes this node create a block: only what is held is served.
    IFMBlock* raw = NULL;
    int ret = IFileStore::Instance()->GetFileBlock(raw, GetFileID(handle), blockID, FALSE);
    CKwComAutoPtr<IFMBlock> block;
    // The smart pointer takes over what GetFileBlock filled in before the checks, so every return
    // path below lets go of the block.
    block.ParaOut() = raw;
    if (KW_FAILED(ret) || !block.Get()) {
        KW_WARNING_TRACE_THIS("CSDUser::HandleDataPullRqst, GetFileBlock failed: " << ret << " fileHandle=" << handle
                                                                                   << ", blockID=" << blockID
                                                                                   << ",nodeID=" << aPdu->GetsrcID());
        return BlockRespFail(this, handle, blockID, KW_ERROR_NOT_FOUND);
    }
    AddFile(handle);
    // The entry must be in the list before ProcessRetrieves runs, because that method works from
    // the list alone. It also retries entries of other users waiting on this block.
    block->AddRetrieve(this, (int)aPdu->GetRqstPri(), 0);
    ProcessRetrieves(block.Get(), handle);
    // The counter is static, so it counts over all users: the 2048th accepted request brings it to
    // 0, dumps the statistics and starts the next round. Requests refused above return earlier and
    // are not counted.
    if (--s_pullCountdown <= 0) {
        s_pullCountdown = 2048;
        if (CSDServer::GetLocal())
            CSDServer::GetLocal()->DumpStatisticsInfo();
    }
    return KW_OK;
}

// The outcome decides what becomes of an entry. KW_OK removes it, KW_ERROR_FAILURE sends a refusal
// and removes it, and any other code leaves it, with its position, for the next run over this
// block.
void CSDUser::ProcessRetrieves(IFMBlock* aBlock, DWORD aFileHandle)
{
    KW_ASSERTE_RETURN_VOID(aBlock);
    // The list lives inside the block and the loop calls out to other users through SendPdu, so
    // references to the block and to this user are held until the method returns.
    CKwComAutoPtr<IFMBlock> hold(aBlock);
    CKwAutoPtr<CSDUser> self(this);
    // BlockRedirect allocates this array on first need, and later entries of the same run reuse
    // it. It stays NULL when nothing is redirected, which delete[] accepts.
    SDDataAddressItem* addresses = NULL;
    FMRetrieveList& list = aBlock->GetRetrieves();
    for (FMRetrieveList::iterator it = list.begin(); it != list.end();) {
        // This starting value keeps an entry in the list when CheckRetrieve gives a result without
        // a case below.
        int outcome = KW_ERROR_NOT_AVAILABLE;
        switch (aBlock->CheckRetrieve(*it)) {
        case 1:
            outcome = BlockSendData(*it, aBlock, aFileHandle);
            break;
        case 2:
            outcome = BlockRedirect(*it, aBlock, aFileHandle, addresses);
            // With no holder to name, or a redirect that could not be sent, a complete block is
            // sent from here instead. An incomplete one keeps the redirect's error code, so with
            // KW_ERROR_NOT_AVAILABLE the entry waits.
            if (KW_FAILED(outcome) && aBlock->IsComplete())
                outcome = BlockSendData(*it, aBlock, aFileHandle);
            break;
        case 3:
            outcome = BlockRespFail(it->m_userNode.Get(), aFileHandle, aBlock->GetBlockID(), KW_ERROR_NOT_AVAILABLE);
            break;
        default:
            break;
        }
        if (outcome == KW_ERROR_FAILURE) {
            BlockRespFail(it->m_userNode.Get(), aFileHandle, aBlock->GetBlockID(), KW_ERROR_FAILURE);
            it = list.erase(it);
        } else if (outcome == KW_OK) {
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    delete[] addresses;
}

// Sends from the entry's m_currPos to the end of the block, so a call after a broken-off send
// resumes where that one stopped.
int CSDUser::BlockSendData(FMRetrieve& aItem, IFMBlock* aBlock, DWORD aFileHandle)
{
    KW_ASSERTE_RETURN(aBlock && aItem.m_userNode.Get(), KW_ERROR_INVALID_ARG);
    if (!aBlock->IsInMemory()) {
        // A read of this block is already under way for another entry. Its OnDataReady runs the
        // whole list, so this entry just waits instead of starting a second read.
        for (const CKwComAutoPtr<IFMBlock>& pending : m_asyncblocks)
            if (pending.Get() == aBlock)
                return KW_ERROR_NOT_AVAILABLE;
        KW_INFO_TRACE_THIS("CSDUser::BlockSendData, block data out of memory, async read first!"
                           << " fileHandle=" << aFileHandle << ",blockID=" << aBlock->GetBlockID()
                           << ", m_asyncblocks=" << m_asyncblocks.size());
        // Listed before the read starts, as OnDataReady finds the entry by block pointer to remove
        // it. The list's reference also keeps the block alive while the read is pending.
        m_asyncblocks.push_back(CKwComAutoPtr<IFMBlock>(aBlock));
        int rv = aBlock->ReadData(this);
        if (KW_FAILED(rv)) {
            // No read comes back: the request fails now instead of waiting for one.
            KW_ERROR_TRACE_THIS("CSDUser::BlockSendData, async read refused. rv=" << rv);
            m_asyncblocks.pop_back();
            return rv;
        }
        return KW_ERROR_NOT_AVAILABLE;
    }
    ISDUser* requester = aItem.m_userNode.Get();
    const DWORD total = aBlock->GetBlockLen();
    KW_INFO_TRACE_THIS("CSDUser::BlockSendData,fileHandle=" << aFileHandle << ",blockID=" << aBlock->GetBlockID()
                                                            << ",retrieve=" << requester->GetNodeID()
                                                            << ",blocklen=" << total << ",pos=" << aItem.m_currPos);
    while ((DWORD)aItem.m_currPos < total) {
        const DWORD pos = (DWORD)aItem.m_currPos;
        const DWORD left = total - pos;
        // A tail of up to SD_PIECE_LAST_MAX goes whole, which avoids a tiny final piece. With a
        // length of 4096 and a maximum of 6144, 10000 bytes go as 4096 at position 0 and 5904 at
        // 4096, while 6144 bytes go as one piece.
        const DWORD len = left <= SD_PIECE_LAST_MAX ? left : SD_PIECE_LENGTH;
        CKwMessageBlock* data = NULL;
        int ret = aBlock->ReadData(pos, len, data);
        if (KW_FAILED(ret) || !data) {
            KW_WARNING_TRACE_THIS("CSDUser::BlockSendData, ReadData failed: " << ret << ",readPos=" << pos
                                                                              << ",readLen=" << len);
            if (data)
                data->DestroyChained();
            return KW_ERROR_FAILURE;
        }
        CSDDataPullRspn* piece = new (std::nothrow)
            CSDDataPullRspn(requester->GetNodeID(), aFileHandle, aBlock->GetBlockID(), total, pos, *data);
        // The data read above is this method's to destroy. Doing it before the null check covers a
        // failed allocation as well.
        data->DestroyChained();
        if (!piece)
            return KW_ERROR_PARTIAL_DATA;
        // The reference is held across the send because the piece is still in use here until
        // SendPdu has returned.
        piece->AddReference();
        ret = requester->SendPdu(piece);
        piece->ReleaseReference();
        if (KW_FAILED(ret)) {
            KW_WARNING_TRACE_THIS("CSDUser::BlockSendData, SendData failed: " << ret);
            // Unlike KW_ERROR_FAILURE, this code keeps the entry in the list. m_currPos still
            // points at the piece that was not sent, so nothing is skipped on the next try.
            return KW_ERROR_PARTIAL_DATA;
        }
        // Advanced only after a successful send: after the first 4096 bytes of 10000 it is 4096,
        // and a retry starts there.
        aItem.m_currPos = (int)(pos + len);
    }
    KW_ASSERTE((DWORD)aItem.m_currPos == aBlock->GetBlockLen());
    // The requester counts as an owner only once the last piece has been handed over; a send that
    // breaks off returns before this. LeaveFile takes the mark back.
    aBlock->SetOwner(requester, TRUE);
    return KW_OK;
}

void CSDUser::OnDataReady(IFMBlock* aBlock, int aResult)
{
    KW_ASSERTE_RETURN_VOID(aBlock);
    KW_INFO_TRACE_THIS("CSDUser::OnDataReady, async read:" << aResult << ",blockID=" << aBlock->GetBlockID());
    // Erasing the entry from m_asyncblocks drops that list's reference, and the block is still
    // needed afterwards.
    CKwComAutoPtr<IFMBlock> hold(aBlock);
    for (auto it = m_asyncblocks.begin(); it != m_asyncblocks.end();) {
        if (it->Get() == aBlock)
            it = m_asyncblocks.erase(it);
        else
            ++it;
    }
    if (KW_SUCCEEDED(aResult))
        ProcessRetrieves(aBlock, GetFileHandle(aBlock->GetFileID()));
}

// The array belongs to the caller, which frees it. A return of KW_OK means the requester was told
// the holders' addresses and its entry here can go.
int CSDUser::BlockRedirect(FMRetrieve& aItem, IFMBlock* aBlock, DWORD aFileHandle, SDDataAddressItem*& aAddresses)
{
    KW_ASSERTE_RETURN(aBlock && aItem.m_userNode.Get(), KW_ERROR_INVALID_ARG);
    if (!aAddresses) {
        aAddresses = new (std::nothrow) SDDataAddressItem[SD_MAX_REDIRECT_ADDRESSES];
        KW_ASSERTE_RETURN(aAddresses, KW_ERROR_OUT_OF_MEMORY);
    }
    ISDUser* requester = aItem.m_userNode.Get();
    // Goes in as the room in the array and comes back as the number of addresses. The clamp below
    // keeps the notify from reading past the array's end.
    WORD count = SD_MAX_REDIRECT_ADDRESSES;
    int ret = aBlock->GetOwnerAddresses(aItem, count, aAddresses);
    if (KW_SUCCEEDED(ret) && count > 0) {
        if (count > SD_MAX_REDIRECT_ADDRESSES)
            count = SD_MAX_REDIRECT_ADDRESSES;
        CSDDataInfoNotify notify(requester->GetNodeID(), aFileHandle, aBlock->GetBlockID(), count, aAddresses);
        ret = requester->SendPdu(&notify);
        KW_ASSERTE(KW_SUCCEEDED(ret));
        KW_INFO_TRACE_THIS("CSDUser::BlockRedirect,fileHandle=" << aFileHandle << ",blockID=" << aBlock->GetBlockID()
                                                                << ",retrieve=" << requester->GetNodeID() << ",pos="
                                                                << aItem.m_currPos << " redirect numAddrs=" << count);
        return ret;
    }
    KW_INFO_TRACE_THIS("CSDUser::BlockRedirect,fileHandle=" << aFileHandle << ",blockID=" << aBlock->GetBlockID()
                                                            << ",retrieve=" << requester->GetNodeID()
                                                            << ",pos=" << aItem.m_currPos << " no redirect addr");
    return KW_ERROR_NOT_AVAILABLE;
}

// Returns the result of sending the refusal, not aReason, so KW_OK lets ProcessRetrieves remove an
// entry that was refused.
int CSDUser::BlockRespFail(ISDUser* aUser, DWORD aFileHandle, DWORD aBlockID, int aReason)
{
    KW_ASSERTE_RETURN(aUser, KW_ERROR_INVALID_ARG);
    KW_INFO_TRACE_THIS("CSDUser::BlockRespFail,fileHandle=" << aFileHandle << ",blockID=" << aBlockID << ",retrieve="
                                                            << aUser->GetNodeID() << ",aReason=" << aReason);
    CSDDataPullRspnFail fail(aUser->GetNodeID(), aFileHandle, aBlockID, aReason);
    return aUser->SendPdu(&fail);
}

int CSDUser::HandleDataPullRspn(CSDDataPullRspn* aPdu)
{
    KW_ASSERTE_RETURN(aPdu && m_group.Get(), KW_ERROR_INVALID_ARG);
    const DWORD handle = aPdu->GetFileHandle();
    const DWORD blockID = aPdu->GetBlockID();
    // Only pieces of a pull this user sent are taken; anything else could overwrite held content.
    if (!IsPulling(handle, blockID)) {
        KW_WARNING_TRACE_THIS("CSDUser::HandleDataPullRspn, piece of no open pull ignored. fileID="
                              << handle << ",blockID=" << blockID << ",pos=" << aPdu->GetDataPos());
        return KW_ERROR_NOT_FOUND;
    }
    IFMBlock* raw = NULL;
    // The block can be set even when saving fails, as with KW_ERROR_FOUND for a complete one. That
    // is why the pointer and ret are checked separately.
    int ret = BlockSaveData(aPdu, raw);
    CKwComAutoPtr<IFMBlock> block;
    block.ParaOut() = raw;
    KW_ASSERTE_RETURN(block.Get(), KW_ERROR_NOT_FOUND);
    const DWORD pieceLen = aPdu->GetDataLen();
    // The piece that ends exactly at the block's length is the last: for 10000 bytes, 0 + 4096 is
    // not, 4096 + 5904 is. The 64-bit sum keeps a huge position from wrapping round to a matching
    // value.
    if ((ULONGLONG)aPdu->GetBlockLen() == (ULONGLONG)aPdu->GetDataPos() + pieceLen) {
        // Closed before the group is told, so that a new pull of the same block started from
        // within that call keeps its own entry.
        m_openPulls.erase(std::make_pair(handle, blockID));
        AddFile(handle);
        // A local reference keeps the group alive through the call, even if m_group is changed
        // meanwhile.
        CKwAutoPtr<CSDGroup> group(m_group);
        group->OnDataPullResult(block.Get(), ret, this);
        if (KW_FAILED(ret)) {
            KW_WARNING_TRACE_THIS("CSDUser::HandleDataPullRspn, BlockSaveData failed. ret="
                                  << ret << " fileID=" << handle << ",blockID=" << blockID << ",totalLen="
                                  << aPdu->GetBlockLen() << ",pos=" << aPdu->GetDataPos() << ",curLen=" << pieceLen);
        } else {
            KW_INFO_TRACE_THIS("CSDUser::HandleDataPullRspn, block pull complete. "
                               << " fileID=" << handle << ",blockID=" << blockID
                               << ",totalLen=" << aPdu->GetBlockLen());
            KW_ASSERTE(block->IsComplete());
            // Peers may have asked this node for the block while it was incomplete; now they can
            // be answered.
            ProcessRetrieves(block.Get(), handle);
        }
    }
    return KW_OK;
}

int CSDUser::BlockSaveData(CSDDataPullRspn* aPdu, IFMBlock*& aBlock)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    // TRUE lets the store create the block, unlike the lookups with FALSE elsewhere here. The open
    // pull checked by HandleDataPullRspn is what justifies creating it.
    int ret = IFileStore::Instance()->GetFileBlock(aBlock, GetFileID(aPdu->GetFileHandle()), aPdu->GetBlockID(), TRUE);
    if (KW_FAILED(ret) || !aBlock) {
        KW_WARNING_TRACE_THIS("CSDUser::BlockSaveData, GetFileBlock failed: "
                              << ret << " fileHandle=" << aPdu->GetFileHandle() << ", blockID=" << aPdu->GetBlockID());
        return KW_FAILED(ret) ? ret : KW_ERROR_NOT_FOUND;
    }
    // A complete block is never started over by a peer's piece.
    if (aBlock->IsComplete()) {
        KW_WARNING_TRACE_THIS("CSDUser::BlockSaveData, block already complete. fileHandle="
                              << aPdu->GetFileHandle() << ", blockID=" << aPdu->GetBlockID());
        return KW_ERROR_FOUND;
    }
    // Stands in for a piece that carries no data, since WriteData takes a reference and not a
    // pointer.
    CKwMessageBlock empty(0);
    CKwMessageBlock* data = aPdu->GetData();
    ret = aBlock->WriteData(aPdu->GetBlockLen(), aPdu->GetDataPos(), data ? *data : empty);
    if (KW_FAILED(ret)) {
        KW_WARNING_TRACE_THIS("CSDUser::BlockSaveData, WriteData failed: "
                              << ret << " fileHandle=" << aPdu->GetFileHandle() << ", blockID=" << aPdu->GetBlockID());
        return ret;
    }
    return KW_OK;
}

// A refusal ends the pull and passes the peer's own result code to the group, which decides how to
// go on. One that matches no open pull is harmless to the state and still returns KW_OK.
int CSDUser::HandleDataPullRspnFail(CSDDataPullRspnFail* aPdu)
{
    KW_ASSERTE_RETURN(aPdu && m_group.Get(), KW_ERROR_INVALID_ARG);
    const DWORD handle = aPdu->GetFileHandle();
    const DWORD blockID = aPdu->GetBlockID();
    if (!IsPulling(handle, blockID)) {
        KW_WARNING_TRACE_THIS("CSDUser::HandleDataPullRspnFail, refusal of no open pull ignored. fileHandle="
                              << handle << ", blockID=" << blockID);
        return KW_OK;
    }
    // Removed before OnDataPullResult, for the same reason as on completion: the group may ask for
    // this block again at once.
    m_openPulls.erase(std::make_pair(handle, blockID));
    IFMBlock* raw = NULL;
    int ret = IFileStore::Instance()->GetFileBlock(raw, GetFileID(handle), blockID, FALSE);
    CKwComAutoPtr<IFMBlock> block;
    block.ParaOut() = raw;
    if (KW_SUCCEEDED(ret) && block.Get()) {
        KW_INFO_TRACE_THIS("CSDUser::HandleDataPullRspnFail, Result:" << aPdu->GetResult() << " fileHandle=" << handle
                                                                      << ", blockID=" << blockID);
        CKwAutoPtr<CSDGroup> group(m_group);
        group->OnDataPullResult(block.Get(), aPdu->GetResult(), this);
    } else {
        KW_WARNING_TRACE_THIS("CSDUser::HandleDataPullRspnFail, GetFileBlock failed: "
                              << ret << " fileHandle=" << handle << ", blockID=" << blockID);
    }
    return KW_OK;
}

int CSDUser::HandleDataPullAbort(CSDDataPullAbort* aPdu)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    const DWORD handle = aPdu->GetFileHandle();
    const DWORD blockID = aPdu->GetBlockID();
    KW_INFO_TRACE_THIS("CSDUser::HandleDataPullAbort, fileID=" << handle << ",blockID=" << blockID);
    // A file abort covers all blocks of the handle, so the block ID is not used.
    if (aPdu->IsFileAbort()) {
        LeaveFile(handle);
        return KW_OK;
    }
    IFMBlock* raw = NULL;
    int ret = IFileStore::Instance()->GetFileBlock(raw, GetFileID(handle), blockID, FALSE);
    CKwComAutoPtr<IFMBlock> block;
    block.ParaOut() = raw;
    if (KW_SUCCEEDED(ret) && block.Get()) {
        block->CancelRetrieve(this);
        return KW_OK;
    }
    KW_WARNING_TRACE_THIS("CSDUser::HandleDataPullAbort, GetFileBlock failed: " << ret << ", fileID=" << handle
                                                                                << ",blockID=" << blockID);
    return ret;
}

// Withdraws this user from a file: its waiting retrieves, its ownership marks, the handle and the
// queued units. An unknown handle skips the block part but still clears the handle and the queue.
void CSDUser::LeaveFile(DWORD aFileHandle)
{
    // Cancelling retrieves and clearing ownership can drop references to this user, while its
    // members are still used below.
    CKwAutoPtr<CSDUser> self(this);
    const FMFileID& id = GetFileID(aFileHandle);
    if (!(id == FMFileID_None)) {
        // A copy: cancelling may let the store drop blocks from its list.
        FMBlockList blocks = IFileStore::Instance()->GetBlockList(id);
        for (const CKwComAutoPtr<IFMBlock>& block : blocks) {
            if (!block.Get())
                continue;
            block->CancelRetrieve(this);
            if (block->HasOwner())
                block->SetOwner(this, FALSE);
        }
    }
    m_files.erase(aFileHandle);
    for (auto it = m_dataQueue.begin(); it != m_dataQueue.end();) {
        if ((*it)->GetFileHandle() == aFileHandle) {
            // Measured before ReleaseReference, which may free the unit. The subtraction stops at
            // zero because the counter is unsigned: 100 queued bytes less 120 would otherwise wrap
            // to a huge number.
            ULONGLONG len = (ULONGLONG)(*it)->GetLength() + (*it)->GetDataLen();
            m_queuedBytes -= (len <= m_queuedBytes ? len : m_queuedBytes);
            (*it)->ReleaseReference();
            it = m_dataQueue.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns from the calling method unless the user has a group and is authenticated. The condition
// is tested apart from the assertion, so the return does not depend on what the assertion does.
// The do/while makes the macro a single statement.
#define SD_USER_NEEDS_AUTH()                                             \
    do {                                                                 \
        if (!(m_group.Get() && USER_STATUS_AUTHED == m_status)) {        \
            KW_ASSERTE(m_group.Get() && USER_STATUS_AUTHED == m_status); \
            return KW_ERROR_NOT_CONNECTED;                               \
        }                                                                \
    } while (0)

int CSDUser::SendDataPullRqst(DWORD aFileHandle, DWORD aBlockID, DWORD aPriority)
{
    SD_USER_NEEDS_AUTH();
    CSDDataPullRqst rqst(m_group->GetNodeID(), (SDDataPriority)aPriority, aFileHandle, aBlockID);
    int ret = SendPdu(&rqst);
    // The entry is what lets HandleDataPullRspn accept pieces, so a request that could not be sent
    // opens nothing.
    if (KW_SUCCEEDED(ret))
        m_openPulls.insert(std::make_pair(aFileHandle, aBlockID));
    return ret;
}

// The open pulls are closed whatever the result of the send, so a lost abort message does not let
// late pieces in.
int CSDUser::SendDataPullAbort(DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort)
{
    SD_USER_NEEDS_AUTH();
    CSDDataPullAbort abort(m_group->GetNodeID(), aFileHandle, aBlockID, aFileAbort);
    int ret = SendPdu(&abort);
    // Pieces still on their way for a withdrawn pull are not taken.
    if (aFileAbort) {
        // The set is keyed by handle and block, so a file abort goes through it and removes each
        // pair with this handle.
        for (auto it = m_openPulls.begin(); it != m_openPulls.end();)
            it = (it->first == aFileHandle) ? m_openPulls.erase(it) : std::next(it);
    } else {
        m_openPulls.erase(std::make_pair(aFileHandle, aBlockID));
    }
    return ret;
}

int CSDUser::SendDataOwnnNotify(DWORD aFileHandle, DWORD aBlockID, BOOL aOwn)
{
    SD_USER_NEEDS_AUTH();
    CSDDataOwnnNotify notify(m_group->GetNodeID(), aFileHandle, aOwn, FALSE);
    notify.AddBlock(aBlockID);
    return SendPdu(&notify);
}

// Announces many blocks in one message, where the overload above sends one message for a single
// block.
int CSDUser::SendDataOwnnNotify(DWORD aFileHandle, const std::list<DWORD>& aBlockIDs, BOOL aOwn)
{
    SD_USER_NEEDS_AUTH();
    CSDDataOwnnNotify notify(m_group->GetNodeID(), aFileHandle, aOwn, FALSE);
    for (DWORD id : aBlockIDs)
        notify.AddBlock(id);
    return SendPdu(&notify);
}
#undef SD_USER_NEEDS_AUTH
