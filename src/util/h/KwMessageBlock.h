#pragma once
// Chained message blocks: every byte the system sends or receives travels in a CKwMessageBlock, a singly
// linked chain of windows (begin <= read <= write <= end) over buffers. A buffer is either caller memory lent
// to the block (DONT_DELETE) or a reference-counted CKwDataBlock that several blocks share.
//
// Ownership: a chain does not own its blocks as such. Blocks a caller builds (stack, members) stay the
// caller's; blocks marked DUPLICATED (made by DuplicateTopLevel, DuplicateChained, Disjoint) belong to whoever
// holds the chain and are freed by DestroyChained or ReclaimGarbage. A block's destructor only drops its
// data-block reference; it never follows m_pNext.
//
// Threads: a chain is used by one thread at a time and takes no lock; data-block counts are interlocked, so
// duplicates sharing a data block may be released on different threads.
//
// The top-level accessors are inline and compiled into every library that uses them, so the layout and the
// flag values below are fixed.
#include "KwDebug.h"
#include "KwError.h"
#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

#include <cstring>
#include <new>

class CKwDataBlock;

// Buffer descriptor filled by FillIov for the socket wrappers: a 32-bit length, then the pointer (the layout
// of a WinSock buffer descriptor, not of the POSIX iovec).
struct KwIovec
{
    DWORD iov_len;
    char* iov_base;
};

class KW_FRAMEWORK_EXPORT CKwMessageBlock final
{
public:
    typedef DWORD MFlag;
    enum
    {
        DONT_DELETE = 0x1, // the buffer is caller memory lent to the block; duplicating copies it
        FORCE_ALLOCATE = 0x2, // constructor argument only: allocate a data block even when a pointer is given
        READ_LOCKED = 0x100, // set by LockReading
        WRITE_LOCKED = 0x200, // set by LockWriting
        LOCK_BYTE = 0xFF00, // cleared by every constructor; there is no unlock
        DUPLICATED = 0x20000 // made on the heap by DuplicateTopLevel; freed by DestroyChained/ReclaimGarbage
    };

    // With aData and without FORCE_ALLOCATE the block lends aData (aSize bytes; DONT_DELETE is added);
    // otherwise it allocates a data block of aSize bytes (not copied from aData). The write position then
    // advances by aAdvanceWritePtrSize. Wrap caller bytes as (len, bytes, DONT_DELETE, len); allocate an empty
    // buffer as (size).
    explicit CKwMessageBlock(DWORD aSize, const char* aData = NULL, MFlag aFlag = 0, DWORD aAdvanceWritePtrSize = 0);
    // Takes one reference to aDb (none when NULL).
    CKwMessageBlock(CKwDataBlock* aDb, MFlag aFlag);
    ~CKwMessageBlock();

    // Heap blocks (duplicates above all) come from the thread's list of small storage: every unit passing the
    // session layer makes and frees a few.
    static void* operator new(size_t aSize);
    static void* operator new(size_t aSize, const std::nothrow_t&) noexcept;
    static void* operator new(size_t, void* aPlace) noexcept { return aPlace; }
    static void operator delete(void* aPtr) noexcept;

    // ---- Top level: the first block only.
    DWORD GetTopLevelLength() const
    {
        KW_ASSERTE(m_pWritePtr >= m_pReadPtr);
        return (DWORD)(m_pWritePtr - m_pReadPtr);
    }
    DWORD GetTopLevelSpace() const
    {
        KW_ASSERTE(m_pEndPtr >= m_pWritePtr);
        return (DWORD)(m_pEndPtr - m_pWritePtr);
    }
    const char* GetTopLevelReadPtr() const
    {
        KW_ASSERTE(KW_BIT_DISABLED(m_Flag, READ_LOCKED));
        return m_pReadPtr;
    }
    char* GetTopLevelWritePtr() const
    {
        KW_ASSERTE(KW_BIT_DISABLED(m_Flag, WRITE_LOCKED));
        return m_pWritePtr;
    }
    // 0, or 10009 with nothing moved when the step would pass the end.
    int AdvanceTopLevelWritePtr(DWORD aStep)
    {
        KW_ASSERTE(KW_BIT_DISABLED(m_Flag, WRITE_LOCKED));
        if (aStep <= (DWORD)(m_pEndPtr - m_pWritePtr)) {
            m_pWritePtr += aStep;
            return KW_OK;
        }
        KW_ASSERTE(m_pWritePtr + aStep <= m_pEndPtr);
        return KW_ERROR_NOT_AVAILABLE;
    }
    // 0, or 10009 with nothing moved when the step would pass the readable bytes.
    int AdvanceTopLevelReadPtr(DWORD aStep)
    {
        KW_ASSERTE(KW_BIT_DISABLED(m_Flag, READ_LOCKED));
        if (aStep <= (DWORD)(m_pWritePtr - m_pReadPtr)) {
            m_pReadPtr += aStep;
            return KW_OK;
        }
        KW_ASSERTE(m_pWritePtr >= m_pReadPtr + aStep);
        return KW_ERROR_NOT_AVAILABLE;
    }
    void LockReading() { m_Flag |= READ_LOCKED; }
    void LockWriting() { m_Flag |= WRITE_LOCKED; }
    CKwMessageBlock* GetNext() const { return m_pNext; }
    MFlag GetFlag() const { return m_Flag; }
    // Copies into the first block at the write position (nothing copied for a NULL source, but the position
    // still moves). 0 with the whole count, else 10013 with the block filled; aWritten gets the bytes moved.
    int Write(const void* aSrc, DWORD aCount, DWORD* aWritten = NULL)
    {
        DWORD dwSpace = (DWORD)(m_pEndPtr - m_pWritePtr);
        int rv = KW_OK;
        if (aCount > dwSpace) {
            aCount = dwSpace;
            rv = KW_ERROR_PARTIAL_DATA;
        }
        if (aSrc && aCount)
            ::memcpy(m_pWritePtr, aSrc, aCount);
        m_pWritePtr += aCount;
        if (aWritten)
            *aWritten = aCount;
        return rv;
    }

    // ---- Chained: this block and all blocks behind it.
    DWORD GetChainedLength() const;
    DWORD GetChainedSpace() const;
    // Copies up to aCount readable bytes in chain order (none when aDst is NULL); with aAdvance the read
    // positions move past them. 0 when all were there, else 10013; aRead gets the number taken.
    [[nodiscard]] int Read(void* aDst, DWORD aCount, DWORD* aRead = NULL, BOOL aAdvance = TRUE)
    {
        // The fields of a unit are read a few bytes at a time and nearly always from the first block: served
        // here without a call or a walk.
        if (aCount <= (DWORD)(m_pWritePtr - m_pReadPtr)) {
            if (aDst && aCount)
                ::memcpy(aDst, m_pReadPtr, aCount);
            if (aAdvance)
                m_pReadPtr += aCount;
            if (aRead)
                *aRead = aCount;
            return KW_OK;
        }
        return ReadChained(aDst, aCount, aRead, aAdvance);
    }
    // As Read without moving anything, starting aPos readable bytes into the chain. When the chain ends before
    // aPos: 10013 and aRead is left unwritten.
    int Peek(void* aDst, DWORD aCount, DWORD aPos = 0, DWORD* aRead = NULL);
    int AdvanceChainedReadPtr(DWORD aStep, DWORD* aAdvanced = NULL);
    // Fills free space over the chain; stops (10013) at a block that has been read from.
    int AdvanceChainedWritePtr(DWORD aStep, DWORD* aAdvanced = NULL);
    // Links aMb behind the last block of this chain.
    void Append(CKwMessageBlock* aMb);

    // A new heap block (DUPLICATED, no next) for this block alone: lent memory is copied whole, a data block
    // is shared. NULL when memory runs out.
    CKwMessageBlock* DuplicateTopLevel() const;
    // Duplicates of every block, linked in order; NULL (nothing left over) when one fails.
    CKwMessageBlock* DuplicateChained() const;
    // Splits the chain aStart readable bytes in: this chain keeps the first aStart bytes, the tail (all
    // DUPLICATED, to be released with DestroyChained) is returned. NULL when aStart is beyond the length or
    // equal to it.
    CKwMessageBlock* Disjoint(DWORD aStart);
    // Deletes every DUPLICATED block of the chain; other blocks are passed over untouched.
    void DestroyChained();
    // Drops fully read blocks from the front (deleting DUPLICATED ones); the first block with readable bytes,
    // or NULL.
    CKwMessageBlock* ReclaimGarbage();
    void SaveChainedReadPtr();
    // Non-zero: every read position back to its saved one. Zero: every block emptied for writing again
    // (write and read back to its begin).
    void RewindChained(BOOL aRead = TRUE);
    // Up to aMaxCount descriptors over the readable parts, at most aMaxBytes in all; the number filled.
    DWORD FillIov(KwIovec* aIov, DWORD aMaxCount, DWORD aMaxBytes = 0xFFFFFFFFu) const;
    CKwString FlattenChained() const;

private:
    CKwMessageBlock(const CKwMessageBlock&) = delete;
    CKwMessageBlock& operator=(const CKwMessageBlock&) = delete;
    void Reset(CKwDataBlock* aDb);
    [[nodiscard]] int ReadChained(void* aDst, DWORD aCount, DWORD* aRead, BOOL aAdvance);

    CKwMessageBlock* m_pNext;
    CKwDataBlock* m_pDataBlock;
    char* m_pReadPtr;
    char* m_pWritePtr;
    char* m_pSavedReadPtr;
    char* m_pBeginPtr;
    char* m_pEndPtr;
    MFlag m_Flag;
};
