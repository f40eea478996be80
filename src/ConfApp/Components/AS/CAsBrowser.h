#pragma once
// The viewer's window: the frame (CAsBrowser) holds the viewer toolbar along its top and the view
// (CAsBrowserView), which paints the background and keeps the canvas (CAsBrowseCanvas) fitted and centred; the
// canvas pulls the presenter's picture from the screen engine, stretches it into itself through one offscreen
// bitmap, and turns the viewer's keys and mouse into input records while this viewer holds control.
// Threads: the user-interface thread that made the frame; the engine's notices arrive there too.
#include <cstdint>
#include <string>

#include "CAsComment.h"
#include "IVideoEngine.h"
#include "KwAtlWindow.h"
#include "KwGdiTypes.h"

class CAsDataPipe;

// What the viewer's windows ask of the sharing manager.
class IAsBrowserSite
{
public:
    // The viewer side of the engine, null when there is none.
    virtual IVideoEngineBrowse* BrowseEngine() = 0;
    // The input pipe the canvas appends its records to.
    virtual CAsDataPipe& BrowsePipe() = 0;
    // Joining the sharing channel again after a resume.
    virtual void RejoinChannel() = 0;
    // The viewer toolbar's window while it is docked in the frame, else null.
    virtual HWND DockedToolbar() = 0;
    // The viewer toolbar docks (true) or floats (false).
    virtual void PlaceToolbar(bool aDock) = 0;
    // The file name a snapshot is first offered under.
    virtual std::string SnapshotFileName() = 0;
    // The local user as comments know it, and a comment unit to the others.
    virtual DWORD CommentNode() = 0;
    virtual std::u16string CommentName() = 0;
    virtual void SendComment(const CAsUnit& aUnit) = 0;

protected:
    virtual ~IAsBrowserSite() = default;
};

// Where a picture of aWidth x aHeight goes in a client area of aClientWidth x aClientHeight: shrunk to fit with its
// aspect kept, never enlarged, centred. False (nothing changes) for a zero client area, or a negative size.
struct CAsFit
{
    double m_Scale = 1.0;
    int m_X = 0;
    int m_Y = 0;
    int m_Width = 0;
    int m_Height = 0;
};
bool AsFitPicture(int aWidth, int aHeight, int aClientWidth, int aClientHeight, CAsFit& aFit);
// Bytes of a bottom-up picture with rows padded to four bytes; 0 for an empty or a negative size, and for one
// beyond 8192 x 8192 at 32 bits (the engine's announcement is the peer's word).
uint64_t AsPictureBytes(int64_t aWidth, int64_t aHeight, int64_t aBitsPerPixel);

// The offscreen bitmap of one paint: drawn into, then copied to the target in one blit when it goes.
class CMemDCY
{
public:
    CMemDCY(HDC aTarget, const RECT* aRect, HBRUSH aBackground);
    ~CMemDCY();
    CMemDCY(const CMemDCY&) = delete;
    CMemDCY& operator=(const CMemDCY&) = delete;
    HDC Dc() const { return m_hDc; }

private:
    HDC m_hTarget = nullptr;
    HDC m_hDc = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    RECT m_Rect{0, 0, 0, 0};
};

class CAsBrowseCanvas : public CWindowImpl<CAsBrowseCanvas>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"AsBrowseCanvas"), CS_DBLCLKS, -1)

    BEGIN_MSG_MAP(CAsBrowseCanvas)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(kShowPalette, OnShowPalette)
    MESSAGE_HANDLER(WM_DESTROY, OnToAnnotations)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnToAnnotations)
    MESSAGE_HANDLER(WM_CANCELMODE, OnToAnnotations)
    MESSAGE_HANDLER(WM_CHAR, OnToAnnotations)
    MESSAGE_RANGE_HANDLER(WM_KEYDOWN, WM_KEYUP, OnInput)
    MESSAGE_RANGE_HANDLER(WM_SYSKEYDOWN, WM_SYSKEYUP, OnInput)
    MESSAGE_RANGE_HANDLER(WM_MOUSEMOVE, WM_RBUTTONDBLCLK, OnInput)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnInput)
    END_MSG_MAP()

    static constexpr UINT kShowPalette = 2036;
    static constexpr UINT_PTR kPaletteTimer = 100;
    static constexpr DWORD kToolMask = 0x1FF800;

    explicit CAsBrowseCanvas(IAsBrowserSite& aSite);
    ~CAsBrowseCanvas() override;
    CAsBrowseCanvas(const CAsBrowseCanvas&) = delete;
    CAsBrowseCanvas& operator=(const CAsBrowseCanvas&) = delete;

    void SetImageRect(const RECT& aRect, int aBitsPerPixel);
    void SetRemoteRect(const RECT& aRect);
    void SetRemoteControl(bool aOn) { m_bRemoteControl = aOn; }
    bool IsRemoteControl() const { return m_bRemoteControl; }
    // Fits the picture into the own client area.
    void RecalcLayout();
    // One frame into aDc: the picture stretched into the fitted rectangle, over the background.
    void DoPaint(HDC aDc);
    // A client point as the two words of a mouse record (fractions of the picture in IEEE singles).
    void ClientToImage(int aX, int aY, uint32_t& aFirst, uint32_t& aSecond) const;

    const RECT& GetImageRect() const { return m_ImageRect; }
    const RECT& GetRemoteRect() const { return m_RemoteRect; }
    const RECT& GetDestRect() const { return m_DestRect; }
    double GetScale() const { return m_Fit.m_Scale; }
    uint64_t GetBufferCapacity() const { return m_nCapacity; }
    // The mapping that annotations use: the remote rectangle's size onto the fitted rectangle's.
    SIZE AnnotationWindowExtent() const;
    SIZE AnnotationViewportExtent() const;
    // The right to comment given (an annotation manager and its palette) or taken back (the objects stay).
    void EnableComment(bool aOn);
    IAnnotationMgr* AnnotationMgr() const { return m_pAtn; }
    void ReceiveComment(const CAsUnit& aUnit) { m_Comments.Receive(aUnit); }
    CAsCommentMap& Comments() { return m_Comments; }
    // The palette closed and shown again (full screen and back).
    void ReshowPalette();
    // Palette command 2: the picture with its comments, at the presenter's screen size, as a JPEG file the user
    // names; false when nothing was written.
    bool SaveSnapshot();

private:
    // The viewer's callbacks: drawing in the presenter's coordinates scaled to the canvas.
    class CSink : public CAsCommentSink
    {
    public:
        CSink(CAsBrowseCanvas& aCanvas);
        SIZE GetDrawingSize() override;
        void PrepareDC(HDC aDc) override;
        void EndDC(HDC aDc) override;
        void OnInvalidateRect(const RECT& aRect, BOOL aErase) override;

    private:
        CAsBrowseCanvas& m_Canvas;
        int m_nOldMode = 0;
    };

    LRESULT OnTimer(UINT, WPARAM aId, LPARAM, BOOL& aHandled);
    LRESULT OnShowPalette(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnToAnnotations(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnInput(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&);
    void PaintEmpty(HDC aDc);
    void SavePicture(uint64_t aBytes) const;

    IAsBrowserSite& m_Site;
    RECT m_ImageRect{0, 0, 0, 0};
    RECT m_RemoteRect{0, 0, 0, 0};
    int m_nBitsPerPixel = 0;
    RECT m_ClientRect{0, 0, 0, 0};
    CAsFit m_Fit;
    RECT m_DestRect{0, 0, 0, 0};
    BYTE* m_pBuffer = nullptr;
    uint64_t m_nCapacity = 0;
    HBRUSH m_hBackground = nullptr;
    HCURSOR m_hArrow = nullptr;
    HCURSOR m_hControlCursor = nullptr;
    bool m_bRemoteControl = false;
    uint32_t m_LastMove[2] = {0, 0};
    IAnnotationMgr* m_pAtn = nullptr;
    CAsCommentMap m_Comments;
    CSink m_Sink;
};

class CAsBrowserView : public CWindowImpl<CAsBrowserView>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"AsBrowserView"), 0, -1)

    BEGIN_MSG_MAP(CAsBrowserView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    END_MSG_MAP()

    static constexpr UINT_PTR kEngineTimer = 201; // left to the engine
    static constexpr UINT_PTR kRejoinTimer = 202;

    explicit CAsBrowserView(IAsBrowserSite& aSite);
    ~CAsBrowserView() override;
    CAsBrowserView(const CAsBrowserView&) = delete;
    CAsBrowserView& operator=(const CAsBrowserView&) = delete;

    // The engine's image rectangle (aIsImage 1) or the presenter's screen rectangle (0).
    void ChangeImageRect(const RECT& aRect, int aBitsPerPixel, int aIsImage);
    // A new picture is there.
    void Repaint();
    void EnableCtrl(bool aOn);
    // Fits the canvas into the own client area.
    void RecalcLayout();
    CAsBrowseCanvas& Canvas() { return m_Canvas; }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM aId, LPARAM, BOOL& aHandled);

    IAsBrowserSite& m_Site;
    CAsBrowseCanvas m_Canvas;
    RECT m_ImageRect{0, 0, 0, 0};
    RECT m_RemoteRect{0, 0, 0, 0};
    int m_nBitsPerPixel = 0;
    RECT m_ClientRect{0, 0, 0, 0};
    CAsFit m_Fit;
};

class CAsBrowser : public CWindowImpl<CAsBrowser>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"AsBrowser"), CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    BEGIN_MSG_MAP(CAsBrowser)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_DISPLAYCHANGE, OnSize)
    END_MSG_MAP()

    // The frame's style as the manager makes it.
    static constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                         WS_MAXIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    static constexpr int kToolbarHeight = 32;

    explicit CAsBrowser(IAsBrowserSite& aSite);
    ~CAsBrowser() override;
    CAsBrowser(const CAsBrowser&) = delete;
    CAsBrowser& operator=(const CAsBrowser&) = delete;

    // The frame, then its view; a style of 0 is a visible child that clips. Null when it cannot be made.
    HWND CreateFrame(HWND aParent, const RECT& aRect, const std::u16string& aTitle, DWORD aStyle, DWORD aExStyle);
    void SetFullScreen(bool aOn);
    bool IsFullScreen() const { return m_bFullScreen; }
    CAsBrowserView& View() { return m_View; }
    // Lays out the toolbar and the view.
    void RecalcLayout();

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);

    IAsBrowserSite& m_Site;
    CAsBrowserView m_View;
    bool m_bFullScreen = false;
    HWND m_hOldParent = nullptr;
    LONG m_nOldStyle = 0;
    RECT m_OldRect{0, 0, 0, 0};
};
