// zrbase and dravort export the same names with different contracts (Zr_FastMemcpy is a kernel variable returning
// the count in one and a function returning the destination in the other). Loaded into one process in either
// order, each library's own calls must reach its own definitions. Each TEST loads them in its own order, so it
// needs a process of its own (as under CTest).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ZrCopyKernel = uint32_t (*)(void*, const void*, uint32_t);
using ZrEndKernel = void (*)();
using DrCopy = void* (*)(void*, const void*, uint32_t);
using MemcpyRect = void (*)(void*, int32_t, const void*, int32_t, uint32_t, uint32_t);
using DrStrcpy = char* (*)(char*, const char*);
using DrTruncateF = int32_t (*)(float);

std::string BinDir()
{
    if (const char* dir = std::getenv("KW_TEST_BIN_DIR")) {
        return dir;
    }
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

void* Open(const char* aName)
{
    const std::string path = BinDir() + "/" + aName;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    return handle;
}

int g_HookCalls = 0;
uint32_t CountingCopy(void* aDst, const void* aSrc, uint32_t aCount)
{
    ++g_HookCalls;
    std::memcpy(aDst, aSrc, aCount);
    return aCount;
}
void CountingEnd()
{
    ++g_HookCalls;
}

void CheckEachBindsToItsOwn(void* aZr, void* aDr, void* aFirst)
{
    ASSERT_NE(aZr, nullptr);
    ASSERT_NE(aDr, nullptr);
    // The names really clash: the process-wide lookup finds the first library loaded.
    for (const char* name : {"Zr_FastMemcpy", "Zr_MemcpyRect", "Zr_TruncateF"}) {
        SCOPED_TRACE(name);
        void* inZr = dlsym(aZr, name);
        void* inDr = dlsym(aDr, name);
        ASSERT_NE(inZr, nullptr);
        ASSERT_NE(inDr, nullptr);
        EXPECT_NE(inZr, inDr);
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), aFirst == aZr ? inZr : inDr);
    }

    auto* zrCopy = static_cast<ZrCopyKernel*>(dlsym(aZr, "Zr_FastMemcpy"));
    auto* zrPartial = static_cast<ZrCopyKernel*>(dlsym(aZr, "Zr_FastMemcpyPartial"));
    auto* zrEnd = static_cast<ZrEndKernel*>(dlsym(aZr, "Zr_FastMemcpyEnd"));
    auto zrRect = reinterpret_cast<MemcpyRect>(dlsym(aZr, "Zr_MemcpyRect"));
    auto drCopy = reinterpret_cast<DrCopy>(dlsym(aDr, "Zr_FastMemcpy"));
    auto drRect = reinterpret_cast<MemcpyRect>(dlsym(aDr, "Zr_MemcpyRect"));
    auto drStrcpy = reinterpret_cast<DrStrcpy>(dlsym(aDr, "Zr_FastStrcpy"));
    auto* zrTruncateF = static_cast<DrTruncateF*>(dlsym(aZr, "Zr_TruncateF"));
    auto drTruncateF = reinterpret_cast<DrTruncateF>(dlsym(aDr, "Zr_TruncateF"));
    ASSERT_TRUE(zrCopy && zrPartial && zrEnd && zrRect && drCopy && drRect && drStrcpy && zrTruncateF && drTruncateF);

    std::vector<uint8_t> src(4096), dst(4096);
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    // The two contracts: the count from zrbase's kernel, the destination from dravort's function.
    EXPECT_EQ((*zrCopy)(dst.data(), src.data(), 300), 300u);
    EXPECT_EQ(drCopy(dst.data() + 1, src.data(), 300), dst.data() + 1);
    EXPECT_EQ((*zrTruncateF)(-2.5f), -2);
    EXPECT_EQ(drTruncateF(-2.5f), -2);

    // zrbase's rectangle copy calls through its own variables; dravort's calls its own function, never the hook.
    const ZrCopyKernel savedCopy = *zrCopy;
    const ZrCopyKernel savedPartial = *zrPartial;
    const ZrEndKernel savedEnd = *zrEnd;
    *zrCopy = &CountingCopy;
    *zrPartial = &CountingCopy;
    *zrEnd = &CountingEnd;
    g_HookCalls = 0;
    zrRect(dst.data(), 64, src.data(), 64, 64, 10); // contiguous: one copy
    EXPECT_EQ(g_HookCalls, 1);
    zrRect(dst.data(), 80, src.data() + 9 * 64, -64, 64, 10); // rows: ten pieces and one end
    EXPECT_EQ(g_HookCalls, 12);
    std::memset(dst.data(), 0, dst.size());
    drRect(dst.data(), 80, src.data() + 9 * 64, -64, 64, 10);
    drRect(dst.data() + 1000, 64, src.data(), 64, 64, 10);
    EXPECT_EQ(g_HookCalls, 12);
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(std::memcmp(dst.data() + row * 80, src.data() + (9 - row) * 64, 64), 0) << row;
    }
    EXPECT_EQ(std::memcmp(dst.data() + 1000, src.data(), 640), 0);
    *zrCopy = savedCopy;
    *zrPartial = savedPartial;
    *zrEnd = savedEnd;

    char text[64];
    EXPECT_EQ(drStrcpy(text, "bound to its own"), text);
    EXPECT_STREQ(text, "bound to its own");
}

TEST(ZrSymbolBindingTest, ZrbaseLoadedFirst)
{
    void* zr = Open("libzrbase.so");
    void* dr = Open("libdravort.so");
    CheckEachBindsToItsOwn(zr, dr, zr);
}

TEST(ZrSymbolBindingTest, DravortLoadedFirst)
{
    void* dr = Open("libdravort.so");
    void* zr = Open("libzrbase.so");
    CheckEachBindsToItsOwn(zr, dr, dr);
}

} // namespace
