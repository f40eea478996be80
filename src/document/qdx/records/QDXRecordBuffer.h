#pragma once
// One owned byte buffer of a record (QDXAlloc memory) with its length, and its bounded reading.
#include "engine/QDXArchive.h"

// Whether aCount entries of aSize bytes fit in what the archive has left; a log line naming aWhat when not.
bool QDXCanReadList(CQDXArchive& aArchive, uint64_t aCount, uint64_t aSize, const char* aWhat);

struct QDXRecordBuffer
{
    BYTE* m_pData = nullptr;
    DWORD m_nLength = 0;

    QDXRecordBuffer() = default;
    QDXRecordBuffer(const QDXRecordBuffer&) = delete;
    QDXRecordBuffer& operator=(const QDXRecordBuffer&) = delete;
    ~QDXRecordBuffer() { Free(); }

    void Free();
    // Takes aData (QDXAlloc memory) as it is.
    void Take(BYTE* aData, DWORD aLength);
    // A copy of aLength bytes; false (and empty) when the memory cannot be had.
    bool Copy(const void* aData, DWORD aLength);
    bool Equals(const QDXRecordBuffer& aOther) const;
    // Replaces the buffer with aLength bytes read from the archive; false (and empty) when they are not all there.
    bool ReadFrom(CQDXArchive& aArchive, DWORD aLength);
    // A list of aCount entries of aSize bytes; one the archive cannot hold is refused, with a log line naming
    // aWhat, before anything is allocated.
    bool ReadList(CQDXArchive& aArchive, DWORD aCount, DWORD aSize, const char* aWhat);
    // Writes exactly aLength bytes: the buffer's, then zeros when it holds fewer.
    void WriteTo(CQDXArchive& aArchive, DWORD aLength) const;
};
