#pragma once
// One animation effect of a page (record type 93): the block of attributes the importers fill from a
// presentation's time line, and the play state the time-line player drives.
#include <vector>

#include "KwGdiTypes.h"
#include "animation/QDXEffectState.h"
#include "records/QDXBlockRecord.h"

// The start time of an effect that has not started.
constexpr int64_t kQDXNotStarted = 2147483647;
// The duration of an effect without an end of its own.
constexpr int32_t kQDXNoEnd = -2147483647 - 1;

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
    // Milliseconds of the animation clock (QDXAnimationNow), kQDXNotStarted before the effect starts.
    int64_t GetStartTime() const { return m_nStartTime; }
    void SetStartTime(int64_t aTime) { m_nStartTime = aTime; }
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD aFlags) { m_dwFlags = aFlags; }
    // The play state's target, resolved by the time-line player.
    class CQDXShapeGroup* GetShapeGroup() const { return m_pGroup; }
    void SetShapeGroup(class CQDXShapeGroup* aGroup) { m_pGroup = aGroup; }
    class CQDXParagraph* GetParagraph() const { return m_pParagraph; }
    void SetParagraph(class CQDXParagraph* aParagraph) { m_pParagraph = aParagraph; }
    const BYTE* GetDimColor() const { return m_block.dimColor; }
    QDXEffectBlock& GetBlock() { return m_block; }
    int32_t GetDuration() const { return m_nDurationMs; }
    void SetDuration(int32_t aMs) { m_nDurationMs = aMs; }
    int32_t GetRepeatCounter() const { return m_nRepeatCounter; }
    WORD GetPlayingType() const { return m_wPlayingType; }
    const std::vector<RECT>& GetCells() const { return m_cells; }
    void FreeCells() { m_cells.clear(); }
    const std::vector<POINT>& GetPoints() const { return m_points; }
    void SetPoints(std::vector<POINT> aPoints) { m_points = std::move(aPoints); }
    POINT GetCentre() const { return m_centre; }
    void SetCentre(POINT aCentre) { m_centre = aCentre; }
    BYTE GetToggle() const { return m_bToggle; }
    void MarkDimmed() { m_dwFlags |= 8; }
    void ClearVisible() { m_dwFlags &= ~1u; }
    bool KeepsRunningOnClick() const { return m_block.repeatCount == 0 || m_block.repeatCount == -1; }
    bool IsExit() const { return m_block.exit != 0; }

    // Sets of the played code (a random effect keeps the code drawn for it).
    bool IsInitiallyVisible();
    bool IsGeometryKept();
    bool IsMotionPath();
    // The play state for a new showing, or for a step back.
    void ResetForPlay();
    void ResetForPrevious();
    void Start(int64_t aNow);
    void Finish();
    void OnTime(int64_t aNow);
    // The random orders of the dissolve and random-bars effects over the target's rectangle.
    void InitializeEffectRectData(int64_t aNow);
    // The progress at aNow handed to the routine of the played code, which changes aState (and *aClip, a region).
    void ApplyEffect(QDXEffectState& aState, void** aClip, void* aContext, int64_t aNow);

    // Whether a property type carries its value on file (bold, italic, font name, font size, underline,
    // bullet font name).
    static bool HasPropertyValue(DWORD aPropertyType);

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;

private:
    int32_t m_nStep = -1;
    void ChoosePlayingType();

    int64_t m_nStartTime = -1;
    int32_t m_nDurationMs = -1;
    int32_t m_nRepeatCounter = -1;
    DWORD m_dwFlags = 0;
    WORD m_wPlayingType = 0;
    std::vector<RECT> m_cells;
    std::vector<POINT> m_points;
    POINT m_centre{};
    BYTE m_bToggle = 0;
    class CQDXShapeGroup* m_pGroup = nullptr;
    class CQDXParagraph* m_pParagraph = nullptr;
};
