#pragma once
// The commands of sharing: the presenter's share bar at the top of the screen (it slides up out of the way), the
// viewer's toolbar (docked in the viewer, floating over a full screen), the restore window in the corner of the
// conference window while the sharing windows are hidden, and the popup of remote control's offers and requests.
// Their buttons are picture buttons of kwcomptres; the manager decides which are enabled (RefreshButtons).
// Threads: the user-interface thread; the timers are window timers.
#include <memory>
#include <string>
#include <vector>

#include "CAsCommentWindow.h"
#include "CPellamBmpButton.h"
#include "KwAtlWindow.h"
#include "UStaticCtrl.h"

class CAsMgrWin;

// One picture button of a bar: its log name, window name, client rectangle and pictures (0: none).
struct CAsButtonSpec
{
    const char* m_Name;
    const char* m_Caption;
    RECT m_Rect;
    UINT m_Normal;
    UINT m_Hover;
    UINT m_Pressed;
    UINT m_Disabled;
};

// The buttons of a bar, made as owner-drawn children with the hand cursor; separators (no pictures but the
// normal one) are painted by the bar.
class CAsButtonRow
{
public:
    ~CAsButtonRow() { Release(); }
    void Create(HWND aParent, const CAsButtonSpec* aSpecs, size_t aCount);
    void Release();
    size_t Size() const { return m_Buttons.size(); }
    CPellamBmpButton& At(size_t aIndex) { return *m_Buttons[aIndex]; }
    HWND Window(size_t aIndex) const { return m_Buttons[aIndex]->m_hWnd; }
    // The button of a window, or -1.
    int IndexOf(HWND aWindow) const;
    void Enable(size_t aIndex, bool aOn);
    bool IsEnabled(size_t aIndex) const;
    // The pictures of the separators drawn on aDc.
    void PaintSeparators(HDC aDc) const;

private:
    std::vector<std::unique_ptr<CPellamBmpButton>> m_Buttons;
    std::vector<CAsButtonSpec> m_Separators;
};

class CAsDlgShareBar : public CDialogImpl<CAsDlgShareBar>
{
public:
    enum
    {
        IDD = 14002
    };
    enum Button
    {
        kShare,
        kSharePause,
        kShareOff,
        kControl,
        kControlOff,
        kComment,
        kCommentForOther,
        kAudio,
        kExit,
        kButtons
    };
    static constexpr UINT_PTR kSlideTimer = 100;
    static constexpr UINT_PTR kTopmostTimer = 101;
    static constexpr UINT_PTR kCommentTimer = 102;
    static constexpr int kWidth = 740;

    BEGIN_MSG_MAP(CAsDlgShareBar)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CAsDlgShareBar(CAsMgrWin& aMgr) : m_Mgr(aMgr) {}
    ~CAsDlgShareBar() override;

    void ShowBar(bool aShow);
    void KeepTopmost();
    void BeginComment();
    void EndComment(int aKeepPaused);
    bool IsCommenting() const { return m_pComment != nullptr; }
    // The comment window while commenting, else null.
    CAsComment* Comment() const { return m_pComment.get(); }
    CAsButtonRow& Buttons() { return m_Buttons; }
    // Where the bar slides to: its top edge.
    int GetY() const { return m_nY; }
    int GetTicksOutside() const { return m_nTicks; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM aId, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled);
    void Slide();

    CAsMgrWin& m_Mgr;
    CAsButtonRow m_Buttons;
    int m_nX = 0;
    int m_nY = -1;
    int m_nHeight = 0;
    int m_nTicks = 0;
    std::unique_ptr<CAsComment> m_pComment;
    bool m_bPausedBeforeComment = false;
};

class CAsDlgBrowseBar : public CDialogImpl<CAsDlgBrowseBar>
{
public:
    enum
    {
        IDD = 14005
    };
    enum Button
    {
        kFullScreen,
        kRequest,
        kEndControl,
        kAudio,
        kRestoreApp,
        kHide,
        kButtons
    };
    static constexpr UINT_PTR kTopmostTimer = 120;
    static constexpr int kClientWidth = 475;

    BEGIN_MSG_MAP(CAsDlgBrowseBar)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CAsDlgBrowseBar(CAsMgrWin& aMgr) : m_Mgr(aMgr) {}
    ~CAsDlgBrowseBar() override;

    void Dock();
    void Float();
    void KeepTopmost();
    bool IsDocked() const { return m_bDocked; }
    CAsButtonRow& Buttons() { return m_Buttons; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM aId, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled);
    void SetFullScreenPictures();

    CAsMgrWin& m_Mgr;
    CAsButtonRow m_Buttons;
    bool m_bDocked = false;
    HWND m_hOldParent = nullptr;
    LONG m_nOldStyle = 0;
    RECT m_OldRect{0, 0, 0, 0};
};

class CAsDlgRet : public CDialogImpl<CAsDlgRet>
{
public:
    enum
    {
        IDD = 14007
    };
    static constexpr UINT_PTR kWatchTimer = 1000;

    BEGIN_MSG_MAP(CAsDlgRet)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CAsDlgRet(CAsMgrWin& aMgr) : m_Mgr(aMgr) {}
    ~CAsDlgRet() override;

    // In the top right corner of the host's top-level window, watched every 300 ms; or hidden.
    void ShowAtHost(HWND aHost, bool aShow);
    CAsButtonRow& Buttons() { return m_Buttons; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM aId, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled);
    // The corner place in the parent's client points.
    POINT Corner() const;

    CAsMgrWin& m_Mgr;
    CAsButtonRow m_Buttons;
};

class CAsDlgNotify : public CDialogImpl<CAsDlgNotify>
{
public:
    enum
    {
        IDD = 14006
    };
    static constexpr int kTextId = 14101;

    BEGIN_MSG_MAP(CAsDlgNotify)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CAsDlgNotify(CAsMgrWin& aMgr, int aKind) : m_Mgr(aMgr), m_nKind(aKind) {}
    ~CAsDlgNotify() override;

    int GetKind() const { return m_nKind; }
    const std::u16string& GetText() const { return m_Text; }
    bool IsOkShown() const;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled);

    CAsMgrWin& m_Mgr;
    int m_nKind;
    std::u16string m_Text;
    CPellamBmpButton m_Ok;
    CPellamBmpButton m_Cancel;
    CUStaticCtrl m_Static;
};

// A string of kwcomptres with its "%s" replaced by aName.
std::u16string AsFormatName(const std::u16string& aFormat, const std::u16string& aName);
