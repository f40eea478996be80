#pragma once
// CNetWarningWnd: the controller's small network warning, an icon and one line of text that goes away by itself at
// the first 10-second tick that finds the cursor elsewhere. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;
class CPellamBmpButton;
class CColorLabel;

class KW_MEETCORE_EXPORT CNetWarningWnd : public CWindowImpl<CNetWarningWnd>
{
public:
    static constexpr UINT_PTR kCloseTimer = 2000;
    static constexpr UINT kCloseCheckMs = 10000;
    static constexpr UINT kIconPicture = 265;
    static constexpr UINT kTextString = 97;

    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwNetWarningWnd"), CS_HREDRAW | CS_VREDRAW, -1)

    BEGIN_MSG_MAP(CNetWarningWnd)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS() // the owner-drawn pictures draw themselves
    END_MSG_MAP()

    explicit CNetWarningWnd(CConfManage* aManage);
    CNetWarningWnd(const CNetWarningWnd&) = delete;
    CNetWarningWnd& operator=(const CNetWarningWnd&) = delete;
    ~CNetWarningWnd() override;

    HWND Create(HWND aParent, const RECT& aRect, DWORD aStyle);
    // The warning text's font; the window does not own it.
    void SetFont(HFONT aFont) { m_hFont = aFont; }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pIcon;
    std::unique_ptr<CColorLabel> m_pText;
    HFONT m_hFont = nullptr;
};
