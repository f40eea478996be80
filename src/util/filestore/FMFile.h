#pragma once
// CFMFile: one shared file of the store: its blocks by number and in creation order, its cache file
// ("<data folder><id text>.cce") and the next free place in it, and its owner record.
//
// Threads: the caller's, except TakePlace and GetDiskFile, which the blocks' disk events use on the read/write
// thread (the next free place is an atomic for that). The count is interlocked; the last release deletes the file on
// the caller's thread.
#include <atomic>
#include <map>
#include <memory>

#include "DiskFile.h"
#include "FMOwnerBase.h"
#include "IFileStore.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"

class CFMBlock;

class CFMFile : public IFMFile, public CKwReferenceControlT<CKwMutexThread>
{
public:
    // Takes the owner record (NULL: a plain file whose owner operations do nothing).
    CFMFile(const FMFileID& aId, CFMOwnerBase* aOwners);
    ~CFMFile() override;

    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexThread>::ReleaseReference(); }

    int GetBlock(IFMBlock*& aBlock, DWORD aBlockID, BOOL aCreate) override;
    int RemoveBlock(DWORD aBlockID, IFMBlock*& aBlock) override;
    FMBlockList& GetBlockList() override { return m_lstblocks; }
    void CancelRetrieve(ISDUser* aNode, BOOL aDropOwner) override;
    void SetOwner(ISDUser* aNode, BOOL aOwns) override;

    // The file's own owner record.
    BOOL HasOwner() const;
    ISDUser* GetOwner();
    BOOL IsP2PNode(ISDUser* aNode) const;
    int GetOwnerAddresses(const FMRetrieve& aRetrieve, WORD& aCount, SDDataAddressItem* aItems, WORD aStart);
    const CFMOwnerBase& GetOwnerRecord() const;
    const FMFileID& GetFileID() const { return m_id; }

    // The store's part: drops every block and deletes the cache file on the read/write thread (aWait: the caller
    // waits for it). Blocks still held elsewhere keep the file object alive.
    void Close(BOOL aWait);
    // Lets idle blocks leave memory (the store's timer).
    void FreeIdleMemory();

    // The blocks' part.
    CDiskFile* GetDiskFile() const { return m_diskFile.Get(); }
    void SetMemoryFlag() { m_bMemory = TRUE; }
    // Read/write thread: a place of aLength bytes at the end of the cache file. 0, or 10006 when the file would pass
    // its size limit (nothing taken).
    int TakePlace(DWORD aLength, ULONGLONG& aPlace);

protected:
    void OnReferenceDestroy() override;

private:
    CFMFile(const CFMFile&) = delete;
    CFMFile& operator=(const CFMFile&) = delete;

    // Logs what is out of bounds; 1 when all holds.
    int CheckValid();

    FMFileID m_id;
    std::map<DWORD, CKwComAutoPtr<CFMBlock>> m_id2blocks;
    FMBlockList m_lstblocks;
    CKwComAutoPtr<CDiskFile> m_diskFile;
    std::atomic<ULONGLONG> m_position;
    BOOL m_bMemory;
    std::unique_ptr<CFMOwnerBase> m_owners;
};
