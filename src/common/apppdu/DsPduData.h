#pragma once
// The opaque data block that some document-sharing units carry (depends data, enrolment info data): a
// pointer, a length and whether the unit owns the bytes. A unit read from an archive always owns a private
// copy; a setter either copies (and owns) or points at the caller's bytes, which must then outlive the unit.
// A copy of a holder copies owned bytes, so that two units never free the same bytes.
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class CZMArchive;

class QSC_EXPORT CDsPduData
{
public:
    CDsPduData() : m_pData(NULL), m_dwLength(0), m_bOwned(false) {}
    CDsPduData(const CDsPduData& aOther);
    CDsPduData& operator=(const CDsPduData& aOther);
    ~CDsPduData() { Free(); }

    BYTE* Get() const { return m_pData; }
    DWORD GetLength() const { return m_dwLength; }

    // Drops the data (freeing owned bytes).
    void Free();
    // Frees what was held, then copies aData (aCopy set) or points at it. A null pointer or a zero length
    // leaves no data.
    void Assign(const BYTE* aData, DWORD aLength, int aCopy);

    // The 32-bit length, then the bytes. The count of bytes written.
    DWORD Write(CZMArchive& aArchive) const;
    // The 32-bit length, then that many bytes into a private copy; the count of bytes read. A length beyond
    // what the archive still holds is refused before anything is allocated: the archive is marked failed and
    // the holder left empty. aAnnounced, when given, receives the length read.
    DWORD Read(CZMArchive& aArchive, DWORD* aAnnounced = NULL);

private:
    BYTE* m_pData;
    DWORD m_dwLength;
    bool m_bOwned;
};
