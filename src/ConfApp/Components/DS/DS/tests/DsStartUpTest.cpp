// The codec loaders, the counted start of GDI+ and the version codes it depends on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "CGdiPlusStarter.h"
#include "CJpegLib.h"
#include "CPackLib.h"
#include "CPngLib.h"
#include "DsDrawFunctions.h"
#include "DsLibrary.h"
#include "KwGdiPlus.h"
#include "KwPlatformModules.h"
#include "KwTestTempDir.h"

namespace {

// Checks the library loaders and start-up code against a platform layer whose modules and system
// version the tests can set. Fake stands behind the exports of made-up modules: its 0 shows that a
// call got through a loader, where an unbound loader answers -1. Other tests use the real codecs
// on a small bitmap, in temporary folders or from several threads. Version profile, current folder
// and loaded resource library are shared by the process, so the order of setting and restoring
// them matters.
int Fake()
{
    return 0;
}

FARPROC F()
{
    return reinterpret_cast<FARPROC>(&Fake);
}

} // namespace

TEST(DsCodecLibTest, RequiredEntriesDecideTheBindingAndOptionalOnesDoNot)
{
    struct Case
    {
        const char* m_Name;
        std::map<std::string, FARPROC> m_Exports;
        bool m_Binds;
    };
    const Case cases[] = {
        {"without the three optional entries", {{"BMPtoJPEG", F()}, {"JPEGtoBMP", F()}, {"FreeMemory", F()}}, true},
        {"without FreeMemory", {{"BMPtoJPEG", F()}, {"JPEGtoBMP", F()}, {"GetJpegInfo", F()}}, false},
    };
    for (const Case& c : cases) {
        KwPlatformRegisterFakeModule("kwjpeg-fake.dll", c.m_Exports);
        // A new loader for each case, so that no binding is carried over from the case before.
        CJpegLib lib;
        lib.SetLibraryName("kwjpeg-fake.dll");
        EXPECT_EQ(lib.Bind(), c.m_Binds) << c.m_Name;
        EXPECT_EQ(lib.IsBound(), c.m_Binds) << c.m_Name;
        uint8_t* out = nullptr;
        int length = 0;
        // The null input never matters: a bound loader passes the call to Fake, which ignores it
        // and returns 0, and an unbound one returns -1 itself.
        EXPECT_EQ(lib.JPEGtoBMP(nullptr, 0, &out, &length), c.m_Binds ? 0 : -1) << c.m_Name;
        KwPlatformUnregisterFakeModule("kwjpeg-fake.dll");
    }
}

TEST(DsCodecLibTest, OneNameInTwoLetterCasesKeepsTheBindingAndAMissingOneIsLookedForAgain)
{
    CPackLib pack;
    ASSERT_TRUE(pack.Bind());
    // Differs from the bound name only in letter case, so it counts as the same library and the
    // binding stays.
    pack.SetLibraryName("KWPACK.DLL");
    EXPECT_TRUE(pack.IsBound());
    // A really different name drops the binding at once, before anything tries to load the new
    // library.
    pack.SetLibraryName("kwpack-later.dll");
    EXPECT_FALSE(pack.IsBound());
    int length = 16;
    uint8_t out[16];
    EXPECT_EQ(pack.Compress(reinterpret_cast<const uint8_t*>("abc"), 3, out, &length), -1);
    // Installed later: found at the next call.
    KwPlatformRegisterFakeModule("kwpack-later.dll", {{"Compress", F()}, {"Decompress", F()}});
    // No Bind call is needed here: the failed attempt above is not remembered, and Compress tries
    // to bind again by itself.
    EXPECT_EQ(pack.Compress(reinterpret_cast<const uint8_t*>("abc"), 3, out, &length), 0);
    // A null name drops the binding as well and leaves nothing to bind to, even though the module
    // is still registered.
    pack.SetLibraryName(nullptr);
    EXPECT_FALSE(pack.IsBound());
    EXPECT_FALSE(pack.Bind());
    KwPlatformUnregisterFakeModule("kwpack-later.dll");
}

TEST(DsCodecLibTest, TheRealCodecsRoundTripAPageBitmap)
{
    // A 3 by 2 bitmap of 24 bits: rows of 12 bytes (9 padded).
    std::vector<uint8_t> dib(40 + 2 * 12, 0);
    // The height of 2 is positive, which in a DIB means that the bottom row is stored first.
    BITMAPINFOHEADER h{40, 3, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    // Both rows get the same nine bytes, 0 to 224 in steps of 28, so comparing one row below does
    // not depend on row order. The three padding bytes stay 0.
    for (int i = 0; i < 9; ++i)
        dib[40 + i] = dib[52 + i] = static_cast<uint8_t>(i * 28);
    uint8_t* png = nullptr;
    int pngLength = 0;
    ASSERT_EQ(DsPngLib().BMPtoPNG(dib.data(), static_cast<int>(dib.size()), &png, &pngLength), 0);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(std::memcmp(png, "\x89PNG", 4), 0);
    uint8_t* bmp = nullptr;
    int bmpLength = 0;
    ASSERT_EQ(DsPngLib().PNGtoBMP(png, pngLength, &bmp, &bmpLength), 0);
    // The decoder returns a whole BMP file: 14 bytes of file header before the 64 bytes of header
    // and pixels that went in, 78 in all. Hence the offset of 14 in the comparisons.
    ASSERT_EQ(bmpLength, 14 + static_cast<int>(dib.size()));
    EXPECT_EQ(std::memcmp(bmp, "BM", 2), 0);
    EXPECT_EQ(std::memcmp(bmp + 14 + 40, dib.data() + 40, 9), 0); // lossless
    // Buffers made by the codec go back through the same library's FreeMemory, not through delete
    // or free.
    DsPngLib().FreeMemory(png);
    DsPngLib().FreeMemory(bmp);
    // A bare PNG signature with no chunks after it fails, and the failure sets the output pointer
    // to null rather than leaving the address just freed.
    EXPECT_EQ(DsPngLib().PNGtoBMP(reinterpret_cast<const uint8_t*>("\x89PNG\r\n\x1a\n"), 8, &bmp, &bmpLength), -1);
    EXPECT_EQ(bmp, nullptr);

    std::string folder = KwTestMakeTempDir("kwds-codecs-");
    EXPECT_EQ(DsPageJpegLib().SaveAsFile(dib.data(), static_cast<int>(dib.size()), (folder + "/p.jpg").c_str(), -1), 0);
    // The result is -1 although the file is written, as reading it back shows. The JPEG call gives
    // 0 even for a path it cannot open, so neither result tells whether a file exists.
    EXPECT_EQ(DsPngLib().SaveAsFile(dib.data(), static_cast<int>(dib.size()), (folder + "/p.png").c_str()), -1);
    std::string jpeg = KwTestReadFile(folder + "/p.jpg");
    std::string pngFile = KwTestReadFile(folder + "/p.png");
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    // Starts at 1 to pass over the signature's first byte, 0x89.
    EXPECT_EQ(pngFile.substr(1, 3), "PNG");
    // A path that cannot be opened is skipped.
    EXPECT_EQ(DsPageJpegLib().SaveAsFile(dib.data(), static_cast<int>(dib.size()), (folder + "/no/p.jpg").c_str(), -1),
              0);
    KwTestRemoveTree(folder);
}

TEST(DsStartUpTest, GdiPlusRunsFromTheFirstInstanceToTheLastOnNewerSystems)
{
    // Compared with a baseline, so starts made elsewhere in the program do not disturb the test.
    int before = KwPlatformGdiplusStarts();
    CGdiPlusStarter::AddInstance();
    CGdiPlusStarter::AddInstance();
    EXPECT_TRUE(CGdiPlusStarter::IsRunning());
    // Two instances, one start: the second only raises the count. ReleaseInstance returns how many
    // instances are left, and the shutdown comes when that reaches 0.
    EXPECT_EQ(KwPlatformGdiplusStarts(), before + 1);
    EXPECT_EQ(CGdiPlusStarter::ReleaseInstance(), 1);
    EXPECT_TRUE(CGdiPlusStarter::IsRunning());
    EXPECT_EQ(CGdiPlusStarter::ReleaseInstance(), 0);
    EXPECT_FALSE(CGdiPlusStarter::IsRunning());
    EXPECT_EQ(KwPlatformGdiplusStarts(), before);

    // An NT version the codes do not name: code 0, no GDI+.
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 10, 0, 19041, "");
    EXPECT_EQ(GetOSVersionCode(), 0);
    // The instance is counted even when GDI+ is not started, so the matching release is still
    // needed to bring the count back to 0.
    CGdiPlusStarter::AddInstance();
    EXPECT_FALSE(CGdiPlusStarter::IsRunning());
    EXPECT_EQ(CGdiPlusStarter::ReleaseInstance(), 0);
    // The profile holds for the whole process, so it is put back for the tests that follow.
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1");
}

TEST(DsStartUpTest, VersionCodesOfTheSystemProfiles)
{
    struct Case
    {
        DWORD m_Platform, m_Major, m_Minor;
        bool m_ExtendedFails;
        int m_Code;
    };
    const Case cases[] = {
        {VER_PLATFORM_WIN32_NT, 5, 1, false, 7},       {VER_PLATFORM_WIN32_NT, 6, 1, false, 9},
        {VER_PLATFORM_WIN32_NT, 5, 1, true, 0},        {VER_PLATFORM_WIN32_NT, 5, 0, false, 6},
        {VER_PLATFORM_WIN32_NT, 5, 2, false, 8},       {VER_PLATFORM_WIN32_NT, 4, 0, false, 2},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false, 3},  {VER_PLATFORM_WIN32_WINDOWS, 4, 10, false, 4},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, false, 5}, {VER_PLATFORM_WIN32_WINDOWS, 4, 20, false, 0},
        {VER_PLATFORM_WIN32s, 3, 1, false, 0},
    };
    for (const Case& c : cases) {
        KwPlatformSetVersionProfile(c.m_Platform, c.m_Major, c.m_Minor, 1, "");
        KwPlatformSetVersionFails(true, c.m_ExtendedFails);
        EXPECT_EQ(GetOSVersionCode(), c.m_Code) << c.m_Platform << " " << c.m_Major << "." << c.m_Minor;
        // Undone inside the loop, so that a failing query does not reach the next case or a later
        // test.
        KwPlatformSetVersionFails(true, false);
    }
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1");
}

TEST(DsStartUpTest, TheResourceLibraryComesFromTheLibrarysOwnFolderOnly)
{
    // The test program's folder holds kwcomptres: its start-up found it there.
    EXPECT_NE(DsResourceInstance(), nullptr);
    const char* bin = std::getenv("KW_TEST_BIN_DIR");
    // Must stop the test here, since building a std::string from a null pointer below is
    // undefined.
    ASSERT_NE(bin, nullptr);
    // One in the current folder is not taken for a library whose own folder has none.
    std::string planted = KwTestMakeTempDir("kwds-current-");
    std::string own = KwTestMakeTempDir("kwds-own-");
    std::filesystem::copy_file(std::string(bin) + "/libkwcomptres.so", planted + "/libkwcomptres.so");
    std::string was = std::filesystem::current_path().string();
    // From here the only copy in reach by a relative search is the planted one, while the
    // library's own folder is still empty.
    std::filesystem::current_path(planted);
    DsShutDown();
    EXPECT_EQ(DsResourceInstance(), nullptr);
    // No libkwds.so exists at this path; only its folder matters for the search.
    EXPECT_FALSE(DsStartUp(nullptr, (own + "/libkwds.so").c_str()));
    EXPECT_EQ(DsResourceInstance(), nullptr);
    EXPECT_EQ(GetModuleHandleA("kwcomptres.dll"), nullptr);
    // Beside the library it is found.
    std::filesystem::copy_file(std::string(bin) + "/libkwcomptres.so", own + "/libkwcomptres.so");
    EXPECT_TRUE(DsStartUp(nullptr, (own + "/libkwds.so").c_str()));
    EXPECT_EQ(KwPlatformModulePath(DsResourceInstance()), own + "/libkwcomptres.so");
    // Lets go of the library before its folder is removed, just as the current folder is restored
    // before the planted one goes.
    DsShutDown();
    std::filesystem::current_path(was);
    KwTestRemoveTree(planted);
    KwTestRemoveTree(own);
}

TEST(DsCodecLibTest, ThreadsBindingOneLoaderAtOnceAllFindItsEntries)
{
    // The page import's thread and the user-interface thread reach the same loaders on first use.
    CPackLib pack;
    std::atomic<int> bound{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { bound += pack.IsAvailable() ? 1 : 0; });
    // The threads hold references to pack and bound, so they must all be joined before the total
    // is read or either goes out of scope.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(bound.load(), 8);
    uint8_t data[64] = {};
    uint8_t out[256] = {};
    int length = sizeof(out);
    EXPECT_EQ(pack.Compress(data, sizeof(data), out, &length), 0);
}
