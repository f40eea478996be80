// Block sharing of the client group: the file-service sink, file handles, and the queue through which shared
// blocks are pushed to the server one at a time.
#include <cstring>

#include "KwDebug.h"
#include "KwLog.h"
#include "SDCliGroup.h"
#include "SDCliSvrImitate.h"

// Null is a valid sink state: each confirm tests the pointer first, so without a sink shares still
// run and their results go unreported.
int CSDCliGroup::Register(ISDFileServiceSink* aSink)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::Register, m_fileServiceSink=" << (const void*)m_fileServiceSink
                                                                   << ",aSink=" << (const void*)aSink);
    m_fileServiceSink = aSink;
    return KW_OK;
}

void CSDCliGroup::Unregister()
{
    KW_INFO_TRACE_THIS("CSDCliGroup::Unregister, m_fileServiceSink=" << (const void*)m_fileServiceSink);
    m_fileServiceSink = NULL;
}

// On success aBlock is set: a store that reports success without a block gives KW_ERROR_NOT_FOUND,
// so callers test only the result. ShareBlock passes TRUE to create the block it writes;
// OnTimer_ShareBlock passes FALSE because the block must exist by then.
int CSDCliGroup::GetBlockOf(DWORD aFileHandle, DWORD aBlockID, BOOL aCreate, CKwComAutoPtr<IFMBlock>& aBlock)
{
    const FMFileID& id = CSDGroup::GetFileID(aFileHandle);
    // The store would refuse the none id too, but as its own fault; a handle the group never learnt is the caller's.
    if (id == FMFileID_None)
        return KW_ERROR_INVALID_ARG;
    IFMBlock* raw = NULL;
    int ret = IFileStore::Instance()->GetFileBlock(raw, id, aBlockID, aCreate);
    aBlock.ParaOut() = raw;
    if (KW_SUCCEEDED(ret) && !aBlock.Get())
        ret = KW_ERROR_NOT_FOUND;
    return ret;
}

// Takes this node's id and swaps the low byte for a counter: a base of 0x12345600 and a counter of
// 7 give 0x12345607. A result of 0 means failure. SendFileInfoUpdate also records the entry in the
// group, which is how a later search sees the handle as taken.
DWORD CSDCliGroup::GetNewFileID()
{
    KW_INFO_TRACE_THIS("CSDCliGroup::GetNewFileID, m_nodeID=" << m_nodeID << ",m_last_handle=" << m_last_handle);
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return 0;
    }
    const DWORD base = CQuenSID((CQuenSID::IType)m_nodeID.GetType(), m_nodeID.GetServerId(), m_nodeID.GetNodeSequence(),
                                0, m_nodeID.GetVirtualIP())
                           .GetBuffer();
    DWORD candidate = 0;
    bool found = false;
    // One full turn at most: with every value taken there is no handle to give.
    for (int tries = 0; tries < 255 && !found; ++tries) {
        // The counter takes 0 to 254 and never hands out 255: the increment after 254 reaches 255
        // and is set back to 0. That gives 255 distinct values, which is why the loop is bounded
        // by 255 tries.
        if (++m_last_handle == 255) {
            KW_WARNING_TRACE_THIS("CSDCliGroup::GetNewFileID, reach max, set zero again.");
            m_last_handle = 0;
        }
        candidate = (base & ~0xFFu) | (m_last_handle & 0xFFu);
        found = CSDGroup::GetFileID(candidate) == FMFileID_None;
    }
    if (!found) {
        KW_ERROR_TRACE_THIS("CSDCliGroup::GetNewFileID, every handle of this node is taken.");
        return 0;
    }
    tagFileInfo info;
    info.fileHandle = candidate;
    CoCreateFMFileID(info.fileID);
    info.fileParam = m_gpInfo.m_type == 0 ? 1 : 0;
    m_sdsvrImitate->SendFileInfoUpdate(SDFileInfoList{info});
    return candidate;
}

void CSDCliGroup::SnapshotFile(DWORD aFileHandle, const FMFileID& aFileID)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::SnapshotFile, fileId=" << aFileHandle);
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return;
    }
    tagFileInfo info;
    info.fileHandle = aFileHandle;
    info.fileID = aFileID;
    info.fileParam = 0;
    m_sdsvrImitate->SendFileInfoUpdate(SDFileInfoList{info});
}

// Writes the block locally, then takes one of two ways. With aToServer the block is queued, KW_OK
// says no more than that, and the outcome reaches the sink separately. Otherwise the server is
// only told that this node has the block, and the sink is called before the return. An error
// return brings no sink call.
int CSDCliGroup::ShareBlock(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aLength, const char* aData,
                            DWORD aReserved, BOOL aToServer)
{
    (void)aReserved;
    KW_INFO_TRACE_THIS("CSDCliGroup::ShareBlock, fileId=" << aFileHandle << ", blockId=" << aBlockID
                                                          << ",len=" << aLength << ", toserver=" << aToServer
                                                          << ",userId=" << aUser);
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return KW_ERROR_NOT_CONNECTED;
    }
    if (!(aLength < SD_MAX_SHARE_BLOCK_LEN)) {
        KW_ASSERTE(aLength < SD_MAX_SHARE_BLOCK_LEN);
        return KW_ERROR_INVALID_ARG;
    }
    if (aLength != 0 && !aData)
        return KW_ERROR_INVALID_ARG;
    CKwComAutoPtr<IFMBlock> block;
    int ret = GetBlockOf(aFileHandle, aBlockID, TRUE, block);
    if (KW_FAILED(ret)) {
        KW_WARNING_TRACE_THIS("CSDCliGroup::ShareBlock, GetFileBlock failed: " << ret << ",fileId=" << aFileHandle
                                                                               << ",blockId=" << aBlockID);
        return ret;
    }
    // The caller's bytes are lent to the write, which copies them into the block: the one copy of a share.
    CKwMessageBlock data(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    ret = block->WriteData(aLength, 0, data);
    if (KW_FAILED(ret)) {
        KW_WARNING_TRACE_THIS("CSDCliGroup::ShareBlock, WriteData failed: " << ret << ",fileId=" << aFileHandle
                                                                            << ",blockId=" << aBlockID);
        return ret;
    }
    if (aToServer) {
        CShareItem item;
        item.fileHandle = aFileHandle;
        item.blockID = aBlockID;
        item.userID = aUser;
        m_shares.push_back(item);
        OnTimer_ShareBlock();
        return KW_OK;
    }
    m_sdsvrImitate->SendDataOwnnNotify(aFileHandle, aBlockID, TRUE);
    if (m_fileServiceSink)
        m_fileServiceSink->OnSendShareDataConfirm(aUser, aFileHandle, aBlockID, KW_OK);
    return KW_OK;
}

// Starts at most one push per call: a started push sets m_sendingshare, which ends the loop, so
// further rounds happen only after items whose block is gone. Whatever ends a push must clear the
// flag and call here again, or the queue stands still.
void CSDCliGroup::OnTimer_ShareBlock()
{
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return;
    }
    CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
    while (!m_sendingshare && !m_shares.empty()) {
        const CShareItem item = m_shares.front();
        CKwComAutoPtr<IFMBlock> block;
        int ret = GetBlockOf(item.fileHandle, item.blockID, FALSE, block);
        if (KW_FAILED(ret)) {
            // Popped before the sink is called: a ShareBlock made from the callback runs this
            // method again and would otherwise meet the same item at the front.
            m_shares.pop_front();
            KW_ERROR_TRACE_THIS("CSDCliGroup::OnTimer_ShareBlock, GetFileBlock failed. fileHandle="
                                << item.fileHandle << ",blockId=" << item.blockID << ",ret=" << ret);
            if (m_fileServiceSink)
                m_fileServiceSink->OnSendShareDataConfirm(item.userID, item.fileHandle, item.blockID, KW_ERROR_FAILURE);
            continue;
        }
        const DWORD total = block->GetBlockLen();
        DWORD remaining = total;
        while (remaining > 0) {
            const DWORD pos = total - remaining;
            // A remainder of up to SD_PIECE_LAST_MAX goes out whole. If the limits were 1000 for a
            // piece and 1200 for the last, a block of 2100 would go as 1000 at position 0 and 1100
            // at position 1000. SD_PIECE_LENGTH must not exceed SD_PIECE_LAST_MAX, or the unsigned
            // remaining could wrap.
            const DWORD piece = remaining <= SD_PIECE_LAST_MAX ? remaining : SD_PIECE_LENGTH;
            CKwMessageBlock* data = NULL;
            ret = block->ReadData(pos, piece, data);
            if (KW_FAILED(ret) || !data) {
                KW_ERROR_TRACE_THIS("CSDCliGroup::OnTimer_ShareBlock, ReadData failed. fileHandle="
                                    << item.fileHandle << ",blockId=" << item.blockID << ",ret=" << ret
                                    << ",currSendPos=" << pos << ",currSendLen=" << piece);
                if (data)
                    data->DestroyChained();
                break;
            }
            ret = server->SendDataPush(item.fileHandle, item.blockID, total, pos, *data);
            KW_ASSERTE(KW_SUCCEEDED(ret));
            data->DestroyChained();
            remaining -= piece;
        }
        m_sendingblock = item;
        m_sendingshare = TRUE;
        m_shares.pop_front();
        KW_INFO_TRACE_THIS("CSDCliGroup::OnTimer_ShareBlock, push sdsvr, fileId=" << item.fileHandle
                                                                                  << ",blockId=" << item.blockID);
    }
}

// Ends the push in flight and starts the next. A result must name both the handle and the block in
// m_sendingblock, so a late answer for another block cannot end the current push.
void CSDCliGroup::OnDataPushResult(DWORD aFileHandle, DWORD aBlockID, int aResult)
{
    if (!m_sendingshare) {
        KW_ASSERTE(m_sendingshare);
        return;
    }
    if (!(m_sendingblock.fileHandle == aFileHandle && m_sendingblock.blockID == aBlockID)) {
        KW_ASSERTE(m_sendingblock.fileHandle == aFileHandle && m_sendingblock.blockID == aBlockID);
        return;
    }
    KW_INFO_TRACE_THIS("CSDCliGroup::OnDataPushResult, fileId=" << aFileHandle << ", blockID=" << aBlockID
                                                                << ", aResult=" << aResult);
    // The sink may drop the last outside reference to the group, and members are used after it
    // returns.
    CKwAutoPtr<CSDGroup> self(this);
    const CShareItem done = m_sendingblock;
    // Cleared before the sink is called, so a ShareBlock made from within the confirm finds no
    // push in flight and can start one; the OnTimer_ShareBlock below then does nothing. The copy
    // in done keeps the user id past the reset.
    m_sendingshare = FALSE;
    m_sendingblock = CShareItem();
    if (m_fileServiceSink)
        m_fileServiceSink->OnSendShareDataConfirm(done.userID, aFileHandle, aBlockID, aResult);
    if (m_sdsvrImitate.Get())
        OnTimer_ShareBlock();
}

void CSDCliGroup::OnServerPushAbort(DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort)
{
    if (!m_sendingshare || m_sendingblock.fileHandle != aFileHandle ||
        (!aFileAbort && m_sendingblock.blockID != aBlockID)) {
        KW_INFO_TRACE_THIS("CSDCliGroup::OnServerPushAbort, not the push in flight. fileId="
                           << aFileHandle << ",blockId=" << aBlockID);
        return;
    }
    // A file abort matches whatever block id it carries, so the id in flight is passed on: with
    // block 3 in flight and a file abort that names block 0, OnDataPushResult gets 3 and its own
    // match holds.
    OnDataPushResult(aFileHandle, m_sendingblock.blockID, KW_ERROR_FAILURE);
}

// Changes the order of the queue only: the push in flight is not interrupted and none is started.
// A block that is not queued is no error, and the result is KW_OK either way.
int CSDCliGroup::ShareBlockFirst(DWORD aFileHandle, DWORD aBlockID)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::ShareBlockFirst, fileId=" << aFileHandle << ", blockId=" << aBlockID);
    for (auto it = m_shares.begin(); it != m_shares.end(); ++it) {
        if (it->fileHandle == aFileHandle && it->blockID == aBlockID) {
            const CShareItem item = *it;
            m_shares.erase(it);
            if (item.fileHandle != 0 && item.blockID != 0)
                m_shares.push_front(item);
            break;
        }
    }
    return KW_OK;
}

// The block leaves the store first, whatever the state of its push. If it is not in the queue, the
// server gets an abort, even when the push has already ended, and a push in flight is closed here.
// The sink gets no confirm for a cancelled share.
void CSDCliGroup::CancelShare(DWORD aFileHandle, DWORD aBlockID)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::CancelShare, fileId=" << aFileHandle << ", blockId=" << aBlockID);
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return;
    }
    CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
    const FMFileID& id = CSDGroup::GetFileID(aFileHandle);
    if (!(id == FMFileID_None)) {
        IFMBlock* removed = NULL;
        IFileStore::Instance()->RemoveBlock(id, aBlockID, removed);
        if (removed)
            removed->ReleaseReference();
    }
    for (auto it = m_shares.begin(); it != m_shares.end(); ++it) {
        if (it->fileHandle == aFileHandle && it->blockID == aBlockID) {
            const bool real = it->fileHandle != 0 && it->blockID != 0;
            m_shares.erase(it);
            if (real)
                return; // its push had not begun
            break;
        }
    }
    // Sent before the next push starts, so the server hears of this block's end ahead of another
    // block's data. The result is checked only at the end, because a failed send must not keep the
    // queue from moving on.
    int ret = server->SendDataPushAbort(aFileHandle, aBlockID, 0);
    if (m_sendingshare && m_sendingblock.fileHandle == aFileHandle && m_sendingblock.blockID == aBlockID) {
        m_sendingshare = FALSE;
        m_sendingblock = CShareItem();
        OnTimer_ShareBlock();
    }
    KW_ASSERTE(KW_SUCCEEDED(ret));
}

void CSDCliGroup::CancelShare(DWORD aFileHandle)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::CancelShare, fileId=" << aFileHandle);
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return;
    }
    CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
    const FMFileID id = CSDGroup::GetFileID(aFileHandle);
    IFMFile* removed = NULL;
    int ret = id == FMFileID_None ? KW_ERROR_INVALID_ARG : IFileStore::Instance()->RemoveFile(id, removed);
    if (KW_FAILED(ret)) {
        KW_WARNING_TRACE_THIS("CSDCliGroup::CancelShare, GetFile failed: " << ret);
        return;
    }
    // Must come before the OnTimer_ShareBlock below, which could otherwise pick another block of
    // the removed file.
    m_shares.remove_if([aFileHandle](const CShareItem& aItem) { return aItem.fileHandle == aFileHandle; });
    // Block 0 with reason 1 stands for the whole file; a single block is cancelled with reason 0.
    ret = server->SendDataPushAbort(aFileHandle, 0, 1);
    if (m_sendingshare && m_sendingblock.fileHandle == aFileHandle) {
        m_sendingshare = FALSE;
        m_sendingblock = CShareItem();
        OnTimer_ShareBlock();
    }
    KW_ASSERTE(KW_SUCCEEDED(ret));
    if (removed)
        removed->ReleaseReference();
}
