#pragma once
// Shared inside kwcontrols (not exported): per-window state of the controls, text in the window's own form,
// notifications to the parent and the drawing every control uses.
#include <functional>
#include <memory>
#include <string>

#include "KwControls.h"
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
// state after WM_NCDESTROY, and hands every message to aHandle with the state (NULL before creation). The state
// stays alive for the whole call, also when a notification's handler destroys the control.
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
    LRESULT result = aHandle(state.get(), aWindow, aMessage, aWParam, aLParam);
    if (aMessage == WM_SETFONT && LOWORD(aLParam) != 0) {
        InvalidateRect(aWindow, nullptr, TRUE);
    }
    if (aMessage == WM_NCDESTROY) {
        KwCtlDetach(aWindow);
    }
    return result;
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

// WM_COMMAND (id, code) to the parent; WM_NOTIFY with the header filled in.
void KwCtlCommand(HWND aControl, int aCode);
LRESULT KwCtlNotify(HWND aControl, NMHDR* aHeader, UINT aCode);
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
// The height of a line of the control's font.
int KwCtlLineHeight(const CKwCtlState& aState);
// Text drawn greyed the classic way (a highlight copy one point down-right, then the shadow colour).
void KwCtlDrawDisabledText(HDC aDc, const std::u16string& aText, RECT aRect, UINT aFormat);

// Case-insensitive order of two texts (the lists' sorting and searching).
int KwCtlCompareText(const std::u16string& aA, const std::u16string& aB);
// Where a new item of aData goes in a sorted owner-drawn list without strings: after every item the parent's
// WM_COMPAREITEM answer puts at or before it (aDataAt(i): item i's data; aType ODT_LISTBOX or ODT_COMBOBOX).
int KwCtlSortedPlace(HWND aControl, UINT aType, int aCount, ULONG_PTR aData,
                     const std::function<ULONG_PTR(int)>& aDataAt);

// The class registrations of each control file.
void KwCtlRegisterStatic();
void KwCtlRegisterButton();
void KwCtlRegisterEdit();
void KwCtlRegisterRichEdit();
void KwCtlRegisterListBox();
void KwCtlRegisterComboBox();
void KwCtlRegisterScrollBar();
void KwCtlRegisterTrackBar();
void KwCtlRegisterToolTips();
void KwCtlRegisterHeader();
void KwCtlRegisterListView();
void KwCtlRegisterTreeView();
void KwCtlRegisterReBar();
