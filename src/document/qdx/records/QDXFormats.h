#pragma once
// The format records a shape refers to by id: fill (82), line (83), action (84) and animation (85) settings,
// shadow (86) and 3-D (87). Each is one fixed block the importer prepares (head included); fill and line own one
// buffer besides. Equal blocks make equal records, so a page keeps one of each.
#include "records/QDXBlockRecord.h"
#include "records/QDXRecordBuffer.h"

struct QDXFillStop
{
    DWORD position;
    BYTE red, green, blue, extra;
};

struct QDXFillFormatBlock
{
    QDXObjectHead head;
    BYTE kind; // 0 none, 1 solid, 2 pattern, 3 gradient, 4 texture, 5 background, 6 picture
    float value;
    BYTE color[3];
    BYTE transparency;
    BYTE pattern;
    BYTE foreground[3];
    BYTE background[3];
    DWORD pictureId;
    BYTE gradient[6]; // g1 (style) to g6
    float gradientValue;
    DWORD stopCount;
    const QDXFillStop* stops; // the importer's stops; SetData copies them

    bool operator==(const QDXFillFormatBlock&) const = default;
};

struct QDXArrowHeads
{
    BYTE beginStyle, beginWidth, beginLength;
    BYTE endStyle, endWidth, endLength;
};

struct QDXLineFormatBlock
{
    QDXObjectHead head;
    BYTE first;
    BYTE kind; // 0 none, 1 solid, 2 pattern
    BYTE solidKind;
    BYTE style;
    WORD width; // points x 20
    BYTE color[3];
    BYTE transparency;
    BYTE pattern;
    BYTE foreground[3];
    BYTE background[3];
    BYTE arrowHeads;
    BYTE value1;
    BYTE value2; // stored before value1 on file

    bool operator==(const QDXLineFormatBlock&) const = default;
};

struct QDXActionDescriptor
{
    BYTE action; // 255 none
    DWORD hyperlinkId;
    BYTE mode;
    DWORD value;
    DWORD word;
    BYTE flag;
    DWORD extra;

    bool operator==(const QDXActionDescriptor&) const = default;
};

struct QDXActionSettingsBlock
{
    QDXObjectHead head;
    QDXActionDescriptor click;
    QDXActionDescriptor over;

    bool operator==(const QDXActionSettingsBlock&) const = default;
};

struct QDXAnimationSettingsBlock
{
    QDXObjectHead head;
    DWORD value;
    BYTE value2;
    DWORD advanceTime; // ms
    WORD entryEffect;
    BYTE value3;
    DWORD word;
    BYTE flags;
    BYTE value4;
    BYTE dimColor[3];
    BYTE effect[4];

    bool operator==(const QDXAnimationSettingsBlock&) const = default;
};

struct QDXShadowFormatBlock
{
    QDXObjectHead head;
    BYTE type; // 1..20
    BYTE transparency;
    BYTE source;
    BYTE color[3];
    int16_t offsetX, offsetY; // points x 20

    bool operator==(const QDXShadowFormatBlock&) const = default;
};

struct QDXThreeDFormatBlock
{
    QDXObjectHead head;
    BYTE preset;
    int32_t depth;
    float value1, value2;
    WORD rotation1, rotation2;
    BYTE presets[4];
    BYTE byte1;
    BYTE extrusionColor[3];
    BYTE extrusionColorType;
    QDXRect extent; // x, y, width, height
    BYTE byte2;
    WORD rotation3;
    BYTE byte3, byte4;
    int32_t length1, length2;
    BYTE byte5;
    int32_t length3, length4, length5;
    BYTE contourColor[3];
    int32_t word;
    WORD tenths;

    bool operator==(const QDXThreeDFormatBlock&) const = default;
};

class CQDXFillFormat : public CQDXBlockRecord<QDXFillFormatBlock, 82>
{
public:
    DWORD GetDataLength() override { return 40; }
    void SetData(const QDXFillFormatBlock& aBlock);
    const QDXRecordBuffer& GetStops() const { return m_stops; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;

private:
    QDXRecordBuffer m_stops;
};

class CQDXStrokeLineFormat : public CQDXBlockRecord<QDXLineFormatBlock, 83>
{
public:
    DWORD GetDataLength() override { return m_arrows.m_pData != nullptr ? 34 : 28; }
    bool IsEqual(CQDXIDObject* aOther) override;
    // Takes ownership of a QDXAlloc'd QDXArrowHeads (null drops them).
    void SetArrowHeads(QDXArrowHeads* aArrows);
    const QDXArrowHeads* GetArrowHeads() const { return reinterpret_cast<const QDXArrowHeads*>(m_arrows.m_pData); }

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;

private:
    QDXRecordBuffer m_arrows;
};

class CQDXActionSettings : public CQDXBlockRecord<QDXActionSettingsBlock, 84>
{
public:
    DWORD GetDataLength() override { return 68; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;
};

class CQDXAnimationSettings : public CQDXBlockRecord<QDXAnimationSettingsBlock, 85>
{
public:
    DWORD GetDataLength() override { return 48; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;
};

class CQDXShadowFormat : public CQDXBlockRecord<QDXShadowFormatBlock, 86>
{
public:
    DWORD GetDataLength() override { return 24; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;
};

class CQDXThreeDFormat : public CQDXBlockRecord<QDXThreeDFormatBlock, 87>
{
public:
    DWORD GetDataLength() override { return 104; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;
};
