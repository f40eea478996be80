#pragma once
// CWindowPositionBar: the pop-up bar of six layout pictures; a click sends the layout's command to the main frame
// and hides the bar, which stays for the next time. UI thread only.
#include <array>
#include <memory>

#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CWindowPositionBar : public CWindowImpl<CWindowPositionBar>
{
public:
    static constexpr int kButtonCount = 6;
    static constexpr int kButtonWidth = 101;
    static constexpr int kButtonHeight = 72;
    static constexpr int kMargin = 7;
    static constexpr int kRightColumn = 114;
    // The first layout command (40088); the buttons send it and the five after it, in order.
    static constexpr UINT kFirstCommand = 40088;

    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwWindowPositionBar"), CS_HREDRAW | CS_VREDRAW, -1)

    BEGIN_MSG_MAP(CWindowPositionBar)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS() // the owner-drawn pictures draw themselves
    END_MSG_MAP()

    explicit CWindowPositionBar(CConfManage* aManage);
    CWindowPositionBar(const CWindowPositionBar&) = delete;
    CWindowPositionBar& operator=(const CWindowPositionBar&) = delete;
    ~CWindowPositionBar() override;

    HWND Create(HWND aParent, const RECT& aRect, DWORD aStyle);
    void SetHandCursors();
    // Button aIndex (0 to 5), null before creation.
    HWND GetButton(int aIndex) const;

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CConfManage* m_pManage;
    std::array<std::unique_ptr<CPellamBmpButton>, kButtonCount> m_Buttons;
};
