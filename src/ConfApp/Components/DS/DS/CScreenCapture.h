#pragma once
// Sharing a region of the screen: the whole screen frozen in a topmost window, a selection drawn, moved and
// resized over it, a tip window with the colour under the cursor, and the region handed to a sink as a complete
// 24-bit BMP file (nothing when the user cancels). Capture windows are never destroyed inside their own handlers:
// the process-wide destructor manager destroys them later through a posted message. User-interface thread only.
#include <cstdint>
#include <map>
#include <string>

#include "KwAtlWindow.h"

// What the application object implements: the BMP file's bytes, or null and 0 for a cancelled capture.
class IScreenCaptureSink
{
public:
    virtual ~IScreenCaptureSink() = default;
    virtual int OnCaptureFinish(const uint8_t* aBmp, uint32_t aLength) = 0;

protected:
    IScreenCaptureSink() = default;
};

constexpr UINT kDsCapDestroyMessage = 1245;
constexpr UINT kDsCapSaveTimer = 100;
constexpr UINT kDsCapColourString = 2900;
constexpr UINT kDsCapTipBitmap = 2210;

class CScrnCapDestructor
{
public:
    CScrnCapDestructor();
    virtual ~CScrnCapDestructor();
    virtual HWND GetHwnd() = 0;
    virtual int GetKind() { return 2; }
    // Leaves the manager's map and has the manager destroy the window and the object later.
    void DestroyMe();

    IScreenCaptureSink* m_pSink = nullptr;
};

class CScrnCapDestructorMgr : public CWindowImpl<CScrnCapDestructorMgr, CWindow, CWinTraits<WS_POPUP, 0>>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CScrnCapDestructorMgr"), 0, COLOR_WINDOW)

    BEGIN_MSG_MAP(CScrnCapDestructorMgr)
    MESSAGE_HANDLER(kDsCapDestroyMessage, OnDestroyOne)
    END_MSG_MAP()

    // Made on first use.
    static CScrnCapDestructorMgr* Instance();
    // The library's detach: the window goes and every object still registered with it.
    static void ShutDown();
    void Register(CScrnCapDestructor* aObject);
    void Unregister(CScrnCapDestructor* aObject);
    void UnRegSink(IScreenCaptureSink* aSink);
    size_t GetCount() const { return m_Objects.size(); }

private:
    LRESULT OnDestroyOne(UINT, WPARAM, LPARAM aLParam, BOOL&);

    std::map<CScrnCapDestructor*, uint32_t> m_Objects;
    uint32_t m_nNext = 0;
};

class CScreenCapture;

class CScreenCaptureTipWnd : public CWindowImpl<CScreenCaptureTipWnd, CWindow, CWinTraits<WS_CHILD | WS_VISIBLE, 0>>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CScreenCaptureTipWnd"), 0, COLOR_WINDOW)

    BEGIN_MSG_MAP(CScreenCaptureTipWnd)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    END_MSG_MAP()

    explicit CScreenCaptureTipWnd(CScreenCapture* aOwner) : m_pOwner(aOwner) {}
    // 1 when the text changed (and shows now).
    int SetCurrentRGBInfo(const char* aText);
    const char* GetCurrentText() const { return m_szText; }
    HWND GetColourLabel() const { return m_stcColor.m_hWnd; }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKeyUp(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&);

    HBITMAP m_hBackground = nullptr;
    CScreenCapture* m_pOwner;
    CWindow m_stcColor;
    char m_szText[256] = {};
    HFONT m_hFont = nullptr;
};

class CScreenCapture
    : public CWindowImpl<
          CScreenCapture, CWindow,
          CWinTraits<WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST>>,
      public CScrnCapDestructor
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CScreenCapture"), CS_DBLCLKS, COLOR_WINDOW)

    BEGIN_MSG_MAP(CScreenCapture)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    // 1 when a capture window now runs for the sink; 0 while another runs or when it cannot be made.
    static int NewInstance(IScreenCaptureSink* aSink);
    static void SetCaptureHostWindow(HWND aWindow, BOOL aHide);
    static void UnRegSink(IScreenCaptureSink* aSink);
    static bool IsCaptureActive();

    int EndCapture(const uint8_t* aBmp, uint32_t aLength);
    int SaveCapture();
    HWND GetHwnd() override { return m_hWnd; }
    LRESULT OnKeyUp(UINT, WPARAM aWParam, LPARAM, BOOL&);

    const RECT& GetSelection() const { return m_rcSelect; }
    bool HasSelection() const { return !m_bNoSelect; }
    CScreenCaptureTipWnd& GetTip() { return m_Tip; }

private:
    explicit CScreenCapture(IScreenCaptureSink* aSink);
    ~CScreenCapture() override;

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    // The edge (1 to 8) the point lies on, 0 inside the narrowed selection, -1 outside the widened one.
    int HitZone(POINT aPoint) const;
    void StartSaving();

    CScreenCaptureTipWnd m_Tip;
    bool m_bLButtonDown = false;
    bool m_bRButtonDown = false;
    bool m_bNoSelect = true;
    bool m_bMoving = false;
    bool m_bResizing = false;
    int m_nEdge = 0;
    RECT m_rcSelect{0, 0, 0, 0};
    RECT m_rcDesktop{0, 0, 0, 0};
    POINT m_ptLast{0, 0};
    HBITMAP m_hScreen = nullptr;
    HCURSOR m_hCursors[7] = {};
};
