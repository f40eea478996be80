// The older library's entry and its two exports, bound by name by the host. Only that library carries this file.
#include "SoundEngineLibrary.h"

namespace {

__attribute__((constructor)) void SoundEngineAttach()
{
    SoundEngineLibrary_Attach();
}

__attribute__((destructor)) void SoundEngineDetach()
{
    SoundEngineLibrary_Detach();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* GetISoundEngine()
{
    return SoundEngineLibrary_GetEngine();
}

__attribute__((visibility("default"))) BOOL SoundEngine_SetTraceFileName(const char* aPath)
{
    return SoundEngineLibrary_SetTraceFileName(aPath);
}

} // extern "C"
