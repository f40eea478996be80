#pragma once
// The frame's owner-painted tab bar: one tab per open document, a close glyph on the selected tab, scroll arrows
// when the tabs overflow. Notifies its parent with WM_NOTIFY (101 a tab was selected, 102 the close glyph was
// clicked), wParam the selected tab's id. User-interface thread only.
#include <string>
#include <vector>

#include "KwGdiTypes.h"
#include "KwUserTypes.h"

constexpr UINT kZMTabSelected = 101;
constexpr UINT kZMTabClose = 102;

struct CZMTabItem
{
    char* text = nullptr;
    int id = 0;
    int width = 0;
    int height = 0;
    int state = 0; // 0 normal, 1 selected, 2 hidden
    RECT rect{};
    char* tooltip = nullptr;
};

// A title of more than 14 bytes is shown as a blank and its first bytes, cut where no double-byte character of
// the ANSI code page splits, then "...".
std::string ZMTabTitle(const char* aText);

class CZMTabCtrl
{
public:
    CZMTabCtrl(int aId, COLORREF aBackground, COLORREF aTab, COLORREF aSelected, COLORREF aAccent, COLORREF aLine);
    virtual ~CZMTabCtrl();
    CZMTabCtrl(const CZMTabCtrl&) = delete;
    CZMTabCtrl& operator=(const CZMTabCtrl&) = delete;

    HWND Create(HWND aParent, const RECT& aRect);
    HWND GetHWND() const { return m_hWnd; }

    void AddTab(const char* aText, int aId, int aWidth, int aState);
    BOOL SelectTab(int aId);
    int RemoveTab(int aId);
    CZMTabItem* FindTab(int aId) const;
    CZMTabItem* GetPreviousTab(int aId) const;
    CZMTabItem* GetNextTab(int aId) const;
    CZMTabItem* GetSelectedTab() const { return m_pSelected; }
    const std::vector<CZMTabItem*>& GetTabs() const { return m_tabs; }
    int GetTabWidth() const { return m_nTabWidth; }
    void SetTabWidth(int aWidth);
    int GetLeftOffset() const { return m_nLeftOffset; }
    void SetLeftOffset(int aOffset);
    void SetSelectionDisabled(BYTE aDisabled) { m_bSelectDisabled = aDisabled; }
    void SetCloseDisabled(BYTE aDisabled) { m_bCloseDisabled = aDisabled; }
    void SetInputDisabled(BYTE aDisabled) { m_bInputDisabled = aDisabled; }
    void SetCloseBitmap(HBITMAP aBitmap) { m_hCloseBitmap = aBitmap; }
    void SetTabBitmap(HBITMAP aBitmap) { m_hTabBitmap = aBitmap; }
    HWND GetScrollControl() const { return m_hScroll; }
    int GetScrollPosition() const;

protected:
    virtual void DrawBackground(HDC aDc, const RECT& aRect);
    virtual void DrawTabs(HDC aDc, const RECT& aRect);
    virtual void DrawSeparator(HDC aDc, POINT aFrom, POINT aTo);

private:
    static LRESULT CALLBACK WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    LRESULT OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void OnPaint();
    void OnClick(POINT aPoint);
    void OnScroll(int aCode);
    // Whether the tabs overflow R; the visible count then.
    bool Layout(const RECT& aRect, int* aVisible);
    void DrawSelected(HDC aDc, const RECT& aTab, const CZMTabItem& aItem);
    void DrawNormal(HDC aDc, const RECT& aTab, const CZMTabItem& aItem);
    void DrawTitle(HDC aDc, RECT aRect, const CZMTabItem& aItem);
    void Invalidate();

    std::vector<CZMTabItem*> m_tabs;
    int m_nId;
    COLORREF m_background, m_tab, m_selected, m_accent, m_line;
    HBRUSH m_hBackground, m_hTab, m_hSelected, m_hAccent;
    HPEN m_hLine;
    HWND m_hWnd = nullptr;
    HWND m_hScroll = nullptr;
    HFONT m_hFont = nullptr;
    int m_nTabWidth = 90;
    int m_nTopInset = 2;
    int m_nTextBottomInset = 0;
    int m_nRightReserve = 30;
    CZMTabItem* m_pSelected = nullptr;
    int m_nLeftOffset = 20;
    int m_nVisible = 0;
    BYTE m_bInputDisabled = 0;
    BYTE m_bCloseDisabled = 0;
    BYTE m_bShowClose = 1;
    BYTE m_bSelectDisabled = 1;
    HBITMAP m_hCloseBitmap = nullptr;
    HBITMAP m_hTabBitmap = nullptr;
};

// A font of the face and height; the character set follows the system's default language.
HFONT QDXCreateFont(const char* aFace, int aHeight, bool aBold, bool aItalic, bool aUnderline, bool aStrikeOut);
// Copies the bitmap's area to (aX, aY), leaving the pixels of the transparent colour as they were.
void QDXDrawTransparentBitmap(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aSourceX,
                              int aSourceY, COLORREF aTransparent);
