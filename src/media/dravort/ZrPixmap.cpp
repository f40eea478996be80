/*
 * Holds one constant descriptor per pixmap format and looks it up by code. The array index is the
 * format code, so the rows must stay in the order of ZrPixmapFormat, and a new code needs a row at
 * its own position. Plane sizes are derived from these numbers: UYVY packs 2 pixels into 4 bytes,
 * so a row of 5 pixels takes 3 blocks, 12 bytes.
 */
#include "ZrPixmap.h"

namespace {

// name, packed, blockWidth, blockHeight, blockWidthShift, blockHeightShift, bytesPerBlock, chromaPlanes,
// chromaShiftX, chromaShiftY, chromaBytes, paletteSize, reserved
const ZrPixmapFormatInfo g_Formats[ZR_PIXMAP_FORMAT_COUNT] = {
    {"null", 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},       {"Pal1", 1, 8, 1, 3, 0, 1, 0, 0, 0, 0, 2, 0},
    {"Pal2", 1, 4, 1, 2, 0, 1, 0, 0, 0, 0, 4, 0},       {"Pal4", 1, 2, 1, 1, 0, 1, 0, 0, 0, 0, 16, 0},
    {"Pal8", 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 256, 0},     {"XRGB1555", 0, 1, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0},
    {"RGB565", 0, 1, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0},     {"RGB888", 0, 1, 1, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    {"XRGB8888", 0, 1, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0},   {"Y8", 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    {"UYVY", 1, 2, 1, 1, 0, 4, 0, 0, 0, 0, 0, 0},       {"YUYV", 1, 2, 1, 1, 0, 4, 0, 0, 0, 0, 0, 0},
    {"XVYU", 0, 1, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0},       {"YUV444", 0, 1, 1, 0, 0, 1, 2, 0, 0, 1, 0, 0},
    {"YUV422", 0, 1, 1, 0, 0, 1, 2, 1, 0, 1, 0, 0},     {"YUV420", 0, 1, 1, 0, 0, 1, 2, 1, 1, 1, 0, 0},
    {"YUV411", 0, 1, 1, 0, 0, 1, 2, 2, 0, 1, 0, 0},     {"YUV410", 0, 1, 1, 0, 0, 1, 2, 2, 2, 1, 0, 0},
    {"YUV422C", 0, 1, 1, 0, 0, 1, 2, 1, 0, 1, 0, 0},    {"YUV420C", 0, 1, 1, 0, 0, 1, 2, 1, 1, 1, 0, 0},
    {"YUV422_16F", 0, 1, 1, 0, 0, 2, 2, 1, 0, 2, 0, 0}, {"v210", 1, 24, 1, 2, 0, 64, 0, 0, 0, 1, 0, 0},
    {"UYVY-709", 1, 2, 1, 1, 0, 4, 0, 0, 0, 0, 0, 0},   {"NV12", 0, 1, 1, 0, 0, 1, 1, 1, 1, 2, 0, 0},
};

} // namespace

const ZrPixmapFormatInfo* ZrPixmap_GetFormatInfo(uint32_t aFormat)
{
    // A negative code arrives as a large unsigned number, so the one upper bound sends it to entry
    // 0 as well.
    return &g_Formats[aFormat < ZR_PIXMAP_FORMAT_COUNT ? aFormat : 0];
}
