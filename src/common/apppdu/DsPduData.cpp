/*
 * Holds a block of bytes, owned or borrowed, and moves it through an archive behind a 32-bit
 * length. The owned flag is set only for memory allocated here, and Free relies on it to decide
 * whether to delete.
 */
#include "DsPduData.h"

#include <cstring>
#include <new>

#include "ZMArchive.h"

// Starts empty, because the assignment ends in Free, which reads the owned flag and the pointer.
CDsPduData::CDsPduData(const CDsPduData& aOther) : CDsPduData()
{
    *this = aOther;
}

CDsPduData& CDsPduData::operator=(const CDsPduData& aOther)
{
    if (this != &aOther) {
        // A borrowed source gives a borrowed copy: both then point at the same caller's bytes.
        Assign(aOther.m_pData, aOther.m_dwLength, aOther.m_bOwned ? 1 : 0);
    }
    return *this;
}

void CDsPduData::Free()
{
    if (m_bOwned) {
        delete[] m_pData;
    }
    m_pData = NULL;
    m_dwLength = 0;
    m_bOwned = false;
}

void CDsPduData::Assign(const BYTE* aData, DWORD aLength, int aCopy)
{
    BYTE* pNew = NULL;
    // The copy is made before Free, so aData may point into the block held now.
    if (aData != NULL && aLength != 0 && aCopy) {
        pNew = new (std::nothrow) BYTE[aLength];
        if (pNew == NULL) {
            Free();
            return;
        }
        std::memcpy(pNew, aData, aLength);
    }
    Free();
    if (aData == NULL || aLength == 0) {
        return;
    }
    m_pData = aCopy ? pNew : const_cast<BYTE*>(aData);
    m_dwLength = aLength;
    m_bOwned = aCopy != 0;
}

DWORD CDsPduData::Write(CZMArchive& aArchive) const
{
    aArchive << m_dwLength;
    if (m_dwLength == 0) {
        return 0;
    }
    const DWORD dwWritten = aArchive.Write(m_pData, m_dwLength);
    if (dwWritten != m_dwLength) {
        aArchive.SetFailed();
    }
    return dwWritten;
}

DWORD CDsPduData::Read(CZMArchive& aArchive, DWORD* aAnnounced)
{
    Free();
    DWORD dwLength = 0;
    aArchive >> dwLength;
    // Set before the checks, so the caller learns the length even when the block is refused.
    if (aAnnounced) {
        *aAnnounced = dwLength;
    }
    if (!aArchive.IsGood() || dwLength == 0) {
        return 0;
    }
    if (dwLength > aArchive.GetRemaining()) {
        aArchive.SetFailed();
        return 0;
    }
    m_pData = new (std::nothrow) BYTE[dwLength];
    if (m_pData == NULL) {
        aArchive.SetFailed();
        return 0;
    }
    m_bOwned = true;
    m_dwLength = dwLength;
    const DWORD dwRead = aArchive.Read(m_pData, dwLength);
    if (dwRead != dwLength) {
        // After a short read the tail is zeroed, so all dwLength bytes hold defined values.
        std::memset(m_pData + dwRead, 0, dwLength - dwRead);
        aArchive.SetFailed();
    }
    return dwRead;
}
