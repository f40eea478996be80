#include "CMPQualityDlg.h"

#include "CMPSession.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

const char16_t* const kSizeTexts[] = {u"176X144", u"320X240",  u"352X288",  u"640X480",
                                      u"720X576", u"1280X720", u"1920X1080"};
const char16_t* const kRateTexts[] = {u"256K", u"512K", u"1M", u"1.5M", u"2M", u"3M", u"4M", u"5M", u"6M"};

} // namespace

// Over the parent when it is a child window, else over a visible owner that is not minimised, else over the work
// area; kept inside the work area, neither resized nor activated.
void CMPQualityDlg::Centre()
{
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    HWND parent = ::GetParent(m_hWnd);
    const bool child = (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) != 0;
    HWND over = ::GetWindow(m_hWnd, GW_OWNER);
    RECT centre = area;
    if (child && parent != nullptr)
        ::GetWindowRect(parent, &centre);
    else if (over != nullptr && ::IsWindowVisible(over) && !::IsIconic(over))
        ::GetWindowRect(over, &centre);
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int left = (centre.left + centre.right) / 2 - width / 2;
    int top = (centre.top + centre.bottom) / 2 - height / 2;
    if (!child) {
        if (left + width > area.right)
            left = area.right - width;
        if (left < area.left)
            left = area.left;
        if (top + height > area.bottom)
            top = area.bottom - height;
        if (top < area.top)
            top = area.top;
    } else if (parent != nullptr) {
        POINT at{left, top};
        ::ScreenToClient(parent, &at);
        left = at.x;
        top = at.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CMPQualityDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    Centre();
    m_sizeList.SubclassWindow(::GetDlgItem(m_hWnd, kSizeList));
    m_rateList.SubclassWindow(::GetDlgItem(m_hWnd, kRateList));
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right;
    const int h = client.bottom;
    struct CButton
    {
        CMPBitmapButton& m_button;
        int m_id;
        UINT m_normal;
        UINT m_pressed;
        UINT m_disabled;
        int m_left;
        int m_right;
    };
    for (const CButton& b : {CButton{m_ok, IDOK, 14067, 14068, 14069, w / 2 - 65, w / 2 - 10},
                             CButton{m_cancel, IDCANCEL, 14064, 14065, 14066, w / 2 + 10, w / 2 + 65}}) {
        HWND button = ::GetDlgItem(m_hWnd, b.m_id);
        if (button == nullptr)
            continue;
        b.m_button.SubclassWindow(button);
        b.m_button.SetPictures(b.m_normal, b.m_pressed, b.m_pressed, b.m_disabled);
        ::MoveWindow(button, b.m_left, h - 40, b.m_right - b.m_left, 20, TRUE);
    }
    for (const char16_t* text : kSizeTexts)
        ::SendDlgItemMessageW(m_hWnd, kSizeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    const std::u16string source = MPLoadString(6530);
    ::SendDlgItemMessageW(m_hWnd, kSizeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(source.c_str()));
    for (const char16_t* text : kRateTexts)
        ::SendDlgItemMessageW(m_hWnd, kRateList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    ::SendDlgItemMessageW(m_hWnd, kSizeList, CB_SETCURSEL, static_cast<WPARAM>(m_sizeIndex), 0);
    ::SendDlgItemMessageW(m_hWnd, kRateList, CB_SETCURSEL, static_cast<WPARAM>(m_rateIndex), 0);
    return TRUE;
}

LRESULT CMPQualityDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH background = ::CreateSolidBrush(kBackground);
    ::FillRect(dc, &client, background);
    ::DeleteObject(background);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CMPQualityDlg::OnStaticColour(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    ::SetBkMode(reinterpret_cast<HDC>(aWParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
}

LRESULT CMPQualityDlg::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    if (id == IDOK) {
        m_sizeIndex = static_cast<int>(::SendDlgItemMessageW(m_hWnd, kSizeList, CB_GETCURSEL, 0, 0));
        m_rateIndex = static_cast<int>(::SendDlgItemMessageW(m_hWnd, kRateList, CB_GETCURSEL, 0, 0));
        EndDialog(IDOK);
    } else if (id == IDCANCEL) {
        EndDialog(IDCANCEL);
    } else {
        aHandled = FALSE;
    }
    return 0;
}

LRESULT CMPQualityDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_sizeList.m_hWnd != nullptr)
        m_sizeList.UnsubclassWindow();
    if (m_rateList.m_hWnd != nullptr)
        m_rateList.UnsubclassWindow();
    if (m_ok.m_hWnd != nullptr)
        m_ok.UnsubclassWindow();
    if (m_cancel.m_hWnd != nullptr)
        m_cancel.UnsubclassWindow();
    aHandled = FALSE;
    return 0;
}
