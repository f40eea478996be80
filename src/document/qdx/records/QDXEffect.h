#pragma once
// One animation effect of a page (record type 93): the block of attributes the importers fill from a
// presentation's time line, and the play state the time-line player drives.
#include "records/QDXBlockRecord.h"

struct QDXEffectBlock
{
    QDXObjectHead head;
    DWORD shapeId; // the target shape group
    DWORD index; // the page keeps its effects ordered by it
    BYTE effectType;
    BYTE exit;
    DWORD textRangeStart, textRangeLength;
    DWORD paragraph; // 1-based; 0 the whole shape
    BYTE afterEffect, animateBackground, animateTextInReverse, buildByLevelEffect;
    BYTE dimColor[3];
    BYTE textUnitEffect;
    BYTE direction;
    float amount, size;
    BYTE color2[3];
    BYTE relative;
    DWORD reserved[2];
    float duration; // seconds
    int32_t repeatCount;
    float triggerDelayTime;
    BYTE triggerType, smoothStart, smoothEnd, rewindAtEnd, autoReverse;
    DWORD pathId;
    BYTE pathReversed;
    float scaleByX, scaleByY, scaleToX, scaleToY, scaleFromX, scaleFromY;
    DWORD colorBy, colorFrom, colorTo;
    DWORD propertyType;
    DWORD propertyValue; // stored only for the property types that use it

    bool operator==(const QDXEffectBlock&) const = default;
};

class CQDXEffect : public CQDXBlockRecord<QDXEffectBlock, 93>
{
public:
    DWORD GetDataLength() override { return 140; }

    DWORD GetIndex() const { return m_block.index; }
    int32_t GetStep() const { return m_nStep; }
    void SetStep(int32_t aStep) { m_nStep = aStep; }
    int32_t GetStartTime() const { return m_nStartTime; }
    void SetStartTime(int32_t aTime) { m_nStartTime = aTime; }
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD aFlags) { m_dwFlags = aFlags; }
    // The play state's target, resolved by the time-line player.
    class CQDXShapeGroup* GetShapeGroup() const { return m_pGroup; }
    void SetShapeGroup(class CQDXShapeGroup* aGroup) { m_pGroup = aGroup; }
    class CQDXParagraph* GetParagraph() const { return m_pParagraph; }
    void SetParagraph(class CQDXParagraph* aParagraph) { m_pParagraph = aParagraph; }
    const BYTE* GetDimColor() const { return m_block.dimColor; }

    // Whether a property type carries its value on file (bold, italic, font name, font size, underline,
    // bullet font name).
    static bool HasPropertyValue(DWORD aPropertyType);

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;

private:
    int32_t m_nStep = -1;
    int32_t m_nStartTime = -1;
    DWORD m_dwFlags = 0;
    class CQDXShapeGroup* m_pGroup = nullptr;
    class CQDXParagraph* m_pParagraph = nullptr;
};
