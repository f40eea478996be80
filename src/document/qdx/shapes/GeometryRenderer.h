#pragma once
// Auto shapes and boxed shapes painted from their geometry row onto a group's canvas: the fill of the first
// path, then each path's shading and outline. Runs on the drawing thread of the canvas.
#include "KwGdiTypes.h"

class CQDXDocument;
class CQDXDibSection;
class CQDXShape;
class CQDXShapeGroup;
class CQDXShadowFormat;
class CQDXStrokeLineFormat;
class CQDXThreeDFormat;

// False (nothing drawn) without a canvas with pixels, a shape or a group, for a type without a row or an adjust
// count that is not the row's, or when the geometry yields no path.
bool RenderAutoShape(CQDXDocument* aOwner, CQDXDibSection* aCanvas, CQDXShape* aShape, CQDXShapeGroup* aGroup,
                     BYTE aType, BYTE aAdjustCount, const int* aAdjusts);
// Box coordinates to the canvas: moved to (aLeft, aTop), turned by aRadians about the centre, and by the draw
// state's own turn as well when aAddOwnAngle.
void QDXSetShapeWorldTransform(HDC aDc, float aRadians, int aCenterX, int aCenterY, int aLeft, int aTop,
                               CQDXShape* aShape, bool aAddOwnAngle);
// A freeform from its nodes (page units of the shape's frame) and their node types: each path info filled and
// stroked by its paint flag. False (nothing drawn) without a canvas, shape or group, or when no path is built.
bool RenderFreeForm(CQDXDocument* aOwner, CQDXDibSection* aCanvas, CQDXShape* aShape, CQDXShapeGroup* aGroup,
                    BYTE aRealType, WORD aCount, const POINT* aPoints, const BYTE* aCommands);
// A polyline through its points (logical units of the canvas), turned by aRadians and the draw state's own turn
// about the centre; flips are not applied. Fewer than two points draw nothing.
bool RenderQDXShapeAutoFreeform(CQDXDibSection* aCanvas, WORD aCount, const POINT* aPoints, float aRadians,
                                int aCenterX, int aCenterY, int aLeft, int aTop, int aWidth, int aHeight, bool aFlipH,
                                bool aFlipV, CQDXStrokeLineFormat* aLine, CQDXShadowFormat* aShadow,
                                CQDXThreeDFormat* aThreeD, CQDXDocument* aOwner, CQDXShape* aShape);
