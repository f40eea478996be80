/*
 * Reads and writes bytes in memory through one position and one length, backed by one of two
 * buffers: the one handed in or the one allocated here. Write and Seek ask Reserve for room, and
 * Reserve decides which buffer is in use, so a pointer from GetBuffer may go stale after either
 * call. The length never shrinks, and internal bytes past it stay zero, which lets Seek extend the
 * data without clearing it.
 */
#include "engine/QDXMemArchive.h"

#include <cstring>

#include "util/QDXUtil.h"

namespace {
constexpr DWORD kInitialCapacity = 256;
constexpr DWORD kGrowthStep = 4096;
} // namespace

CQDXMemArchive::CQDXMemArchive(const void* aData, DWORD aSize, bool aOwns)
{
    m_external.m_pData = static_cast<BYTE*>(const_cast<void*>(aData));
    m_external.m_nSize = aData != nullptr ? aSize : 0;
    m_external.m_bOwns = aOwns;
    m_external.m_bInUse = true;
    m_nLength = m_external.m_nSize;
    // Allocated even while the given buffer is in use, ready for a later move. If it fails the
    // capacity stays 0 and Reserve tries again.
    m_internal.m_pData = static_cast<BYTE*>(QDXAlloc(kInitialCapacity));
    if (m_internal.m_pData != nullptr) {
        std::memset(m_internal.m_pData, 0, kInitialCapacity);
        m_internal.m_nCapacity = kInitialCapacity;
    }
}

CQDXMemArchive::CQDXMemArchive()
{
    m_internal.m_pData = static_cast<BYTE*>(QDXAlloc(kInitialCapacity));
    if (m_internal.m_pData != nullptr) {
        std::memset(m_internal.m_pData, 0, kInitialCapacity);
        m_internal.m_nCapacity = kInitialCapacity;
    }
    m_nGrowth = kGrowthStep;
}

CQDXMemArchive::~CQDXMemArchive()
{
    if (m_external.m_bOwns)
        QDXFree(m_external.m_pData);
    QDXFree(m_internal.m_pData);
}

const BYTE* CQDXMemArchive::GetBuffer() const
{
    return m_external.m_bInUse ? m_external.m_pData : m_internal.m_pData;
}

// Makes the internal buffer the one in use and able to hold aSize bytes.
bool CQDXMemArchive::Reserve(uint64_t aSize)
{
    if (aSize > 0xFFFFFFFFull)
        return false;
    if (m_external.m_bInUse) {
        if (aSize <= m_external.m_nSize)
            return true;
        // The internal buffer holds no data yet, so a fresh zeroed block replaces it. The given
        // buffer is released only after its bytes are copied, so a failed allocation leaves the
        // archive as it was.
        if (m_internal.m_nCapacity < aSize) {
            BYTE* data = static_cast<BYTE*>(QDXAlloc(size_t(aSize)));
            if (data == nullptr)
                return false;
            std::memset(data, 0, size_t(aSize));
            QDXFree(m_internal.m_pData);
            m_internal.m_pData = data;
            m_internal.m_nCapacity = DWORD(aSize);
        }
        if (m_external.m_nSize != 0)
            std::memcpy(m_internal.m_pData, m_external.m_pData, m_external.m_nSize);
        if (m_external.m_bOwns)
            QDXFree(m_external.m_pData);
        // Resets the ownership flag as well, or the destructor would free the given buffer a
        // second time.
        m_external = External{};
        return true;
    }
    if (m_internal.m_nCapacity >= aSize)
        return true;
    // The growth step is 0 in an archive that began over a given buffer, hence the fallback.
    // Capacity is rounded up to whole steps: 5000 bytes asked with a step of 4096 give 8192.
    uint64_t step = m_nGrowth != 0 ? m_nGrowth : kGrowthStep;
    uint64_t capacity = (aSize + step - 1) / step * step;
    if (capacity > 0xFFFFFFFFull)
        capacity = aSize;
    BYTE* data = static_cast<BYTE*>(QDXRealloc(m_internal.m_pData, size_t(capacity)));
    if (data == nullptr)
        return false;
    std::memset(data + m_internal.m_nCapacity, 0, size_t(capacity - m_internal.m_nCapacity));
    m_internal.m_pData = data;
    m_internal.m_nCapacity = DWORD(capacity);
    return true;
}

DWORD CQDXMemArchive::Write(const void* aBuffer, DWORD aSize)
{
    if (aBuffer == nullptr)
        return 0;
    // Added in 64 bits so that a position near the top of the DWORD range cannot wrap to a small
    // end; Reserve refuses the sum instead.
    uint64_t end = uint64_t(m_nPosition) + aSize;
    if (!Reserve(end))
        return 0;
    BYTE* data = m_external.m_bInUse ? m_external.m_pData : m_internal.m_pData;
    if (aSize != 0)
        std::memcpy(data + m_nPosition, aBuffer, aSize);
    m_nPosition = DWORD(end);
    if (m_nPosition > m_nLength)
        m_nLength = m_nPosition;
    return aSize;
}

DWORD CQDXMemArchive::Read(void* aBuffer, DWORD aSize)
{
    if (aSize == 0 || aBuffer == nullptr)
        return 0;
    DWORD held = m_external.m_bInUse ? m_external.m_nSize : m_internal.m_nCapacity;
    DWORD end = m_nLength < held ? m_nLength : held;
    if (m_nPosition >= end)
        return 0;
    DWORD n = end - m_nPosition < aSize ? end - m_nPosition : aSize;
    std::memcpy(aBuffer, GetBuffer() + m_nPosition, n);
    m_nPosition += n;
    return n;
}

DWORD CQDXMemArchive::Seek(int aOrigin, LONG aOffset)
{
    int64_t position;
    switch (aOrigin) {
    case 0:
        position = aOffset;
        break;
    case 1:
        position = int64_t(m_nPosition) + aOffset;
        break;
    case 2:
        position = int64_t(m_nLength) + aOffset;
        break;
    default:
        return m_nPosition;
    }
    // With a length of 10, origin 2 and offset -4 give 6, while offset -12 gives -2 and so 0.
    if (position < 0)
        position = 0;
    if (position > m_nLength) {
        // Only a growable archive grows: a view over given bytes never claims bytes it does not hold.
        if (m_external.m_bInUse || !Reserve(uint64_t(position)))
            position = m_nLength;
        else
            m_nLength = DWORD(position);
    }
    m_nPosition = DWORD(position);
    return m_nPosition;
}
