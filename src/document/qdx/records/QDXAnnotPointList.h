#pragma once
// The marks that hold a list of points (types 69, 70, 73): free-hand and highlighter strokes and polygons.
#include "records/QDXAnnotObj.h"
#include "records/QDXPointArray.h"

struct tagQDXAnnotPointList
{
    DWORD type;
    DWORD length;
    DWORD id;
    BYTE flag; // highlighter: 1 opaque, 0 transparent
    int16_t width;
    BYTE red, green, blue;
    DWORD count;
};

class CQDXAnnotPointList : public CQDXAnnotObj
{
public:
    explicit CQDXAnnotPointList(BYTE aType);

    // aContext points to the device context.
    void Draw(void* aContext) override;
    void Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY) override;
    DWORD GetDataLength() override { return 24 + m_data.count; }
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void GetRect(QDXRect* aRect) override;
    bool HitTest(int aX, int aY, ULONG_PTR aThird) override;

    virtual void SetData(const tagQDXAnnotPointList* aData);
    virtual void SetPoints(CQDXPointArray aPoints);
    virtual tagQDXAnnotPointList* GetHeader() { return &m_data; }
    virtual void GetPoints(CQDXPointArray* aOut);
    // Min and max over the first count points; aOut as it was with fewer than two.
    virtual void ComputeBounds(QDXRect* aOut);

    const QDXRect& GetBounds() const { return m_bounds; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    // The points that count: at most the array's own.
    int UsedCount() const;
    virtual int Tolerance() const { return QDXHitTolerance(m_data.width); }
    // The points as the drawing layer takes them; a free-hand stroke by default.
    virtual void DrawPoints(void* aDc, const void* aPoints, int aCount);

    tagQDXAnnotPointList m_data{};
    CQDXPointArray m_points;
    QDXRect m_bounds{};
};

class CQDXAnnotFreeHand : public CQDXAnnotPointList
{
public:
    CQDXAnnotFreeHand() : CQDXAnnotPointList(69) {}
};

class CQDXAnnotHilight : public CQDXAnnotPointList
{
public:
    CQDXAnnotHilight() : CQDXAnnotPointList(70) {}
    void Draw(void* aContext) override;
    void Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY) override;
    int GetStrokeWidth() const { return m_nStrokeWidth; }

protected:
    int Tolerance() const override { return QDXHitTolerance(10); }

private:
    int m_nStrokeWidth = 10;
};

class CQDXAnnotPolygon : public CQDXAnnotPointList
{
public:
    CQDXAnnotPolygon() : CQDXAnnotPointList(73) {}

protected:
    void DrawPoints(void* aDc, const void* aPoints, int aCount) override;
};
