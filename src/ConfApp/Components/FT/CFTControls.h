#pragma once
// The pieces the file transfer windows share: the component font, texts from the resource library (plain and
// formatted), size and type texts, an owner-drawn bitmap button, the tab strip and the page container that shows
// one page per tab. UI thread only.
#include <initializer_list>
#include <string>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControls.h"
#include "KwPlatformLocale.h"

// The tab strip's notices, as the system tab control numbers them.
#ifndef TCN_SELCHANGE
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);
#endif

std::u16string FTLoadString(UINT aId);
// The resource library's module (null when it is not loaded).
HINSTANCE FTResources();

// The resource string; empty when it is missing.
inline std::u16string FTString(UINT aId)
{
    return FTLoadString(aId);
}
// The string with each "%s" replaced by the next argument in turn and "%%" by "%", cut to 511 characters. Any other
// conversion stays as it is, so a resource text never reads arguments it was not given.
std::u16string FTFormat(const std::u16string& aFormat, std::initializer_list<std::u16string> aArgs);
// The number of "%s" conversions of the text, or -1 when it holds any other conversion.
int FTCountTextConversions(const std::u16string& aFormat);

// 1041 gives 128, 1028 136, 2052/3076/4100/5124 134, 1042/2066 130, anything else 1.
BYTE FTCharsetOf(LANGID aLanguage);
// The height for a size in points: size * -1.2, truncated toward zero.
int FTFontHeight(int aPoints);
// The component font: face string 110, size string 111, the system language's character set. The caller deletes it.
HFONT FTMakeFont();

// "%u B", "%.1f KB", "%.1f MB" of a 32-bit size.
std::u16string FTSizeText(uint64_t aSize);
// "%u B", "%u KB", "%u MB" of a byte count, whole units, no rounding.
std::u16string FTFreeSpaceText(uint64_t aBytes);
// The shell's type name of a file with this name's extension (the disk is not asked).
std::u16string FTTypeText(const std::u16string& aName);
// The text after the last full stop (empty without one).
std::u16string FTExtension(const std::u16string& aName);
// The save name proposed for a sharer's path: its last part, without separators, drive colons or control
// characters; "download" for nothing usable.
std::u16string FTProposedName(const std::u16string& aRemotePath);
// The text after the last backslash (all of it without one).
std::u16string FTDisplayName(const std::u16string& aName);

// A dialog's BUTTON made owner-drawn with four bitmaps of the resource library: normal, pressed, hot, disabled.
// Its owner reflects WM_DRAWITEM to it.
class CFTBitmapButton : public CWindowImpl<CFTBitmapButton>
{
public:
    CFTBitmapButton() = default;
    ~CFTBitmapButton() override;
    CFTBitmapButton(const CFTBitmapButton&) = delete;
    CFTBitmapButton& operator=(const CFTBitmapButton&) = delete;

    BOOL Attach(HWND aButton, UINT aNormal, UINT aPressed, UINT aHot, UINT aDisabled);
    // Width and height of the normal bitmap (0, 0 without one).
    SIZE BitmapSize() const;
    void Draw(const DRAWITEMSTRUCT& aItem);

    BEGIN_MSG_MAP(CFTBitmapButton)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnButtonUp)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    END_MSG_MAP()

    LRESULT OnDrawItem(UINT, WPARAM, LPARAM aItem, BOOL&)
    {
        Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(aItem));
        return TRUE;
    }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

private:
    void FreeBitmaps();

    HBITMAP m_bitmaps[4] = {};
    bool m_inside = false;
    bool m_held = false;
};

// The tab strip: items laid out from the start offset, the current one wider and drawn last over its neighbours; it
// tells its parent TCN_SELCHANGING (an answer of 1 keeps the tab), TCN_SELCHANGE and NM_CLICK. Home, End, Left and
// Right move the current tab.
class CFTTabCtrl : public CWindowImpl<CFTTabCtrl>
{
public:
    DECLARE_WND_CLASS_EX(u"KwFTTabCtrl", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_BTNFACE)

    struct CMetrics
    {
        int m_start = 6;
        int m_gap = 0;
        int m_textMargin = 0;
        int m_itemMargin = 4;
        int m_currentMargin = 2;
        int m_imageMargin = 2;
        int m_widening = 2;
    };

    HWND Create(HWND aParent, const RECT& aRect, int aId);
    int InsertItem(const std::u16string& aCaption);
    void DeleteItem(int aIndex);
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    int GetCurSel() const { return m_current; }
    // The previous index, or -1 when nothing changed or the parent refused.
    int SetCurSel(int aIndex);
    int HitTest(POINT aPoint) const;
    RECT ItemRect(int aIndex) const;
    void SetFonts(HFONT aFont, HFONT aCurrentFont);
    void SetColors(COLORREF aText, COLORREF aCurrentText, COLORREF aCurrentFill, COLORREF aStrip, COLORREF aFrame);
    // The items in the order they are drawn (the current one last).
    std::vector<int> DrawOrder() const;

    BEGIN_MSG_MAP(CFTTabCtrl)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnButtonDown)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnButtonDown)
    MESSAGE_HANDLER(WM_NCHITTEST, OnHitTest)
    MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_SETFONT, OnSetFont)
    MESSAGE_HANDLER(WM_GETFONT, OnGetFont)
    END_MSG_MAP()

    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHitTest(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&) { return DLGC_WANTARROWS; }
    LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetFont(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetFont(UINT, WPARAM, LPARAM, BOOL&);

    CMetrics m_metrics;

private:
    struct CItem
    {
        std::u16string m_caption;
        RECT m_rect{};
    };
    void Layout();
    LRESULT Notify(int aCode);
    HFONT Font() const;

    std::vector<CItem> m_items;
    int m_current = -1;
    int m_id = 0;
    HFONT m_font = nullptr;
    HFONT m_currentFont = nullptr;
    COLORREF m_text = 0;
    COLORREF m_currentText = 0;
    COLORREF m_currentFill = 0xFFFFFF;
    COLORREF m_strip = 0xF3E8E0;
    COLORREF m_frame = 0xC0A795;
};

// One child window per tab, the active one over the whole client area; it passes commands on to the active page.
class CFTPageContainer : public CWindowImpl<CFTPageContainer>
{
public:
    DECLARE_WND_CLASS_EX(u"KwFTPageContainer", 0, COLOR_WINDOW)

    int AddPage(HWND aPage);
    bool SetActivePage(int aIndex);
    int ActivePage() const { return m_current; }
    HWND Page(int aIndex) const;

    BEGIN_MSG_MAP(CFTPageContainer)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);

private:
    void Fit();

    std::vector<HWND> m_pages;
    int m_current = -1;
};
