/*
 * Keeps an archive in memory, in a buffer of its own or in an external one handed to the
 * constructor. Write, Read and Seek share one position, and AdjustArchiveSize lifts the size to it
 * after a write or seek. A write or reservation beyond the external buffer copies its content into
 * the own buffer and ends external mode. A refused write moves neither data nor position.
 */
#include "ZMMemArchive.h"

#include <cstring>
#include <new>

namespace {

constexpr DWORD kZMFirstBuffer = 1024;
constexpr DWORD kZMDefaultGrowth = 4096;
constexpr int kZMMemArchiveType = 1;
// The position is a LONG: an archive never holds more.
constexpr unsigned long long kZMMaxPosition = 0x7FFFFFFF;

} // namespace

// If the first allocation fails, the capacity is 0 and the next write tries again. Members are
// initialised in declaration order, so the class must declare m_pBuffer before m_dwCapacity.
CZMMemArchive::CZMMemArchive(int aGrowthUnit)
    : CZMArchive(kZMMemArchiveType), m_pBuffer(new (std::nothrow) BYTE[kZMFirstBuffer]()),
      m_dwCapacity(m_pBuffer ? kZMFirstBuffer : 0), m_lPosition(0), m_pExternalBuffer(NULL), m_dwExternalSize(0),
      m_bOwnsExternal(0), m_bExternalMode(0), m_dwArchiveSize(0),
      m_dwGrowthUnit(aGrowthUnit > 0 ? static_cast<DWORD>(aGrowthUnit) : kZMDefaultGrowth)
{}

// With aOwns non-zero the archive frees aBuffer with delete[], so it must come from new[]. A null
// buffer counts as size 0, and the first non-empty write then moves to the own buffer.
CZMMemArchive::CZMMemArchive(BYTE* aBuffer, DWORD aSize, int aOwns)
    : CZMArchive(kZMMemArchiveType), m_pBuffer(new (std::nothrow) BYTE[kZMFirstBuffer]()),
      m_dwCapacity(m_pBuffer ? kZMFirstBuffer : 0), m_lPosition(0), m_pExternalBuffer(aBuffer),
      m_dwExternalSize(aBuffer ? aSize : 0), m_bOwnsExternal(aOwns), m_bExternalMode(1),
      m_dwArchiveSize(m_dwExternalSize), m_dwGrowthUnit(kZMDefaultGrowth)
{}

CZMMemArchive::~CZMMemArchive()
{
    if (m_bOwnsExternal) {
        delete[] m_pExternalBuffer;
    }
    delete[] m_pBuffer;
}

bool CZMMemArchive::ReplaceOwnBuffer(DWORD aCapacity)
{
    BYTE* pNew = new (std::nothrow) BYTE[aCapacity]();
    if (pNew == NULL) {
        return false;
    }
    if (m_pBuffer) {
        // Copies what both buffers can hold; the bytes beyond that are zero from the allocation.
        std::memcpy(pNew, m_pBuffer, m_dwCapacity < aCapacity ? m_dwCapacity : aCapacity);
    }
    delete[] m_pBuffer;
    m_pBuffer = pNew;
    m_dwCapacity = aCapacity;
    return true;
}

bool CZMMemArchive::MoveToOwnBuffer(DWORD aNeed)
{
    const DWORD dwHold = aNeed > m_dwExternalSize ? aNeed : m_dwExternalSize;
    // Allocation comes first, so that a failure leaves the external buffer and the mode intact.
    if (m_dwCapacity < dwHold && !ReplaceOwnBuffer(dwHold)) {
        return false;
    }
    if (m_dwExternalSize != 0) {
        std::memcpy(m_pBuffer, m_pExternalBuffer, m_dwExternalSize);
    }
    if (m_bOwnsExternal) {
        delete[] m_pExternalBuffer;
    }
    m_pExternalBuffer = NULL;
    m_dwExternalSize = 0;
    m_bOwnsExternal = 0;
    m_bExternalMode = 0;
    return true;
}

bool CZMMemArchive::GrowOwnBuffer(DWORD aNeed)
{
    if (aNeed <= m_dwCapacity) {
        return true;
    }
    // Rounds up to whole growth units, in 64 bits so that the sum cannot wrap: a need of 5000 with
    // a unit of 4096 gives 2 steps, 8192 bytes.
    const unsigned long long steps = (static_cast<unsigned long long>(aNeed) + m_dwGrowthUnit - 1) / m_dwGrowthUnit;
    const unsigned long long capacity = steps * m_dwGrowthUnit;
    return capacity <= 0xFFFFFFFFull && ReplaceOwnBuffer(static_cast<DWORD>(capacity));
}

DWORD CZMMemArchive::Write(const BYTE* aData, DWORD aLength)
{
    if (aData == NULL) {
        return 0;
    }
    const unsigned long long need = static_cast<unsigned long long>(m_lPosition) + aLength;
    // Checked before the casts below, which then lose nothing.
    if (need > kZMMaxPosition) {
        return 0;
    }
    if (m_bExternalMode && need > m_dwExternalSize && !MoveToOwnBuffer(static_cast<DWORD>(need))) {
        return 0;
    }
    if (!m_bExternalMode && !GrowOwnBuffer(static_cast<DWORD>(need))) {
        return 0;
    }
    if (aLength != 0) {
        std::memcpy(GetBuffer() + m_lPosition, aData, aLength);
    }
    m_lPosition = static_cast<LONG>(need);
    AdjustArchiveSize();
    return aLength;
}

DWORD CZMMemArchive::Read(BYTE* aData, DWORD aLength)
{
    if (aData == NULL) {
        return 0;
    }
    const DWORD dwPos = static_cast<DWORD>(m_lPosition);
    // The size may have risen past the buffer with a seek: never read beyond the buffer itself.
    const DWORD dwEnd = m_dwArchiveSize < GetBufferSize() ? m_dwArchiveSize : GetBufferSize();
    if (dwPos >= dwEnd) {
        return 0;
    }
    // With the end at 10 and the position at 8, a request for 4 bytes yields 2.
    const DWORD dwCount = aLength < dwEnd - dwPos ? aLength : dwEnd - dwPos;
    std::memcpy(aData, GetBuffer() + dwPos, dwCount);
    m_lPosition += static_cast<LONG>(dwCount);
    return dwCount;
}

LONG CZMMemArchive::Seek(CVTSeekType aOrigin, LONG aOffset)
{
    long long pos = 0;
    switch (aOrigin) {
    case ZM_SEEK_BEGIN:
        pos = aOffset;
        break;
    case ZM_SEEK_CURRENT:
        pos = static_cast<long long>(m_lPosition) + aOffset;
        break;
    case ZM_SEEK_END:
        pos = static_cast<long long>(m_dwArchiveSize) + aOffset;
        break;
    default:
        return m_lPosition;
    }
    if (pos < 0) {
        pos = 0;
    }
    if (pos > static_cast<long long>(kZMMaxPosition)) {
        pos = static_cast<long long>(kZMMaxPosition);
    }
    m_lPosition = static_cast<LONG>(pos);
    // Seeking past the end raises the size without allocating: size 100 and an offset of 50 from
    // the end give position and size 150. A later write there makes the room.
    AdjustArchiveSize();
    return m_lPosition;
}

// Makes room only; position and archive size stay as they are. Leaving external mode takes the
// exact size asked for, while the own buffer grows in whole units.
int CZMMemArchive::Reserve(DWORD aSize)
{
    if (m_bExternalMode) {
        return (aSize <= m_dwExternalSize || MoveToOwnBuffer(aSize)) ? 1 : 0;
    }
    return GrowOwnBuffer(aSize) ? 1 : 0;
}

int CZMMemArchive::Reserve()
{
    if (m_pExternalBuffer == NULL) {
        return 1;
    }
    // The copy takes the external buffer's place and the mode stays external, so the archive no
    // longer depends on the caller's memory. Size 0 still allocates one byte.
    BYTE* pCopy = new (std::nothrow) BYTE[m_dwExternalSize ? m_dwExternalSize : 1];
    if (pCopy == NULL) {
        return 1;
    }
    std::memcpy(pCopy, m_pExternalBuffer, m_dwExternalSize);
    if (m_bOwnsExternal) {
        delete[] m_pExternalBuffer;
    }
    m_pExternalBuffer = pCopy;
    m_bOwnsExternal = 1;
    return 1;
}

void CZMMemArchive::AdjustArchiveSize()
{
    // The size only rises: seeking back to 0 after writing 100 bytes keeps it at 100.
    if (m_lPosition > 0 && static_cast<DWORD>(m_lPosition) > m_dwArchiveSize) {
        m_dwArchiveSize = static_cast<DWORD>(m_lPosition);
    }
}
