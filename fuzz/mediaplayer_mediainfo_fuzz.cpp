// Fuzz target: the input as the media information in another participant's channel record, announced, followed
// and removed; then a second announcement of it, compared with the first by creation time.
#include <cstdint>
#include <string>

#include "MediaPlayerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CMPFuzzComponent component;
    const std::string data(reinterpret_cast<const char*>(aData), aSize);
    component.Announce(data);
    component.m_session.RefreshLayout();
    component.Announce(data);
    component.Announce(data, UPDATE_TYPE_REMOVE);
    return 0;
}
