#pragma once
// The marks defined by two points (types 64-68): line with arrow heads, rectangle, ellipse, check and cross marks.
// They share their fields and stored body and differ in bounds and picking only, so they live together.
#include "records/QDXAnnotObj.h"

struct tagQDXAnnotTwoPoint
{
    DWORD type;
    DWORD length;
    DWORD id;
    BYTE arrows; // lines: 0 none, 1 at the second point, 2 at both
    int32_t x1, y1, x2, y2;
    int16_t width;
    BYTE red, green, blue;
};

class CQDXAnnotTwoPoint : public CQDXAnnotObj
{
public:
    explicit CQDXAnnotTwoPoint(BYTE aType);

    // aContext points to the device context.
    void Draw(void* aContext) override;
    void Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY) override;
    DWORD GetDataLength() override { return 40; }
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void GetRect(QDXRect* aRect) override;
    bool HitTest(int aX, int aY, ULONG_PTR aThird) override;

    // Takes the head and fields; the type stays the class's own.
    void SetData(const tagQDXAnnotTwoPoint* aData);
    const tagQDXAnnotTwoPoint& GetData() const { return m_data; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    // The rectangle of the two points, min and max of each coordinate.
    QDXRect Normalised() const;
    virtual int Margin() const { return m_data.width; }
    virtual bool HitShape(const QDXPoint& aPoint, int aTolerance) = 0;
    // With the record's pen selected; aColor is the drawing colour.
    virtual void DrawShape(void* aDc, DWORD aColor) = 0;

    tagQDXAnnotTwoPoint m_data{};
};

class CQDXAnnotLine : public CQDXAnnotTwoPoint
{
public:
    CQDXAnnotLine() : CQDXAnnotTwoPoint(64) {}
    void Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY) override;
    float GetHeadHalfWidth() const { return m_fHeadHalfWidth; }
    float GetHeadLength() const { return m_fHeadLength; }

protected:
    int Margin() const override { return 5 * m_data.width; }
    bool HitShape(const QDXPoint& aPoint, int aTolerance) override;
    void DrawShape(void* aDc, DWORD aColor) override;

private:
    float m_fHeadHalfWidth = 2.0f;
    float m_fHeadLength = 8.0f;
};

class CQDXAnnotRect : public CQDXAnnotTwoPoint
{
public:
    CQDXAnnotRect() : CQDXAnnotTwoPoint(65) {}

protected:
    int Margin() const override { return m_data.width == 0 ? 1 : m_data.width; }
    bool HitShape(const QDXPoint& aPoint, int aTolerance) override;
    void DrawShape(void* aDc, DWORD aColor) override;
};

class CQDXAnnotEllipse : public CQDXAnnotTwoPoint
{
public:
    CQDXAnnotEllipse() : CQDXAnnotTwoPoint(66) {}

protected:
    int Margin() const override { return m_data.width == 0 ? 1 : m_data.width; }
    bool HitShape(const QDXPoint& aPoint, int aTolerance) override;
    void DrawShape(void* aDc, DWORD aColor) override;
};

class CQDXAnnotCheckMark : public CQDXAnnotTwoPoint
{
public:
    CQDXAnnotCheckMark() : CQDXAnnotTwoPoint(67) {}

protected:
    bool HitShape(const QDXPoint& aPoint, int aTolerance) override;
    void DrawShape(void* aDc, DWORD aColor) override;
};

class CQDXAnnotXCheckMark : public CQDXAnnotTwoPoint
{
public:
    CQDXAnnotXCheckMark() : CQDXAnnotTwoPoint(68) {}

protected:
    bool HitShape(const QDXPoint& aPoint, int aTolerance) override;
    void DrawShape(void* aDc, DWORD aColor) override;
};
