#pragma once
// CConfToolBar: the module toolbar across the top of the meeting window: one picture button per meeting module, the
// lock indicator and the exit button. A click sends the module's command to the main window, which brings the
// module to the front and selects its button here; a module not in front with news shows its alert pictures until
// its button is clicked. UI thread only.
#include <functional>
#include <memory>

#include "ConfWindowBase.h"

class CComponentManage;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CConfToolBar : public CConfWindowBase
{
public:
    enum Button
    {
        TB_DVDOC = 0,
        TB_DVWHITE,
        TB_AS,
        TB_FT,
        TB_CB,
        TB_POLL,
        TB_DV,
        TB_PLAYER,
        TB_SUB,
        TB_AWARD,
        TB_LOCK,
        TB_SUB_TERM,
        BUTTON_COUNT
    };

    BEGIN_MSG_MAP(CConfToolBar)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_ERASEBKGND, CConfWindowBase::OnEraseBkgnd) // the face colour
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CConfToolBar(CConfManage* aManage);
    ~CConfToolBar() override;

    // Enabling and pictures of every button by the meeting's state, the components, the role and the rights.
    void UpdateButtons();
    // Gives the button of aCommand the selected look; 0 selects nothing.
    void SelectCommand(DWORD aCommand);
    DWORD GetSelectedCommand() const { return m_dwSelected; }
    // A module not in front has news.
    void SetModuleAlert(DWORD aCommand);
    DWORD GetAlertWord() const { return m_dwAlert; }
    BOOL IsWhiteboardPlaced() const { return m_bWhiteboard; }

    HWND GetButton(Button aButton) const;
    // The normal picture the button shows.
    UINT GetButtonPicture(Button aButton) const;
    // Whether the controller's component of that manager is ready; tests replace it.
    std::function<BOOL(const CComponentManage&)> m_IsReady;

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    BOOL Ready(Button aButton) const;
    void Show(Button aButton, bool aShown);
    void SetPictures(Button aButton, const UINT* aTriple);
    void SetModulePictures(Button aButton, bool aEnabled);

    std::unique_ptr<CPellamBmpButton> m_pButtons[BUTTON_COUNT];
    int m_nWidths[BUTTON_COUNT] = {};
    DWORD m_dwSelected = 0;
    DWORD m_dwAlert = 0;
    BOOL m_bWhiteboard = TRUE;
    HBITMAP m_hBackground = nullptr; // loaded on the first paint
    HBITMAP m_hSeparator = nullptr;
};
