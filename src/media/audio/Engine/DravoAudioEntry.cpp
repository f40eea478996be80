// The library's entry: it registers with the media runtime while it loads and takes its registration back while it
// unloads. Only the shared library carries this file; a second library of these sources has an entry of its own.
#include "KwPlatformModules.h"
#include "SoundEngineModule.h"

namespace {

__attribute__((constructor)) void DravoAudioAttach()
{
    HMODULE self = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&DravoAudioAttach));
    if (SoundEngine_Attach(self))
        return;
    // The runtime must not keep callbacks into a library that is about to be unloaded again.
    DravoEngineDescriptor none{};
    RegisterEngine(&none, static_cast<int32_t>(sizeof(none)), DRAVO_ENGINE_AUDIO);
    KwPlatformModuleAttachFailed("DravoAudio.dll");
}

__attribute__((destructor)) void DravoAudioDetach()
{
    SoundEngine_Detach();
}

} // namespace
