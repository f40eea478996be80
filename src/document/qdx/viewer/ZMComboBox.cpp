/*
 * Hooks a system combo box so that its list drops upwards. WindowProc finds the object through a
 * window property, lets the system procedure handle the message first, and then calls
 * RaiseDropList after messages that can open the list.
 */
#include "viewer/ZMComboBox.h"

#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwUserWindows.h"

namespace {

const char16_t kComboProp[] = u"CZMComboBox";

} // namespace

CZMComboBox::~CZMComboBox()
{
    if (m_hWnd != nullptr && IsWindow(m_hWnd))
        DestroyWindow(m_hWnd);
}

HWND CZMComboBox::Create(HWND aParent, const RECT& aRect, DWORD aStyle, int aId)
{
    m_hWnd = CreateWindowExW(0, u"COMBOBOX", u"", aStyle, aRect.left, aRect.top, aRect.right - aRect.left,
                             aRect.bottom - aRect.top, aParent, HMENU(ULONG_PTR(aId)), nullptr, nullptr);
    if (m_hWnd == nullptr)
        return nullptr;
    // The property goes in before the procedure is swapped: without it WindowProc would find no
    // object and bypass the system combo's procedure.
    SetPropW(m_hWnd, kComboProp, HANDLE(this));
    m_pOldProc = WNDPROC(SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, LONG_PTR(&CZMComboBox::WindowProc)));
    return m_hWnd;
}

LRESULT CALLBACK CZMComboBox::WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* combo = static_cast<CZMComboBox*>(GetPropW(aWindow, kComboProp));
    if (combo == nullptr)
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    WNDPROC old = combo->m_pOldProc;
    // Undoes the hook when the window goes, also when its parent destroys it, and clears the
    // handle so the destructor has nothing left to destroy.
    if (aMessage == WM_NCDESTROY) {
        RemovePropW(aWindow, kComboProp);
        SetWindowLongPtrW(aWindow, GWLP_WNDPROC, LONG_PTR(old));
        combo->m_hWnd = nullptr;
        return CallWindowProcW(old, aWindow, aMessage, aWParam, aLParam);
    }
    const LRESULT result = CallWindowProcW(old, aWindow, aMessage, aWParam, aLParam);
    // The list exists once the system combo has opened it.
    if (aMessage == WM_LBUTTONDOWN || aMessage == WM_KEYDOWN || aMessage == WM_SYSKEYDOWN ||
        aMessage == CB_SHOWDROPDOWN)
        combo->RaiseDropList();
    return result;
}

void CZMComboBox::RaiseDropList()
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (m_hWnd == nullptr || !GetComboBoxInfo(m_hWnd, &info) || info.hwndList == nullptr)
        return;
    RECT combo{}, list{};
    GetWindowRect(m_hWnd, &combo);
    GetWindowRect(info.hwndList, &list);
    const int height = list.bottom - list.top;
    // With the combo's top at y 700 and a list 120 high, the list moves to y 580 and ends at 700.
    MoveWindow(info.hwndList, list.left, combo.top - height, list.right - list.left, height, TRUE);
}
