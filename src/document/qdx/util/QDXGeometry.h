#pragma once
// Point, rectangle, ellipse and annotation geometry of the engine (GDI conventions: y grows downwards).
#include <cstdint>

#include "KwPlatformTypes.h"

struct QDXPoint
{
    int32_t x;
    int32_t y;
};

struct QDXRect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    bool operator==(const QDXRect&) const = default;
};

// Each coordinate times the factor, rounded half away from zero.
int QDXScalePoints(QDXPoint* aPoints, int aCount, float aFactor);
// aRect grows to take in aOther (min left and top, max right and bottom).
void QDXUnionRect(QDXRect& aRect, const QDXRect& aOther);
// All four sides 0: a rectangle not computed yet.
bool QDXIsRectZero(const QDXRect& aRect);
// Minimum and maximum x and y; the first point alone for a count of 0 or 1. 0 for a null array.
int QDXGetPointsBounds(const QDXPoint* aPoints, int aCount, QDXPoint aOut[2]);
int QDXIsClockwisePolygon(const QDXPoint* aPoints, int aCount);
// Marks (1) the vertices where the polygon, put in clockwise order, turns the other way, until none is left; the
// values index that ordered copy. 0 for no points.
int QDXComputeVertexValues(const QDXPoint* aPoints, int* aValues, int aCount);
void QDXCircleRect(int aCx, int aCy, int aRadius, QDXRect* aOut);
int QDXArcEndPoint(int aCx, int aCy, int aRadius, float aStartDegrees, float aSweepDegrees, QDXPoint* aStart,
                   QDXPoint* aEnd);
int QDXEllipseRadialPoint(int aLeft, int aTop, int aRight, int aBottom, int aPx, int aPy, QDXPoint* aOut);

// Annotation geometry.
int QDXHitTolerance(int aPenWidth);
double QDXPointLineDistance(const QDXPoint& aPoint, const QDXPoint& aA, const QDXPoint& aB);
int QDXHitTestLine(const QDXPoint& aA, const QDXPoint& aB, const QDXPoint& aPoint, int aTolerance);
void QDXCheckMarkPoints(const QDXPoint& aTopLeft, const QDXPoint& aBottomRight, QDXPoint aOut[3]);
int QDXArrowHeadPoints(const QDXPoint& aFrom, const QDXPoint& aTo, QDXPoint aOut[3], double aHeadLength,
                       double aHalfWidth);
