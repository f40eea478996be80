#pragma once
// A 2-D affine transform in the GDI world-transform layout: m11, m12, m21, m22, dx, dy; a point (x, y) maps to
// (x m11 + y m21 + dx, x m12 + y m22 + dy).
#include "util/QDXGeometry.h"

class CQDXMatrix
{
public:
    CQDXMatrix() = default;
    CQDXMatrix(float aM11, float aM12, float aM21, float aM22, float aDx, float aDy)
        : m11(aM11), m12(aM12), m21(aM21), m22(aM22), dx(aDx), dy(aDy)
    {}

    void SetIdentity() { *this = CQDXMatrix(); }
    void Translate(float aDx, float aDy)
    {
        dx += aDx;
        dy += aDy;
    }
    // 0 (and this one kept) for a singular other.
    int SetIfInvertible(const CQDXMatrix& aOther);
    // This, then aOther; 0 without change for a singular other.
    int Multiply(const CQDXMatrix& aOther);
    int Invert();
    int ScaleAbout(float aSx, float aSy, float aCx, float aCy);
    int RotateAbout(float aRadians, float aCx, float aCy);
    void TransformPoint(int aX, int aY, int* aOutX, int* aOutY) const;
    void TransformPoint(float aX, float aY, float* aOutX, float* aOutY) const;
    void TransformPointF(int aX, int aY, float* aOutX, float* aOutY) const;
    void TransformPoints(const QDXPoint* aIn, QDXPoint* aOut, int aCount) const;

    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

int QDXGetTransformedRectBounds(const QDXRect& aRect, QDXRect* aOut, const CQDXMatrix& aMatrix);
int QDXGetRotatedRectBounds(const QDXRect& aRect, QDXRect* aOut, float aRadians);
