#pragma once
// CFMBlock: one block of a cached file: its length, the bytes received so far (in order, from 0), its data in
// memory (one buffer of the block's length), its state (FileStoreDefs.h), the sinks waiting for an asynchronous
// read, the time of its last use, its retrieve requests and its owner record.
//
// A block that completes queues its copy to the cache file; the read/write thread writes it and reports back, and
// only a block whose copy is on disk may leave memory when idle. A block whose copy failed keeps its data and
// tries again at the store's next timer pass. A block's place in the cache file is appended once and kept while its
// length stays the same.
//
// Threads: the caller's, except WriteToFile and ReadFromFile, which run on the read/write thread and use only the
// members marked for it (the length they need travels in their event). The count is interlocked; the last release
// deletes the block on the caller's thread.
#include <list>
#include <memory>

#include "FMOwnerBase.h"
#include "FileStoreDefs.h"
#include "IFileStore.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"

class CFMFile;

class FILESTORE_EXPORT CFMBlock : public IFMBlock, public CKwReferenceControlT<CKwMutexThread>
{
public:
    // Takes a reference on the file and the owner record.
    CFMBlock(CFMFile* aFile, DWORD aBlockID, CFMOwnerBase* aOwners);
    ~CFMBlock() override;

    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexThread>::ReleaseReference(); }

    int WriteData(DWORD aBlockLength, DWORD aPosition, CKwMessageBlock& aData) override;
    [[nodiscard]] int ReadData(IFMBlockSink* aSink) override;
    [[nodiscard]] int ReadData(DWORD aReadPos, DWORD aReadLength, CKwMessageBlock*& aData) override;
    int CancelReadData(IFMBlockSink* aSink) override;
    IFMFile* GetFMFile() override;
    const FMFileID& GetFileID() override;
    DWORD GetBlockID() override { return m_dwBlockID; }
    DWORD GetBlockLen() override { return m_totalLen; }
    DWORD GetPosition() override { return m_position; }
    BOOL IsComplete() override { return m_totalLen != 0 && m_totalLen == m_position; }
    BOOL IsInMemory() override { return m_data != NULL; }
    BOOL IsCompleteOrReceiving() override;
    void SetOwner(ISDUser* aNode, BOOL aOwns) override;
    BOOL HasOwner() override;
    ISDUser* GetOwner() override;
    int GetOwnerAddresses(const FMRetrieve& aRetrieve, WORD& aCount, SDDataAddressItem* aItems) override;
    void AddRetrieve(ISDUser* aNode, int aPriority, int aParam) override;
    void CancelRetrieve(ISDUser* aNode) override;
    FMRetrieveList& GetRetrieves() override { return m_retrieves; }
    int CheckRetrieve(const FMRetrieve& aRetrieve) override;

    // The state, for tests and logs.
    FMBlockState GetState() const { return m_state; }
    // The store's timer pass: the copy of a block whose write failed is queued again; a stored block idle long
    // enough leaves memory. TRUE when the block still holds data.
    BOOL FreeMemory();

    // Read/write thread. WriteToFile writes aLength bytes of aData at the block's place (taking a new place when
    // it has none or its length changed); aPlace is where they went. ReadFromFile reads the stored aLength bytes
    // back into a new chain (aComplete: the block was complete when the read was queued).
    int WriteToFile(CKwMessageBlock* aData, DWORD aLength, ULONGLONG& aPlace);
    [[nodiscard]] int ReadFromFile(CKwMessageBlock*& aData, DWORD aLength, BOOL aComplete);

    // Caller's thread, from the read/write thread's reports. aGeneration tells a report of an older content apart.
    void OnWriteDone(DWORD aGeneration, int aResult, ULONGLONG aPlace);
    void OnDataReady(int aResult, CKwMessageBlock*& aData);

protected:
    void OnReferenceDestroy() override;

private:
    CFMBlock(const CFMBlock&) = delete;
    CFMBlock& operator=(const CFMBlock&) = delete;

    // Logs the first bound that does not hold; 1 when all hold.
    int CheckValid();
    BOOL ObtainMemory();
    // Adopts a chain read back from the cache file (it must be the block's length and the block must have no data);
    // TRUE when taken, and aData is then the block's.
    BOOL TakeData(CKwMessageBlock*& aData);
    void GiveBackMemory();
    void QueueWrite();
    // Read/write thread: logs a call from another thread (and goes on); FALSE without a cache file to work on.
    BOOL CheckDiskWork();

    CKwComAutoPtr<CFMFile> m_file;
    DWORD m_dwBlockID;
    DWORD m_totalLen;
    DWORD m_position;
    FMRetrieveList m_retrieves;
    CKwMessageBlock* m_data;
    DWORD m_dwDataLen; // the length m_data was accounted with
    LONGLONG m_lastUse;
    ULONGLONG m_posInFile; // as last reported by the read/write thread
    FMBlockState m_state;
    DWORD m_dwWriteGeneration; // grows with every queued copy and every restart
    BOOL m_bWriteFailed;
    std::list<IFMBlockSink*> m_readsinks;
    std::list<IFMBlockSink*>* m_pServingSinks; // the sinks an OnDataReady is calling, while it does
    std::unique_ptr<CFMOwnerBase> m_owners;

    // Read/write thread only.
    ULONGLONG m_rwPlace;
    DWORD m_rwLength; // the length the place was taken for, 0 for none
    BOOL m_rwStored; // the place holds the last copy written
};
