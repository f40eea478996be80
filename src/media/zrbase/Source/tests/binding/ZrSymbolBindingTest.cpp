// zrbase and dravort export the same names with different contracts (Zr_FastMemcpy is a kernel variable returning
// the count in one and a function returning the destination in the other). Loaded into one process in either
// order, each library's own calls must reach its own definitions. zrbase's kernel variables whose names are the
// runtime's functions carry symbols of their own, so a third module calling the runtime's function never binds a
// variable. Each TEST loads them in its own order, so it needs a process of its own (as under CTest).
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

// The pools' statistics record, as both libraries return it.
struct ZrUsage
{
    uint32_t arena, ordblks, smblks, hblks, hblkhd, usmblks, fsmblks, uordblks, fordblks, keepcost;
};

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
    // Functions of both under one name really clash: the process-wide lookup finds the first library loaded.
    for (const char* name : {"Zr_MemcpyRect", "Zr_MempoolAlloc", "Zr_MempoolFree", "Zr_CryptoEncrypt"}) {
        SCOPED_TRACE(name);
        void* inZr = dlsym(aZr, name);
        void* inDr = dlsym(aDr, name);
        ASSERT_NE(inZr, nullptr);
        ASSERT_NE(inDr, nullptr);
        EXPECT_NE(inZr, inDr);
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), aFirst == aZr ? inZr : inDr);
    }

    // A kernel variable and a function never share a symbol: whichever came first, the runtime's function is found.
    for (const char* name : {"Zr_FastMemcpy", "Zr_TruncateF", "Zr_Truncate", "Zr_RoundF", "Zr_Round", "Zr_SqrtF",
                             "Zr_Sqrt", "Zr_RSqrtF", "Zr_RSqrt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dlsym(aZr, name), nullptr) << "zrbase's variable under the runtime's name";
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), dlsym(aDr, name));
    }

    auto* zrCopy = static_cast<ZrCopyKernel*>(dlsym(aZr, "ZrBase_FastMemcpy"));
    auto* zrPartial = static_cast<ZrCopyKernel*>(dlsym(aZr, "Zr_FastMemcpyPartial"));
    auto* zrEnd = static_cast<ZrEndKernel*>(dlsym(aZr, "Zr_FastMemcpyEnd"));
    auto zrRect = reinterpret_cast<MemcpyRect>(dlsym(aZr, "Zr_MemcpyRect"));
    auto drCopy = reinterpret_cast<DrCopy>(dlsym(aDr, "Zr_FastMemcpy"));
    auto drRect = reinterpret_cast<MemcpyRect>(dlsym(aDr, "Zr_MemcpyRect"));
    auto drStrcpy = reinterpret_cast<DrStrcpy>(dlsym(aDr, "Zr_FastStrcpy"));
    auto* zrTruncateF = static_cast<DrTruncateF*>(dlsym(aZr, "ZrBase_TruncateF"));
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

// The pools: each library has its own default pool and magic, frees only its own blocks, and its own calls that
// allocate (the random generator, the encryption's work block) take from its own pool.
struct Pools
{
    void* (*alloc)(void*, uint32_t);
    void (*free)(void*, void*);
    // The runtime has no block-size call: the usable size is read from the block's head word.
    uint32_t (*blockSize)(void*);
    ZrUsage (*info)(void*);
    int (*encrypt)(const void*, int32_t, const void*, int32_t, int, void*, int32_t*, int);
};

template <typename T>
T Sym(void* aLibrary, const char* aName)
{
    void* symbol = dlsym(aLibrary, aName);
    EXPECT_NE(symbol, nullptr) << aName;
    return reinterpret_cast<T>(symbol);
}

size_t HeadUsable(const void* aBlock)
{
    const size_t head = static_cast<const size_t*>(aBlock)[-1];
    return ((head & 2) != 0 || (head & 3) == 0) ? (head & ~size_t(7)) - 2 * sizeof(size_t) : 0;
}

void CheckEachPoolIsItsOwn(void* aZr, void* aDr)
{
    ASSERT_NE(aZr, nullptr);
    ASSERT_NE(aDr, nullptr);
    Pools zr{
        Sym<void* (*)(void*, uint32_t)>(aZr, "Zr_MempoolAlloc"), Sym<void (*)(void*, void*)>(aZr, "Zr_MempoolFree"),
        Sym<uint32_t (*)(void*)>(aZr, "Zr_MemblkSize"), Sym<ZrUsage (*)(void*)>(aZr, "Zr_MempoolGetInfo"),
        Sym<int (*)(const void*, int32_t, const void*, int32_t, int, void*, int32_t*, int)>(aZr, "Zr_CryptoEncrypt")};
    Pools dr{
        Sym<void* (*)(void*, uint32_t)>(aDr, "Zr_MempoolAlloc"), Sym<void (*)(void*, void*)>(aDr, "Zr_MempoolFree"),
        nullptr, Sym<ZrUsage (*)(void*)>(aDr, "Zr_MempoolGetInfo"),
        Sym<int (*)(const void*, int32_t, const void*, int32_t, int, void*, int32_t*, int)>(aDr, "Zr_CryptoEncrypt")};
    EXPECT_EQ(dlsym(aDr, "Zr_MemblkSize"), nullptr) << "the runtime does not export it";
    EXPECT_NE(reinterpret_cast<void*>(zr.alloc), reinterpret_cast<void*>(dr.alloc));

    // A block freed into the other library is ignored there and stays whole.
    for (const uint32_t size : {100u, 20000u, 300000u}) {
        SCOPED_TRACE(size);
        uint8_t* fromZr = static_cast<uint8_t*>(zr.alloc(nullptr, size));
        uint8_t* fromDr = static_cast<uint8_t*>(dr.alloc(nullptr, size));
        ASSERT_TRUE(fromZr && fromDr);
        std::memset(fromZr, 0x21, size);
        std::memset(fromDr, 0x43, size);
        const ZrUsage zrBefore = zr.info(nullptr);
        const ZrUsage drBefore = dr.info(nullptr);
        dr.free(nullptr, fromZr);
        zr.free(nullptr, fromDr);
        EXPECT_EQ(zr.info(nullptr).uordblks, zrBefore.uordblks);
        EXPECT_EQ(dr.info(nullptr).uordblks, drBefore.uordblks);
        EXPECT_GE(zr.blockSize(fromZr), size);
        EXPECT_GE(HeadUsable(fromDr), size);
        // Neither library hands the other's block out.
        void* nextZr = zr.alloc(nullptr, size);
        void* nextDr = dr.alloc(nullptr, size);
        EXPECT_NE(nextZr, fromDr);
        EXPECT_NE(nextDr, fromZr);
        for (uint32_t i = 0; i < size; ++i) {
            ASSERT_EQ(fromZr[i], 0x21);
            ASSERT_EQ(fromDr[i], 0x43);
        }
        zr.free(nullptr, nextZr);
        dr.free(nullptr, nextDr);
        zr.free(nullptr, fromZr);
        dr.free(nullptr, fromDr);
    }

    // The random generator's block comes from the base library's pool: that pool's value is found from it.
    auto setValue = Sym<void (*)(void*, void*)>(aZr, "Zr_MempoolSetValue");
    auto getValue = Sym<void* (*)(void**, void*)>(aZr, "Zr_MempoolGetValue");
    auto createRandom = Sym<void* (*)(uint32_t)>(aZr, "Zr_CreateRandomWithSeed");
    auto destroyRandom = Sym<void (*)(void*)>(aZr, "Zr_DestroyRandom");
    int marker = 0;
    setValue(nullptr, &marker);
    void* random = createRandom(5489);
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(getValue(nullptr, random), &marker);
    destroyRandom(random);

    // Each library's encryption takes its work block from its own default pool, where it stays cached.
    const std::vector<uint8_t> plain(1000, 7);
    const uint8_t key[16] = {1, 2, 3};
    std::vector<uint8_t> out(1024);
    int32_t length = 0;
    for (const Pools* own : {&zr, &dr}) {
        const Pools* other = own == &zr ? &dr : &zr;
        const uint32_t ownBefore = own->info(nullptr).uordblks;
        const uint32_t otherBefore = other->info(nullptr).uordblks;
        ASSERT_EQ(own->encrypt(plain.data(), 1000, key, 16, 1, out.data(), &length, 0), 1);
        EXPECT_EQ(length, 1008);
        EXPECT_EQ(own->info(nullptr).uordblks - ownBefore, 1024u + 2 * sizeof(size_t));
        EXPECT_EQ(other->info(nullptr).uordblks, otherBefore);
    }
}

TEST(ZrSymbolBindingTest, ZrbaseLoadedFirst)
{
    void* zr = Open("libzrbase.so");
    void* dr = Open("libdravort.so");
    CheckEachBindsToItsOwn(zr, dr, zr);
    CheckEachPoolIsItsOwn(zr, dr);
}

TEST(ZrSymbolBindingTest, DravortLoadedFirst)
{
    void* dr = Open("libdravort.so");
    void* zr = Open("libzrbase.so");
    CheckEachBindsToItsOwn(zr, dr, dr);
    CheckEachPoolIsItsOwn(zr, dr);
}

} // namespace
