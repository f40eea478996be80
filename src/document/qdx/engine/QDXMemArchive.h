#pragma once
// An archive over memory: either over a given buffer that is only read, or growable in steps of 4096 bytes.
#include "engine/QDXArchive.h"

class CQDXMemArchive : public CQDXArchive
{
public:
    // Over aSize bytes at aData; with aOwns the archive frees them (QDXFree) at the end.
    CQDXMemArchive(const void* aData, DWORD aSize, bool aOwns);
    // Empty and growable.
    CQDXMemArchive();
    ~CQDXMemArchive() override;

    DWORD Write(const void* aBuffer, DWORD aSize) override;
    // Never past the bytes the buffer in use really holds.
    DWORD Read(void* aBuffer, DWORD aSize) override;
    // A negative result becomes 0. Over a given buffer the position stops at its end; a growable archive that is
    // moved past its length grows, zero-filled.
    DWORD Seek(int aOrigin, LONG aOffset) override;
    DWORD GetPosition() override { return m_nPosition; }
    DWORD GetLength() override { return m_nLength; }

    const BYTE* GetBuffer() const;
    DWORD GetCapacity() const { return m_internal.m_nCapacity; }
    bool UsesOwnBuffer() const { return !m_external.m_bInUse; }

private:
    bool Reserve(uint64_t aSize);

    struct Internal
    {
        BYTE* m_pData = nullptr;
        DWORD m_nCapacity = 0;
    } m_internal;
    DWORD m_nPosition = 0;
    struct External
    {
        BYTE* m_pData = nullptr;
        DWORD m_nSize = 0;
        bool m_bOwns = false;
        bool m_bInUse = false;
    } m_external;
    DWORD m_nLength = 0;
    DWORD m_nGrowth = 0;
};
