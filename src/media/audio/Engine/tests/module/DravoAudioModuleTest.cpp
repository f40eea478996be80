// The audio engine as its clients reach it: loaded by the runtime by file name, registered from its entry, its
// engine and device managers counted, unloaded when nothing holds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DravoToolkit.h"
#include "IAudioDevManager.h"
#include "ISoundEngine.h"
#include "KwPlatformDebug.h"
#include "KwPlatformModules.h"

namespace {

// No sound devices: the library must load and count its objects without any, and a real back end would stay
// behind in the process after the library is unloaded.
const bool g_noDevices = setenv("KW_SOUND_BACKEND", "none", 1) == 0;

bool AudioLoaded()
{
    return GetModuleHandleA("DravoAudio.dll") != nullptr;
}

TEST(DravoAudioModuleTest, LoadsRegistersCountsItsObjectsAndUnloads)
{
    ASSERT_TRUE(g_noDevices);
    const DravoToolkit* toolkit = GetDravoToolkit();
    ASSERT_TRUE(toolkit->LoadEngine(DRAVO_ENGINE_AUDIO));
    ASSERT_TRUE(AudioLoaded());

    auto* engine = static_cast<ISoundEngine*>(toolkit->GetEngine(DRAVO_ENGINE_AUDIO));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(toolkit->GetEngine(DRAVO_ENGINE_AUDIO), engine);
    EXPECT_STREQ(engine->GetVersion(), "Vantorel Audio Engine 3.2.0.422 Build Date: 2010-04-22");

    auto* first = static_cast<IAudioDevManager*>(toolkit->CreateSubTool(DRAVO_TOOL_AUDIO_DEVICE_MANAGER));
    auto* second = static_cast<IAudioDevManager*>(toolkit->CreateSubTool(DRAVO_TOOL_AUDIO_DEVICE_MANAGER));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetVolume(1), 95) << "no mixer";

    // Held by the engine and two managers: the library stays.
    engine->Destroy();
    first->Release();
    EXPECT_FALSE(toolkit->UnloadEngines());
    EXPECT_TRUE(AudioLoaded());
    second->Release();
    EXPECT_TRUE(toolkit->CanUnloadNow());
    EXPECT_TRUE(toolkit->UnloadEngines());
    EXPECT_FALSE(AudioLoaded());
}

TEST(DravoAudioModuleTest, LoadFailsWhenTheSystemVersionCannotBeRead)
{
    KwPlatformSetVersionFails(true, true);
    KwPlatformSetVersionFails(false, true);
    const DravoToolkit* toolkit = GetDravoToolkit();
    EXPECT_FALSE(toolkit->LoadEngine(DRAVO_ENGINE_AUDIO));
    EXPECT_FALSE(AudioLoaded());
    EXPECT_EQ(toolkit->GetEngine(DRAVO_ENGINE_AUDIO), nullptr);

    // The basic record alone is enough.
    KwPlatformSetVersionFails(false, false);
    EXPECT_TRUE(toolkit->LoadEngine(DRAVO_ENGINE_AUDIO));
    KwPlatformSetVersionFails(true, false);
    EXPECT_TRUE(toolkit->UnloadEngines());
    EXPECT_FALSE(AudioLoaded());
}

} // namespace
