#pragma once
// CCountDownWnd: a notice that counts a number of seconds down and closes itself at zero. UI thread only.
#include "KwAtlWindow.h"
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;

class KW_MEETCORE_EXPORT CCountDownWnd : public CWindowImpl<CCountDownWnd>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwCountDown"), CS_HREDRAW | CS_VREDRAW, -1)

    static constexpr UINT kTimerId = 1;
    static constexpr UINT kSecondMs = 1000;
    static constexpr COLORREF kFace = RGB(236, 233, 216);

    BEGIN_MSG_MAP(CCountDownWnd)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    explicit CCountDownWnd(CConfManage* aManage) : m_pManage(aManage) {}
    CCountDownWnd(const CCountDownWnd&) = delete;
    CCountDownWnd& operator=(const CCountDownWnd&) = delete;

    HWND Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText = nullptr);
    // Shows aSeconds and counts down a second at a time; at zero the window closes. 0 or less closes at once.
    void Start(int aSeconds);
    int GetCount() const { return m_nCount; }

    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CConfManage* m_pManage;
    int m_nCount = 0;
};
