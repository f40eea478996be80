#pragma once
// The page view: the shown document's current page with its annotations, at the document's zoom and scroll
// position, turned by the page's rotation, double-buffered; the frame's scroll bars kept in step; the whiteboard
// tools reach it through its tool site. The frame here is the least the view needs of it: a window with its own
// two scroll bars and the view as its only child. User-interface thread only.
#include <cstdint>
#include <string>

#include "CDsViewBase.h"
#include "KwAtlWindow.h"

class CDsApplication;
class CDsDocument;
class CDsIDObject;
class CDsPage;
class CDsWbView;

// What the whiteboard tools may ask of the page view.
class IDsToolSite
{
public:
    virtual ~IDsToolSite() = default;
    virtual void CaptureMouse() {}
    virtual void ReleaseMouse() {}
    virtual int Reserved() { return 0; }
    virtual HWND GetHwnd() { return nullptr; }
    virtual void GetViewScreenRect(RECT*) {}
    virtual void GetPageSize(SIZE* aSize)
    {
        aSize->cx = 0;
        aSize->cy = 0;
    }
    virtual int GetRotation() { return 0; }
    virtual void RotatePoint(POINT*) {}
    virtual void PrepareDC(HDC) {}
    virtual void UnprepareDC(HDC) {}
    virtual void AddObject(CDsIDObject*) {}
    virtual void RemoveObjects(int, CDsIDObject*) {}
    virtual void Invalidate(const RECT*, BOOL) {}

protected:
    IDsToolSite() = default;
};

// A whiteboard tool as the view drives it; kind 14 is the text tool, which also paints its text in progress.
class IDsWbTool
{
public:
    virtual ~IDsWbTool() = default;
    virtual int GetKind() const = 0;
    virtual LRESULT OnMessage(IDsToolSite* aSite, UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled) = 0;
    virtual void PaintText(HDC) {}

protected:
    IDsWbTool() = default;
};

constexpr int kDsToolText = 14;
constexpr UINT kDsViewMenuId = 2112;
constexpr UINT kDsMenuHostItem = 2129;
constexpr UINT kDsMenuRotate0 = 3040;
constexpr int kDsRemoveObject = 1001;
constexpr int kDsRemoveAll = 1002;
// The rotated paint keeps its buffers at most this wide and high, else it paints at zoom 1.
constexpr LONG kDsMaxTurnBuffer = 2048;

// The scroll bars the view keeps in step: the frame window's own, the view filling its client area.
class CDsMasterFrame
    : public CWindowImpl<CDsMasterFrame, CWindow,
                         CWinTraits<WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL, 0>>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CDsMasterFrame"), 0, COLOR_BTNFACE)

    BEGIN_MSG_MAP(CDsMasterFrame)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
    MESSAGE_HANDLER(WM_VSCROLL, OnScroll)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnScroll)
    END_MSG_MAP()

    void SetView(HWND aView) { m_hView = aView; }
    // 0 horizontal, 1 vertical.
    void ShowBar(int aBar, BOOL aShow);
    int GetBarPos(int aBar);
    void GetBarRange(int aBar, int* aMin, int* aMax);
    void SetBarPos(int aBar, int aPos, BOOL aRedraw);
    void SetBarRange(int aBar, int aMin, int aMax, BOOL aRedraw);
    void SetBarPage(int aBar, UINT aPage, BOOL aRedraw);
    BOOL IsBarShown(int aBar);

private:
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&);

    HWND m_hView = nullptr;
};

class CDsWbView : public CDsViewBase, public CWindowImpl<CDsWbView, CWindow, CWinTraits<WS_CHILD | WS_VISIBLE, 0>>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CDsWbView"), CS_DBLCLKS, COLOR_WINDOW)

    BEGIN_MSG_MAP(CDsWbView)
    MESSAGE_HANDLER(WM_DESTROY, OnInputMessage)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnInputMessage)
    MESSAGE_HANDLER(WM_CANCELMODE, OnInputMessage)
    MESSAGE_HANDLER(WM_SETCURSOR, OnInputMessage)
    MESSAGE_HANDLER(WM_CHAR, OnInputMessage)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnInputMessage)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnInputMessage)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnInputMessage)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnInputMessage)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnInputMessage)
    MESSAGE_HANDLER(WM_SIZE, OnSizeMessage)
    MESSAGE_HANDLER(WM_PAINT, OnPaintMessage)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDownMessage)
    MESSAGE_HANDLER(WM_HSCROLL, OnScrollMessage)
    MESSAGE_HANDLER(WM_VSCROLL, OnScrollMessage)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnWheelMessage)
    END_MSG_MAP()

    explicit CDsWbView(CDsApplication* aApplication);
    ~CDsWbView() override;

    void OnCmdMessage(CDsDocCmd& aCmd) override;
    void PrepareDC(HDC aDc) override;
    void UpdateScrollBars(HDC aDc) override;
    void UnprepareDC(HDC aDc) override;
    void OnDocNotify(CDsDocCmd& aCmd) override;

    void SetMasterDoc(CDsDocument* aDocument);
    void SetFrame(CDsMasterFrame* aFrame) { m_pFrame = aFrame; }
    void SetZoomMapping(HDC aDc);
    void SetActualSizeMapping(HDC aDc);
    void GetScrollMetrics(LONG* aLine, LONG* aClientWidth, LONG* aClientHeight, LONG* aMargin);
    void RefreshScrollBars();
    void SetScrollX(LONG aX);
    void SetScrollY(LONG aY);
    void FitToWidth(int aFlag);
    void FitToWindow(int aFlag);
    void SetRotationAndFit(int aAngle);
    int HandleDocPageSave(const char* aPath);
    static int IsPresentationFile(const std::string& aPath);
    int GetPagePixelSize(HDC aDc, LONG* aWidth, LONG* aHeight);
    void InvalidateIfDrawn();
    IDsToolSite* GetToolSite();

    LRESULT OnHScroll(int aCode, int aPosition);
    LRESULT OnVScroll(int aCode, int aPosition);
    void OnMouseWheel(short aDelta);
    void OnSize();
    void OnPaint();
    LRESULT OnKeyDown(WPARAM aKey, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnInput(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled);
    // 1 when the rotated page was drawn into aTarget.
    BOOL CircumPaint(HDC aReference, HDC aTarget, const RECT& aClient);

    // The scroll metrics that GetScrollMetrics caches, in page units.
    LONG m_nLine = 0;
    LONG m_nClientWidth = 0;
    LONG m_nClientHeight = 0;
    // Which of the two turned paints drew last (0 none, 1 zoomed buffers, 2 buffers at zoom 1): for tests.
    int m_nLastTurnPath = 0;

private:
    class CToolSite;

    // A turned paint's two buffers stay from one paint to the next while their sizes hold: fresh ones of a 1080p
    // page cost more in page faults than the paint's own drawing.
    struct CTurnBuffer
    {
        HBITMAP m_hBitmap = nullptr;
        LONG m_nWidth = 0;
        LONG m_nHeight = 0;
    };
    // The buffer of that size (kept or made, true when kept), null when none could be made.
    HBITMAP TurnBuffer(CTurnBuffer& aBuffer, HDC aReference, LONG aWidth, LONG aHeight, bool* aKept);
    void ReleaseTurnBuffers();
    CTurnBuffer m_TurnFlat;
    CTurnBuffer m_TurnTurned;

    LRESULT OnInputMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSizeMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaintMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnKeyDownMessage(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnScrollMessage(UINT aMessage, WPARAM aWParam, LPARAM, BOOL& aHandled);
    LRESULT OnWheelMessage(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled);
    void ApplyFitMode();
    void Repaint();
    void ShowContextMenu(LPARAM aLParam);
    void SetMapping(HDC aDc, double aZoom, LONG aX, LONG aY);
    double FitZoom(bool aVertical, LONG aShown);
    LRESULT Scroll(bool aVertical, int aCode, int aPosition);
    CDsPage* CurrentPage() const;

    CDsApplication* m_pApplication;
    CToolSite* m_pToolSite;
};
