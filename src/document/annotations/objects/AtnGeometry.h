#pragma once
// The geometry the objects and the tools share: arrow heads, hit tolerances and the segment test.
#include "KwGdiTypes.h"
#include "KwPlatformMsgQueue.h"

// Wing 1, tip and wing 2 of an arrow head at aTo, or FALSE when the points lie closer than 3 units.
BOOL CalcArrowHead(const POINT& aFrom, const POINT& aTo, double aLength, double aHalfWidth, POINT aHead[3]);
// Head length and half width of a line of pen width aWidth.
void AtnArrowSize(int aWidth, int& aLength, int& aHalfWidth);
// Hit tolerance of a pen width; aExtra 20 for lines, 0 for the rest.
int AtnTolerance(int aWidth, int aExtra);
// aPoint within aTolerance of the segment (and inside its box grown by it); a segment of one point is never hit.
BOOL AtnHitSegment(const POINT& aPoint, const POINT& aFrom, const POINT& aTo, int aTolerance);
// Peer coordinates may lie anywhere in 32 bits: sums and products saturate instead of overflowing.
LONG AtnSaturate(long long aValue);
LONG AtnSaturate(double aValue);
// aRect grown by aBy on every side (saturating).
RECT AtnGrow(const RECT& aRect, int aBy);

// The rectangle spanned by two points (left <= right, top <= bottom).
RECT AtnSpan(int aX1, int aY1, int aX2, int aY2);
