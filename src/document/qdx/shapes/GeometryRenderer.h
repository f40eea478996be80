#pragma once
// Auto shapes and boxed shapes painted from their geometry row onto a group's canvas: the fill of the first
// path, then each path's shading and outline. Runs on the drawing thread of the canvas.
#include "KwGdiTypes.h"

class CQDXDocument;
class CQDXDibSection;
class CQDXShape;
class CQDXShapeGroup;

// False (nothing drawn) without a canvas with pixels, a shape or a group, for a type without a row or an adjust
// count that is not the row's, or when the geometry yields no path.
bool RenderAutoShape(CQDXDocument* aOwner, CQDXDibSection* aCanvas, CQDXShape* aShape, CQDXShapeGroup* aGroup,
                     BYTE aType, BYTE aAdjustCount, const int* aAdjusts);
// Box coordinates to the canvas: moved to (aLeft, aTop), turned by aRadians about the centre, and by the draw
// state's own turn as well when aAddOwnAngle.
void QDXSetShapeWorldTransform(HDC aDc, float aRadians, int aCenterX, int aCenterY, int aLeft, int aTop,
                               CQDXShape* aShape, bool aAddOwnAngle);
