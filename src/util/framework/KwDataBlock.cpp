#include "KwDataBlock.h"

#include <cstring>
#include <new>

#include "KwDataBlockCache.h"
#include "KwDebug.h"

void* CKwDataBlock::operator new(size_t aHeader, DWORD aSize) noexcept
{
    return CKwDataBlockCache::Allocate(aHeader + aSize);
}

void CKwDataBlock::operator delete(void* aPtr)
{
    ::operator delete(aPtr);
}

void CKwDataBlock::operator delete(void* aPtr, DWORD aSize)
{
    CKwDataBlockCache::Release(aPtr, sizeof(CKwDataBlock) + aSize);
}

void CKwDataBlock::OnReferenceDestroy()
{
    // The storage goes back by the size it was taken for, which a plain delete would not know.
    const DWORD dwSize = m_dwSize;
    void* pMemory = this;
    this->~CKwDataBlock();
    CKwDataBlockCache::Release(pMemory, sizeof(CKwDataBlock) + dwSize);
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
    pDb->AddReference();
    aDb = pDb;
    return KW_OK;
}
