/*
 * Brings the runtime up and down through DllMain, which a load-time constructor and an unload-time
 * destructor call with the matching reason. Attach records the processor and system data, fills
 * the blit matrix, picks the memory swap routine and finds the module folder; either of two
 * failures refuses it with a log line. Detach unregisters the engines, then closes the log and
 * frees the folder. The table at the end maps import ordinals to export names.
 */
#include "DravortEntry.h"

#include "DrCpuInfo.h"
#include "DrMemswap.h"
#include "DravoToolkit.h"
#include "ZrLog.h"
#include "ZrMempool.h"
#include "ZrPxBlit.h"

namespace {

// Initialised with a constant address, so it is already set when DravortLoad runs ahead of the
// dynamic initialisers.
ZrModulePathQuery g_pfnModulePathQuery = Zr_QueryOwnModulePath;

// Returns FALSE so that a failing step can log its reason and leave in one statement.
BOOL Refuse(const char* aWhy)
{
    ZR_LOG_WRITE_A(ZrLogLevelFatalError, "DllMain: the media runtime cannot attach: %s", aWhy);
    return FALSE;
}

BOOL ProcessAttach()
{
    Zr_InitSystemInfo();
    ZrLog::Instance();
    int32_t level = Zr_GetCpuLevel();
    // Checked before anything is chosen by level, so the steps below can count on a level of at
    // least 1.
    if (level <= 0)
        return Refuse("the processor has no MMX");
    Zr_DetectCpuInfo();
    // The conversion tables are constant; only the matrix is filled here.
    ZrPx_FillBltMatrix();
    // Level 3 and above installs the SSE form, levels 1 and 2 the word form.
    Zr_FastMemswap = Zr_ChooseFastMemswap(level);
    // The last step that can fail. The earlier ones are not undone, so the swap pointer keeps its
    // choice after a refusal.
    if (!Zr_InitModuleFolder(g_pfnModulePathQuery))
        return Refuse("its module path cannot be read");
    return TRUE;
}

// Before the library's C++ static objects, so that they may already use the processor record and the folder.
__attribute__((constructor(101))) void DravortLoad()
{
    // The result is dropped, because a constructor has no way to refuse the load; a failed attach
    // shows only in the line that Refuse writes.
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
}

// After every library loaded later (the engines among them) has run its own detach.
__attribute__((destructor(101))) void DravortUnload()
{
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
}

} // namespace

BOOL DllMain(HMODULE, DWORD aReason, LPVOID)
{
    switch (aReason) {
    case DLL_PROCESS_ATTACH:
        return ProcessAttach();
    case DLL_PROCESS_DETACH:
        // The registry's last lines still reach the log.
        Zr_UnregisterAllDravoToolkit();
        // Comes after the engines are unregistered, since that step logs each library it frees.
        ZR_DISABLE_LOG();
        Zr_FreeModuleFolder();
        return TRUE;
    case DLL_THREAD_DETACH:
        Zr_MempoolDisableThreadCache(nullptr);
        return TRUE;
    // A starting thread ends up here: it needs no setup, and the answer is TRUE for unknown
    // reasons too.
    default:
        return TRUE;
    }
}

// Only ProcessAttach reads the query, so a new one takes effect at the next attach. Null restores
// the default.
void Dravort_SetModulePathQuery(ZrModulePathQuery aQuery)
{
    g_pfnModulePathQuery = aQuery ? aQuery : Zr_QueryOwnModulePath;
}

// Importers ask for an entry by number, such as 82 for Zr_FastMemswap, so an existing number has
// to keep its name. The entry with ordinal 0 and a null name ends the table and must stay last.
extern "C" const KwPlatformOrdinal KwPlatformOrdinalTable[] = {
    {1, "Zr_FastMemcpy"},
    {2, "Zr_FastMemset"},
    {3, "Zr_FastMemmove"},
    {4, "Zr_FastStrcat"},
    {5, "Zr_FastStrcpy"},
    {6, "Zr_FastStrlen"},
    {7, "Zr_TruncateF"},
    {8, "Zr_Truncate"},
    {9, "Zr_RoundF"},
    {10, "Zr_Round"},
    {11, "Zr_SqrtF"},
    {12, "Zr_Sqrt"},
    {13, "Zr_RSqrtF"},
    {14, "Zr_RSqrt"},
    {15, "ZR_SNPRINTF_A"},
    {16, "ZR_SNPRINTF_W"},
    {17, "ZR_VSNPRINTF_A"},
    {18, "ZR_VSNPRINTF_W"},
    {19, "Zr_MempoolAlloc"},
    {20, "Zr_MempoolCalloc"},
    {21, "Zr_MempoolRealloc"},
    {22, "Zr_MempoolFree"},
    {23, "Zr_MempoolAlignedAlloc"},
    {24, "Zr_MempoolGetInfo"},
    {25, "Zr_MempoolOpt"},
    {26, "Zr_MempoolTrim"},
    {27, "Zr_MempoolIndependentCalloc"},
    {28, "Zr_MempoolIndependentCoMalloc"},
    {29, "Zr_MemcpyRect"},
    {30, "ZR_CREATE_FILE_LOG"},
    {31, "ZR_DISABLE_LOG"},
    {32, "Zr_CreateMempool"},
    {33, "Zr_DestroyMempool"},
    {34, "Zr_MempoolDisableThreadCache"},
    {35, "ZR_LOG_WRITE_A"},
    {36, "ZR_LOG_WRITE_W"},
    {37, "ZR_LOG_WRITE_B"},
    {38, "ZR_LOG_WRITE_STRING_A"},
    {39, "ZR_LOG_WRITE_STRING_W"},
    {40, "ZR_DBGLOG_WRITE_API_ERROR_IMPL"},
    {41, "Zr_GetCpuInfo"},
    {42, "RegisterEngine"},
    {43, "EngineAddRef"},
    {44, "Zr_CryptoEncrypt"},
    {45, "GetDravoToolkit"},
    {46, "Zr_DebugAssert"},
    {47, "Zr_DebugTrace"},
    {48, "Zr_MD5Init"},
    {49, "Zr_MD5Update"},
    {50, "Zr_MD5Final"},
    {51, "Zr_MD5Transform"},
    {52, "Zr_MD5"},
    {53, "ZrPixmap_CreateResampler"},
    {54, "ZrPxResampler_SetFilters"},
    {55, "ZrPxResampler_SetSplineFactor"},
    {56, "ZrPxResampler_Process"},
    {57, "ZrPixmap_DestroyResampler"},
    {58, "ZrPixmap_BltEz"},
    {59, "ZrPixmap_StretchBltNearestEz"},
    {60, "ZrPixmap_StretchBltNearest"},
    {61, "ZrPixmap_StretchBltBilinearEz"},
    {62, "ZrPixmap_StretchBltBilinear"},
    {63, "ZrPixmap_GetFormatInfo"},
    {64, "ZrPixmap_Offset"},
    {65, "ZrPixmap_OffsetRoundUp"},
    {66, "ZrPixmap_CreateLinear"},
    {67, "ZrPixmap_CreateLinearLayout"},
    {68, "ZrPixmap_DestroyLinear"},
    {69, "ZrPixmap_AssertValid"},
    {70, "ZrPixmap_FlipV"},
    {71, "ZrPixmap_FlipV"},
    {72, "ZrPixmap_GetMemoryEnd"},
    {73, "ZrPixmap_GetField"},
    {74, "ZrPixmap_GetSample"},
    {75, "ZrPixmap_GetFormatFromBitmapInfo"},
    {76, "ZrPixmap_CreateBitmapLayout"},
    {77, "ZrPixmap_CreateNoiseReduction"},
    {78, "ZrPixmap_DestroyNoiseReduction"},
    {79, "ZrPixmap_ResetNoiseReduction"},
    {80, "ZrPixmap_SetThresholdToNR"},
    {81, "ZrPixmap_RunNoiseReduction"},
    {82, "Zr_FastMemswap"},
    {83, "Zr_WriteMiniDump"},
    {84, "Zr_FatalError"},
    {0, nullptr},
};
