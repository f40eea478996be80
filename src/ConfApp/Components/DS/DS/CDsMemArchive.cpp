/*
 * Moves bytes at one position that writes, reads and skips all advance. Writes to an archive over
 * the caller's bytes are dropped silently.
 */
#include "CDsMemArchive.h"

#include <cstring>

void CDsMemArchive::Write(const void* aBytes, size_t aLength)
{
    if (m_pRead != nullptr || aLength == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(aBytes);
    if (m_nPos == m_Own.size()) {
        m_Own.insert(m_Own.end(), bytes, bytes + aLength);
        m_nPos += aLength;
        return;
    }
    // Written at the position, so that a writer may go back and fill in a length.
    if (m_nPos + aLength > m_Own.size())
        m_Own.resize(m_nPos + aLength);
    // Overwrites in place after any growth: 4 bytes at position 6 of an 8-byte buffer make it 10
    // long.
    std::memcpy(m_Own.data() + m_nPos, aBytes, aLength);
    m_nPos += aLength;
}

bool CDsMemArchive::Read(void* aOut, size_t aLength)
{
    // Compared with the remainder, not added to the position, so a huge length cannot wrap around.
    if (aLength > Remaining())
        return false;
    if (aLength > 0)
        std::memcpy(aOut, Data() + m_nPos, aLength);
    m_nPos += aLength;
    return true;
}

bool CDsMemArchive::Skip(size_t aLength)
{
    if (aLength > Remaining())
        return false;
    m_nPos += aLength;
    return true;
}

bool CDsMemArchive::Seek(size_t aPosition)
{
    if (aPosition > GetSize())
        return false;
    m_nPos = aPosition;
    return true;
}
