// The library's entry: it registers with the media runtime while it loads and takes its registration back while it
// unloads. Only the shared library carries this file.
#include "KwPlatformModules.h"
#include "VideoEngineModule.h"

namespace {

__attribute__((constructor)) void DravoVideoAttach()
{
    HMODULE self = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&DravoVideoAttach));
    if (VideoEngine_Attach(self))
        return;
    // The runtime must not keep callbacks into a library that is about to be unloaded again.
    DravoEngineDescriptor none{};
    RegisterEngine(&none, static_cast<int32_t>(sizeof(none)), DRAVO_ENGINE_VIDEO);
    KwPlatformModuleAttachFailed("DravoVideo.dll");
}

__attribute__((destructor)) void DravoVideoDetach()
{
    VideoEngine_Detach();
}

} // namespace
