#pragma once
// Value classes over the window layer's records, as the window library's callers write them: CPoint, CSize and CRect
// (RECT with its arithmetic). Header-only; no window or drawing state.
#include "KwGdiDraw.h"
#include "KwGdiTypes.h"

namespace KwAtl {

class CSize : public SIZE
{
public:
    CSize() : SIZE{0, 0} {}
    CSize(int aCx, int aCy) : SIZE{aCx, aCy} {}
    CSize(SIZE aSize) : SIZE(aSize) {}
    bool operator==(SIZE aOther) const { return cx == aOther.cx && cy == aOther.cy; }
    bool operator!=(SIZE aOther) const { return !(*this == aOther); }
};

class CPoint : public POINT
{
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int aX, int aY) : POINT{aX, aY} {}
    CPoint(POINT aPoint) : POINT(aPoint) {}
    // The point packed in a message's lParam (signed words).
    explicit CPoint(LPARAM aPacked)
        : POINT{static_cast<short>(LOWORD(static_cast<DWORD>(aPacked))),
                static_cast<short>(HIWORD(static_cast<DWORD>(aPacked)))}
    {}
    void Offset(int aDx, int aDy)
    {
        x += aDx;
        y += aDy;
    }
    bool operator==(POINT aOther) const { return x == aOther.x && y == aOther.y; }
    bool operator!=(POINT aOther) const { return !(*this == aOther); }
};

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int aLeft, int aTop, int aRight, int aBottom) : RECT{aLeft, aTop, aRight, aBottom} {}
    CRect(const RECT& aRect) : RECT(aRect) {}
    CRect(const RECT* aRect) : RECT(aRect != nullptr ? *aRect : RECT{0, 0, 0, 0}) {}
    CRect(POINT aTopLeft, SIZE aSize) : RECT{aTopLeft.x, aTopLeft.y, aTopLeft.x + aSize.cx, aTopLeft.y + aSize.cy} {}
    CRect& operator=(const RECT& aRect)
    {
        RECT::operator=(aRect);
        return *this;
    }

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT aPoint) const { return ::PtInRect(this, aPoint); }
    void SetRect(int aLeft, int aTop, int aRight, int aBottom)
    {
        left = aLeft;
        top = aTop;
        right = aRight;
        bottom = aBottom;
    }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void InflateRect(int aDx, int aDy) { ::InflateRect(this, aDx, aDy); }
    void InflateRect(int aLeft, int aTop, int aRight, int aBottom)
    {
        left -= aLeft;
        top -= aTop;
        right += aRight;
        bottom += aBottom;
    }
    void DeflateRect(int aDx, int aDy) { ::InflateRect(this, -aDx, -aDy); }
    void DeflateRect(int aLeft, int aTop, int aRight, int aBottom) { InflateRect(-aLeft, -aTop, -aRight, -aBottom); }
    void OffsetRect(int aDx, int aDy) { ::OffsetRect(this, aDx, aDy); }
    void NormalizeRect()
    {
        if (left > right) {
            LONG t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            LONG t = top;
            top = bottom;
            bottom = t;
        }
    }
    BOOL IntersectRect(const RECT* aA, const RECT* aB) { return ::IntersectRect(this, aA, aB); }
    BOOL UnionRect(const RECT* aA, const RECT* aB) { return ::UnionRect(this, aA, aB); }
    bool operator==(const RECT& aOther) const { return ::EqualRect(this, &aOther) != FALSE; }
    bool operator!=(const RECT& aOther) const { return !(*this == aOther); }
};

} // namespace KwAtl

using namespace KwAtl; // the callers write the library's names as they stand
