#pragma once
// A memory archive: little-endian words and bytes written into a growing buffer of its own, or read from bytes
// the caller keeps. Reads never pass the end: a read that does not fit fails and leaves the position.
#include <cstddef>
#include <cstdint>
#include <vector>

class CDsMemArchive
{
public:
    CDsMemArchive() = default; // writing
    CDsMemArchive(const uint8_t* aBytes, size_t aSize) : m_pRead(aBytes), m_nSize(aSize) {}

    void Write(const void* aBytes, size_t aLength);
    // Room for aMore bytes after the position, so that the writes that follow do not grow the buffer again.
    void Reserve(size_t aMore) { m_Own.reserve(m_nPos + aMore); }
    void WriteU32(uint32_t aValue) { Write(&aValue, 4); }
    bool Read(void* aOut, size_t aLength);
    bool ReadU32(uint32_t& aValue) { return Read(&aValue, 4); }
    bool Skip(size_t aLength);
    size_t GetPosition() const { return m_nPos; }
    bool Seek(size_t aPosition);
    size_t GetSize() const { return m_pRead != nullptr ? m_nSize : m_Own.size(); }
    size_t Remaining() const { return GetSize() - m_nPos; }
    // The bytes at the position (in place, for readers that can use them without a copy).
    const uint8_t* Current() const { return Data() + m_nPos; }
    const uint8_t* Data() const { return m_pRead != nullptr ? m_pRead : m_Own.data(); }
    const std::vector<uint8_t>& Written() const { return m_Own; }

private:
    const uint8_t* m_pRead = nullptr;
    size_t m_nSize = 0;
    size_t m_nPos = 0;
    std::vector<uint8_t> m_Own;
};
