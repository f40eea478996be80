#include "CUMenuShadow.h"

#include "KwUserWindows.h"

void CUMenuShadow::Create(HWND aMenu)
{
    if ((GetClassLongA(aMenu, GCL_STYLE) & CS_DROPSHADOW) != 0 || m_Right.m_hWnd != nullptr ||
        m_Bottom.m_hWnd != nullptr || !m_bEnabled) {
        return;
    }
    RECT m{};
    GetWindowRect(aMenu, &m);
    RECT right{m.right, m.top + 5, m.right + 5, m.bottom};
    m_Right.Capture(right);
    m_Right.DarkenRight();
    m_Right.CreateBehind(aMenu, right);
    RECT bottom{m.left + 5, m.bottom, m.right + 5, m.bottom + 5};
    m_Bottom.Capture(bottom);
    m_Bottom.DarkenBottom();
    m_Bottom.CreateBehind(aMenu, bottom);
}
