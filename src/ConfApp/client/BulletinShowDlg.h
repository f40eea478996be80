#pragma once
// CBulletinShowDlg: the strip "BULLET_WINDOW" in which a bulletin's text scrolls right to left, a given number of
// passes, then hides itself and tells its parent (1624), as it does when a host presses its icon. Drawing happens on its 100-ms timer, into a memory bitmap
// copied to the window. UI thread only.
#include <vector>

#include "BulletinMsg.h"
#include "KwAtlWindow.h"
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;

class KW_MEETCORE_EXPORT CBulletinShowDlg : public CWindowImpl<CBulletinShowDlg>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwBulletinStrip"), CS_DBLCLKS, -1)

    static constexpr UINT kTimerId = 1200;
    static constexpr UINT kTickMs = 100;
    static constexpr UINT kFinished = 1624; // to the parent
    static constexpr int kIconSize = 18;
    static constexpr int kStateFinished = 2;
    static constexpr COLORREF kBack = RGB(255, 253, 215);
    static constexpr int kTextBytes = 4096;

    BEGIN_MSG_MAP(CBulletinShowDlg)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    explicit CBulletinShowDlg(CConfManage* aManage);
    CBulletinShowDlg(const CBulletinShowDlg&) = delete;
    CBulletinShowDlg& operator=(const CBulletinShowDlg&) = delete;
    ~CBulletinShowDlg() override;

    // A child (or, with aParent 0, a top-level window) of aParent; aText is the window text.
    HWND Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText = nullptr);

    // Lays aMsg out and starts scrolling it, whatever the strip was doing.
    void SetMsg(const CBulletinMsg& aMsg);
    // One frame: the text at the scroll position, then the icon.
    void TextToScreen();
    // Kept for the frame, which calls it when a record arrives; SetMsg does the work.
    BOOL ShowBulletin(int /*aStep*/, BOOL /*aShow*/) { return TRUE; }

    int GetScrollPos() const { return m_nScrollPos; }
    int GetPassesLeft() const { return m_nPassesLeft; }
    int GetState() const { return m_nState; }
    int GetTextWidth() const { return m_nTextWidth; }
    const CBulletinMsg& GetMsg() const { return m_CurMsg; }

    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    // Frees what the last bulletin's layout made (the window's context included).
    void FreeLayout();
    void ReleaseWindowDC();
    void Finish();

    CConfManage* m_pManage;
    HDC m_dcWinDC = nullptr;
    HDC m_dcMemoryDC = nullptr;
    HDC m_dcIconDC = nullptr;
    HBITMAP m_hTextBitmap = nullptr;
    HGDIOBJ m_hOldTextBitmap = nullptr;
    HBITMAP m_hIcon = nullptr;
    HGDIOBJ m_hOldIcon = nullptr;
    HBRUSH m_hBackBrush = nullptr;
    HFONT m_hFont = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
    int m_iDrawX = kIconSize;
    int m_iDrawY = 0;
    int m_nTextWidth = 0;
    int m_nScrollPos = 0;
    int m_nStripWidth = 0;
    int m_nStripHeight = 0;
    int m_nFontSize = CBulletinMsg::kSmallFont;
    int m_nPassesLeft = 0;
    int m_nState = 0;
    std::vector<WCHAR> m_Text;
    CBulletinMsg m_CurMsg;
};
