#pragma once
// Shared inside kwgdi: the outline of what a geometric pen covers along lines, as polygons to fill by the winding
// rule (each polygon goes round the same way, so overlaps never cancel).
#include <vector>

#include "internal/KwGdiInternal.h"

struct CKwGdiStroke
{
    double m_Width = 1; // device pixels
    DWORD m_Cap = PS_ENDCAP_ROUND;
    DWORD m_Join = PS_JOIN_ROUND;
    double m_MiterLimit = 10;
    std::vector<double> m_Dashes; // on, off, on ... lengths in device pixels; empty: solid
};

// A polyline in device coordinates of pixel corners (the pixel (x, y) is covered by [x, x + 1) x [y, y + 1)).
struct CKwGdiStrokeLine
{
    std::vector<CKwGdiPointF> m_Points;
    bool m_Closed = false;
};

// Appends the polygons that cover the stroke of the line: segments, joins at its corners and caps at its ends
// (no caps on a closed line); dashes each get their caps.
void KwGdiStrokePolygons(const CKwGdiStroke& aStroke, const CKwGdiStrokeLine& aLine, std::vector<CKwGdiPolygonF>& aOut);
// The dash lengths of a geometric pen's style for its width (device pixels); empty for a solid pen.
std::vector<double> KwGdiGeometricDashes(UINT aStyle, double aWidth);
