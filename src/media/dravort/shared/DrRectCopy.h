#pragma once
// The row walk behind Zr_MemcpyRect of both media libraries. Header-only so that each library builds its own copy
// (hidden) over its own copy routines.
#include <cstdint>

namespace ZrRectCopy {

// Copies aRows rows of aBytesPerRow bytes between buffers whose rows lie aDstPitch / aSrcPitch bytes apart
// (negative for bottom-up buffers). Contiguous rows are one aCopyAll call, unless their total does not fit a
// 32-bit count; otherwise aCopyRow runs once a row. True only when rows were copied one by one.
template <typename CopyAll, typename CopyRow>
inline bool CopyRows(void* aDst, int32_t aDstPitch, const void* aSrc, int32_t aSrcPitch, uint32_t aBytesPerRow,
                     uint32_t aRows, CopyAll aCopyAll, CopyRow aCopyRow)
{
    if (aBytesPerRow == 0 || aRows == 0) {
        return false;
    }
    const uint64_t total = static_cast<uint64_t>(aBytesPerRow) * aRows;
    if (static_cast<int64_t>(aDstPitch) == aBytesPerRow && static_cast<int64_t>(aSrcPitch) == aBytesPerRow &&
        total <= UINT32_MAX) {
        aCopyAll(aDst, aSrc, static_cast<uint32_t>(total));
        return false;
    }
    uint8_t* d = static_cast<uint8_t*>(aDst);
    const uint8_t* s = static_cast<const uint8_t*>(aSrc);
    for (uint32_t row = 0; row < aRows; ++row) {
        aCopyRow(d, s, aBytesPerRow);
        d += aDstPitch;
        s += aSrcPitch;
    }
    return true;
}

} // namespace ZrRectCopy
