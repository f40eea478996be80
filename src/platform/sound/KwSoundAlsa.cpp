// The ALSA back end.
#include "internal/KwSoundInternal.h"

std::shared_ptr<IKwSoundBackend> KwSoundMakeAlsaBackend()
{
    return nullptr;
}
