#pragma once
// What the voice engine's play side received, for tools and tests: the back end in use tells it (the kit of a
// play channel, the audio engine's back end of all its streams together).
#include <cstdint>

#include "IVoiceEngine.h"

struct KwVoiceReceiveStats
{
    uint64_t m_received = 0; // packets taken
    uint64_t m_late = 0; // came after their turn (or after a later packet of their stream)
    uint64_t m_concealed = 0; // frames stood in for, their packet missing at their turn
    uint64_t m_decoded = 0; // packets played (the kit only)
};

// False for an engine not made by CreateIVoiceEngine or not initialised.
KW_VOIP_EXPORT bool KwVoiceGetReceiveStats(IVoiceEngine* aEngine, int aChannel, KwVoiceReceiveStats* aStats);
