#pragma once
// Shared inside kwcontrols (not exported): per-window state of the controls, text in the window's own form,
// notifications to the parent and the drawing every control uses.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KwControls.h"
#include "KwGdiImageLists.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

// The state a control keeps for its window, made on WM_NCCREATE and gone after WM_NCDESTROY.
class CKwCtlState
{
public:
    virtual ~CKwCtlState() = default;
    HWND m_Window = nullptr;
    HFONT m_Font = nullptr;
    bool m_Unicode = false;
};

void KwCtlAttach(HWND aWindow, std::shared_ptr<CKwCtlState> aState);
std::shared_ptr<CKwCtlState> KwCtlFindState(HWND aWindow);
void KwCtlDetach(HWND aWindow);
template <class T>
std::shared_ptr<T> KwCtlGet(HWND aWindow)
{
    return std::dynamic_pointer_cast<T>(KwCtlFindState(aWindow));
}

// A control procedure's frame: makes the state on WM_NCCREATE, keeps WM_SETFONT's font for WM_GETFONT, drops the
// state after WM_NCDESTROY, and hands every message to aHandle with the state; DefWindowProcW answers what comes
// without one (before WM_NCCREATE, after WM_NCDESTROY). The state stays alive for the whole call, also when a
// notification's handler destroys the control.
template <class T, class F>
LRESULT KwCtlDispatch(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, F aHandle)
{
    if (aMessage == WM_NCCREATE && !KwCtlFindState(aWindow)) {
        auto made = std::make_shared<T>();
        made->m_Window = aWindow;
        made->m_Unicode = IsWindowUnicode(aWindow) != FALSE;
        KwCtlAttach(aWindow, made);
    }
    std::shared_ptr<T> state = KwCtlGet<T>(aWindow);
    if (state && aMessage == WM_GETFONT) {
        return reinterpret_cast<LRESULT>(state->m_Font);
    }
    if (state && aMessage == WM_SETFONT) {
        state->m_Font = reinterpret_cast<HFONT>(aWParam);
    }
    LRESULT result = state ? aHandle(*state, aWindow, aMessage, aWParam, aLParam)
                           : DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    if (aMessage == WM_SETFONT && LOWORD(aLParam) != 0) {
        InvalidateRect(aWindow, nullptr, TRUE);
    }
    if (aMessage == WM_NCDESTROY) {
        KwCtlDetach(aWindow);
    }
    return result;
}

// The procedure of a control class: KwCtlDispatch of the state T to Handle.
template <class T, auto Handle>
LRESULT CALLBACK KwCtlProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwCtlDispatch<T>(aWindow, aMessage, aWParam, aLParam, Handle);
}

// A control's messages go by family (paint, mouse, keys, items, scroll ...), one function each: a family answers
// the messages it knows and gives no answer (std::nullopt) for the others. No message belongs to two families, so
// their order only decides how soon a message finds its own.
template <class T>
using KwCtlFamily = std::optional<LRESULT> (*)(T& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// The answer of the family that knows the message; DefWindowProcW answers what none of Families knows.
template <class T, KwCtlFamily<T>... Families>
LRESULT KwCtlRoute(T& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    std::optional<LRESULT> answer;
    (void)((answer = Families(aState, aWindow, aMessage, aWParam, aLParam)).has_value() || ...);
    return answer ? *answer : DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

// The procedure of a control class whose messages go to Families: KwCtlDispatch of the state T to KwCtlRoute.
template <class T, KwCtlFamily<T>... Families>
LRESULT CALLBACK KwCtlFamilyProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwCtlDispatch<T>(aWindow, aMessage, aWParam, aLParam, &KwCtlRoute<T, Families...>);
}
// Registers the class aName of aProc with the class style aStyle and the cursor aCursor.
void KwCtlRegisterClass(LPCSTR aName, WNDPROC aProc, UINT aStyle, LPCSTR aCursor = IDC_ARROW);

// A control's answer to WM_PAINT (aPaint between BeginPaint and EndPaint), WM_PRINTCLIENT (aPaint into the DC of
// the message) and WM_ERASEBKGND (1: aPaint covers the background).
template <class F>
LRESULT KwCtlPaintMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, F aPaint)
{
    if (aMessage == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        aPaint(dc);
        EndPaint(aWindow, &ps);
        return 0;
    }
    if (aMessage == WM_PRINTCLIENT) {
        aPaint(reinterpret_cast<HDC>(aWParam));
        return 0;
    }
    return 1;
}

// Text of a message parameter in the window's own form (UTF-16 or code page 1252), and back.
std::u16string KwCtlReadText(const CKwCtlState& aState, LPARAM aText);
std::u16string KwCtlAnsiToWide(const char* aText, size_t aLength);
std::string KwCtlWideToAnsi(const std::u16string& aText);
// Copies aText to aOut (aMax characters with the terminator; aMax < 0: room unknown, all of it); gives the count.
LRESULT KwCtlWriteText(const CKwCtlState& aState, const std::u16string& aText, LPARAM aOut, long aMax);
// The length of aText in the window's own form.
LRESULT KwCtlTextLength(const CKwCtlState& aState, const std::u16string& aText);
std::u16string KwCtlWindowText(HWND aWindow);

// aMessage to the parent; 0 without one.
LRESULT KwCtlToParent(HWND aControl, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// WM_COMMAND (id, code) to the parent; WM_NOTIFY with the header filled in.
void KwCtlCommand(HWND aControl, int aCode);
LRESULT KwCtlNotify(HWND aControl, NMHDR* aHeader, UINT aCode);
LRESULT KwCtlNotify(HWND aControl, UINT aCode); // a bare header
// WM_VSCROLL or WM_HSCROLL (code, position) to the parent, as a scroll bar or track bar control tells it.
void KwCtlScrollNotify(HWND aControl, bool aVertical, int aCode, int aPos);
// WM_CTLCOLOR... to the parent: its brush, or aDefault with the control's default colours set in aDc.
HBRUSH KwCtlColor(HWND aControl, HDC aDc, UINT aMessage, int aDefaultBrush);
// The control's font selected into aDc; gives what was there.
HGDIOBJ KwCtlSelectFont(const CKwCtlState& aState, HDC aDc);

// Classic 3-D edges: raised (a button), sunken (a field), etched (a group box); the rectangle shrinks inside.
enum class EKwEdge
{
    Raised,
    Pushed,
    Sunken,
    Etched,
    Flat,
};
void KwCtlDrawEdge(HDC aDc, RECT* aRect, EKwEdge aEdge);
void KwCtlFill(HDC aDc, const RECT& aRect, COLORREF aColor);
void KwCtlFrame(HDC aDc, const RECT& aRect, COLORREF aColor);
// A check box square (checked: a tick; indeterminate: greyed), a radio circle, an arrow in a box.
void KwCtlDrawCheck(HDC aDc, const RECT& aBox, UINT aCheck, bool aPushed, bool aDisabled);
void KwCtlDrawRadio(HDC aDc, const RECT& aBox, bool aChecked, bool aPushed, bool aDisabled);
enum class EKwArrow
{
    Up,
    Down,
    Left,
    Right,
};
void KwCtlDrawArrow(HDC aDc, const RECT& aBox, EKwArrow aArrow, bool aDisabled);
// The first line a WM_VSCROLL code of aWParam asks for, from aTop with aPage lines to a page; false for codes the
// control leaves alone. aBottom < 0: SB_TOP and SB_BOTTOM are left alone too.
bool KwCtlScrollLine(WPARAM aWParam, int aTop, int aPage, int aBottom, int& aLine);
// The first line after a WM_MOUSEWHEEL of aWParam from aTop: three lines a notch.
int KwCtlWheelLine(WPARAM aWParam, int aTop);
// The height of a line of the control's font.
int KwCtlLineHeight(const CKwCtlState& aState);
// A row of a list or tree: a line of the font and 3 points, or an icon of aImages (NULL: none) and 1, the higher.
int KwCtlRowHeight(const CKwCtlState& aState, HIMAGELIST aImages);
// Text drawn greyed the classic way (a highlight copy one point down-right, then the shadow colour).
void KwCtlDrawDisabledText(HDC aDc, const std::u16string& aText, RECT aRect, UINT aFormat);

// Case-insensitive order of two texts (the lists' sorting and searching).
int KwCtlCompareText(const std::u16string& aA, const std::u16string& aB);
// Where a new item of aData goes in a sorted owner-drawn list without strings: after every item the parent's
// WM_COMPAREITEM answer puts at or before it (aDataAt(i): item i's data; aType ODT_LISTBOX or ODT_COMBOBOX).
int KwCtlSortedPlace(HWND aControl, UINT aType, int aCount, ULONG_PTR aData,
                     const std::function<ULONG_PTR(int)>& aDataAt);
// Where aItem (m_Text, m_Data) goes in aItems: at aAt (< 0 or past the end: the end) or, aSorted, after every item
// whose text sorts at or before its own (aStrings) or that the parent puts at or before it (KwCtlSortedPlace).
template <class Item>
int KwCtlInsertPlace(HWND aControl, UINT aType, const std::vector<Item>& aItems, const Item& aItem, int aAt,
                     bool aSorted, bool aStrings)
{
    auto count = [&aItems] { return static_cast<int>(aItems.size()); };
    if (!aSorted) {
        return aAt < 0 || aAt > count() ? count() : aAt;
    }
    if (aStrings) {
        int at = 0;
        while (at < count() && KwCtlCompareText(aItems[static_cast<size_t>(at)].m_Text, aItem.m_Text) <= 0) {
            ++at;
        }
        return at;
    }
    int at = KwCtlSortedPlace(aControl, aType, count(), aItem.m_Data, [&aItems](int aIndex) {
        auto i = static_cast<size_t>(aIndex);
        return i < aItems.size() ? aItems[i].m_Data : ULONG_PTR{0};
    });
    return std::clamp(at, 0, count()); // the parent may have changed the list meanwhile
}

// The class registrations of each control file.
void KwCtlRegisterStatic();
void KwCtlRegisterButton();
void KwCtlRegisterEdit();
void KwCtlRegisterRichEdit();
void KwCtlRegisterListBox();
void KwCtlRegisterComboBox();
void KwCtlRegisterScrollBar();
void KwCtlRegisterTrackBar();
void KwCtlRegisterProgress();
void KwCtlRegisterToolTips();
void KwCtlRegisterHeader();
void KwCtlRegisterListView();
void KwCtlRegisterTreeView();
void KwCtlRegisterReBar();
void KwCtlRegisterToolBar();
void KwCtlRegisterHotKey();
