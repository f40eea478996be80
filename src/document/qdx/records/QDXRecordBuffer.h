#pragma once
// One owned byte buffer of a record (QDXAlloc memory) with its length, and its bounded reading.
#include "engine/QDXArchive.h"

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
    // Writes exactly aLength bytes: the buffer's, then zeros when it holds fewer.
    void WriteTo(CQDXArchive& aArchive, DWORD aLength) const;
};
