#pragma once
// The synthetic camera's picture: a gradient that moves with the frame number, four coloured patches (red top left,
// green top right, blue bottom left, white bottom right, each a quarter of the width and height, centred in its
// quadrant) and the frame number's low 16 bits as white and black blocks along the top (most significant first,
// each block w/20 wide and h/16 high, starting two blocks in). Patches and blocks survive scaling and coding, so
// tests find them again in what the engine shows.
#include <cstdint>

#include "KwCameraExport.h"
#include "KwCameraFormat.h"

struct KwCameraRgb
{
    uint8_t m_r;
    uint8_t m_g;
    uint8_t m_b;
};

// The colour of a pixel of frame aFrame at (aX, aY), rows counted from the top.
KW_CAMERA_EXPORT KwCameraRgb KwCameraPatternPixel(uint64_t aFrame, int aX, int aY, int aWidth, int aHeight);
// Draws frame aFrame into aBuffer (KwCameraFrameBytes of the format); false for a format it cannot draw (MJPEG, DV).
KW_CAMERA_EXPORT bool KwCameraPatternFill(uint64_t aFrame, const KwCameraFormat& aFormat, uint8_t* aBuffer);
// The frame number's low 16 bits read back from a picture in any drawable format (aStride as KwCameraFrame's),
// -1 when the picture is too small to carry them.
KW_CAMERA_EXPORT int KwCameraPatternNumber(const KwCameraFrame& aFrame);
// The colour at (aX, aY) of a picture in a drawable format, rows counted from the top.
KW_CAMERA_EXPORT KwCameraRgb KwCameraPixelAt(const KwCameraFrame& aFrame, int aX, int aY);
// BT.601 studio range, as cameras deliver YUV.
KW_CAMERA_EXPORT void KwCameraRgbToYuv(const KwCameraRgb& aRgb, uint8_t* aY, uint8_t* aU, uint8_t* aV);
KW_CAMERA_EXPORT KwCameraRgb KwCameraYuvToRgb(int aY, int aU, int aV);
