// Fuzz target: the Flash control stand-in's movie header reader over any bytes. A header it accepts has a size
// and counts in range.
#include <cstddef>
#include <cstdint>

#include "KwFuzzCheck.h"
#include "KwSwfHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    KwSwfHeader header{};
    if (KwReadSwfHeader(aData, aSize, &header) == kKwSwfOk)
        KwFuzzCheck(header.m_width >= 0 && header.m_height >= 0 && header.m_frameCount >= 0 &&
                    header.m_frameCount <= 65535 && header.m_frameRate >= 0 && header.m_frameRate < 256);
    return 0;
}
