#pragma once
// Internal: the events that carry a block's disk work between the caller's thread and the store's read/write thread.
// Each event that names a block holds a reference on it; a chain it carries is destroyed with it.
#include "DiskFile.h"
#include "FMBlock.h"
#include "KwEventQueue.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"

// The result of a read from the cache file.
struct CFMReadRecord
{
    int m_nCode = KW_ERROR_FAILURE;
    CKwMessageBlock* m_pData = NULL;
    DWORD m_dwLength = 0;
};

// Read/write thread: writes a completed block's copy, then reports to the caller's thread.
class CFMBlockWriteEvent : public IKwEvent
{
public:
    CFMBlockWriteEvent(CFMBlock* aBlock, CKwMessageBlock* aData, DWORD aLength, DWORD aGeneration);
    int OnEventFire() override;

protected:
    ~CFMBlockWriteEvent() override;

private:
    CKwComAutoPtr<CFMBlock> m_block;
    CKwMessageBlock* m_pData;
    DWORD m_dwLength;
    DWORD m_dwGeneration;
};

// Caller's thread: the outcome of a write.
class CFMBlockWriteDoneEvent : public IKwEvent
{
public:
    CFMBlockWriteDoneEvent(CFMBlock* aBlock, DWORD aGeneration, int aResult, ULONGLONG aPlace);
    int OnEventFire() override;

private:
    CKwComAutoPtr<CFMBlock> m_block;
    DWORD m_dwGeneration;
    int m_nResult;
    ULONGLONG m_place;
};

// Read/write thread, sent: reads into the caller's record while the caller waits.
class CFMBlockReadEvent : public IKwEvent
{
public:
    CFMBlockReadEvent(CFMBlock* aBlock, CFMReadRecord& aRecord, BOOL aComplete);
    int OnEventFire() override;

private:
    CFMBlock* m_pBlock; // the caller is inside the block's own call while it waits
    CFMReadRecord& m_record;
    BOOL m_bComplete;
};

// Read/write thread: reads for the block's waiting sinks, then hands the result to the caller's thread.
class CFMBlockAsyncReadEvent : public IKwEvent
{
public:
    CFMBlockAsyncReadEvent(CFMBlock* aBlock, DWORD aLength, BOOL aComplete);
    int OnEventFire() override;

protected:
    ~CFMBlockAsyncReadEvent() override;

private:
    CKwComAutoPtr<CFMBlock> m_block;
    CFMReadRecord m_record;
    BOOL m_bComplete;
};

// Caller's thread: an asynchronous read finished.
class CFMBlockReadDoneEvent : public IKwEvent
{
public:
    CFMBlockReadDoneEvent(CFMBlock* aBlock, int aResult, CKwMessageBlock* aData);
    int OnEventFire() override;

protected:
    ~CFMBlockReadDoneEvent() override;

private:
    CKwComAutoPtr<CFMBlock> m_block;
    int m_nResult;
    CKwMessageBlock* m_pData;
};

// Read/write thread: closes and deletes a cache file.
class CFMDiskFileRemoveEvent : public IKwEvent
{
public:
    explicit CFMDiskFileRemoveEvent(CDiskFile* aFile) : m_file(aFile) {}
    int OnEventFire() override { return m_file->RemoveMee(); }

private:
    CKwComAutoPtr<CDiskFile> m_file;
};
