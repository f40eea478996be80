#pragma once
// The presenter's comment window: a borderless window over the whole screen with a still copy of the screen taken
// when commenting starts and the comments over it; closing it clears every viewer's comments.
// Threads: the user-interface thread.
#include "CAsBrowser.h"
#include "CAsComment.h"

// The presenter's comment window: a borderless window over the whole screen showing a still copy of the screen
// taken when commenting starts, with the comments over it. One annotation manager serves it for the process.
class CAsComment : public CWindowImpl<CAsComment>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"AsComment"), 0, -1)

    static constexpr UINT kShowPalette = 2036;
    static constexpr DWORD kToolMask = 0x1FF800;

    BEGIN_MSG_MAP(CAsComment)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(kShowPalette, OnShowPalette)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnToAnnotations)
    MESSAGE_HANDLER(WM_CANCELMODE, OnToAnnotations)
    MESSAGE_HANDLER(WM_SETCURSOR, OnToAnnotations)
    MESSAGE_HANDLER(WM_KEYDOWN, OnToAnnotations)
    MESSAGE_HANDLER(WM_CHAR, OnToAnnotations)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnToAnnotations)
    MESSAGE_RANGE_HANDLER(WM_LBUTTONDOWN, WM_LBUTTONUP, OnToAnnotations)
    MESSAGE_RANGE_HANDLER(WM_RBUTTONDOWN, WM_RBUTTONUP, OnToAnnotations)
    END_MSG_MAP()

    // The local user and the sending of units, as the viewer's windows have them.
    explicit CAsComment(IAsBrowserSite& aSite);
    ~CAsComment() override;
    CAsComment(const CAsComment&) = delete;
    CAsComment& operator=(const CAsComment&) = delete;

    // The window over the desktop, the screen copied before it first paints; null when it cannot be made.
    HWND Open();
    void ReceiveComment(const CAsUnit& aUnit) { m_Comments.Receive(aUnit); }
    void ClearOwner(DWORD aOwner);
    CAsCommentMap& Comments() { return m_Comments; }
    HBITMAP Snapshot() const { return m_hSnapshot; }
    SIZE SnapshotSize() const { return m_Size; }
    // The process's annotation manager while a comment window exists.
    static IAnnotationMgr* Manager();

private:
    class CSink : public CAsCommentSink
    {
    public:
        explicit CSink(CAsComment& aOwner);
        SIZE GetDrawingSize() override;
        void OnInvalidateRect(const RECT& aRect, BOOL aErase) override;
        void UpdateRectWindow() override;

    private:
        CAsComment& m_Owner;
    };

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowPalette(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled);
    LRESULT OnToAnnotations(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    IAsBrowserSite& m_Site;
    CAsCommentMap m_Comments;
    CSink m_Sink;
    HBITMAP m_hSnapshot = nullptr;
    SIZE m_Size{0, 0};
};
