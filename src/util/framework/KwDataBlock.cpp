#include "KwDataBlock.h"

#include <cstring>
#include <new>

#include "KwDataBlockCache.h"
#include "KwDebug.h"
#include "KwSmallBlockCache.h"

// Small blocks (a unit's header, a length field) come from the thread's list, large ones from the size classes.
static void* AllocateStorage(size_t aBytes) noexcept
{
    if (aBytes <= CKwSmallBlockCache::kMaxBytes)
        return CKwSmallBlockCache::Allocate(aBytes);
    return CKwDataBlockCache::Allocate(aBytes);
}

static void ReleaseStorage(void* aMemory, size_t aBytes) noexcept
{
    if (aBytes <= CKwSmallBlockCache::kMaxBytes)
        CKwSmallBlockCache::Release(aMemory, aBytes);
    else
        CKwDataBlockCache::Release(aMemory, aBytes);
}

void* CKwDataBlock::operator new(size_t aHeader, DWORD aSize) noexcept
{
    return AllocateStorage(aHeader + aSize);
}

void CKwDataBlock::operator delete(void* aPtr)
{
    ::operator delete(aPtr);
}

void CKwDataBlock::operator delete(void* aPtr, DWORD aSize)
{
    ReleaseStorage(aPtr, sizeof(CKwDataBlock) + aSize);
}

void CKwDataBlock::OnReferenceDestroy()
{
    // The storage goes back by the size it was taken for, which a plain delete would not know.
    const DWORD dwSize = m_dwSize;
    void* pMemory = this;
    this->~CKwDataBlock();
    ReleaseStorage(pMemory, sizeof(CKwDataBlock) + dwSize);
}

int CKwDataBlock::Create(CKwDataBlock*& aDb, DWORD aSize, const char* aData)
{
    KW_ASSERTE_RETURN(aSize > 0, KW_ERROR_INVALID_ARG);
    void* pMemory = operator new(sizeof(CKwDataBlock), aSize);
    if (!pMemory)
        return KW_ERROR_OUT_OF_MEMORY;
    char* pBytes = static_cast<char*>(pMemory) + sizeof(CKwDataBlock);
    CKwDataBlock* pDb = ::new (pMemory) CKwDataBlock(aSize, pBytes);
    if (aData)
        ::memcpy(pBytes, aData, aSize);
    // The creator's reference: no other thread can see the block yet, so a plain store does.
    pDb->m_Atomic = 1;
    aDb = pDb;
    return KW_OK;
}
