// The video engine as its clients reach it: loaded by the runtime by file name, registered from its entry, its
// engine counted, unloaded when nothing holds it.
#include <gtest/gtest.h>

#include "DravoToolkit.h"
#include "KwPlatformModules.h"
#include "ZrVideoEngine.h"

namespace {

bool VideoLoaded()
{
    return GetModuleHandleA("DravoVideo.dll") != nullptr;
}

TEST(DravoVideoModuleTest, LoadsRegistersCountsItsEngineAndUnloads)
{
    const DravoToolkit* toolkit = GetDravoToolkit();
    ASSERT_TRUE(toolkit->LoadEngine(DRAVO_ENGINE_VIDEO));
    ASSERT_TRUE(VideoLoaded());
    auto* engine = static_cast<ZrVideoEngine*>(toolkit->GetEngine(DRAVO_ENGINE_VIDEO));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(toolkit->GetEngine(DRAVO_ENGINE_VIDEO), engine);
    EXPECT_EQ(engine->GetRefCount(), 2);
    EXPECT_EQ(toolkit->CreateSubTool(0x10002), nullptr);

    // Held by the engine: the library stays until its last reference goes.
    EXPECT_EQ(engine->Destroy(), 1);
    EXPECT_FALSE(toolkit->UnloadEngines());
    EXPECT_TRUE(VideoLoaded());
    EXPECT_EQ(engine->Destroy(), 0);
    EXPECT_TRUE(toolkit->CanUnloadNow());
    EXPECT_TRUE(toolkit->UnloadEngines());
    EXPECT_FALSE(VideoLoaded());
}

TEST(DravoVideoModuleTest, LoadFailsWhenTheSystemVersionCannotBeRead)
{
    KwPlatformSetVersionFails(true, true);
    KwPlatformSetVersionFails(false, true);
    const DravoToolkit* toolkit = GetDravoToolkit();
    EXPECT_FALSE(toolkit->LoadEngine(DRAVO_ENGINE_VIDEO));
    EXPECT_FALSE(VideoLoaded());
    // The basic record alone is enough.
    KwPlatformSetVersionFails(false, false);
    EXPECT_TRUE(toolkit->LoadEngine(DRAVO_ENGINE_VIDEO));
    KwPlatformSetVersionFails(true, false);
    EXPECT_TRUE(toolkit->UnloadEngines());
    EXPECT_FALSE(VideoLoaded());
}

} // namespace
