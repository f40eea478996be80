#pragma once
// World transforms, arc directions, the arcs and figures that go on from the current position, and paths.
//
// Paths: between BeginPath and EndPath the drawing calls (lines, polylines, Bézier curves, polygons, rectangles,
// round rectangles, ellipses, arcs, pies, chords, ArcTo, AngleArc, PolyDraw, and text as its glyphs' outlines with
// its underline and strike-out) record figures into the DC's path instead of drawing. Points are kept in device coordinates, after the world transform and the mapping; GetPath
// gives them back in logical ones. Rectangles and polygons are recorded as lines, ellipses and arcs as cubic
// curves of at most a quarter turn (four for a whole ellipse). The path is part of the DC's saved state.
//
// The calls that use a path (FillPath, StrokePath, StrokeAndFillPath, PathToRegion, FlattenPath, GetPath) need a
// bracket closed by EndPath: otherwise FALSE (or NULL, -1) with ERROR_CAN_NOT_COMPLETE. Filling, stroking and
// making a region use the path up; FlattenPath and GetPath keep it.
#include "KwGdiTypes.h"

// World transforms: a point (x, y) goes to (x * eM11 + y * eM21 + eDx, x * eM12 + y * eM22 + eDy).
typedef float FLOAT;
struct XFORM
{
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
};
typedef XFORM* LPXFORM;
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06
#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2
extern "C" {
// World transforms (GM_ADVANCED only): logical points pass the transform, then the window to viewport map, for
// every primitive, path point, text and blit. Under a turn or a shear a blit's destination (BitBlt, StretchBlt,
// StretchDIBits, PatBlt, AlphaBlend, TransparentBlt, FillRect, InvertRect) is the turned rectangle, each of its
// pixels taking the nearest source pixel; text that is turned, sheared or scaled is filled from its glyphs'
// outlines (without smoothing). A transform that cannot be inverted is refused (ERROR_INVALID_PARAMETER); the
// compatible mode comes back only with the identity transform. Rectangles, ellipses and round rectangles under a
// turn are drawn as their path figures.
KW_GDI_EXPORT int SetGraphicsMode(HDC aDc, int aMode);
KW_GDI_EXPORT int GetGraphicsMode(HDC aDc);
KW_GDI_EXPORT BOOL SetWorldTransform(HDC aDc, const XFORM* aXform);
KW_GDI_EXPORT BOOL GetWorldTransform(HDC aDc, LPXFORM aXform);
// MWT_IDENTITY, MWT_LEFTMULTIPLY (aXform first, then the current one), MWT_RIGHTMULTIPLY (the current one first).
KW_GDI_EXPORT BOOL ModifyWorldTransform(HDC aDc, const XFORM* aXform, DWORD aMode);
// aFirst then aSecond.
KW_GDI_EXPORT BOOL CombineTransform(LPXFORM aResult, const XFORM* aFirst, const XFORM* aSecond);
// The way Arc, Pie, Chord, ArcTo and the figures of paths go round (AD_COUNTERCLOCKWISE, as Arc describes, by
// default). MoveToEx inside a bracket starts a new figure.
KW_GDI_EXPORT int SetArcDirection(HDC aDc, int aDirection);
KW_GDI_EXPORT int GetArcDirection(HDC aDc);
// A mitred join of a geometric pen that would reach farther than aLimit pen widths from its corner is bevelled
// (10 by default; less than 1 is refused). Part of the DC's saved state.
KW_GDI_EXPORT BOOL SetMiterLimit(HDC aDc, FLOAT aLimit, FLOAT* aOld);
KW_GDI_EXPORT BOOL GetMiterLimit(HDC aDc, FLOAT* aLimit);
// ArcTo draws a line from the current position to the arc's start, then the arc, and moves the position to its
// end. AngleArc does the same for the arc of the circle of centre (aX, aY) from aStartAngle through aSweepAngle
// (degrees, counter-clockwise on the screen, negative: clockwise, whatever the arc direction).
KW_GDI_EXPORT BOOL ArcTo(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd,
                         int aYEnd);
KW_GDI_EXPORT BOOL AngleArc(HDC aDc, int aX, int aY, DWORD aRadius, FLOAT aStartAngle, FLOAT aSweepAngle);
// Lines and curves by PT_ types (PT_BEZIERTO in threes); PT_CLOSEFIGURE closes the figure by a line to its
// start. Checked before anything is drawn: FALSE with ERROR_INVALID_PARAMETER for a bad sequence.
KW_GDI_EXPORT BOOL PolyDraw(HDC aDc, const POINT* aPoints, const BYTE* aTypes, int aCount);

// Opens a bracket, dropping any path the DC had.
KW_GDI_EXPORT BOOL BeginPath(HDC aDc);
KW_GDI_EXPORT BOOL EndPath(HDC aDc);
// Drops the path or the open bracket.
KW_GDI_EXPORT BOOL AbortPath(HDC aDc);
// Closes the figure being recorded by a line back to its start; the next line starts a new figure.
KW_GDI_EXPORT BOOL CloseFigure(HDC aDc);
// Every figure closed, the inside by the DC's fill mode with its brush and binary raster operation.
KW_GDI_EXPORT BOOL FillPath(HDC aDc);
// The figures' lines with the DC's pen; open figures stay open.
KW_GDI_EXPORT BOOL StrokePath(HDC aDc);
KW_GDI_EXPORT BOOL StrokeAndFillPath(HDC aDc);
// The inside by the fill mode as a region in the DC's device coordinates.
KW_GDI_EXPORT HRGN PathToRegion(HDC aDc);
// Curves become lines within a tenth of a device pixel of them before their ends are rounded (at most 1024 a
// curve).
KW_GDI_EXPORT BOOL FlattenPath(HDC aDc);
// The points (logical) and PT_ types; aCount 0 asks for the number. -1 when aCount is too small
// (ERROR_INVALID_PARAMETER).
KW_GDI_EXPORT int GetPath(HDC aDc, LPPOINT aPoints, LPBYTE aTypes, int aCount);
}
