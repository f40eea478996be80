#pragma once
// The real video engine for the benches that draw through it: the media runtime beside the program, and the video
// engine loaded by the toolkit from there.
#include <unistd.h>

#include <string>

#include "DravoToolkit.h"
#include "ZrModuleFolder.h"

inline std::string KwBenchProgramFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
    return self.substr(0, self.rfind('/'));
}

inline std::u16string& KwBenchRuntimePath()
{
    static std::u16string s_path;
    return s_path;
}

inline DWORD KwBenchRuntimeQuery(WCHAR* aBuffer, DWORD aSize)
{
    const std::u16string& path = KwBenchRuntimePath();
    if (path.size() + 1 > aSize) {
        return 0;
    }
    path.copy(aBuffer, path.size());
    aBuffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

// False when the runtime or the engine could not be loaded.
inline bool KwBenchLoadVideoEngine()
{
    const std::string runtime = KwBenchProgramFolder() + "/libdravort.so";
    KwBenchRuntimePath().assign(runtime.begin(), runtime.end());
    return Zr_InitModuleFolder(KwBenchRuntimeQuery) && GetDravoToolkit()->LoadEngine(DRAVO_ENGINE_VIDEO);
}
