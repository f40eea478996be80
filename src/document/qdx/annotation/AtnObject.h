/*
 * Defines the annotation objects as a small class tree behind one interface. CAtnObject supplies
 * neutral answers (no hit, no rectangle, nothing drawn), and two branches replace them, one for
 * marks given by two points and one for marks given by a point list; the pointer mark stands
 * beside them. A maker creates an object, fills its public geometry and style fields or calls
 * SetPoints, and then uses it through the interface. Draw and HitTest read those fields at the
 * time of the call, but the bounds of a point list and the pointer's box are stored and change
 * only through their setters.
 */
#pragma once
// The live annotation objects a tool makes when a mark is finished: the mark's geometry and style in view
// coordinates, and the annotation record built from the same data. The record is not the object's: whoever
// receives the object takes the record out of it and releases the object. User-interface thread only.
#include <string>
#include <vector>

#include "KwGdiFonts.h"
#include "KwGdiTypes.h"
#include "KwUserTypes.h"

class CQDXAnnotObj;

class IAtnObject
{
public:
    virtual void Release() = 0;
    virtual DWORD GetId() = 0;
    virtual DWORD GetOwnerId() = 0;
    virtual int GetType() = 0;
    virtual WORD Reserved4() = 0;
    virtual int LoadFromBuffer(WORD aLength, char** aBuffer) = 0;
    virtual int LoadFromData(WORD aLength, const char* aData) = 0;
    // Returns 1 for a hit and 0 for a miss; the point must be in the same coordinates as the
    // object's geometry.
    virtual int HitTest(POINT* aPoint) = 0;
    // A result of 0 means that aRect was not filled in.
    virtual int GetRect(RECT* aRect) = 0;
    virtual int IsSameObject(IAtnObject* aOther) = 0;
    virtual void Draw(HDC aDc) = 0;
    virtual ~IAtnObject() = default;

protected:
    IAtnObject() = default;
};

// Object types of CreateAtnObject.
constexpr int kAtnPointer = 1;
// These numbers select the class in CreateAtnObject and come back from GetType.
constexpr int kAtnLine = 2;
constexpr int kAtnSingleArrow = 3;
constexpr int kAtnDoubleArrow = 4;
constexpr int kAtnEllipse = 5;
constexpr int kAtnRectangle = 6;
constexpr int kAtnPolygon = 7;
constexpr int kAtnVCheck = 8;
constexpr int kAtnXCheck = 9;
constexpr int kAtnPolyline = 10;
constexpr int kAtnHilight = 11;
constexpr int kAtnText = 12;

class CAtnObject : public IAtnObject
{
public:
    // Derived classes hand their type number up to here, where it also decides whether the object
    // gets an id.
    explicit CAtnObject(int aType);
    // Works for objects made with new only, and the pointer is dead after the call.
    void Release() override { delete this; }
    DWORD GetId() override { return m_dwId; }
    DWORD GetOwnerId() override { return m_dwOwnerId; }
    int GetType() override { return m_nType; }
    WORD Reserved4() override { return 0; }
    int LoadFromBuffer(WORD aLength, char** aBuffer) override;
    int LoadFromData(WORD aLength, const char* aData) override;
    int HitTest(POINT*) override { return 0; }
    int GetRect(RECT*) override { return 0; }
    int IsSameObject(IAtnObject* aOther) override;
    void Draw(HDC) override {}

    // The record that goes with the object; not owned.
    CQDXAnnotObj* GetRecord() const { return m_pRecord; }
    // Stores the pointer and does not free the record it replaces; the destructor frees none
    // either.
    void SetRecord(CQDXAnnotObj* aRecord) { m_pRecord = aRecord; }

protected:
    virtual WORD Reserved12() { return Reserved4(); }
    // Hooks for derived classes: the public load functions check their arguments and then call
    // these with null.
    virtual int LoadFromBlock(void*) { return 0; }
    virtual int LoadFromDataBlock(void*) { return 0; }
    // Called once the types are known to match; 0 means different.
    virtual int IsSameContent(IAtnObject*) { return 0; }

    CQDXAnnotObj* m_pRecord = nullptr;
    int m_nType;
    DWORD m_dwId = 0;
    DWORD m_dwOwnerId = 0;
    DWORD m_dwReserved = 0;
};

class CAtn2PointObject : public CAtnObject
{
public:
    using CAtnObject::CAtnObject;
    // Kept in the order given, not sorted, because the arrow heads depend on the direction.
    // Methods that need a proper rectangle sort the values themselves.
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Base of all two-point marks. A new shape overrides DrawShape, and also HitTest when its outline
// is not the straight line between the points.
class CAtnLineObject : public CAtn2PointObject
{
public:
    explicit CAtnLineObject(int aType = kAtnLine) : CAtn2PointObject(aType) {}
    void Draw(HDC aDc) override;
    int GetRect(RECT* aRect) override;
    int HitTest(POINT* aPoint) override;
    // Called by Draw with pen, raster operation and background mode already set.
    virtual void DrawShape(HDC aDc);

    // 0 is a valid width and draws one pixel wide.
    int32_t m_nWidth = 0;
    COLORREF m_color = 0;

protected:
    int Tolerance() const;
    bool HitSegment(POINT* aPoint, int aX1, int aY1, int aX2, int aY2) const;
};

// Inherits the line's hit test, so the shaft is what can be hit, not the strokes of the head.
class CAtnSingleArrowObject : public CAtnLineObject
{
public:
    // The type is a parameter so that the double arrow can pass its own number through.
    explicit CAtnSingleArrowObject(int aType = kAtnSingleArrow) : CAtnLineObject(aType) {}
    void DrawShape(HDC aDc) override;
};

class CAtnDoubleArrowObject : public CAtnSingleArrowObject
{
public:
    CAtnDoubleArrowObject() : CAtnSingleArrowObject(kAtnDoubleArrow) {}
    void DrawShape(HDC aDc) override;
};

class CAtnRectangleObject : public CAtnLineObject
{
public:
    explicit CAtnRectangleObject(int aType = kAtnRectangle) : CAtnLineObject(aType) {}
    void DrawShape(HDC aDc) override;
    int HitTest(POINT* aPoint) override;
};

// Takes over the rectangle's two corners as its bounding box but replaces both drawing and hit
// test.
class CAtnEllipseObject : public CAtnRectangleObject
{
public:
    CAtnEllipseObject() : CAtnRectangleObject(kAtnEllipse) {}
    void DrawShape(HDC aDc) override;
    int HitTest(POINT* aPoint) override;
};

class CAtnVCheckObject : public CAtnLineObject
{
public:
    CAtnVCheckObject() : CAtnLineObject(kAtnVCheck) {}
    void DrawShape(HDC aDc) override;
    int HitTest(POINT* aPoint) override;
};

class CAtnXCheckObject : public CAtnLineObject
{
public:
    CAtnXCheckObject() : CAtnLineObject(kAtnXCheck) {}
    void DrawShape(HDC aDc) override;
    int HitTest(POINT* aPoint) override;
};

class CAtnMultiPointObject : public CAtnObject
{
public:
    using CAtnObject::CAtnObject;
    // A copy of the points; the bounds become the smallest rectangle holding them.
    void SetPoints(const std::vector<POINT>& aPoints);
    // A reference into the object: it ends with the object, and SetPoints changes what it shows.
    const std::vector<POINT>& GetPoints() const { return m_points; }
    const RECT& GetBounds() const { return m_bounds; }

protected:
    // aClosed adds the side from the last point back to the first.
    int HitSegments(POINT* aPoint, int aTolerance, bool aClosed) const;

    std::vector<POINT> m_points;
    // Holds the bare points; GetRect adds the margin for the pen.
    RECT m_bounds{};
};

class CAtnPolylineObject : public CAtnMultiPointObject
{
public:
    explicit CAtnPolylineObject(int aType = kAtnPolyline) : CAtnMultiPointObject(aType) {}
    void Draw(HDC aDc) override;
    int GetRect(RECT* aRect) override;
    int HitTest(POINT* aPoint) override;

    int32_t m_nWidth = 0;
    COLORREF m_color = 0;
};

class CAtnPolygonObject : public CAtnPolylineObject
{
public:
    CAtnPolygonObject() : CAtnPolylineObject(kAtnPolygon) {}
    void Draw(HDC aDc) override;
    int HitTest(POINT* aPoint) override;
};

// Derives from the point list and not from the polyline, because its width is fixed and there is
// no width to set.
class CAtnHilightObject : public CAtnMultiPointObject
{
public:
    CAtnHilightObject() : CAtnMultiPointObject(kAtnHilight) {}
    void Draw(HDC aDc) override;
    int GetRect(RECT* aRect) override;
    int HitTest(POINT* aPoint) override;

    COLORREF m_color = 0;
    // Zero lets the page show through the stroke; any other value paints over it.
    BYTE m_bOpaque = 0;
};

// Owns its label and its font. The base HitTest applies, so it is not found by a point.
class CAtnPointerObject : public CAtnObject
{
public:
    CAtnPointerObject();
    ~CAtnPointerObject() override;
    void Draw(HDC aDc) override;
    int GetRect(RECT* aRect) override;
    // A copy of the label (null clears it); places the box left of the tip, centred on it.
    void SetLabel(const char* aLabel);
    // Returns null, not an empty string, when there is no label. The pointer is good until the
    // next SetLabel.
    const char* GetLabel() const { return m_label.empty() ? nullptr : m_label.c_str(); }
    const RECT& GetBox() const { return m_box; }

    COLORREF m_color = 0;
    // Set the tip before SetLabel, which derives m_nBoxLeft, m_nBoxTop and m_box from it.
    int32_t m_nTipX = 0, m_nTipY = 0;
    int32_t m_nBoxLeft = 0, m_nBoxTop = 0;

private:
    struct Measure
    {
        // textX and textY are offsets from the top left corner of the box, not page positions.
        int width, height, textX, textY;
    };
    Measure MeasureBox() const;

    std::string m_label;
    RECT m_box{};
    HFONT m_hFont = nullptr;
};

// An empty object of the type; null for any type but 1 to 12.
IAtnObject* CreateAtnObject(int aType);
