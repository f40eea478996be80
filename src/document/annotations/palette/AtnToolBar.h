#pragma once
// CAtnToolBar: the window under the tool palette: a child of the host window holding a panel of bitmap buttons,
// a caption strip while floating, and one drop-down list per button group. It docks at any edge of the host
// window or floats inside it, moved by dragging. A palette derives from it and overrides the hooks. UI thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KwAtlWindow.h"
#include "palette/AtnButtonDesc.h"
#include "palette/AtnToolBarLayout.h"

class CAtnBitmapButton;
class CAtnDropDownWnd;
class CAtnToolBarCaption;
class CAtnToolBarPanel;
class CZMComboBox;

class CAtnToolBar : public CWindowImpl<CAtnToolBar>
{
public:
    DECLARE_WND_CLASS_EX(nullptr, 0, COLOR_BTNFACE)

    BEGIN_MSG_MAP(CAtnToolBar)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CAtnToolBar();
    ~CAtnToolBar() override;
    CAtnToolBar(const CAtnToolBar&) = delete;
    CAtnToolBar& operator=(const CAtnToolBar&) = delete;

    // The palette's hooks.
    virtual void OnCommand(int) {}
    virtual void OnButtonClick(int, BOOL) {}
    // Whether the group button takes the item's look.
    virtual int OnDropDownItem(int, int) { return 1; }
    virtual void OnComboSelect(int, int) {}
    virtual void OnOwnerComboSelect(int, LPARAM) {}

    // Set-up, before the window is made.
    void AddButton(const AtnButtonDesc& aDesc) { m_Buttons.push_back(aDesc); }
    void AddGroup(int aIndex, const AtnButtonGroup& aGroup) { m_Groups[aIndex] = aGroup; }
    void AddCombo(const AtnComboDesc& aDesc) { m_Combos.push_back(aDesc); }
    void SetCaptionText(const std::string& aText) { m_CaptionText = aText; }
    // The bar owns the font.
    void SetCaptionFont(HFONT aFont) { m_hCaptionFont = aFont; }
    void SetHostWindow(HWND aHost);
    void SetPanelBkColor(COLORREF aColor) { m_PanelColor = aColor; }
    void SetListBkColor(COLORREF aColor) { m_ListColor = aColor; }
    void SetDockPosition(int aPosition);
    // Destroys the windows, buttons, lists and descriptors.
    void DestroyBar();

    int GetDockPosition() const;
    int GetButtonCount() const { return static_cast<int>(m_Buttons.size()); }
    const AtnButtonDesc& GetDesc(int aIndex) const { return m_Buttons[static_cast<size_t>(aIndex)]; }
    CAtnBitmapButton* GetButton(int aIndex) const;
    // The index of the panel button with that window, or -1.
    int FindButton(HWND aWindow) const;
    const AtnButtonGroup* GetGroup(int aIndex) const;
    // Combo boxes in the order they were added; plain and owner-drawn ones are each counted on their own in the
    // hooks (OnComboSelect, OnOwnerComboSelect).
    int GetComboCount() const { return static_cast<int>(m_Combos.size()); }
    const AtnComboDesc& GetComboDesc(int aIndex) const { return m_Combos[static_cast<size_t>(aIndex)]; }
    HWND GetComboWindow(int aIndex) const;
    // The index among the combo boxes of its kind of the one with that window, or -1.
    int FindCombo(HWND aWindow, bool aOwnerDrawn) const;
    // The widths of the combo boxes standing before the button at aPosition.
    int ComboWidthBefore(int aPosition) const;
    CAtnDropDownWnd* GetList(int aIndex) const;
    CAtnToolBarPanel* GetPanel() const { return m_pPanel.get(); }
    CAtnToolBarCaption* GetCaption() const { return m_pCaption.get(); }
    const CAtnToolBarLayout& GetLayout() const { return m_Layout; }
    int GetHorizontalLength() const { return m_nHorizontalLength; }
    int GetVerticalLength() const { return m_nVerticalLength; }
    bool IsVerticalDockingOff() const { return m_bNoVerticalDocking; }
    HWND GetHostWindow() const { return m_hHost; }

    // From the panel and the lists.
    void CreateButtons(HWND aPanel);
    void OnPanelButton(int aIndex);
    // Opens a group's list; aSelect also selects the group button (a long or right press).
    void OpenList(int aIndex, bool aSelect);
    void OnListItem(int aGroup, int aItem);
    void DockAfterDrag(int aPosition, const RECT& aFrame);

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnGetMinMaxInfo(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    // The caption and the panel cover the bar: painting it would paint over them.
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

private:
    void LayOut();
    void ShowPressed(int aIndex);
    void ShowNormal(int aIndex);

    CAtnToolBarLayout m_Layout;
    std::unique_ptr<CAtnToolBarPanel> m_pPanel;
    std::unique_ptr<CAtnToolBarCaption> m_pCaption;
    std::map<int, std::unique_ptr<CAtnDropDownWnd>> m_Lists;
    std::vector<AtnButtonDesc> m_Buttons;
    std::map<int, AtnButtonGroup> m_Groups;
    std::vector<std::unique_ptr<CAtnBitmapButton>> m_ButtonObjects;
    std::vector<AtnComboDesc> m_Combos;
    std::vector<HWND> m_ComboWindows;
    std::vector<std::unique_ptr<CZMComboBox>> m_OwnerCombos;
    std::string m_CaptionText;
    HFONT m_hCaptionFont = nullptr;
    HWND m_hHost = nullptr;
    COLORREF m_PanelColor = RGB(212, 208, 200);
    COLORREF m_ListColor = RGB(150, 150, 150);
    int m_nPendingDock = kAtnDockTop;
    int m_nHorizontalLength = 0;
    int m_nVerticalLength = 0;
    bool m_bNoVerticalDocking = false;
    bool m_bCreatedOnce = false;
};
