#pragma once
// The time-line player of a page: every drawing of the page goes through it. It plays the page's slide transition
// when the page is first drawn, then the page's effects step by step on the animation clock, and asks for a
// repaint (a view-redraw command to the page's views) whenever something has to be shown.
#include <cstdint>
#include <vector>

#include "KwGdiTypes.h"
#include "util/QDXGeometry.h"

class CQDXPage;
class CQDXShapeGroup;
class CQDXEffect;
class CQDXParagraph;

// What the player needs of the page view while a transition plays (all rectangles in device pixels).
class IQDXTransitionView
{
public:
    virtual ~IQDXTransitionView() = default;
    // The rectangle the old page was drawn in, and the one the view's snapshot of it covers.
    virtual RECT GetInvalidRect() = 0;
    virtual RECT GetViewRect() = 0;
    // The snapshot of the old page, or null.
    virtual HDC GetMemoryDC() = 0;
    // Where the new page is drawn, and the canvas rectangle when that is empty.
    virtual RECT GetPageDrawRect() = 0;
    virtual RECT GetPageRect() = 0;
};

class CQDXTimeLinePlayer
{
public:
    explicit CQDXTimeLinePlayer(CQDXPage* aPage = nullptr);
    ~CQDXTimeLinePlayer();
    CQDXTimeLinePlayer(const CQDXTimeLinePlayer&) = delete;
    CQDXTimeLinePlayer& operator=(const CQDXTimeLinePlayer&) = delete;

    void SetPage(CQDXPage* aPage) { m_pPage = aPage; }
    void SetView(IQDXTransitionView* aView) { m_pView = aView; }
    bool IsLoaded() const { return m_bLoaded != 0; }
    void SetLoaded(bool aLoaded) { m_bLoaded = aLoaded ? 1 : 0; }
    void LoadTimeLine();
    // aContext: a pointer to the target DC.
    void Draw(void* aContext);
    void OnTime();
    bool NextStep();
    bool PreviousStep();
    int32_t GoToEffect(int32_t aStep, BYTE aNextFlag);
    int32_t GoToEndEffect();
    int32_t GetCurrentStep() const { return m_nCurrentStep; }
    int32_t GetLastStep() const { return m_nLastStep; }
    BYTE GetNextFlag() const { return m_bNextFlag; }
    bool IsAtFirstStep() const;
    bool IsAtLastStep() const;
    bool IsFinished() const { return m_bFinished != 0; }
    bool HasStepZero() const { return m_bHasStepZero != 0; }
    void SetLastPlayShapeGroup(CQDXShapeGroup* aGroup) { m_pLastPlayShapeGroup = aGroup; }
    CQDXShapeGroup* GetLastPlayShapeGroup() const { return m_pLastPlayShapeGroup; }
    void ReleaseCanvas();
    void Reset();

    CQDXEffect* FindFirstEffect(CQDXShapeGroup* aGroup) const;
    CQDXEffect* FindNextEffect(CQDXShapeGroup* aGroup, CQDXEffect* aAfter) const;
    CQDXEffect* FindFirstParagraphEffect(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph) const;
    CQDXEffect* FindNextParagraphEffect(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph, CQDXEffect* aAfter) const;

    bool IsTransitionRunning() const { return m_bTransitionRunning != 0; }
    int32_t GetTransitionPercent() const { return m_nTransitionPercent; }
    // The code played: the page's, or the one drawn for a random transition.
    WORD GetPlayedTransition() const;
    const std::vector<RECT>& GetCells() const { return m_cells; }
    const std::vector<CQDXShapeGroup*>& GetPlayedGroups() const { return m_playedGroups; }
    // Repaints asked for so far.
    int GetRedrawCount() const { return m_nRedraws; }

private:
    bool SendRedraw();
    bool NextEffect();
    void StartAutoEffects();
    void StartStep(int32_t aStep, int64_t aNow, bool aAuto);
    void PrepareTransition();
    void PrepareCanvas(HDC aTarget);
    void ComposeTransition(HDC aTarget);
    void DrawGroup(CQDXShapeGroup* aGroup, void* aContext, int64_t aNow);
    const std::vector<class CQDXIDObject*>& Effects() const;

    CQDXPage* m_pPage = nullptr;
    IQDXTransitionView* m_pView = nullptr;
    BYTE m_bLoaded = 0;
    BYTE m_bTransitionInitialised = 0;
    BYTE m_bTransitionRunning = 0;
    int64_t m_nTransitionStart = 0;
    int32_t m_nTransitionPercent = 0;
    std::vector<CQDXShapeGroup*> m_playedGroups;
    int32_t m_nLastStep = -1;
    int32_t m_nCurrentStep = -1;
    BYTE m_bNextFlag = 1;
    BYTE m_bFinished = 0;
    BYTE m_bHasStepZero = 0;
    CQDXShapeGroup* m_pLastPlayShapeGroup = nullptr;
    HDC m_hCanvas = nullptr;
    RECT m_canvasRect{};
    HGDIOBJ m_hCanvasOldBitmap = nullptr;
    HBITMAP m_hCanvasBitmap = nullptr;
    std::vector<RECT> m_cells;
    WORD m_wPickedTransition = 0;
    int64_t m_nLastDrawEnd = 0;
    int m_nRedraws = 0;
};
