#pragma once
// Shared by the fuzz targets of the application units: a check that stops the run, and a received message
// as a transport hands it over (owned buffers, split over two blocks).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "KwMessageBlock.h"

inline void AppFuzzCheck(bool aOk)
{
    if (!aOk) {
        __builtin_trap();
    }
}

class CAppFuzzMessage
{
public:
    CAppFuzzMessage(const uint8_t* aData, size_t aSize)
        : m_First(static_cast<DWORD>(aSize / 3)), m_Second(static_cast<DWORD>(aSize - aSize / 3))
    {
        const char* bytes = reinterpret_cast<const char*>(aData);
        m_First.Write(bytes, static_cast<DWORD>(aSize / 3));
        m_Second.Write(bytes + aSize / 3, static_cast<DWORD>(aSize - aSize / 3));
        m_First.Append(&m_Second);
    }
    CKwMessageBlock& Block() { return m_First; }

private:
    CKwMessageBlock m_First;
    CKwMessageBlock m_Second;
};

// The bytes a decode consumed: the first aSize minus what is left unread.
inline std::string AppFuzzConsumed(const uint8_t* aData, size_t aSize, DWORD aLeft)
{
    return std::string(reinterpret_cast<const char*>(aData), aSize - aLeft);
}
