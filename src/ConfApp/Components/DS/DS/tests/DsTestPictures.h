#pragma once
// Small pictures as the bytes a page body carries.
#include <cstdint>
#include <cstring>
#include <vector>

#include "KwGdiMetafile.h"

// An enhanced metafile of nothing but its header and end, with the frame given in 0.01 mm.
inline std::vector<uint8_t> Emf(LONG aRight, LONG aBottom)
{
    std::vector<uint32_t> w(27, 0);
    w[0] = EMR_HEADER;
    w[1] = 108;
    w[8] = static_cast<uint32_t>(aRight);
    w[9] = static_cast<uint32_t>(aBottom);
    w[10] = ENHMETA_SIGNATURE;
    w[14] = 1;
    w[18] = 1920;
    w[19] = 1080;
    w[20] = 508;
    w[21] = 286;
    w.insert(w.end(), {EMR_EOF, 20, 0, 0, 20});
    w[12] = static_cast<uint32_t>(w.size() * 4);
    std::vector<uint8_t> bytes(w.size() * 4);
    std::memcpy(bytes.data(), w.data(), bytes.size());
    return bytes;
}
