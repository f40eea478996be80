// Fuzz target: the input as the units a viewer receives while it follows a channel, each after a 16-bit length
// (the rest of the input when it claims more): control, video fragments, audio frames, share-file units and any
// other type.
#include <cstdint>

#include "MediaPlayerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CMPFuzzComponent component;
    component.Announce(CMPFuzzComponent::MediaInfo());
    for (size_t at = 0; at + 2 <= aSize;) {
        size_t length = aData[at] | (aData[at + 1] << 8);
        at += 2;
        if (length > aSize - at)
            length = aSize - at;
        component.Receive(reinterpret_cast<const char*>(aData + at), static_cast<DWORD>(length));
        at += length;
    }
    return 0;
}
