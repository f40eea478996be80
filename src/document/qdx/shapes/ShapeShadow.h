#pragma once
// Preset shadows of auto shapes and freeforms: each path info of the shape's builder, in device pixels, moved by
// its shadow type's rule and painted in the shadow's colour under the shape. Runs on the drawing thread of the
// canvas.
#include "KwGdiTypes.h"

class CQDXDibSection;
class CPPTAutoShapeRender;
struct QDXFillDesc;
struct QDXLineDesc;

struct QDXShadowDesc
{
    short type = 0; // 0 none, 1 to 20
    float offsetX = 0, offsetY = 0; // device pixels
    COLORREF color = 0;
    float transparency = 0; // 0 opaque to 1 invisible
    BYTE source = 0; // carried, not used
};

// The shadow box the leaning and perspective types measure from, in device pixels.
struct QDXShadowBox
{
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    int height = 0; // maxY - minY
    int centreX = 0;
};

// The shape box (device pixels) widened by half the pen width on every side and turned by aRadians about its
// centre; the box of its corners.
QDXShadowBox QDXShadowBoxOf(float aRadians, int aLeft, int aTop, int aRight, int aBottom, int aPenWidth);
// Where a device point of the shape lands in the main pass of a shadow type (1 to 20).
POINT QDXShadowPoint(int aType, POINT aPoint, float aDx, float aDy, const QDXShadowBox& aBox, int aPenWidth);
// The shadow pen width of a line format's width in page units: a twentieth, at least 1.
int QDXShadowPenWidth(int aLineWidth);

// Draws the shadow of every path info of aRender under the canvas's current world transform: 1 once started,
// also for type 0 or no path infos; 0 when a path info cannot be copied. aLine may be null (no line).
int QDXRenderShapeShadow(CQDXDibSection* aCanvas, float aRadians, int aLeft, int aTop, int aRight, int aBottom,
                         const QDXFillDesc* aFill, const QDXLineDesc* aLine, int aLineWidth,
                         const QDXShadowDesc* aShadow, const CPPTAutoShapeRender* aRender);
// Paints one moved subpath (device points) through a layer of the box grown by half the pen width: filled with
// aColor and outlined by a mitred pen of aPenWidth, or only outlined with aLine's pen in aColor.
int QDXDrawShadowPath(CQDXDibSection* aCanvas, int aLeft, int aTop, int aRight, int aBottom, const QDXLineDesc* aLine,
                      const QDXShadowDesc* aShadow, const POINT* aPoints, const BYTE* aTypes, int aCount, bool aFilled,
                      int aPenWidth, COLORREF aColor);
