#pragma once
// The effects of a presentation package's extra-property record worked on the pixels already drawn on a canvas
// (the shape's or the text run's own layer): soft edge, glow, outer shadow and reflection.
#include "records/QDXPptxPropertyEx.h"

class CQDXDibSection;
class CQDXIDObject;
struct HDC__;
typedef HDC__* HDC;

// The record's lengths (shadow blur and distance, glow size, the text outline's width, reflection distance,
// soft-edge radius) from page units to pixels of the context, in place; the outline width becomes pixels.
void QDXScaleShapeFormatsToDC(HDC aDc, CQDXPptxPropertyEx* aRecord);

// 0 when there is no canvas or nothing is drawn on it that the shadow or reflection would need, else 1.
// aDrawn: the shape, or the text record whose paragraph's text box gives the reflection's direction.
int QDXRenderPptxPropertyEx(CQDXDibSection* aCanvas, const CQDXPptxPropertyEx* aRecord, CQDXIDObject* aDrawn,
                            QDXRect* aBounds);
// Bounds: the drawn box in, widened by the shadow out.
bool QDXRenderPptxOuterShadow(CQDXDibSection* aCanvas, int aLeft, int aTop, int aRight, int aBottom,
                              const QDXPptxOuterShadow* aShadow, QDXRect* aBounds);
// aDirection: 2 to 5 to the left of the shape, anything else below it.
int RenderQDXPptxPropertyExOfReflection(CQDXDibSection* aCanvas, int aLeft, int aTop, int aRight, int aBottom,
                                        const QDXRect* aBounds, const QDXPptxReflection* aReflection, DWORD aDirection);
