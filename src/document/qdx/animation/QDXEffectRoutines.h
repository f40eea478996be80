#pragma once
// The effect routines: entrances and exits (codes 1 to 53), motion paths (0, 86 to 149) and emphasis effects (54
// to 82, 150). Each changes the state (and the clip region beside it, in device units of the target) for the
// progress in the state's percent; W and H are the page's size.
#include <string>
#include <vector>

#include "KwGdiTypes.h"
#include "animation/QDXEffectState.h"

class CQDXEffect;
class CQDXStringObject;

void QDXRunEffectRoutine(WORD aCode, QDXEffectState& aState, HRGN* aClip, int aW, int aH, CQDXEffect& aEffect,
                         void* aContext);
void QDXEffectMotionPath(QDXEffectState& aState, CQDXEffect& aEffect, const CQDXStringObject* aPath, int aW, int aH,
                         void* aContext);
// The points of a motion path's text around aCentre (page units; W and H scale its numbers), flattened and spread
// evenly; at most kQDXMotionPathMaxPoints.
std::vector<POINT> QDXBuildMotionPath(const std::u16string& aText, POINT aCentre, int aW, int aH);
constexpr size_t kQDXMotionPathMaxPoints = 10000;
// Hue in degrees, saturation and lightness in percent, to three bytes (clamped, truncated).
void QDXHslToRgb(float aHue, float aSaturation, float aLightness, BYTE aOut[3]);
