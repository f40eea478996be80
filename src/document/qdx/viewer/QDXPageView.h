#pragma once
// The window that shows the current page of the shown document: an off-screen canvas of its client size that the
// document draws into at the chosen zoom, copied centred with grey margins and scrolled; the snapshot of the page
// shown before the last page change (for transitions); the 30 ms timer that drives the page's time-line player;
// clicks and keys stepping through the page; and the host side of the annotation module.
// It makes no window of its own: it subclasses the frame's "ViewPanel". User-interface thread only.
#include "KwGdiTypes.h"
#include "KwUserTypes.h"
#include "animation/QDXTimeLinePlayer.h"
#include "annotation/AtnInterfaces.h"
#include "engine/QDXViewBase.h"

class CAtnWraper;
class CMasterFrame;
class CQDXApp;
class CQDXDocument;

constexpr UINT_PTR kQDXPageViewTimer = 10001;
constexpr UINT kQDXPageViewPeriod = 30;

// The mapping of client points to page units the annotation records take, in their Transform order.
struct QDXAnnotMapping
{
    float pixelsPerMmX, pixelsPerMmY;
    float originX, originY;
    float unitsPerPixelX, unitsPerPixelY;
    float pixelsPerUnitX, pixelsPerUnitY;
};

class CQDXPageView : public IAtnContext, public IAtnEventSink, public CQDXViewBase, public IQDXTransitionView
{
public:
    CQDXPageView();
    ~CQDXPageView() override;

    void SetEngine(CQDXApp* aEngine) { m_pEngine = aEngine; }
    void SetFrame(CMasterFrame* aFrame) { m_pFrame = aFrame; }
    // Takes the window's messages over; FALSE when the window is not one or the view has one already.
    BOOL SubclassWindow(HWND aWindow);
    HWND GetHWND() const { return m_hWnd; }
    void SetAnnotationWrapper(CAtnWraper* aWrapper);
    void Start();

    // CQDXViewBase
    void HandleCmdMessage(CQDXCmdBase* aCmd) override;
    bool Notify(CQDXCmdBase* aCmd) override;

    // IQDXTransitionView
    HDC GetMemoryDC() override { return m_hSnapDC; }
    RECT GetPageDrawRect() override { return m_pageRect; }
    RECT GetPageRect() override { return m_canvasRect; }
    RECT GetViewRect() override { return m_snapRect; }
    RECT GetInvalidRect() override { return m_prevPageRect; }

    // IAtnContext: the tools work in client coordinates.
    void BeginTracking() override {}
    void EndTracking() override {}
    void PrepareDC(HDC) override {}
    void EndDC(HDC) override {}
    HWND GetWindow() override { return m_hWnd; }
    RECT* GetDrawingRect(RECT* aRect) override;
    POINT* GetDrawingOrigin(POINT* aPoint) override;
    int GetTurnAngle() override { return 0; }

    // IAtnEventSink
    void OnObjectCreated(IAtnObject* aObject) override;
    void OnEraseRequest(POINT* aPoint, int aKind) override;
    void OnHover(POINT* aPoint) override;
    const char* GetUserName(int aUserWord) override;

    void NextStep();
    void PreviousSetp();
    bool DrawPage(HDC aTarget);

    // What the tests and the frame read.
    int GetZoomMode() const { return m_nZoomMode; }
    double GetZoomFactor() const { return m_dZoom; }
    const QDXAnnotMapping& GetAnnotMapping() const { return m_mapping; }
    POINT GetCentringOffset() const { return POINT{m_nOffsetX, m_nOffsetY}; }
    POINT GetScrollPosition() const { return POINT{m_nHScroll, m_nVScroll}; }
    POINT GetScrollLimit() const { return POINT{m_nHLimit, m_nVLimit}; }
    SIZE GetScaledPageSize() const { return SIZE{m_nScaledWidth, m_nScaledHeight}; }
    SIZE GetPagePixelSize() const { return SIZE{m_nPagePixelWidth, m_nPagePixelHeight}; }
    bool IsRedrawPending() const { return m_bRedraw != 0; }
    UINT_PTR GetTimerId() const { return m_nTimer; }
    HDC GetCanvasDC() const { return m_hDC; }
    CQDXDocument* GetAnnotationTarget() const { return m_pAnnotTarget; }
    // The document is going away: it receives no more annotations.
    void ForgetAnnotationTarget(CQDXDocument* aDocument)
    {
        if (m_pAnnotTarget == aDocument)
            m_pAnnotTarget = nullptr;
    }

private:
    static LRESULT CALLBACK WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    LRESULT OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void OnPaint();
    void OnSize(LPARAM aLParam);
    void OnTimer(UINT_PTR aId);
    void OnScroll(int aBar, int aCode, int aThumb);
    void OnInput(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void AdjustScrollBar(int aWidth, int aHeight);
    void InitializeMemDC();
    void UnInitializeMemDC();
    void ReleaseSnapshot();
    void TakeSnapshot();
    void SetPageMapping(HDC aDc);
    void ResetPageMapping(HDC aDc);
    void ComputeOffsets();
    void FillGrey(HDC aDc, const RECT& aRect);
    void FillMargins(HDC aDc);
    void StopTimer();
    void ClearLastPlayed();
    void SendStep(CQDXDocument* aDocument, int aPageNo, CQDXTimeLinePlayer* aPlayer);
    void Invalidate(BOOL aErase);

    HWND m_hWnd = nullptr;
    WNDPROC m_pOldProc = nullptr;
    CQDXApp* m_pEngine = nullptr;
    CMasterFrame* m_pFrame = nullptr;
    CQDXDocument* m_pAnnotTarget = nullptr;
    UINT_PTR m_nTimer = 0;
    CAtnWraper* m_pWrapper = nullptr;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    RECT m_canvasRect{};
    RECT m_pageRect{};
    HDC m_hSnapDC = nullptr;
    HBITMAP m_hSnapBitmap = nullptr;
    HGDIOBJ m_hSnapOldBitmap = nullptr;
    RECT m_snapRect{};
    RECT m_prevPageRect{};
    int32_t m_nHScroll = 0, m_nVScroll = 0;
    int32_t m_nHLimit = 0, m_nVLimit = 0;
    int32_t m_nHMin = 0, m_nVMin = 0;
    int32_t m_nScaledHeight = 0, m_nScaledWidth = 0;
    int32_t m_nPageWidth = 0, m_nPageHeight = 0;
    int32_t m_nPagePixelWidth = 0, m_nPagePixelHeight = 0;
    int32_t m_nZoomMode = -1;
    double m_dZoom = 1.0;
    QDXAnnotMapping m_mapping{};
    int32_t m_nOffsetX = 0, m_nOffsetY = 0;
    BYTE m_bPressed = 0;
    int32_t m_nLastDocId = 0;
    WORD m_wLastPageNo = 0;
    BYTE m_bRedraw = 0;
};
