#include "records/QDXCreateObject.h"

#include <new>

#include "records/QDXAnnotPointList.h"
#include "records/QDXAnnotText.h"
#include "records/QDXAnnotTwoPoint.h"
#include "records/QDXBitmap.h"
#include "records/QDXBitmapBlt.h"
#include "records/QDXBrush.h"
#include "records/QDXClip.h"
#include "records/QDXDrawingGlyph.h"
#include "records/QDXEffect.h"
#include "records/QDXFont.h"
#include "records/QDXFontDescriptor.h"
#include "records/QDXFormats.h"
#include "records/QDXGlyphOutline.h"
#include "records/QDXPath.h"
#include "records/QDXPattern.h"
#include "records/QDXPen.h"
#include "records/QDXPptxPropertyEx.h"
#include "records/QDXRawData.h"
#include "records/QDXRegion.h"
#include "records/QDXRegionDraw.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXShapeKinds.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"
#include "util/QDXTrace.h"

namespace {
CQDXObject* CreateShape(BYTE aShapeKind, BYTE aAutoShapeType, BYTE aAdjustCount)
{
    switch (aShapeKind) {
    case 0:
        return new (std::nothrow) CQDXShapeGeneral;
    case 1:
        if (aAutoShapeType == 202)
            return new (std::nothrow) CQDXShapeAutoFreeform;
        if (aAutoShapeType == 201)
            return new (std::nothrow) CQDXShapeAutoPolyline;
        if (aAdjustCount != 0)
            return new (std::nothrow) CQDXShapeAutoShape;
        return new (std::nothrow) CQDXShapeAutoBoxedShape;
    case 13:
        return new (std::nothrow) CQDXShapePicture;
    case 16:
        return new (std::nothrow) CQDXShapeMedia;
    default:
        QDXTrace("CreateObject(). Unknow ShapeType!");
        return nullptr;
    }
}
} // namespace

CQDXObject* CreateObject(DWORD aType, BYTE aShapeKind, BYTE aAutoShapeType, BYTE aAdjustCount)
{
    BYTE type = BYTE(aType);
    switch (type) {
    case 1:
        return new (std::nothrow) CQDXPath;
    case 2:
        return new (std::nothrow) CQDXPattern;
    case 3:
        return new (std::nothrow) CQDXBitmapBlt;
    case 4:
        return new (std::nothrow) CQDXRegionDraw;
    case 5:
        return new (std::nothrow) CQDXText;
    case 6:
        return new (std::nothrow) CQDXClip;
    case 7:
        return new (std::nothrow) CQDXDrawingGlyph;
    case 16:
        return new (std::nothrow) CQDXRawData;
    case 32:
        return new (std::nothrow) CQDXPen;
    case 33:
        return new (std::nothrow) CQDXBrush;
    case 34:
        return new (std::nothrow) CQDXBitmap;
    case 35:
        return new (std::nothrow) CQDXRegion;
    case 36:
        return new (std::nothrow) CQDXFontDescriptor;
    case 37:
        return new (std::nothrow) CQDXFont;
    case 39:
        return new (std::nothrow) CQDXGlyphOutline;
    case 48:
        return new (std::nothrow) CQDXStringObject;
    case 64:
        return new (std::nothrow) CQDXAnnotLine;
    case 65:
        return new (std::nothrow) CQDXAnnotRect;
    case 66:
        return new (std::nothrow) CQDXAnnotEllipse;
    case 67:
        return new (std::nothrow) CQDXAnnotCheckMark;
    case 68:
        return new (std::nothrow) CQDXAnnotXCheckMark;
    case 69:
        return new (std::nothrow) CQDXAnnotFreeHand;
    case 70:
        return new (std::nothrow) CQDXAnnotHilight;
    case 71:
        return new (std::nothrow) CQDXAnnotText;
    case 72:
        return new (std::nothrow) CQDXPointer;
    case 73:
        return new (std::nothrow) CQDXAnnotPolygon;
    case 80:
        return new (std::nothrow) CQDXShapeGroup;
    case 81:
        return CreateShape(aShapeKind, aAutoShapeType, aAdjustCount);
    case 82:
        return new (std::nothrow) CQDXFillFormat;
    case 83:
        return new (std::nothrow) CQDXStrokeLineFormat;
    case 84:
        return new (std::nothrow) CQDXActionSettings;
    case 85:
        return new (std::nothrow) CQDXAnimationSettings;
    case 86:
        return new (std::nothrow) CQDXShadowFormat;
    case 87:
        return new (std::nothrow) CQDXThreeDFormat;
    case 90:
        return new (std::nothrow) CQDXTextBox;
    case 91:
        return new (std::nothrow) CQDXRuler;
    case 92:
        return new (std::nothrow) CQDXParagraph;
    case 93:
        return new (std::nothrow) CQDXEffect;
    case 94:
        return new (std::nothrow) CQDXPptxPropertyEx;
    default:
        QDXTrace("Unknow ObjectType = %x", unsigned(type));
        return nullptr;
    }
}
