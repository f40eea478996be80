// The older library as a host binds it: loaded by file name, its two exports found by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ISoundEngine.h"
#include "KwPlatformModules.h"
#include "ZrLog.h"

namespace {

// No sound devices: the engine must be handed out without any.
const bool g_noDevices = setenv("KW_SOUND_BACKEND", "none", 1) == 0;

using GetEngineCall = void* (*)();
using SetTraceCall = BOOL (*)(const char*);

// GetISoundEngine is expected to return the same pointer on both calls and to write its banner
// once per call.
TEST(SoundEngineLibraryModuleTest, HostBindsBothExportsByNameAndGetsOneEngine)
{
    ASSERT_TRUE(g_noDevices);
    HMODULE library = LoadLibraryA("SoundEngine.dll");
    ASSERT_NE(nullptr, library);
    auto getEngine = reinterpret_cast<GetEngineCall>(GetProcAddress(library, "GetISoundEngine"));
    auto setTrace = reinterpret_cast<SetTraceCall>(GetProcAddress(library, "SoundEngine_SetTraceFileName"));
    ASSERT_NE(nullptr, getEngine);
    ASSERT_NE(nullptr, setTrace);

    // mkdtemp needs the six trailing X characters and replaces them in place, which is why it gets
    // the string's writable buffer.
    std::string pattern = ::testing::TempDir() + "soundengine-module-XXXXXX";
    const std::string folder = mkdtemp(pattern.data());
    const std::string trace = folder + "/trace.log";
    // The trace file is named before the first GetISoundEngine call, otherwise that call's banner
    // would be missing from it.
    EXPECT_TRUE(setTrace(trace.c_str()));
    auto* engine = static_cast<ISoundEngine*>(getEngine());
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(engine, getEngine());
    EXPECT_STREQ("Vantorel Sound Engine 2.0.0.106 Build Date: 2009-01-06", engine->GetVersion());
    engine->Destroy();
    EXPECT_FALSE(setTrace(nullptr));

    std::ifstream in(trace, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string banner = "+------------------SoundEngine API: GetISoundEngine------------------+";
    size_t first = text.str().find(banner);
    ASSERT_NE(std::string::npos, first);
    // The second search starts behind the first banner, so one banner cannot satisfy both checks.
    EXPECT_NE(std::string::npos, text.str().find(banner, first + banner.size()));

    EXPECT_TRUE(FreeLibrary(library));
    // The file goes first, because a folder can be removed only when it is empty.
    std::remove(trace.c_str());
    std::remove(folder.c_str());
}

} // namespace
