/*
 * Collects a block's bytes in memory, has them copied to the cache file and brings them back when
 * they are needed again. WriteData appends pieces until the block is complete, then QueueWrite
 * posts a copy to the read/write thread, and OnWriteDone marks the block stored. From then on
 * FreeMemory may drop the buffer, while length and position stay, so the block still counts as
 * complete. Either ReadData can fetch the bytes again through ReadFromFile. The two threads share
 * no changing members: lengths, results and generations travel in the events.
 */
#include "FMBlock.h"

#include <new>

#include "FMBlockEvents.h"
#include "FMFile.h"
#include "FileStore.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwThreadManager.h"
#include "KwUtils.h"

// The block takes over aOwners and deletes it with itself. No buffer is allocated yet; that waits
// for the first WriteData, when the length is known.
CFMBlock::CFMBlock(CFMFile* aFile, DWORD aBlockID, CFMOwnerBase* aOwners)
    : m_file(aFile), m_dwBlockID(aBlockID), m_totalLen(0), m_position(0), m_data(NULL), m_dwDataLen(0),
      m_lastUse(GetTickCountEx()), m_posInFile(0), m_state(FM_BLOCK_NEW), m_dwWriteGeneration(0), m_bWriteFailed(FALSE),
      m_pServingSinks(NULL), m_owners(aOwners), m_rwPlace(0), m_rwLength(0), m_rwStored(FALSE)
{
    KW_INFO_TRACE_THIS("CFMBlock::CFMBlock, blockID=" << m_dwBlockID);
    CFileStore::CountBlock(true);
}

// Sinks still waiting are dropped without a call. The block count and the memory total are both
// corrected here, matching the constructor and the buffer's accounting.
CFMBlock::~CFMBlock()
{
    KW_INFO_TRACE_THIS("CFMBlock::~CFMBlock, blockID=" << m_dwBlockID << ",readsinks=" << m_readsinks.size());
    CFileStore::CountBlock(false);
    m_retrieves.clear();
    m_readsinks.clear();
    GiveBackMemory();
}

// The last reference may be let go on the read/write thread, when an event is destroyed there. The
// destructor works on members of the caller's thread, so the deletion is moved to that thread.
void CFMBlock::OnReferenceDestroy()
{
    CFileStore::DeleteOnCallerThread(this);
}

IFMFile* CFMBlock::GetFMFile()
{
    return m_file.Get();
}

const FMFileID& CFMBlock::GetFileID()
{
    return m_file->GetFileID();
}

// Callers here ignore the result and go on, so this only leaves a trace in the log. Limits that
// must hold are tested again where they matter, as WriteData does with the block length.
int CFMBlock::CheckValid()
{
    if (!(m_retrieves.size() < cmax_check_owners)) {
        KwAssertFailed(__FILE__, __LINE__, "m_retrieves.size() < cmax_check_owners");
        return 0;
    }
    if (!(m_readsinks.size() < cmax_check_owners)) {
        KwAssertFailed(__FILE__, __LINE__, "m_readsinks.size() < cmax_check_owners");
        return 0;
    }
    if (!m_file.Get()) {
        KwAssertFailed(__FILE__, __LINE__, "m_file.Get()");
        return 0;
    }
    if (!(m_totalLen <= cmax_block_data_len)) {
        KwAssertFailed(__FILE__, __LINE__, "m_totalLen <= cmax_block_data_len");
        return 0;
    }
    if (!(m_position <= m_totalLen)) {
        KwAssertFailed(__FILE__, __LINE__, "m_position <= m_totalLen");
        return 0;
    }
    if (!(m_posInFile < cmax_filea_data_len)) {
        KwAssertFailed(__FILE__, __LINE__, "m_posInFile < cmax_filea_data_len");
        return 0;
    }
    return 1;
}

// m_totalLen must be set before the call: the buffer is made for the whole block at once, so later
// pieces need no new allocation and WriteToFile finds the bytes in one run.
BOOL CFMBlock::ObtainMemory()
{
    if (m_data != NULL) {
        KwAssertFailed(__FILE__, __LINE__, "!m_data");
        return TRUE;
    }
    CKwMessageBlock* pData = new (std::nothrow) CKwMessageBlock(m_totalLen);
    // The message block can exist without its buffer when memory is short; a NULL write pointer
    // shows that, except for length 0, where no buffer is needed.
    if (pData == NULL || (m_totalLen != 0 && pData->GetTopLevelWritePtr() == NULL)) {
        delete pData;
        return FALSE;
    }
    m_data = pData;
    m_dwDataLen = m_totalLen;
    CFileStore::AddMemory(m_dwDataLen);
    m_file->SetMemoryFlag();
    return TRUE;
}

// On success aData becomes NULL, which tells the caller that the chain is no longer its own. On
// refusal aData is untouched and the caller still has to free it.
BOOL CFMBlock::TakeData(CKwMessageBlock*& aData)
{
    if (!(!m_data && aData && aData->GetChainedLength() == m_totalLen)) {
        KwAssertFailed(__FILE__, __LINE__, "!m_data && aData&& aData->GetChainedLength() == m_totalLen");
        return FALSE;
    }
    m_data = aData;
    aData = NULL;
    m_dwDataLen = m_totalLen;
    CFileStore::AddMemory(m_dwDataLen);
    m_file->SetMemoryFlag();
    return TRUE;
}

// Does nothing without a buffer, so it may be called twice. The amount subtracted is m_dwDataLen,
// the figure that was added, and not m_totalLen, which can change during a block's life. Position
// and length are left alone: a stored block stays complete without its data.
void CFMBlock::GiveBackMemory()
{
    if (m_data == NULL) {
        return;
    }
    // A buffer of our own is a plain block; one read back from disk is a duplicate, freed by DestroyChained.
    const bool duplicated = (m_data->GetFlag() & CKwMessageBlock::DUPLICATED) != 0;
    m_data->DestroyChained();
    if (!duplicated) {
        delete m_data;
    }
    m_data = NULL;
    CFileStore::SubMemory(m_dwDataLen);
    m_dwDataLen = 0;
}

// Needs m_data. The new generation makes OnWriteDone ignore reports of earlier copies.
void CFMBlock::QueueWrite()
{
    ++m_dwWriteGeneration;
    m_bWriteFailed = FALSE;
    // The event writes from its own duplicate: a restart may replace the buffer while the copy is on its way.
    CKwMessageBlock* pCopy = m_data->DuplicateChained();
    CFMBlockWriteEvent* pEvent =
        pCopy != NULL ? new (std::nothrow) CFMBlockWriteEvent(this, pCopy, m_totalLen, m_dwWriteGeneration) : NULL;
    if (pEvent == NULL && pCopy != NULL) {
        pCopy->DestroyChained();
    }
    // If the duplicate or the event could not be made, pEvent is NULL here. The result of the post
    // decides m_bWriteFailed, and FreeMemory queues the copy again when that is set.
    if (CFileStore::Instance()->PostToReadwr(pEvent, FALSE) != KW_OK) {
        m_bWriteFailed = TRUE;
    }
}

// Accepts a piece that continues at m_position, or one at 0, which starts the block over. All
// checks come before the first change to the content, so a refused piece leaves the bytes already
// received as they were. KW_OK does not mean the block is on disk: the copy is written later, and
// a failed one is retried by FreeMemory.
int CFMBlock::WriteData(DWORD aBlockLength, DWORD aPosition, CKwMessageBlock& aData)
{
    m_lastUse = GetTickCountEx();
    CheckValid();
    if (aBlockLength > cmax_block_data_len) {
        KW_ERROR_TRACE_THIS("CFMBlock::WriteData, block too long. blockLen=" << aBlockLength
                                                                             << ",blockID=" << m_dwBlockID);
        return KW_ERROR_INVALID_ARG;
    }
    // On a new block both positions are 0, so its first piece is not a restart.
    const bool restart = aPosition != m_position;
    if (restart && aPosition != 0) {
        KW_ERROR_TRACE_THIS("CFMBlock::WriteData, m_position=" << m_position << ",dataPos=" << aPosition
                                                               << ",blockID=" << m_dwBlockID);
        return KW_ERROR_INVALID_ARG;
    }
    // The length the block will have once this write is in; the piece must fit into it.
    const DWORD dataLen = aData.GetChainedLength();
    // With 1000 as the known length, a piece at 400 is measured against 1000 whatever aBlockLength
    // says. A restart announcing 800 is measured against 800, and one announcing 1000 again keeps
    // 1000. A new block has length 0 and takes aBlockLength.
    DWORD length = (restart && aBlockLength != m_totalLen) ? 0 : m_totalLen;
    if ((restart || m_data == NULL) && length == 0) {
        length = aBlockLength;
    }
    // The sum is made in 64 bits because a DWORD could wrap: 16 + 4294967290 would become 10 and
    // seem to fit.
    if (static_cast<ULONGLONG>(aPosition) + dataLen > length) {
        KW_ERROR_TRACE_THIS("CFMBlock::WriteData, data passes the block end. dataPos="
                            << aPosition << ",dataLen=" << dataLen << ",blockLen=" << length
                            << ",blockID=" << m_dwBlockID);
        return KW_ERROR_INVALID_ARG;
    }
    if (!restart && m_data == NULL && m_position != 0) {
        // A complete block whose bytes are on disk; the piece is empty (it fits), so nothing changes.
        return KW_OK;
    }
    // The old content goes only now, after the new piece has passed the checks.
    if (restart) {
        KW_WARNING_TRACE_THIS("CFMBlock::WriteData, rewrite data! m_position="
                              << m_position << ",m_totalLen=" << m_totalLen << ",blockLen=" << aBlockLength
                              << ",dataPos=" << 0);
        GiveBackMemory();
        m_position = 0;
        // With an unchanged length the place is kept, since WriteToFile will overwrite the same
        // bytes. Another length means another place, so the known one no longer applies.
        if (aBlockLength != m_totalLen) {
            m_posInFile = 0;
            m_totalLen = 0;
        }
        // A report of the old content's copy must not mark the new one stored.
        ++m_dwWriteGeneration;
        m_bWriteFailed = FALSE;
    }
    if (m_data == NULL) {
        if (m_totalLen == 0) {
            m_totalLen = aBlockLength;
        } else if (m_totalLen != aBlockLength) {
            KwAssertFailed(__FILE__, __LINE__, "m_totalLen == blockLen");
        }
        // This also takes a restarted block out of the stored state, so FreeMemory cannot drop the
        // new bytes before their own copy is written.
        m_state = FM_BLOCK_RECEIVING;
        if (!ObtainMemory()) {
            KwAssertFailed(__FILE__, __LINE__, "m_data");
            return KW_ERROR_OUT_OF_MEMORY;
        }
    }
    // An empty piece at the end of a complete block gets this far while the data is in memory.
    // Without this flag it would queue the same copy a second time.
    const BOOL wasComplete = IsComplete();
    DWORD copied = 0;
    if (dataLen != 0) {
        // The write pointer already stands m_position bytes into the buffer, because each piece
        // moves it on by what was copied. Peek leaves the caller's chain unread.
        aData.Peek(m_data->GetTopLevelWritePtr(), dataLen, 0, &copied);
        m_data->AdvanceTopLevelWritePtr(copied);
        m_position += copied;
    }
    if (!IsComplete() || wasComplete) {
        return KW_OK;
    }
    m_state = FM_BLOCK_QUEUED;
    QueueWrite();
    return KW_OK;
}

// Gives the caller a chain of its own over the requested bytes, to be released with
// DestroyChained; aData is set only on success. If the data has left memory, the call waits for
// the read/write thread and then keeps the whole block, so further reads need no disk.
int CFMBlock::ReadData(DWORD aReadPos, DWORD aReadLength, CKwMessageBlock*& aData)
{
    CheckValid();
    // Separates a wrong range from data still to come. With 400 of 1000 bytes received, reading at
    // 500, or 200 bytes at 900, is an invalid argument, while 300 bytes at 200 pass here and get
    // KW_ERROR_NOT_CONNECTED below.
    if (aReadPos > m_position || static_cast<ULONGLONG>(aReadPos) + aReadLength > m_totalLen) {
        KW_WARNING_TRACE_THIS("CFMBlock::ReadData, readPos=" << aReadPos << ",readLen=" << aReadLength
                                                             << ",blockID=" << m_dwBlockID);
        return KW_ERROR_INVALID_ARG;
    }
    if (!IsComplete()) {
        KW_WARNING_TRACE_THIS("CFMBlock::ReadData, data no ready! m_position="
                              << m_position << ",m_totalLen=" << m_totalLen << ",blockID=" << m_dwBlockID);
        return KW_ERROR_NOT_CONNECTED;
    }
    m_lastUse = GetTickCountEx();
    if (m_data == NULL) {
        CFMReadRecord record;
        record.m_dwLength = m_totalLen;
        // The record lives on this stack and is used right after the call, so the post has to wait
        // until the event has run.
        int rv = CFileStore::Instance()->PostToReadwr(new (std::nothrow) CFMBlockReadEvent(this, record, TRUE), TRUE);
        if (rv != KW_OK) {
            KW_WARNING_TRACE_THIS("CFMBlock::ReadData, ReadFromFile failed. ret=" << rv << ",blockID=" << m_dwBlockID);
            if (record.m_pData != NULL) {
                record.m_pData->DestroyChained();
            }
            return rv;
        }
        // A chain that was not adopted still belongs to this call and is freed here.
        if (!TakeData(record.m_pData) && record.m_pData != NULL) {
            record.m_pData->DestroyChained();
        }
    }
    if (m_data == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "m_data");
        return KW_ERROR_FAILURE;
    }
    // A window over the block's own buffer: the bytes are shared, not copied.
    CKwMessageBlock* pData = m_data->DuplicateChained();
    if (pData != NULL) {
        // For 300 bytes at 200 in a block of 1000, the read pointer moves 200 on, leaving 800.
        // Disjoint then cuts after 300, and the tail of 500 is released.
        pData->AdvanceChainedReadPtr(aReadPos);
        CKwMessageBlock* pTail = pData->Disjoint(aReadLength);
        if (pTail != NULL) {
            pTail->DestroyChained();
        }
        // Disjoint may return no tail, so the length is what proves that the window is exactly the
        // one asked for.
        if (pData->GetChainedLength() != aReadLength) {
            pData->DestroyChained();
            pData = NULL;
        }
    }
    if (pData == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "pData");
        return KW_ERROR_FAILURE;
    }
    aData = pData;
    return KW_OK;
}

// The answer comes later through OnDataReady, even when the data is in memory or the block is
// incomplete; in the latter case the sinks receive the error. A sink already waiting is not added
// again and gets one call.
int CFMBlock::ReadData(IFMBlockSink* aSink)
{
    KW_INFO_TRACE_THIS("CFMBlock::ReadData, async, sink=" << static_cast<const void*>(aSink)
                                                          << ",m_readsinks=" << m_readsinks.size());
    if (aSink == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "sink");
        return KW_ERROR_INVALID_ARG;
    }
    CheckValid();
    for (IFMBlockSink* waiting : m_readsinks) {
        if (waiting == aSink) {
            return KW_OK;
        }
    }
    if (m_readsinks.size() >= cmax_check_owners) {
        return KW_ERROR_INVALID_ARG;
    }
    m_readsinks.push_back(aSink);
    if (m_readsinks.size() == 1) {
        // One read serves every sink that joins before it comes back.
        CFileStore::CountAsyncRead();
        // Length and completeness are taken now, on the caller's thread, because ReadFromFile must
        // not look at members that WriteData may be changing.
        int rv = CFileStore::Instance()->PostToReadwr(
            new (std::nothrow) CFMBlockAsyncReadEvent(this, m_totalLen, IsComplete()), FALSE);
        if (KW_FAILED(rv)) {
            // No read is on its way: the sink is not kept waiting for one.
            KW_ERROR_TRACE_THIS("CFMBlock::ReadData, the read was not posted. rv=" << rv);
            // The list held only this sink, so the last entry is the one just added.
            m_readsinks.pop_back();
            return rv;
        }
    }
    return KW_OK;
}

// Only the sink is removed; a read on its way still comes back and its data is still taken. An
// unknown sink is no error.
int CFMBlock::CancelReadData(IFMBlockSink* aSink)
{
    KW_INFO_TRACE_THIS("CFMBlock::CancelReadData, sink=" << static_cast<const void*>(aSink)
                                                         << ",m_readsinks=" << m_readsinks.size());
    if (aSink == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "sink");
        return KW_ERROR_INVALID_ARG;
    }
    m_readsinks.remove(aSink);
    // During OnDataReady the remaining sinks are in its local list, so a callback that cancels
    // another sink must reach that list too, or the cancelled sink would still be called.
    if (m_pServingSinks != NULL) {
        m_pServingSinks->remove(aSink);
    }
    return KW_OK;
}

// aData is left set when the chain is not taken, for example because the block has got a buffer
// meanwhile; the event that passed it then frees it.
void CFMBlock::OnDataReady(int aResult, CKwMessageBlock*& aData)
{
    KW_INFO_TRACE_THIS("CFMBlock::OnDataReady, aResult=" << aResult << ",m_readsinks=" << m_readsinks.size());
    if (aResult == KW_OK && aData != NULL && m_data == NULL) {
        TakeData(aData);
    }
    // Bytes that never reached the disk are still in memory: the sinks can be served from there.
    if (aResult != KW_OK && IsComplete() && m_data != NULL) {
        aResult = KW_OK;
    }
    // The sinks waiting now are served; one that registers again from its callback waits for a new read.
    std::list<IFMBlockSink*> serving;
    serving.swap(m_readsinks);
    m_pServingSinks = &serving;
    while (!serving.empty()) {
        IFMBlockSink* sink = serving.front();
        // The sink leaves the list before its callback, and no iterator is kept across the call,
        // so CancelReadData may change the list from inside it.
        serving.pop_front();
        sink->OnDataReady(this, aResult);
    }
    // The list is a local one; the pointer must not outlive this call.
    m_pServingSinks = NULL;
}

BOOL CFMBlock::CheckDiskWork()
{
    if (!(CKwThreadManager::GetThreadSelfId() == CFileStore::Instance()->GetReadwrThreadID())) {
        KwAssertFailed(__FILE__, __LINE__,
                       "CKwThreadManager::GetThreadSelfId() == CFileStore::Instance()->GetReadwrThreadID()");
    }
    if (!(m_file.Get() && m_file->GetDiskFile())) {
        KwAssertFailed(__FILE__, __LINE__, "m_file.Get() && m_file->GetDiskFile()");
        return FALSE;
    }
    return TRUE;
}

int CFMBlock::WriteToFile(CKwMessageBlock* aData, DWORD aLength, ULONGLONG& aPlace)
{
    if (!CheckDiskWork()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    // The data must lie in a single buffer, because the disk file is given one pointer and one
    // length.
    if (!(aLength != 0 && aData && aData->GetTopLevelLength() == aLength)) {
        KwAssertFailed(__FILE__, __LINE__, "IsComplete() && aData");
        return KW_ERROR_NOT_CONNECTED;
    }
    // A place is reused while the length stays the same. If a block of 1000 bytes is restarted
    // with 800, m_rwLength no longer matches and a new place is taken; 0 never matches, so a first
    // write always takes one.
    if (m_rwLength != aLength) {
        ULONGLONG place = 0;
        int rv = m_file->TakePlace(aLength, place);
        if (rv != KW_OK) {
            // The earlier place still holds older content. Were the flag left set, a read asking
            // for that earlier length would return those old bytes.
            m_rwStored = FALSE;
            return rv;
        }
        m_rwPlace = place;
        m_rwLength = aLength;
    }
    aPlace = m_rwPlace;
    int rv = m_file->GetDiskFile()->WriteData(aData->GetTopLevelReadPtr(), m_rwPlace, aLength);
    if (rv != KW_OK) {
        KW_WARNING_TRACE_THIS("CFMBlock::WriteToFile, WriteData failed. ret=" << rv << ",pos=" << m_rwPlace
                                                                              << ",len=" << aLength);
    }
    // A failed write may have replaced part of the bytes, so what is there no longer counts. Place
    // and length are kept, and the retry writes to the same spot.
    m_rwStored = rv == KW_OK;
    return rv;
}

// aData is assigned only at the very end; on an earlier failure it keeps the value it came with.
int CFMBlock::ReadFromFile(CKwMessageBlock*& aData, DWORD aLength, BOOL aComplete)
{
    if (!CheckDiskWork()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    if (!aComplete) {
        KwAssertFailed(__FILE__, __LINE__, "IsComplete()");
        return KW_ERROR_NOT_CONNECTED;
    }
    // Only bytes that were written can be read back; anything else at that place is not this block.
    if (!m_rwStored || m_rwLength != aLength) {
        KW_WARNING_TRACE_THIS("CFMBlock::ReadFromFile, not stored. len=" << aLength << ",blockID=" << m_dwBlockID);
        return KW_ERROR_UNEXPECTED;
    }
    CKwMessageBlock buffer(aLength);
    if (buffer.GetTopLevelWritePtr() == NULL) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    DWORD length = aLength;
    int rv = m_file->GetDiskFile()->ReaddData(buffer.GetTopLevelWritePtr(), m_rwPlace, length);
    if (rv != KW_OK) {
        KW_WARNING_TRACE_THIS("CFMBlock::ReadFromFile, ReadData failed. ret=" << rv << ",pos=" << m_rwPlace
                                                                              << ",len=" << aLength);
        return rv;
    }
    // The bytes were put in behind the message block's back; moving the write pointer makes them
    // count towards the length that TakeData compares.
    buffer.AdvanceTopLevelWritePtr(aLength);
    // The local message block ends with this function, and the duplicate keeps the shared bytes
    // alive. This is why GiveBackMemory treats such data differently.
    aData = buffer.DuplicateChained();
    return aData != NULL ? KW_OK : KW_ERROR_OUT_OF_MEMORY;
}

// For a new block the first copy is generation 1, a restart makes it 2 and the next complete copy
// 3. A late report of 1 is then ignored, and only the report of 3 can mark the block stored.
void CFMBlock::OnWriteDone(DWORD aGeneration, int aResult, ULONGLONG aPlace)
{
    if (aGeneration != m_dwWriteGeneration) {
        return; // the content changed since that copy was queued; its own copy reports later
    }
    if (aResult == KW_OK) {
        if (m_state == FM_BLOCK_QUEUED) {
            m_state = FM_BLOCK_STORED;
        }
        m_posInFile = aPlace;
        m_bWriteFailed = FALSE;
    } else {
        // The state stays queued, which together with this flag is what FreeMemory looks for.
        m_bWriteFailed = TRUE;
    }
}

BOOL CFMBlock::FreeMemory()
{
    // The data in memory is the only good copy here, so it is kept and queued again however long
    // the block has been idle.
    if (m_state == FM_BLOCK_QUEUED && m_bWriteFailed && m_data != NULL) {
        QueueWrite();
    }
    if (m_state == FM_BLOCK_STORED && m_data != NULL) {
        const LONGLONG idle = GetTickCountEx() - m_lastUse;
        const ULONGLONG inUse = CFileStore::GetMemoryInUse();
        const ULONGLONG cap = CFileStore::GetMemoryCap();
        // The first age counts only when memory in use exceeds twice the cap: with a cap of 100,
        // 200 in use is not enough and 201 is. The second age applies whatever the memory in use.
        if ((idle > CFileStore::GetIdleAge(true) && inUse > 2 * cap) || idle > CFileStore::GetIdleAge(false)) {
            KW_INFO_TRACE_THIS("CFMBlock::FreeMemory, fileID=" << FMFileIDToString(GetFileID())
                                                               << ",blockID=" << m_dwBlockID);
            GiveBackMemory();
        }
    }
    return m_data != NULL;
}

// For an incomplete block m_lastUse is the time of the last WriteData call. A block that has
// received some bytes therefore stops counting as receiving once no write has come for
// FM_RECEIVING_AGE.
BOOL CFMBlock::IsCompleteOrReceiving()
{
    if (IsComplete()) {
        return TRUE;
    }
    if (m_position == 0) {
        return FALSE;
    }
    return GetTickCountEx() - m_lastUse < FM_RECEIVING_AGE;
}

void CFMBlock::SetOwner(ISDUser* aNode, BOOL aOwns)
{
    m_owners->SetOwner(aNode, aOwns);
}

// An owner of the whole file counts as an owner of each of its blocks.
BOOL CFMBlock::HasOwner()
{
    return m_owners->HasOwner() || m_file->HasOwner();
}

// The block's own record comes first; the file's owner is only the fallback.
ISDUser* CFMBlock::GetOwner()
{
    ISDUser* owner = m_owners->GetOwner();
    return owner != NULL ? owner : m_file->GetOwner();
}

int CFMBlock::GetOwnerAddresses(const FMRetrieve& aRetrieve, WORD& aCount, SDDataAddressItem* aItems)
{
    return m_owners->GetOwnerAddresses(aRetrieve, aCount, aItems, 0);
}

// At the limit the request is dropped without a word to the caller. The same node may be listed
// more than once.
void CFMBlock::AddRetrieve(ISDUser* aNode, int aPriority, int aParam)
{
    CheckValid();
    if (m_retrieves.size() >= cmax_check_owners) {
        return;
    }
    FMRetrieve retrieve;
    retrieve.m_userNode = aNode;
    retrieve.m_priority = aPriority;
    retrieve.m_currPos = aParam;
    m_retrieves.push_back(retrieve);
    KW_INFO_TRACE_THIS("CFMBlock::AddRetrieve, fileID=" << FMFileIDToString(GetFileID()) << ",blockID=" << m_dwBlockID
                                                        << ",node=" << (aNode ? aNode->GetNodeID() : CQuenSID())
                                                        << ",pri=" << aPriority);
}

// Removes one request per call, the oldest of that node, so a node added twice has to be cancelled
// twice.
void CFMBlock::CancelRetrieve(ISDUser* aNode)
{
    for (auto it = m_retrieves.begin(); it != m_retrieves.end(); ++it) {
        if (it->m_userNode.Get() == aNode) {
            m_retrieves.erase(it);
            KW_INFO_TRACE_THIS("CFMBlock::CancelRetrieve, fileID=" << FMFileIDToString(GetFileID())
                                                                   << ",blockID=" << m_dwBlockID << ",node="
                                                                   << (aNode ? aNode->GetNodeID() : CQuenSID()));
            return;
        }
    }
}

// The owner record decides, given what it cannot know itself: whether the block is complete, and
// the record of the whole file.
int CFMBlock::CheckRetrieve(const FMRetrieve& aRetrieve)
{
    return m_owners->CheckRetrieve(aRetrieve, IsComplete(), m_file->GetOwnerRecord());
}
