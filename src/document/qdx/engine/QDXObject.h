#pragma once
// The base of everything a page document stores: records, shapes, effects and annotation objects. Slots keep the
// order of the serialised object interface, so derived classes add theirs after IsSelected.
#include <cstdint>

#include "KwPlatformTypes.h"
#include "util/QDXGeometry.h"

class CQDXArchive;

class CQDXObject
{
public:
    CQDXObject() = default;
    CQDXObject(const CQDXObject&) = delete;
    CQDXObject& operator=(const CQDXObject&) = delete;
    virtual ~CQDXObject() = default;

    virtual bool Reserved1(ULONG_PTR, ULONG_PTR) { return false; }
    virtual bool Reserved2(ULONG_PTR, ULONG_PTR) { return false; }
    virtual void Reserved3(ULONG_PTR) {}
    // aContext: the drawing context (its first member the device context); nothing in the base.
    virtual void Draw(void* aContext) { (void)aContext; }
    // Maps x to (x - aOriginX) / aFromX * aToX (y likewise); nothing in the base.
    virtual void Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY)
    {
        (void)aFromX, (void)aFromY, (void)aOriginX, (void)aOriginY, (void)aToX, (void)aToY;
    }
    virtual DWORD GetDataLength() { return 0; }
    virtual bool SerializeToArchive(CQDXArchive& aArchive)
    {
        (void)aArchive;
        return true;
    }
    virtual bool SerializeFromArchive(CQDXArchive& aArchive)
    {
        (void)aArchive;
        return true;
    }
    virtual void Reserved9(ULONG_PTR) {}
    virtual void GetRect(QDXRect* aRect) { (void)aRect; }
    virtual bool HitTest(int aX, int aY, ULONG_PTR aThird)
    {
        (void)aX, (void)aY, (void)aThird;
        return false;
    }
    virtual void SetSelected(BYTE aSelected) { m_bSelected = aSelected; }
    virtual BYTE IsSelected() { return m_bSelected; }

private:
    BYTE m_bSelected = 0;
};
