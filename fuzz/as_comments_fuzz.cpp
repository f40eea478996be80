// Fuzz target: received comment units (106) into a host's object map. The input is a run of units, each a 16-bit
// length and the unit's bytes as a peer sends them; what reads is handed to the map as the viewer's canvas hands it.
// Whatever comes, the map holds only rebuilt objects, in drawing order, and a clear of everyone empties it.
#include <cstddef>
#include <cstdint>

#include "CAsComment.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    int repaints = 0;
    CAsCommentMap map("CAsBrowseCanvas::", CAsCommentHost{[] { return DWORD(0x200); }, [&] { ++repaints; }, nullptr});
    size_t at = 0;
    int units = 0;
    while (at + 2 <= aSize) {
        const size_t length = static_cast<size_t>(aData[at]) | static_cast<size_t>(aData[at + 1]) << 8;
        at += 2;
        const size_t take = length < aSize - at ? length : aSize - at;
        CAsUnit unit;
        if (AsReadUnit(reinterpret_cast<const char*>(aData + at), static_cast<DWORD>(take), unit) == 0 &&
            unit.m_Type == AS_UNIT_COMMENT) {
            map.Receive(unit);
            ++units;
        }
        at += take;
    }
    KwFuzzCheck(repaints == units);
    for (const auto& entry : map.Objects())
        KwFuzzCheck(entry.second != nullptr);
    CAsUnit clear;
    clear.m_Type = AS_UNIT_COMMENT;
    clear.m_Op = AS_COMMENT_CLEAR;
    map.Receive(clear);
    KwFuzzCheck(map.Empty());
    return 0;
}
