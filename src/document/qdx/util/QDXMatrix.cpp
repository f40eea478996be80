/*
 * Builds, combines and applies affine transforms in single precision. Changes work in place and
 * are appended, so the transform set up first acts on a point first. Scaling and rotating about a
 * centre are put together from translations and a multiplication, and the rectangle bounds are
 * found by sending the corners through the finished matrix. Operations that would need a singular
 * matrix answer 0 and leave the current one as it was.
 */
#include "util/QDXMatrix.h"
#include "util/QDXUtil.h"

#include <algorithm>
#include <cmath>

namespace {
bool Singular(const CQDXMatrix& aMatrix)
{
    return aMatrix.m11 * aMatrix.m22 == aMatrix.m12 * aMatrix.m21;
}
} // namespace

int CQDXMatrix::SetIfInvertible(const CQDXMatrix& aOther)
{
    if (Singular(aOther))
        return 0;
    *this = aOther;
    return 1;
}

int CQDXMatrix::Multiply(const CQDXMatrix& aOther)
{
    if (Singular(aOther))
        return 0;
    const CQDXMatrix& b = aOther;
    // The product is built aside because every element needs the old values of this matrix. The
    // old offset also passes through the other matrix before that one's own offset is added.
    CQDXMatrix r(m11 * b.m11 + m12 * b.m21, m11 * b.m12 + m12 * b.m22, m21 * b.m11 + m22 * b.m21,
                 m21 * b.m12 + m22 * b.m22, dx * b.m11 + dy * b.m21 + b.dx, dx * b.m12 + dy * b.m22 + b.dy);
    *this = r;
    return 1;
}

int CQDXMatrix::Invert()
{
    float det = m11 * m22 - m12 * m21;
    if (det == 0)
        return 0;
    // The last two elements are the old offset sent through the inverted 2 by 2 part and negated,
    // so that it cancels out.
    CQDXMatrix r(m22 / det, -m12 / det, -m21 / det, m11 / det, (m21 * dy - m22 * dx) / det,
                 (m12 * dx - m11 * dy) / det);
    *this = r;
    return 1;
}

int CQDXMatrix::ScaleAbout(float aSx, float aSy, float aCx, float aCy)
{
    if (aSx == 0 || aSy == 0)
        return 0;
    // Moves the centre to the origin, scales, then moves it back. Scaling by 2 about (10,10) takes
    // (15,10) to (5,0), (10,0) and finally (20,10).
    Translate(-aCx, -aCy);
    Multiply(CQDXMatrix(aSx, 0, 0, aSy, 0, 0));
    Translate(aCx, aCy);
    return 1;
}

int CQDXMatrix::RotateAbout(float aRadians, float aCx, float aCy)
{
    Translate(-aCx, -aCy);
    float c = std::cos(aRadians);
    float s = std::sin(aRadians);
    // A positive angle turns the x axis towards the y axis, which looks clockwise where y grows
    // downwards.
    Multiply(CQDXMatrix(c, s, -s, c, 0, 0));
    Translate(aCx, aCy);
    return 1;
}

// The casts cut towards zero rather than round: 2.9 gives 2 and -2.9 gives -2.
void CQDXMatrix::TransformPoint(int aX, int aY, int* aOutX, int* aOutY) const
{
    *aOutX = static_cast<int>(aX * m11 + aY * m21 + dx);
    *aOutY = static_cast<int>(aX * m12 + aY * m22 + dy);
}

void CQDXMatrix::TransformPoint(float aX, float aY, float* aOutX, float* aOutY) const
{
    *aOutX = aX * m11 + aY * m21 + dx;
    *aOutY = aX * m12 + aY * m22 + dy;
}

void CQDXMatrix::TransformPointF(int aX, int aY, float* aOutX, float* aOutY) const
{
    TransformPoint(float(aX), float(aY), aOutX, aOutY);
}

void CQDXMatrix::TransformPoints(const QDXPoint* aIn, QDXPoint* aOut, int aCount) const
{
    if (aIn == nullptr || aOut == nullptr)
        return;
    for (int i = 0; i < aCount; ++i) {
        // Each result passes through locals, so input and output may be the same array.
        int x, y;
        TransformPoint(aIn[i].x, aIn[i].y, &x, &y);
        aOut[i] = QDXPoint{x, y};
    }
}

int QDXGetTransformedRectBounds(const QDXRect& aRect, QDXRect* aOut, const CQDXMatrix& aMatrix)
{
    const float corners[4][2] = {{float(aRect.left), float(aRect.top)},
                                 {float(aRect.right), float(aRect.top)},
                                 {float(aRect.right), float(aRect.bottom)},
                                 {float(aRect.left), float(aRect.bottom)}};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        float x, y;
        aMatrix.TransformPoint(corners[i][0], corners[i][1], &x, &y);
        // The first corner seeds all four limits; starting from 0 would stretch the box to the
        // origin.
        minX = i == 0 ? x : std::min(minX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxX = i == 0 ? x : std::max(maxX, x);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    // A turned box of a damaged record may reach past the 32-bit range: it stops at its ends.
    *aOut = QDXRect{QDXSaturateInt(minX), QDXSaturateInt(minY), QDXSaturateInt(maxX), QDXSaturateInt(maxY)};
    return 1;
}

int QDXGetRotatedRectBounds(const QDXRect& aRect, QDXRect* aOut, float aRadians)
{
    CQDXMatrix matrix;
    // The sides are added as doubles, since their sum can exceed an int.
    matrix.RotateAbout(aRadians, float((double(aRect.left) + aRect.right) / 2),
                       float((double(aRect.top) + aRect.bottom) / 2));
    return QDXGetTransformedRectBounds(aRect, aOut, matrix);
}
