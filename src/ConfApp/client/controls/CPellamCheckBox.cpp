#include "CPellamCheckBox.h"

#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "PellamDrawing.h"

LRESULT CPellamCheckBox::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(aLParam);
    if (item == nullptr) {
        return 0;
    }
    m_bSelected = (item->itemState & ODS_SELECTED) != 0;
    m_bFocused = (item->itemState & ODS_FOCUS) != 0;
    m_bDisabled = (item->itemState & ODS_DISABLED) != 0;
    item->itemState &= ~static_cast<UINT>(ODS_FOCUS);
    HDC dc = item->hDC;
    RECT r = item->rcItem;

    HBRUSH fill = CreateSolidBrush(m_FillColor);
    HPEN outline = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, outline);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(outline);
    DeleteObject(fill);
    InflateRect(&r, -2, -2);

    const DWORD style = GetStyle();
    RECT textArea = r;
    if (style & BS_LEFTTEXT) {
        textArea.right -= m_nBoxWidth + 3;
    } else {
        textArea.left += m_nBoxWidth + 3;
    }

    if (m_hChecked != nullptr && m_hUnchecked != nullptr) {
        HBITMAP picture = m_bChecked ? m_hChecked : m_hUnchecked;
        BITMAP info{};
        GetObjectW(picture, sizeof(info), &info);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }

    char text[kTextLength + 1] = {};
    ::GetWindowTextA(m_hWnd, text, kTextLength + 1);
    RECT placed = textArea;
    if (text[0] != 0) {
        HGDIOBJ oldFont = m_hFont != nullptr ? SelectObject(dc, m_hFont) : nullptr;
        RECT measured = textArea;
        DrawTextA(dc, text, -1, &measured, DT_WORDBREAK | DT_CALCRECT);
        const int width = measured.right - measured.left;
        const int height = measured.bottom - measured.top;
        const int areaWidth = textArea.right - textArea.left;
        const int areaHeight = textArea.bottom - textArea.top;
        UINT format = 0;
        placed.top = textArea.top + (areaHeight - height) / 2;
        placed.bottom = placed.top + height;
        const DWORD align = style & BS_CENTER;
        if (align == BS_CENTER) {
            placed.left = textArea.left + (areaWidth - width) / 2;
            format = DT_WORDBREAK | DT_VCENTER | DT_CENTER;
        } else if (align == BS_RIGHT) {
            placed.left = textArea.right - width;
            format = DT_WORDBREAK | DT_VCENTER | DT_RIGHT;
        }
        placed.right = placed.left + width;
        SetBkMode(dc, TRANSPARENT);
        if (m_bDisabled) {
            RECT shadow = placed;
            OffsetRect(&shadow, 1, 1);
            ::SetTextColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
            DrawTextA(dc, text, -1, &shadow, format);
            ::SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        } else {
            ::SetTextColor(dc, m_TextColor);
        }
        DrawTextA(dc, text, -1, &placed, format);
        if (oldFont != nullptr) {
            SelectObject(dc, oldFont);
        }
    }
    if (m_bFocused && !m_bNoFocusRect) {
        RECT focus{placed.left, placed.top, placed.left + (placed.right - placed.left) + 2, placed.bottom};
        DrawFocusRect(dc, &focus);
    }
    if (m_bFrame) {
        HPEN framePen = CreatePen(PS_SOLID, 1, m_FillColor);
        HGDIOBJ old = SelectObject(dc, framePen);
        DrawRectEdges(dc, 1, item->rcItem, TRUE, TRUE, TRUE, TRUE);
        SelectObject(dc, old);
        DeleteObject(framePen);
    }
    return TRUE;
}

LRESULT CPellamCheckBox::OnMeasureItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(aLParam);
    if (item == nullptr) {
        return 0;
    }
    if (item->CtlType == ODT_MENU) {
        item->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
        return TRUE;
    }
    HDC dc = ::GetDC(m_hWnd);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    if (old != nullptr) {
        SelectObject(dc, old);
    }
    ::ReleaseDC(m_hWnd, dc);
    item->itemHeight = static_cast<UINT>(metrics.tmHeight);
    return TRUE;
}

LRESULT CPellamCheckBox::OnReflectedCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (HIWORD(aWParam) != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    m_bChecked = m_bChecked ? FALSE : TRUE;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return 0;
}
