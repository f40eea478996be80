#pragma once
// A fuzz input as a peer's bytes arrive: cut into pieces by a small generator seeded by the input, each piece lent
// like a transport's receive buffer and spoilt once the reader has had it (a reader that kept a pointer into it
// then reads garbage).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "KwMessageBlock.h"

// The length of the next piece: 1 to aMax bytes.
inline size_t KwFuzzNextPiece(unsigned& aSeed, size_t aMax)
{
    aSeed = aSeed * 1103515245u + 12345u;
    return 1 + ((aSeed >> 16) % aMax);
}

// The input after its first byte (the seed) in pieces of 1 to 64 bytes: aFeed(piece, fed) with fed the bytes
// given so far, this piece's included; it gives false to stop.
template <class F>
void KwFuzzFeedPieces(const uint8_t* aData, size_t aSize, F aFeed)
{
    unsigned seed = aData[0];
    std::vector<char> lent;
    for (size_t pos = 1; pos < aSize;) {
        size_t piece = KwFuzzNextPiece(seed, 64);
        if (piece > aSize - pos)
            piece = aSize - pos;
        lent.assign(reinterpret_cast<const char*>(aData) + pos, reinterpret_cast<const char*>(aData) + pos + piece);
        CKwMessageBlock mb((DWORD)piece, lent.data(), CKwMessageBlock::DONT_DELETE, (DWORD)piece);
        pos += piece;
        bool more = aFeed(mb, pos - 1);
        std::memset(lent.data(), 0xEE, lent.size());
        if (!more)
            break;
    }
}
