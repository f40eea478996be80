#pragma once
// The block store: the content of shared files as numbered blocks, held in memory and copied to a per-process disk
// cache. The shared-data client is its one user.
//
// Threads: every operation of these interfaces is called on one thread, the one that called Initialize (the
// caller's thread); IFMBlockSink is called back there too. The store does its disk work on a thread of its own,
// which is why files and blocks count references with interlocked operations: events carry references between the
// two threads. An out-parameter that hands out a file or a block gives the caller one reference.
//
// Results: 0; 10008 refused argument (FMFileID_None among them, logged "FMFileID_None != fileHandle"); 10011 not held
// and not to be created; 10007 no object or memory; 10015 not in the state the call needs; 10006 failed file
// operation; 10004 not offered in this mode; 10001 data that should be there is missing.
#include <list>

#include "FMFileID.h"
#include "FileStoreExport.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "KwString.h"
#include "SDInterface.h"

class IFMBlock;
class IFMFile;

// One retrieve request held by a block: the requesting node (a reference is held), the caller's priority and a
// value the caller keeps (the shared-data client's send position within the block).
struct FMRetrieve
{
    CKwAutoPtr<ISDUser> m_userNode;
    int m_priority = 0;
    int m_currPos = 0;
};
typedef std::list<FMRetrieve> FMRetrieveList; // arrival order; one node may stand in it more than once
typedef std::list<CKwComAutoPtr<IFMBlock>> FMBlockList; // creation order, one reference each

// Longest block, in bytes.
constexpr DWORD FM_MAX_BLOCK_LENGTH = 0x1000000;

class FILESTORE_EXPORT IFMBlockSink
{
public:
    // After an asynchronous read, once per registered sink, on the caller's thread. 0: the block's bytes are in
    // memory and the range ReadData serves them.
    virtual void OnDataReady(IFMBlock* aBlock, int aResult) = 0;
    virtual ~IFMBlockSink() {}

protected:
    IFMBlockSink() {}
    IFMBlockSink(const IFMBlockSink&) {}
    IFMBlockSink& operator=(const IFMBlockSink&) { return *this; }
};

class FILESTORE_EXPORT IFMBlock : public IKwReferenceControl
{
public:
    ~IFMBlock() override {}

    // Appends the readable bytes of aData (not consumed) at aPosition of a block of aBlockLength bytes. A block
    // is received in order: aPosition is the number of bytes received so far, or 0 to start over. 0; 10008 for
    // another position, a length above FM_MAX_BLOCK_LENGTH or data that would pass the block's end (nothing
    // changes); 10007 when the block's memory cannot be had. The write that completes the block queues its copy
    // to the disk cache.
    virtual int WriteData(DWORD aBlockLength, DWORD aPosition, CKwMessageBlock& aData) = 0;
    // Asynchronous read from the disk cache; aSink hears OnDataReady later (a sink waits at most once). 10008
    // for NULL.
    [[nodiscard]] virtual int ReadData(IFMBlockSink* aSink) = 0;
    // A new chain (release it with DestroyChained) over bytes aReadPos..aReadPos+aReadLength of a complete
    // block, sharing the block's buffer. 10008 when the range passes the bytes received or the block; 10015 when
    // the block is not complete; the disk read's code when the bytes had left memory and could not be read back
    // (the caller waits for that read); 10001 when no data is there afterwards.
    [[nodiscard]] virtual int ReadData(DWORD aReadPos, DWORD aReadLength, CKwMessageBlock*& aData) = 0;
    // 10008 for NULL. A read already on its way still runs and its data is still kept.
    virtual int CancelReadData(IFMBlockSink* aSink) = 0;
    // No reference is added.
    virtual IFMFile* GetFMFile() = 0;
    virtual const FMFileID& GetFileID() = 0;
    virtual DWORD GetBlockID() = 0;
    virtual DWORD GetBlockLen() = 0; // 0 until the first write
    virtual DWORD GetPosition() = 0; // bytes received
    virtual BOOL IsComplete() = 0;
    virtual BOOL IsInMemory() = 0;
    // Complete, or partly received with the last write less than 5000 ms ago.
    virtual BOOL IsCompleteOrReceiving() = 0;
    virtual void SetOwner(ISDUser* aNode, BOOL aOwns) = 0;
    // The block, or else its file, has an owner.
    virtual BOOL HasOwner() = 0;
    // A random owner of the block, or else of its file; NULL when none. No reference is added.
    virtual ISDUser* GetOwner() = 0;
    // Serving mode: 0 with up to aCount items filled (aCount: in wanted, out filled). Client mode: aCount 0, 10004.
    virtual int GetOwnerAddresses(const FMRetrieve& aRetrieve, WORD& aCount, SDDataAddressItem* aItems) = 0;
    virtual void AddRetrieve(ISDUser* aNode, int aPriority, int aParam) = 0;
    // Takes out the node's first request.
    virtual void CancelRetrieve(ISDUser* aNode) = 0;
    virtual FMRetrieveList& GetRetrieves() = 0;
    // How a request can be served. Client mode: 1 the data now, 2 peers can serve it, 3 neither. Serving mode:
    // 0 hold it, 1 the data now, 2 redirect to holders.
    virtual int CheckRetrieve(const FMRetrieve& aRetrieve) = 0;

protected:
    IFMBlock() {}
    IFMBlock(const IFMBlock&) : IKwReferenceControl() {}
    IFMBlock& operator=(const IFMBlock&) { return *this; }
};

class FILESTORE_EXPORT IFMFile : public IKwReferenceControl
{
public:
    ~IFMFile() override {}

    // 0 with the block; 10011 when absent and aCreate is false; 10007 when a new block cannot be made; 10008
    // when the file holds the most blocks it may.
    virtual int GetBlock(IFMBlock*& aBlock, DWORD aBlockID, BOOL aCreate) = 0;
    // 0 always; aBlock is the removed block or NULL.
    virtual int RemoveBlock(DWORD aBlockID, IFMBlock*& aBlock) = 0;
    virtual FMBlockList& GetBlockList() = 0;
    // Takes out the node's first request of every block, and with aDropOwner its ownership of each block.
    virtual void CancelRetrieve(ISDUser* aNode, BOOL aDropOwner) = 0;
    virtual void SetOwner(ISDUser* aNode, BOOL aOwns) = 0;

protected:
    IFMFile() {}
    IFMFile(const IFMFile&) : IKwReferenceControl() {}
    IFMFile& operator=(const IFMFile&) { return *this; }
};

class FILESTORE_EXPORT IFileStore
{
public:
    // The process-wide store, created on the first call and destroyed (and uninitialised) by the framework's
    // clean-up at shutdown. It does nothing useful until Initialize.
    static IFileStore* Instance();

    // aDataDir empty: the store chooses the folder. aServing selects the serving variants of files and blocks.
    // 0; a second call changes nothing.
    virtual int Initialize(const CKwString& aDataDir, DWORD aReserved, BOOL aServing) = 0;
    virtual void UnInitialize() = 0;
    // 0 with the file; 10011 when absent and aCreate is false (aFile untouched); 10008 for FMFileID_None or when
    // the store holds the most files it may; 10007 when a new file cannot be made.
    virtual int GetFile(IFMFile*& aFile, const FMFileID& aId, BOOL aCreate) = 0;
    // GetFile, then IFMFile::GetBlock with the same aCreate; the first failure.
    virtual int GetFileBlock(IFMBlock*& aBlock, const FMFileID& aId, DWORD aBlockID, BOOL aCreate) = 0;
    // 0 with the removed file in aFile, or NULL when the id was not held; its cache file is deleted on the store's
    // thread. 10008 for FMFileID_None.
    virtual int RemoveFile(const FMFileID& aId, IFMFile*& aFile) = 0;
    // 10011 when the file is not held; 10008 for FMFileID_None; else IFMFile::RemoveBlock.
    virtual int RemoveBlock(const FMFileID& aId, DWORD aBlockID, IFMBlock*& aBlock) = 0;
    // The file's block list; an empty list of the store for FMFileID_None or a file it does not hold.
    virtual FMBlockList& GetBlockList(const FMFileID& aId) = 0;
    virtual ~IFileStore() {}

protected:
    IFileStore() {}
    IFileStore(const IFileStore&) {}
    IFileStore& operator=(const IFileStore&) { return *this; }
};
