/*
 * Draws an ellipse outline and picks it as a ring: a point hits when it lies inside the ellipse
 * grown by the pen's tolerance but outside the one shrunk by it.
 */
#include "objects/AtnEllipseObject.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "objects/AtnDrawScope.h"
#include "objects/AtnGeometry.h"

namespace {

// Inside the ellipse inscribed in aRect (as an elliptic region would count it: the centre of the pixel).
bool InEllipse(const RECT& aRect, int aX, int aY)
{
    double a = (static_cast<double>(aRect.right) - aRect.left) / 2.0;
    double b = (static_cast<double>(aRect.bottom) - aRect.top) / 2.0;
    // A flat or inverted rectangle holds no points; returning here also avoids dividing by zero
    // below.
    if (a <= 0 || b <= 0) {
        return false;
    }
    double dx = (aX + 0.5 - (aRect.left + a)) / a;
    double dy = (aY + 0.5 - (aRect.top + b)) / b;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace

void CAtnEllipseObject::OnAtnDraw(DRAWCONTEXT& aContext)
{
    HDC dc = aContext.m_hDC;
    // PS_INSIDEFRAME keeps a thick pen within the rectangle. The stock brush leaves the middle
    // unpainted and is not owned, so the scope must not delete it.
    CAtnDrawScope scope(dc, CreatePen(PS_INSIDEFRAME, m_nPenWidth, m_Color),
                        static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), false);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_COPYPEN);
    Ellipse(dc, m_x1, m_y1, m_x2, m_y2);
    SetBkMode(dc, oldMode);
}

int CAtnEllipseObject::HitTest(int aX, int aY)
{
    // Width 1 gives tolerance 10, so a span of 0 to 100 both ways is tested between ellipses over
    // -10..110 and 10..90: (100,50) hits, (50,50) does not.
    int t = AtnTolerance(m_nPenWidth, 0);
    RECT span = AtnSpan(m_x1, m_y1, m_x2, m_y2);
    RECT outer = AtnGrow(span, t);
    if (aX < outer.left || aX >= outer.right || aY < outer.top || aY >= outer.bottom) {
        return FALSE;
    }
    if (!InEllipse(outer, aX, aY)) {
        return FALSE;
    }
    RECT inner = AtnGrow(span, -t);
    // A small span turns inside out when shrunk: 0..15 with tolerance 10 becomes 10..5. There is
    // no hole then, and the whole outer ellipse counts as a hit.
    if (inner.right > inner.left && inner.bottom > inner.top && InEllipse(inner, aX, aY)) {
        return FALSE;
    }
    return TRUE;
}
