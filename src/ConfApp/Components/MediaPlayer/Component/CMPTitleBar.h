#pragma once
// CMPTitleBar: the control window's information bar, the title of what plays and its times ("position |
// duration") between two caps, all pictures of the resource library. UI thread only.
#include <string>

#include "KwAtlWindow.h"

// The longest start of aTitle that fits aWidth pixels in aDc's font, with "..." when it was cut; nothing when not
// even one character fits.
std::u16string MPCutTitle(HDC aDc, const std::u16string& aTitle, int aWidth);

class CMPTitleBar : public CWindowImpl<CMPTitleBar>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwMPTitleBar"), CS_HREDRAW | CS_VREDRAW, -1)

    BEGIN_MSG_MAP(CMPTitleBar)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    CMPTitleBar() = default;
    CMPTitleBar(const CMPTitleBar&) = delete;
    CMPTitleBar& operator=(const CMPTitleBar&) = delete;
    ~CMPTitleBar() override;

    // A visible child of aParent; loads the pictures and makes the font.
    HWND CreateBar(HWND aParent);
    void SetPlayText(int aPosition, int aDuration, const std::u16string& aTitle, int aMode);
    void ClearPlayText();
    // The time text as the bar draws it.
    std::u16string TimeText() const;

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    void Free();

    HFONT m_font = nullptr;
    HBITMAP m_left = nullptr;
    HBITMAP m_right = nullptr;
    HBITMAP m_middle = nullptr;
    bool m_idle = true;
    int m_position = 0;
    int m_duration = 0;
    int m_mode = 0;
    std::u16string m_title;
    RECT m_timeRect{};
};
