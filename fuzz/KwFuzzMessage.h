#pragma once
// A fuzz input as a transport hands a message over: owned buffers, the bytes split over two blocks (a third of them
// in the first).
#include <cstddef>
#include <cstdint>

#include "KwMessageBlock.h"

class CKwFuzzMessage
{
public:
    CKwFuzzMessage(const uint8_t* aData, size_t aSize)
        : m_dwSize(static_cast<DWORD>(aSize)), m_first(m_dwSize / 3), m_second(m_dwSize - m_dwSize / 3)
    {
        const char* bytes = reinterpret_cast<const char*>(aData);
        m_first.Write(bytes, m_dwSize / 3);
        m_second.Write(bytes + m_dwSize / 3, m_dwSize - m_dwSize / 3);
        m_first.Append(&m_second);
    }
    CKwFuzzMessage(const CKwFuzzMessage&) = delete;
    CKwFuzzMessage& operator=(const CKwFuzzMessage&) = delete;

    CKwMessageBlock& operator*() { return m_first; }
    DWORD Size() const { return m_dwSize; }

private:
    DWORD m_dwSize;
    CKwMessageBlock m_first;
    CKwMessageBlock m_second;
};
