#pragma once
// The archive in memory, archive type 1. It keeps its bytes either in a buffer of its own, which grows in
// whole steps of the growth unit (linear, not doubling; zero-filled when allocated), or over a buffer the
// caller hands in (external mode), which is how a receiver reads a unit without copying it. A write that
// does not fit the external buffer moves everything into the archive's own buffer first.
//
// Every archive owns a first buffer of 1024 zero bytes from construction, also in external mode. One
// position serves reading and writing; the archive size is the high-water mark. A seek may pass the size
// (which then rises) without growing the buffer; reads never go past the current buffer, so that stretch
// reads short. An external buffer the archive owns must come from new BYTE[].
//
// Thread: one thread at a time. Not copyable.
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"
#include "ZMArchive.h"

class QSC_EXPORT CZMMemArchive : public CZMArchive
{
public:
    // Own-buffer mode: position 0, size 0.
    explicit CZMMemArchive(int aGrowthUnit = 4096);
    // External mode over aBuffer (aSize bytes, all of them held): position 0, size aSize. With aOwns the
    // archive frees aBuffer when it no longer needs it.
    CZMMemArchive(BYTE* aBuffer, DWORD aSize, int aOwns);
    ~CZMMemArchive() override;

    // aLength bytes at the position (see the class comment for growth); aLength, or 0 when a buffer could
    // not be allocated or the position would pass 2 GiB (nothing written, nothing moved). A null aData
    // writes nothing.
    DWORD Write(const BYTE* aData, DWORD aLength) override;
    // Up to aLength bytes from the position, no further than the archive size and the current buffer; the
    // count read.
    DWORD Read(BYTE* aData, DWORD aLength) override;
    // A negative result becomes 0; a position beyond the size raises the size. Another origin changes
    // nothing. The new position.
    LONG Seek(CVTSeekType aOrigin, LONG aOffset) override;
    LONG Tell() const override { return m_lPosition; }
    DWORD GetArchiveSize() const override { return m_dwArchiveSize; }

    // Room for aSize bytes: external mode without room moves to the own buffer as a write would; own mode
    // grows as a write would. 1, or 0 when an allocation failed (the archive unchanged).
    int Reserve(DWORD aSize);
    // Over a caller's buffer: a private copy of it replaces it (external mode stays on). Without an external
    // buffer nothing changes. 1; without memory the archive keeps the buffer it had.
    int Reserve();

    // The current buffer and its size: the external buffer in external mode, else the own buffer. A sender
    // hands GetBuffer and GetArchiveSize to its session.
    BYTE* GetBuffer() const { return m_bExternalMode ? m_pExternalBuffer : m_pBuffer; }
    DWORD GetBufferSize() const { return m_bExternalMode ? m_dwExternalSize : m_dwCapacity; }

protected:
    void AdjustArchiveSize();

private:
    CZMMemArchive(const CZMMemArchive&) = delete;
    CZMMemArchive& operator=(const CZMMemArchive&) = delete;

    // Leaves external mode with an own buffer of at least aNeed bytes holding the external bytes.
    bool MoveToOwnBuffer(DWORD aNeed);
    // Grows the own buffer to cover aNeed, in whole growth units.
    bool GrowOwnBuffer(DWORD aNeed);
    // A zero-filled own buffer of aCapacity bytes with the old content; false without memory.
    bool ReplaceOwnBuffer(DWORD aCapacity);

    BYTE* m_pBuffer;
    DWORD m_dwCapacity;
    LONG m_lPosition;
    BYTE* m_pExternalBuffer;
    DWORD m_dwExternalSize;
    int m_bOwnsExternal;
    int m_bExternalMode;
    DWORD m_dwArchiveSize;
    DWORD m_dwGrowthUnit;
};
