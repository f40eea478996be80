#pragma once
// The shape kinds with small bodies of their own: picture (13), media (16), and the auto shapes (1): boxed,
// with adjust values, freeform (202) and polyline (201).
#include "records/QDXRecordBuffer.h"
#include "records/QDXShape.h"

class CQDXDibSection;

struct QDXPictureBlock
{
    BYTE lead[3];
    WORD values[6]; // two from the source picture, then the crop rectangle
    BYTE trail[3];
    DWORD pictureId; // a bitmap record (type 34)
};

class CQDXShapePicture : public CQDXShape
{
public:
    CQDXShapePicture() { m_kind = 13; }
    ~CQDXShapePicture() override;
    DWORD GetDataLength() override { return 48 + 24; }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void SetCropRect(const QDXPictureBlock& aBlock) { m_block = aBlock; }
    const QDXPictureBlock* GetCropRect() const { return &m_block; }
    // Blends the picture's bitmap record (PNG, JPGX, JPEG or bitmap) on the canvas the group set
    // (shapes/QDXShapeDraw.cpp).
    void Draw(void* aContext, int aX, int aY) override;

protected:
    void WriteKindBody(CQDXArchive& aArchive) override;

private:
    void RenderPNDDataStreamAlpha(CQDXDibSection& aCanvas, const BYTE* aData, DWORD aLength);

    QDXPictureBlock m_block{};
};

class CQDXShapeMedia : public CQDXShape
{
public:
    CQDXShapeMedia() { m_kind = 16; }
    DWORD GetDataLength() override { return 48 + 8; }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void SetMediaInfo(BYTE aKind, DWORD aValue) { m_mediaKind = aKind, m_mediaValue = aValue; }
    BYTE GetMediaKind() const { return m_mediaKind; }
    DWORD GetMediaValue() const { return m_mediaValue; }

protected:
    void WriteKindBody(CQDXArchive& aArchive) override;

private:
    BYTE m_mediaKind = 0;
    DWORD m_mediaValue = 0;
};

class CQDXShapeAutoBoxedShape : public CQDXShape
{
public:
    CQDXShapeAutoBoxedShape() { m_kind = 1; }
    DWORD GetDataLength() override { return 2; }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void SetAutoShapeType(const BYTE aPair[2]) { m_autoType = aPair[0], m_adjustCount = aPair[1]; }
    BYTE GetAutoShapeType() const { return m_autoType; }
    BYTE GetAdjustCount() const { return m_adjustCount; }
    // Paints the type's outline on the canvas the group set (shapes/GeometryRenderer.cpp).
    void Draw(void* aContext, int aX, int aY) override;
    void DrawTextBox(void* aContext) override;

protected:
    void WriteKindBody(CQDXArchive& aArchive) override;

    BYTE m_autoType = 0;
    BYTE m_adjustCount = 0;
};

class CQDXShapeAutoShape : public CQDXShapeAutoBoxedShape
{
public:
    DWORD GetDataLength() override { return DWORD(m_adjustCount) * 4 + 2; }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    // Takes ownership of a QDXAlloc'd buffer of i32 values.
    void SetAdjustValues(BYTE* aValues, DWORD aBytes) { m_values.Take(aValues, aBytes); }
    const QDXRecordBuffer& GetAdjustValues() const { return m_values; }
    void Draw(void* aContext, int aX, int aY) override;

protected:
    void WriteKindBody(CQDXArchive& aArchive) override;

private:
    QDXRecordBuffer m_values;
};

// The four-byte block that sets a path's type and point count.
struct QDXPathCountBlock
{
    BYTE type;
    BYTE zero;
    WORD count;
};

class CQDXShapeAutoFreeform : public CQDXShape
{
public:
    CQDXShapeAutoFreeform() { m_kind = 1, m_autoType = 202; }
    DWORD GetDataLength() override { return DWORD(m_nCount) * 9 + 4; }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void SetPathCount(const QDXPathCountBlock& aBlock) { m_autoType = aBlock.type, m_nCount = aBlock.count; }
    // Takes ownership of both QDXAlloc'd buffers.
    void SetPathData(BYTE* aPoints, DWORD aPointBytes, BYTE* aCommands, DWORD aCommandBytes);
    WORD GetPointCount() const { return m_nCount; }
    const QDXRecordBuffer& GetPoints() const { return m_points; }
    const QDXRecordBuffer& GetCommands() const { return m_commands; }
    // Paints the nodes on the canvas the group set (shapes/GeometryRenderer.cpp).
    void Draw(void* aContext, int aX, int aY) override;

protected:
    void WriteKindBody(CQDXArchive& aArchive) override;

private:
    BYTE m_autoType;
    WORD m_nCount = 0;
    QDXRecordBuffer m_points;
    QDXRecordBuffer m_commands;
};

class CQDXShapeAutoPolyline : public CQDXShape
{
public:
    CQDXShapeAutoPolyline() { m_kind = 1, m_autoType = 201; }
    DWORD GetDataLength() override { return DWORD(m_nCount) * 8 + 4; }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void SetPathCount(const QDXPathCountBlock& aBlock) { m_autoType = aBlock.type, m_nCount = aBlock.count; }
    void SetAdjustValues(BYTE* aPoints, DWORD aBytes) { m_points.Take(aPoints, aBytes); }
    WORD GetPointCount() const { return m_nCount; }
    const QDXRecordBuffer& GetPoints() const { return m_points; }
    // Draws the line through the points on the canvas the group set (shapes/GeometryRenderer.cpp).
    void Draw(void* aContext, int aX, int aY) override;

protected:
    void WriteKindBody(CQDXArchive& aArchive) override;

private:
    BYTE m_autoType;
    WORD m_nCount = 0;
    QDXRecordBuffer m_points;
};
