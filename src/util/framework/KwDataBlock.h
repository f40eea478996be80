#pragma once
// A reference-counted buffer: one heap allocation holds the header and the bytes, which start directly
// behind the header. The count is interlocked, so holders may release it on any thread; the block frees
// itself when the last reference goes (a large block's storage is kept for the next one, CKwDataBlockCache).
#include "KwError.h"
#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"

class KW_FRAMEWORK_EXPORT CKwDataBlock : public CKwReferenceControlT<CKwMutexThread>
{
public:
    // aDb receives a new block with count 1 (overwritten without releasing what it held). aSize 0: 10008;
    // allocation failure: 10007. aData, when given, supplies the first aSize bytes.
    static int Create(CKwDataBlock*& aDb, DWORD aSize, const char* aData = NULL);

    // The last holder (count 1) needs no locked decrement: nobody else holds a reference that could change the
    // count meanwhile. Otherwise as the base's interlocked release.
    DWORD ReleaseReference()
    {
        if (__atomic_load_n(&m_Atomic, __ATOMIC_ACQUIRE) == 1) {
            m_Atomic = 0;
            OnReferenceDestroy();
            return 0;
        }
        return CKwReferenceControlT<CKwMutexThread>::ReleaseReference();
    }

    char* GetBasePtr() const { return m_pData; }
    DWORD GetSize() const { return m_dwSize; }

    static void operator delete(void* aPtr);

protected:
    ~CKwDataBlock() override {}
    void OnReferenceDestroy() override;

private:
    CKwDataBlock(DWORD aSize, char* aData) : m_dwSize(aSize), m_pData(aData) {}
    static void* operator new(size_t aHeader, DWORD aSize) noexcept;
    static void operator delete(void* aPtr, DWORD aSize);

    DWORD m_dwSize;
    char* m_pData;
};
