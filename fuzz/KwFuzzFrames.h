#pragma once
// A fuzz input as a run of frames: from aFrom on, each frame's length in two bytes (low first) and then its bytes
// (the last one cut short by the input's end), each handed over as a copy of exactly its length, so a reader that
// reads past a frame shows.
#include <cstddef>
#include <cstdint>
#include <vector>

template <class F>
void KwFuzzForEachFrame(const uint8_t* aData, size_t aSize, size_t aFrom, F aFrame)
{
    size_t at = aFrom;
    while (at + 2 <= aSize) {
        size_t length = static_cast<size_t>(aData[at]) | static_cast<size_t>(aData[at + 1]) << 8;
        at += 2;
        if (length > aSize - at)
            length = aSize - at;
        const std::vector<uint8_t> frame(aData + at, aData + at + length);
        at += length;
        aFrame(frame);
    }
}
