/*
 * A message is a chain of blocks linked by m_pNext, and each block keeps begin <= read <= write <=
 * end: unread bytes lie between read and write, free room between write and end. A block with
 * memory either holds a reference on a CKwDataBlock, which several blocks can share, or points at
 * memory lent by the caller, marked DONT_DELETE. The chained methods walk the list from the block
 * they are called on and treat it as one stream of bytes. Blocks made by DuplicateTopLevel carry
 * DUPLICATED, the mark that DestroyChained and ReclaimGarbage look for before they delete a block.
 */
#include "KwMessageBlock.h"

#include <new>

#include "KwDataBlock.h"
#include "KwLog.h"
#include "KwSmallBlockCache.h"

static_assert(sizeof(CKwMessageBlock) <= CKwSmallBlockCache::kMaxBytes);

void* CKwMessageBlock::operator new(size_t aSize)
{
    void* pMemory = CKwSmallBlockCache::Allocate(aSize);
    if (!pMemory)
        throw std::bad_alloc();
    return pMemory;
}

// Gives NULL instead of throwing; the new expression then skips the constructor, and
// DuplicateTopLevel tests for it.
void* CKwMessageBlock::operator new(size_t aSize, const std::nothrow_t&) noexcept
{
    return CKwSmallBlockCache::Allocate(aSize);
}

void CKwMessageBlock::operator delete(void* aPtr) noexcept
{
    // No class derives from a block, so every heap block has this size.
    CKwSmallBlockCache::Release(aPtr, sizeof(CKwMessageBlock));
}

// Lent memory starts out as free room, not as data: with aSize 100 and aAdvanceWritePtrSize 40 the
// block has 40 bytes to read and 60 to fill. Under FORCE_ALLOCATE aData is not copied;
// DuplicateTopLevel does that itself.
CKwMessageBlock::CKwMessageBlock(DWORD aSize, const char* aData, MFlag aFlag, DWORD aAdvanceWritePtrSize)
    : m_pNext(NULL), m_pDataBlock(NULL), m_pReadPtr(NULL), m_pWritePtr(NULL), m_pSavedReadPtr(NULL), m_pBeginPtr(NULL),
      m_pEndPtr(NULL), m_Flag(0)
{
    if (aData && KW_BIT_DISABLED(aFlag, FORCE_ALLOCATE)) {
        m_pBeginPtr = const_cast<char*>(aData);
        m_pReadPtr = m_pBeginPtr;
        m_pWritePtr = m_pBeginPtr;
        m_pEndPtr = m_pBeginPtr + aSize;
        aFlag |= DONT_DELETE;
    } else {
        aFlag &= ~DONT_DELETE;
        // The constructor cannot report a failed allocation: the pointers stay NULL, which is what
        // DuplicateTopLevel looks for.
        if (aSize > 0 && CKwDataBlock::Create(m_pDataBlock, aSize) == KW_OK) {
            m_pBeginPtr = m_pDataBlock->GetBasePtr();
            m_pReadPtr = m_pBeginPtr;
            m_pWritePtr = m_pBeginPtr;
            m_pEndPtr = m_pBeginPtr + m_pDataBlock->GetSize();
        } else {
            m_pDataBlock = NULL;
        }
    }
    if (aAdvanceWritePtrSize > 0) {
        if (aAdvanceWritePtrSize <= (DWORD)(m_pEndPtr - m_pWritePtr))
            m_pWritePtr += aAdvanceWritePtrSize;
        else
            KwAssertFailed(__FILE__, __LINE__, "m_pWritePtr + aStep <= m_pEndPtr");
    }
    // FORCE_ALLOCATE only steers this constructor and is not kept, while DONT_DELETE, set or
    // cleared above, records whose memory it is.
    m_Flag = aFlag & ~(FORCE_ALLOCATE | LOCK_BYTE);
}

CKwMessageBlock::CKwMessageBlock(CKwDataBlock* aDb, MFlag aFlag)
    : m_pNext(NULL), m_pDataBlock(aDb), m_pReadPtr(NULL), m_pWritePtr(NULL), m_pSavedReadPtr(NULL), m_pBeginPtr(NULL),
      m_pEndPtr(NULL), m_Flag(aFlag & ~(DONT_DELETE | FORCE_ALLOCATE | LOCK_BYTE))
{
    if (m_pDataBlock) {
        // Each block holds its own reference, so blocks that share the bytes can be destroyed in
        // any order.
        m_pDataBlock->AddReference();
        m_pBeginPtr = m_pDataBlock->GetBasePtr();
        m_pReadPtr = m_pBeginPtr;
        m_pWritePtr = m_pBeginPtr;
        m_pEndPtr = m_pBeginPtr + m_pDataBlock->GetSize();
    }
}

CKwMessageBlock::~CKwMessageBlock()
{
    if (m_pDataBlock)
        m_pDataBlock->ReleaseReference();
}

// Passing the current data block leaves its reference count alone and only rewinds the block to
// empty.
void CKwMessageBlock::Reset(CKwDataBlock* aDb)
{
    if (aDb != m_pDataBlock) {
        if (aDb)
            aDb->AddReference();
        if (m_pDataBlock)
            m_pDataBlock->ReleaseReference();
        m_pDataBlock = aDb;
    }
    if (m_pDataBlock) {
        m_pBeginPtr = m_pDataBlock->GetBasePtr();
        m_pEndPtr = m_pBeginPtr + m_pDataBlock->GetSize();
    } else {
        m_pBeginPtr = NULL;
        m_pEndPtr = NULL;
    }
    m_pReadPtr = m_pBeginPtr;
    m_pWritePtr = m_pBeginPtr;
}

DWORD CKwMessageBlock::GetChainedLength() const
{
    DWORD dwLen = 0;
    for (const CKwMessageBlock* i = this; i; i = i->m_pNext)
        dwLen += (DWORD)(i->m_pWritePtr - i->m_pReadPtr);
    return dwLen;
}

DWORD CKwMessageBlock::GetChainedSpace() const
{
    DWORD dwSpace = 0;
    for (const CKwMessageBlock* i = this; i; i = i->m_pNext)
        dwSpace += (DWORD)(i->m_pEndPtr - i->m_pWritePtr);
    return dwSpace;
}

// With 30 and 20 unread bytes a count of 40 takes 30 and then 10. A count of 60 delivers 50 and
// KW_ERROR_PARTIAL_DATA, and with aAdvance those 50 are consumed all the same. A NULL aDst skips
// the copying.
int CKwMessageBlock::ReadChained(void* aDst, DWORD aCount, DWORD* aRead, BOOL aAdvance)
{
    DWORD dwGot = 0;
    char* pDst = static_cast<char*>(aDst);
    for (CKwMessageBlock* i = this; i && dwGot < aCount; i = i->m_pNext) {
        DWORD dwLen = (DWORD)(i->m_pWritePtr - i->m_pReadPtr);
        DWORD dwTake = aCount - dwGot < dwLen ? aCount - dwGot : dwLen;
        if (dwTake == 0)
            continue;
        if (pDst)
            ::memcpy(pDst + dwGot, i->m_pReadPtr, dwTake);
        if (aAdvance)
            i->m_pReadPtr += dwTake;
        dwGot += dwTake;
    }
    if (aRead)
        *aRead = dwGot;
    return dwGot == aCount ? KW_OK : KW_ERROR_PARTIAL_DATA;
}

int CKwMessageBlock::Peek(void* aDst, DWORD aCount, DWORD aPos, DWORD* aRead)
{
    CKwMessageBlock* i = this;
    // Blocks wholly in front of aPos are passed, and so are empty ones. With 30 and 20 unread
    // bytes, aPos 35 ends in the second block at 5.
    while (i && aPos >= (DWORD)(i->m_pWritePtr - i->m_pReadPtr)) {
        aPos -= (DWORD)(i->m_pWritePtr - i->m_pReadPtr);
        i = i->m_pNext;
    }
    if (!i)
        return KW_ERROR_PARTIAL_DATA;

    char* pDst = static_cast<char*>(aDst);
    DWORD dwAfter = (DWORD)(i->m_pWritePtr - i->m_pReadPtr) - aPos;
    if (aCount <= dwAfter) {
        if (pDst && aCount)
            ::memcpy(pDst, i->m_pReadPtr + aPos, aCount);
        if (aRead)
            *aRead = aCount;
        return KW_OK;
    }
    if (pDst)
        ::memcpy(pDst, i->m_pReadPtr + aPos, dwAfter);
    if (!i->m_pNext) {
        if (aRead)
            *aRead = dwAfter;
        return KW_ERROR_PARTIAL_DATA;
    }
    DWORD dwRest = 0;
    // The rest comes from the following blocks, with FALSE so that their read positions stay. With
    // 30 and 20 unread bytes, aPos 25 and a count of 10 take 5 from each.
    int rv = i->m_pNext->Read(pDst ? pDst + dwAfter : NULL, aCount - dwAfter, &dwRest, FALSE);
    if (aRead)
        *aRead = dwAfter + dwRest;
    return rv;
}

int CKwMessageBlock::AdvanceChainedReadPtr(DWORD aStep, DWORD* aAdvanced)
{
    return Read(NULL, aStep, aAdvanced, TRUE);
}

int CKwMessageBlock::AdvanceChainedWritePtr(DWORD aStep, DWORD* aAdvanced)
{
    DWORD dwLeft = aStep;
    for (CKwMessageBlock* i = this; i && dwLeft > 0; i = i->m_pNext) {
        // Only a block whose read position is still at its start may be extended. Steps already
        // made on earlier blocks remain, and aAdvanced tells how far they went.
        if (i->m_pReadPtr != i->m_pBeginPtr) {
            KW_ERROR_TRACE("CKwMessageBlock::AdvanceChainedWritePtr, can't advance. m_pBeginPtr="
                           << (const void*)i->m_pBeginPtr << " m_pReadPtr=" << (const void*)i->m_pReadPtr);
            if (aAdvanced)
                *aAdvanced = aStep - dwLeft;
            return KW_ERROR_PARTIAL_DATA;
        }
        DWORD dwSpace = (DWORD)(i->m_pEndPtr - i->m_pWritePtr);
        if (dwLeft <= dwSpace) {
            i->m_pWritePtr += dwLeft;
            if (aAdvanced)
                *aAdvanced = aStep;
            return KW_OK;
        }
        // A block is filled to its end before the next one is touched: with 10 and 20 bytes free,
        // a step of 25 adds 10 and then 15.
        i->m_pWritePtr = i->m_pEndPtr;
        dwLeft -= dwSpace;
    }
    if (aAdvanced)
        *aAdvanced = aStep - dwLeft;
    return dwLeft == 0 ? KW_OK : KW_ERROR_PARTIAL_DATA;
}

void CKwMessageBlock::Append(CKwMessageBlock* aMb)
{
    CKwMessageBlock* pLast = this;
    while (pLast->m_pNext)
        pLast = pLast->m_pNext;
    // aMb may bring its own chain along. It must not already be part of this one, or the list
    // would close into a ring and no walk to its end would finish.
    pLast->m_pNext = aMb;
}

// Copies this block alone, without m_pNext. A block with a data block gets a second view of the
// same bytes, so a change to them shows in both.
CKwMessageBlock* CKwMessageBlock::DuplicateTopLevel() const
{
    CKwMessageBlock* pNew = NULL;
    if (KW_BIT_ENABLED(m_Flag, DONT_DELETE)) {
        // Lent memory is copied whole, so the lender may reuse it as soon as this returns.
        DWORD dwLen = (DWORD)(m_pEndPtr - m_pBeginPtr);
        pNew = new (std::nothrow) CKwMessageBlock(dwLen, m_pBeginPtr, (m_Flag & ~DONT_DELETE) | FORCE_ALLOCATE);
        if (!pNew)
            return NULL;
        if (dwLen > 0 && !pNew->m_pBeginPtr) {
            delete pNew;
            return NULL;
        }
        if (dwLen > 0)
            ::memcpy(pNew->m_pBeginPtr, m_pBeginPtr, dwLen);
    } else {
        pNew = new (std::nothrow) CKwMessageBlock(m_pDataBlock, m_Flag);
        if (!pNew)
            return NULL;
    }
    // Positions are carried over as offsets, because copied memory starts at another address.
    pNew->m_pReadPtr = pNew->m_pBeginPtr + (m_pReadPtr - m_pBeginPtr);
    pNew->m_pWritePtr = pNew->m_pBeginPtr + (m_pWritePtr - m_pBeginPtr);
    pNew->m_Flag |= DUPLICATED;
    return pNew;
}

CKwMessageBlock* CKwMessageBlock::DuplicateChained() const
{
    CKwMessageBlock* pHead = NULL;
    CKwMessageBlock* pTail = NULL;
    for (const CKwMessageBlock* i = this; i; i = i->m_pNext) {
        CKwMessageBlock* pDup = i->DuplicateTopLevel();
        if (!pDup) {
            KW_WARNING_TRACE("CKwMessageBlock::DuplicateChained, return NULL from DuplicateTopLevel!"
                             << " this=" << (const void*)this);
            // All or nothing: the copies made so far are freed, which works because each one
            // carries DUPLICATED.
            if (pHead)
                pHead->DestroyChained();
            return NULL;
        }
        if (pTail)
            pTail->m_pNext = pDup;
        else
            pHead = pDup;
        pTail = pDup;
    }
    return pHead;
}

// Cuts the chain so that this part keeps the first aStart unread bytes and the rest is returned.
// With 30 and 20 bytes, 30 cuts between the blocks and 40 splits the second at 10. When aStart
// equals the whole length there is no rest and the result is NULL, as it is on failure.
CKwMessageBlock* CKwMessageBlock::Disjoint(DWORD aStart)
{
    DWORD dwLength = GetChainedLength();
    if (aStart > dwLength) {
        KW_WARNING_TRACE("CKwMessageBlock::Disjoint, start=" << aStart << " len=" << dwLength
                                                             << " this=" << (const void*)this);
        return NULL;
    }

    CKwMessageBlock* pTail = NULL;
    for (CKwMessageBlock* i = this; i; i = i->m_pNext) {
        DWORD dwLen = (DWORD)(i->m_pWritePtr - i->m_pReadPtr);
        if (aStart == dwLen && aStart != 0) {
            pTail = i->m_pNext;
            i->m_pNext = NULL;
            break;
        }
        if (aStart < dwLen) {
            CKwMessageBlock* pDup = i->DuplicateTopLevel();
            if (!pDup) {
                KW_WARNING_TRACE("CKwMessageBlock::Disjoint, return NULL from DuplicateTopLevel!"
                                 << " this=" << (const void*)this);
                return NULL;
            }
            pDup->m_pNext = i->m_pNext;
            pDup->m_pReadPtr += aStart;
            // Unless the memory was lent, both parts still use the same bytes, so what now counts
            // as free room in the front part holds the tail's data.
            i->m_pWritePtr = i->m_pReadPtr + aStart;
            i->m_pNext = NULL;
            pTail = pDup;
            break;
        }
        aStart -= dwLen;
    }
    if (!pTail)
        return NULL;

    // The tail belongs to the caller as a whole: every block of it must be one that DestroyChained frees.
    CKwMessageBlock** ppLink = &pTail;
    for (CKwMessageBlock* i = pTail; i; i = i->m_pNext) {
        if (KW_BIT_DISABLED(i->m_Flag, DUPLICATED)) {
            KW_WARNING_TRACE("CKwMessageBlock::Disjoint, there are not DUPLICATED blocks behind the disjointed block.");
            CKwMessageBlock* pCopy = i->DuplicateTopLevel();
            if (!pCopy) {
                *ppLink = NULL;
                if (pTail)
                    pTail->DestroyChained();
                return NULL;
            }
            // The copy takes the original's place in the tail, and the original is unlinked but
            // not deleted. The walk must go on from the copy, since the original's m_pNext is
            // cleared.
            pCopy->m_pNext = i->m_pNext;
            i->m_pNext = NULL;
            *ppLink = pCopy;
            i = pCopy;
        }
        ppLink = &i->m_pNext;
    }
    return pTail;
}

void CKwMessageBlock::DestroyChained()
{
    CKwMessageBlock* i = this;
    while (i) {
        // Read before the delete, which may free the block. Blocks without DUPLICATED are passed
        // over and stay linked.
        CKwMessageBlock* pNext = i->m_pNext;
        if (KW_BIT_ENABLED(i->m_Flag, DUPLICATED))
            delete i;
        i = pNext;
    }
}

// Drops the fully read blocks at the front and returns the first one with unread bytes, or NULL.
// The caller must go on with that result, since this block may have been deleted.
CKwMessageBlock* CKwMessageBlock::ReclaimGarbage()
{
    CKwMessageBlock* i = this;
    while (i && i->m_pWritePtr == i->m_pReadPtr) {
        CKwMessageBlock* pNext = i->m_pNext;
        if (KW_BIT_ENABLED(i->m_Flag, DUPLICATED))
            delete i;
        i = pNext;
    }
    return i;
}

void CKwMessageBlock::SaveChainedReadPtr()
{
    for (CKwMessageBlock* i = this; i; i = i->m_pNext)
        i->m_pSavedReadPtr = i->m_pReadPtr;
}

// TRUE goes back to what SaveChainedReadPtr recorded, to read the same bytes again; FALSE empties
// every block for refilling.
void CKwMessageBlock::RewindChained(BOOL aRead)
{
    for (CKwMessageBlock* i = this; i; i = i->m_pNext) {
        if (aRead) {
            // A block never saved keeps its position rather than jumping to NULL.
            if (i->m_pSavedReadPtr)
                i->m_pReadPtr = i->m_pSavedReadPtr;
        } else {
            i->m_pWritePtr = i->m_pBeginPtr;
            // The read position may not stay behind the write position.
            i->m_pReadPtr = i->m_pBeginPtr;
        }
    }
}

// Describes the unread bytes without consuming them; the entries point into the blocks, which must
// stay alive while they are used. With 30 and 20 bytes and aMaxBytes 40 the entries are 30 and 10
// long.
DWORD CKwMessageBlock::FillIov(KwIovec* aIov, DWORD aMaxCount, DWORD aMaxBytes) const
{
    DWORD dwFilled = 0;
    for (const CKwMessageBlock* i = this; i && dwFilled < aMaxCount && aMaxBytes > 0; i = i->m_pNext) {
        DWORD dwLen = (DWORD)(i->m_pWritePtr - i->m_pReadPtr);
        if (dwLen == 0)
            continue;
        if (dwLen > aMaxBytes)
            dwLen = aMaxBytes;
        aIov[dwFilled].iov_base = i->m_pReadPtr;
        aIov[dwFilled].iov_len = dwLen;
        aMaxBytes -= dwLen;
        ++dwFilled;
    }
    return dwFilled;
}

CKwString CKwMessageBlock::FlattenChained() const
{
    CKwString str;
    // Reserves once for the whole chain; the read positions do not move.
    str.reserve(GetChainedLength() + 1);
    for (const CKwMessageBlock* i = this; i; i = i->m_pNext)
        str.append(i->m_pReadPtr, (size_t)(i->m_pWritePtr - i->m_pReadPtr));
    return str;
}
