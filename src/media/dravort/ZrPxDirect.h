#pragma once
// The portable row routines behind the dedicated cells of the blit matrix: repacking between the four RGB formats,
// RGB to luma and to XVYU, grey expansion of Y8, the conversions between Y8, UYVY, YUYV and XVYU, and UYVY/YUYV to
// RGB by the table rule. Each is a ZrPxRowKernel over two pixmaps' rows; every rule is exact (the processor forms
// of ZrPxKernels.h give the same bytes). Stateless; any thread.
#include <cstdint>

#include "DravortExport.h"
#include "ZrPxKernels.h"

#define ZR_PX_ROW_ROUTINE(name)                                                                                        \
    DRAVORT_EXPORT void name(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aWidth, \
                             int32_t aRows)

extern "C" {
ZR_PX_ROW_ROUTINE(ZrPx_Repack555To565);
ZR_PX_ROW_ROUTINE(ZrPx_Repack555To888);
ZR_PX_ROW_ROUTINE(ZrPx_Repack555To8888);
ZR_PX_ROW_ROUTINE(ZrPx_Repack565To555);
ZR_PX_ROW_ROUTINE(ZrPx_Repack565To888);
ZR_PX_ROW_ROUTINE(ZrPx_Repack565To8888);
ZR_PX_ROW_ROUTINE(ZrPx_Repack888To555);
ZR_PX_ROW_ROUTINE(ZrPx_Repack888To565);
ZR_PX_ROW_ROUTINE(ZrPx_Repack888To8888);
ZR_PX_ROW_ROUTINE(ZrPx_Repack8888To555);
ZR_PX_ROW_ROUTINE(ZrPx_Repack8888To565);
ZR_PX_ROW_ROUTINE(ZrPx_Repack8888To888);
// Four pixels from three 32-bit words at a time, the rest one by one; the same bytes as the repacks above.
ZR_PX_ROW_ROUTINE(ZrPx_Word888To555);
ZR_PX_ROW_ROUTINE(ZrPx_Word888To565);

ZR_PX_ROW_ROUTINE(ZrPx_1555ToY8);
ZR_PX_ROW_ROUTINE(ZrPx_565ToY8);
ZR_PX_ROW_ROUTINE(ZrPx_888ToY8);
ZR_PX_ROW_ROUTINE(ZrPx_8888ToY8);
ZR_PX_ROW_ROUTINE(ZrPx_1555ToXvyu);
ZR_PX_ROW_ROUTINE(ZrPx_565ToXvyu);
ZR_PX_ROW_ROUTINE(ZrPx_888ToXvyu);
ZR_PX_ROW_ROUTINE(ZrPx_8888ToXvyu);

ZR_PX_ROW_ROUTINE(ZrPx_Y8To1555);
ZR_PX_ROW_ROUTINE(ZrPx_Y8To565);
ZR_PX_ROW_ROUTINE(ZrPx_Y8To888);
ZR_PX_ROW_ROUTINE(ZrPx_Y8To8888);
// (width + 1) / 2 groups; an odd last pixel's group repeats its luma and has neutral chroma.
ZR_PX_ROW_ROUTINE(ZrPx_Y8ToUyvy);
ZR_PX_ROW_ROUTINE(ZrPx_Y8ToYuyv);
ZR_PX_ROW_ROUTINE(ZrPx_UyvyToY8);
ZR_PX_ROW_ROUTINE(ZrPx_YuyvToY8);
// UYVY to YUYV and back: the bytes of each 16-bit half exchanged, (width + 1) / 2 groups.
ZR_PX_ROW_ROUTINE(ZrPx_SwapBytePairs);
ZR_PX_ROW_ROUTINE(ZrPx_XvyuToUyvy);
ZR_PX_ROW_ROUTINE(ZrPx_XvyuToYuyv);

ZR_PX_ROW_ROUTINE(ZrPx_UyvyTo1555);
ZR_PX_ROW_ROUTINE(ZrPx_UyvyTo565);
ZR_PX_ROW_ROUTINE(ZrPx_UyvyTo888);
ZR_PX_ROW_ROUTINE(ZrPx_UyvyTo8888);
ZR_PX_ROW_ROUTINE(ZrPx_YuyvTo1555);
ZR_PX_ROW_ROUTINE(ZrPx_YuyvTo565);
ZR_PX_ROW_ROUTINE(ZrPx_YuyvTo888);
ZR_PX_ROW_ROUTINE(ZrPx_YuyvTo8888);
}

#undef ZR_PX_ROW_ROUTINE
