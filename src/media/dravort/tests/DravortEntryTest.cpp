#include "DravortEntry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DrCpuInfo.h"
#include "DrFakeCpuid.h"
#include "DrMemswap.h"
#include "KwPlatformDebug.h"
#include "KwPlatformModules.h"
#include "ZrModuleFolder.h"

namespace {

// The runtime's ordinals, in order (ordinal = index + 1).
const char* const kOrdinals[] = {"Zr_FastMemcpy",
                                 "Zr_FastMemset",
                                 "Zr_FastMemmove",
                                 "Zr_FastStrcat",
                                 "Zr_FastStrcpy",
                                 "Zr_FastStrlen",
                                 "Zr_TruncateF",
                                 "Zr_Truncate",
                                 "Zr_RoundF",
                                 "Zr_Round",
                                 "Zr_SqrtF",
                                 "Zr_Sqrt",
                                 "Zr_RSqrtF",
                                 "Zr_RSqrt",
                                 "ZR_SNPRINTF_A",
                                 "ZR_SNPRINTF_W",
                                 "ZR_VSNPRINTF_A",
                                 "ZR_VSNPRINTF_W",
                                 "Zr_MempoolAlloc",
                                 "Zr_MempoolCalloc",
                                 "Zr_MempoolRealloc",
                                 "Zr_MempoolFree",
                                 "Zr_MempoolAlignedAlloc",
                                 "Zr_MempoolGetInfo",
                                 "Zr_MempoolOpt",
                                 "Zr_MempoolTrim",
                                 "Zr_MempoolIndependentCalloc",
                                 "Zr_MempoolIndependentCoMalloc",
                                 "Zr_MemcpyRect",
                                 "ZR_CREATE_FILE_LOG",
                                 "ZR_DISABLE_LOG",
                                 "Zr_CreateMempool",
                                 "Zr_DestroyMempool",
                                 "Zr_MempoolDisableThreadCache",
                                 "ZR_LOG_WRITE_A",
                                 "ZR_LOG_WRITE_W",
                                 "ZR_LOG_WRITE_B",
                                 "ZR_LOG_WRITE_STRING_A",
                                 "ZR_LOG_WRITE_STRING_W",
                                 "ZR_DBGLOG_WRITE_API_ERROR_IMPL",
                                 "Zr_GetCpuInfo",
                                 "RegisterEngine",
                                 "EngineAddRef",
                                 "Zr_CryptoEncrypt",
                                 "GetDravoToolkit",
                                 "Zr_DebugAssert",
                                 "Zr_DebugTrace",
                                 "Zr_MD5Init",
                                 "Zr_MD5Update",
                                 "Zr_MD5Final",
                                 "Zr_MD5Transform",
                                 "Zr_MD5",
                                 "ZrPixmap_CreateResampler",
                                 "ZrPxResampler_SetFilters",
                                 "ZrPxResampler_SetSplineFactor",
                                 "ZrPxResampler_Process",
                                 "ZrPixmap_DestroyResampler",
                                 "ZrPixmap_BltEz",
                                 "ZrPixmap_StretchBltNearestEz",
                                 "ZrPixmap_StretchBltNearest",
                                 "ZrPixmap_StretchBltBilinearEz",
                                 "ZrPixmap_StretchBltBilinear",
                                 "ZrPixmap_GetFormatInfo",
                                 "ZrPixmap_Offset",
                                 "ZrPixmap_OffsetRoundUp",
                                 "ZrPixmap_CreateLinear",
                                 "ZrPixmap_CreateLinearLayout",
                                 "ZrPixmap_DestroyLinear",
                                 "ZrPixmap_AssertValid",
                                 "ZrPixmap_FlipV",
                                 "ZrPixmap_FlipV",
                                 "ZrPixmap_GetMemoryEnd",
                                 "ZrPixmap_GetField",
                                 "ZrPixmap_GetSample",
                                 "ZrPixmap_GetFormatFromBitmapInfo",
                                 "ZrPixmap_CreateBitmapLayout",
                                 "ZrPixmap_CreateNoiseReduction",
                                 "ZrPixmap_DestroyNoiseReduction",
                                 "ZrPixmap_ResetNoiseReduction",
                                 "ZrPixmap_SetThresholdToNR",
                                 "ZrPixmap_RunNoiseReduction",
                                 "Zr_FastMemswap",
                                 "Zr_WriteMiniDump",
                                 "Zr_FatalError"};
static_assert(sizeof(kOrdinals) / sizeof(kOrdinals[0]) == 84);

HMODULE Runtime()
{
    return KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&DllMain));
}

TEST(DravortEntryTest, FastMemswapExchangesWholeBlocksThenBytes)
{
    struct Case
    {
        int m_level;
        ZrFastMemswapFunc m_form;
    } cases[] = {{1, Zr_FastMemswapWords}, {2, Zr_FastMemswapWords}, {3, Zr_FastMemswapSse}, {10, Zr_FastMemswapSse}};
    for (const Case& c : cases) {
        ZrFastMemswapFunc form = Zr_ChooseFastMemswap(c.m_level);
        EXPECT_EQ(form, c.m_form) << "level " << c.m_level;
        for (uint32_t count : {0u, 3u, 16u, 35u, 64u}) {
            for (int offset : {0, 1, 4, 15}) {
                alignas(16) uint8_t a[96], b[96];
                for (int i = 0; i < 96; ++i) {
                    a[i] = static_cast<uint8_t>(i);
                    b[i] = static_cast<uint8_t>(200 - i);
                }
                void* end = form(a + offset, b + offset, count);
                EXPECT_EQ(end, a + offset + count);
                for (int i = 0; i < 96; ++i) {
                    bool inside = i >= offset && i < offset + static_cast<int>(count);
                    ASSERT_EQ(a[i], static_cast<uint8_t>(inside ? 200 - i : i))
                        << "level " << c.m_level << " count " << count << " offset " << offset << " byte " << i;
                    ASSERT_EQ(b[i], static_cast<uint8_t>(inside ? i : 200 - i));
                }
            }
        }
    }
    // The attach step chose by this processor's level; importers read the pointer through ordinal 82.
    auto* exported = reinterpret_cast<ZrFastMemswapFunc*>(GetProcAddress(Runtime(), MAKEINTRESOURCEA(82)));
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(*exported, Zr_ChooseFastMemswap(Zr_GetCpuLevel()));
}

// Every ordinal names the function of its place in the list, and the runtime has each of them.
TEST(DravortEntryTest, OrdinalsResolveToTheirFunctions)
{
    for (size_t i = 0; i < sizeof(kOrdinals) / sizeof(kOrdinals[0]); ++i) {
        const int ordinal = static_cast<int>(i) + 1;
        FARPROC byOrdinal = GetProcAddress(Runtime(), MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(byOrdinal, nullptr) << "ordinal " << ordinal << " " << kOrdinals[i];
        EXPECT_EQ(byOrdinal, GetProcAddress(Runtime(), kOrdinals[i])) << "ordinal " << ordinal << " " << kOrdinals[i];
    }
    EXPECT_EQ(GetProcAddress(Runtime(), MAKEINTRESOURCEA(85)), nullptr);
    EXPECT_EQ(GetProcAddress(Runtime(), MAKEINTRESOURCEA(70)), GetProcAddress(Runtime(), MAKEINTRESOURCEA(71)));
}

DWORD NoPath(WCHAR*, DWORD)
{
    return 0;
}

TEST(DravortEntryTest, AttachRefusesWithoutMmxOrWithoutItsPath)
{
    KwPlatformDebugCaptureStart();
    // A processor without CPUID is below MMX.
    CDrFakeCpuid bare;
    bare.hasCpuid = false;
    Zr_SetCpuidSource(&bare);
    EXPECT_FALSE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_NE(KwPlatformDebugCaptureTake().find(
                  "FatalError: DllMain: the media runtime cannot attach: the processor has no MMX\r\n"),
              std::string::npos);
    Zr_SetCpuidSource(nullptr);

    Dravort_SetModulePathQuery(NoPath);
    EXPECT_FALSE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_NE(KwPlatformDebugCaptureTake().find(
                  "FatalError: DllMain: the media runtime cannot attach: its module path cannot be read\r\n"),
              std::string::npos);

    Dravort_SetModulePathQuery(nullptr);
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_GT(Zr_GetModuleFolderLength(), 0);
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "");
    KwPlatformDebugCaptureStop();
}

} // namespace
