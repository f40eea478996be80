#pragma once
// Shared inside kwgdi: figures of shapes in logical coordinates, their recording into a DC's path, and paths
// flattened into lines for filling and stroking. Called with the layer's lock held.
#include <vector>

#include "internal/KwGdiInternal.h"

// A point of a figure in logical coordinates with its PT_ type (PT_MOVETO starts the figure; a figure that starts
// with PT_LINETO goes on from the current position; PT_CLOSEFIGURE may be or-ed into the last point's type).
struct CKwGdiFigurePoint
{
    BYTE m_Type;
    double m_X;
    double m_Y;
};
using CKwGdiFigure = std::vector<CKwGdiFigurePoint>;

// Closed figures of the shapes, going round by the arc direction: counter-clockwise on the screen from the right
// end of the top edge (rectangles) or the right end of the middle line (ellipses), clockwise from the left end.
CKwGdiFigure KwGdiRectFigure(double aLeft, double aTop, double aRight, double aBottom, int aDirection);
CKwGdiFigure KwGdiEllipseFigure(double aLeft, double aTop, double aRight, double aBottom, int aDirection);
CKwGdiFigure KwGdiRoundRectFigure(double aLeft, double aTop, double aRight, double aBottom, double aWidth,
                                  double aHeight, int aDirection);
// The arc of the ellipse of centre (aCx, aCy) and radii aRx, aRy from angle aStart (radians, counter-clockwise
// on the screen from the right) through aSweep (negative: clockwise), as cubic curves of at most a quarter turn
// each; the start point is not added.
void KwGdiArcBeziers(double aCx, double aCy, double aRx, double aRy, double aStart, double aSweep,
                     CKwGdiFigure& aFigure);

// The DC's bracket is open: drawing calls record instead of drawing.
bool KwGdiPathRecording(const CKwGdiDc& aDc);
// Records the figure into the DC's open path, mapped through the DC's transforms.
void KwGdiPathAdd(CKwGdiDc& aDc, const CKwGdiFigure& aFigure);

// A figure of a path made of lines, in surface coordinates.
struct CKwGdiFlatFigure
{
    std::vector<POINT> m_Points;
    bool m_Closed = false;
};
// How far, in device pixels, the lines a curve is cut into may stray from it before their ends are rounded to
// pixels (cairo's default tolerance): a filled or stroked curve stays within a pixel of the exact one.
constexpr double kKwGdiFlatness = 0.1;
// Appends the curve from aP0 (not added) to aP3 as lines no farther than aFlatness (in the points' units; 0 is
// kKwGdiFlatness) from it: as many equal steps of the curve's parameter as its bend needs, at most 1024; steps that
// round to the point before them are left out, and the last point added is aP3.
void KwGdiFlattenBezier(POINT aP0, POINT aP1, POINT aP2, POINT aP3, std::vector<POINT>& aOut, double aFlatness = 0);
std::vector<CKwGdiFlatFigure> KwGdiFlattenPath(const CKwGdiDc& aDc, const CKwGdiPath& aPath);
// Fills (every figure closed, by the DC's fill mode and brush) and strokes (with its pen) figures in surface
// coordinates (KwGdiDraw.cpp).
void KwGdiFillAndStroke(CKwGdiDc& aDc, const std::vector<CKwGdiFlatFigure>& aFigures, bool aFill, bool aStroke);
// Draws a figure now through the DC's transforms: the shapes that a turning world transform no longer keeps
// upright.
void KwGdiDrawFigure(CKwGdiDc& aDc, const CKwGdiFigure& aFigure, bool aFill, bool aStroke);
