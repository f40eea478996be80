// A message box that waits for a person, while a presenter shows the layer's windows: a small dialog of the layer
// (its text, a row of buttons), answered by a click, Enter (the default button) or Esc. The core asks for it when a
// box has no scripted answer (KwPlatformSetMessageBoxAsker); headless, the core's default button answers as before.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformMessageBox.h"
#include "KwUserInput.h"
#include "internal/KwUserInternal.h"
#include "KwUserPaint.h"
#include "KwUserPresenter.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

constexpr const char16_t* kBoxClass = u"KwMessageBox";
constexpr const char16_t* kButtonClass = u"KwMessageBoxButton";
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;

struct CKwBox
{
    int m_Answer = 0;
    int m_Default = IDOK;
    int m_Escape = 0; // the answer of Esc and the close button, 0 when the box has none
    std::u16string m_Text;
};

const char16_t* ButtonLabel(int aId)
{
    switch (aId) {
    case IDOK:
        return u"OK";
    case IDCANCEL:
        return u"Cancel";
    case IDABORT:
        return u"&Abort";
    case IDRETRY:
        return u"&Retry";
    case IDIGNORE:
        return u"&Ignore";
    case IDYES:
        return u"&Yes";
    case IDNO:
        return u"&No";
    case IDTRYAGAIN:
        return u"&Try Again";
    default:
        return u"&Continue";
    }
}

std::vector<int> BoxButtons(UINT aType)
{
    switch (aType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

HFONT BoxFont()
{
    LOGFONTW lf{};
    lf.lfHeight = -11;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

CKwBox* BoxOf(HWND aWindow)
{
    return reinterpret_cast<CKwBox*>(GetWindowLongPtrW(aWindow, GWLP_USERDATA));
}

void Choose(HWND aBox, int aId)
{
    if (CKwBox* box = BoxOf(aBox); box != nullptr && aId != 0)
        box->m_Answer = aId;
}

LRESULT CALLBACK ButtonProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_LBUTTONDOWN:
        SetCapture(aWindow);
        return 0;
    case WM_LBUTTONUP: {
        RECT client{};
        GetClientRect(aWindow, &client);
        POINT at{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
        bool inside = GetCapture() == aWindow && PtInRect(&client, at);
        ReleaseCapture();
        if (inside)
            Choose(GetParent(aWindow), GetDlgCtrlID(aWindow));
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        RECT r{};
        GetClientRect(aWindow, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        HWND box = GetParent(aWindow);
        bool isDefault = BoxOf(box) != nullptr && BoxOf(box)->m_Default == GetDlgCtrlID(aWindow);
        RECT edge = r;
        if (isDefault) {
            FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&edge, -1, -1);
        }
        // The classic raised edge: light top-left, dark bottom-right.
        RECT top{edge.left, edge.top, edge.right - 1, edge.top + 1};
        RECT left{edge.left, edge.top, edge.left + 1, edge.bottom - 1};
        RECT bottom{edge.left, edge.bottom - 1, edge.right, edge.bottom};
        RECT right{edge.right - 1, edge.top, edge.right, edge.bottom};
        FillRect(dc, &top, GetSysColorBrush(COLOR_3DLIGHT));
        FillRect(dc, &left, GetSysColorBrush(COLOR_3DLIGHT));
        FillRect(dc, &bottom, GetSysColorBrush(COLOR_3DDKSHADOW));
        FillRect(dc, &right, GetSysColorBrush(COLOR_3DDKSHADOW));
        WCHAR text[32] = {};
        int n = GetWindowTextW(aWindow, text, 32);
        HFONT font = BoxFont();
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
        EndPaint(aWindow, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

LRESULT CALLBACK BoxProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwBox* box = BoxOf(aWindow);
    switch (aMessage) {
    case WM_KEYDOWN:
        if (box != nullptr && aWParam == VK_RETURN)
            Choose(aWindow, box->m_Default);
        else if (box != nullptr && aWParam == VK_ESCAPE)
            Choose(aWindow, box->m_Escape);
        return 0;
    case WM_CLOSE:
        if (box != nullptr)
            Choose(aWindow, box->m_Escape);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        RECT r{};
        GetClientRect(aWindow, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        if (box != nullptr) {
            HFONT font = BoxFont();
            HGDIOBJ old = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            RECT text{kMargin, kMargin, r.right - kMargin, r.bottom - kMargin - kButtonHeight - kGap};
            DrawTextW(dc, box->m_Text.c_str(), static_cast<int>(box->m_Text.size()), &text, DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(dc, old);
            DeleteObject(font);
        }
        EndPaint(aWindow, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

void RegisterBoxClasses()
{
    WNDCLASSW box{};
    box.lpfnWndProc = &BoxProc;
    box.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    box.lpszClassName = kBoxClass;
    RegisterClassW(&box);
    WNDCLASSW button{};
    button.lpfnWndProc = &ButtonProc;
    button.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    button.lpszClassName = kButtonClass;
    RegisterClassW(&button);
}

// The box for a person, on the calling thread; 0 when there is no presenter (the core's default button answers).
int AskPerson(HWND aOwner, const char* aText, const char* aCaption, UINT aType)
{
    if (KwPlatformPresenterOn() == nullptr)
        return 0;
    static std::once_flag once;
    std::call_once(once, RegisterBoxClasses);
    CKwBox box;
    box.m_Text = KwUtf8ToUtf16(aText, std::strlen(aText));
    std::u16string caption = KwUtf8ToUtf16(aCaption, std::strlen(aCaption));
    std::vector<int> buttons = BoxButtons(aType);
    size_t index = (aType & MB_DEFMASK) >> 8;
    box.m_Default = buttons[index < buttons.size() ? index : 0];
    for (int id : buttons) {
        if (id == IDCANCEL)
            box.m_Escape = IDCANCEL;
    }
    if (buttons.size() == 1)
        box.m_Escape = buttons[0];
    // The text's size decides the box's.
    HDC screen = GetDC(nullptr);
    HFONT font = BoxFont();
    HGDIOBJ old = SelectObject(screen, font);
    RECT measured{0, 0, 400, 0};
    DrawTextW(screen, box.m_Text.c_str(), static_cast<int>(box.m_Text.size()), &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    int row = static_cast<int>(buttons.size()) * (kButtonWidth + kGap) - kGap;
    int clientWidth = std::max<int>(measured.right, row) + 2 * kMargin;
    int clientHeight = measured.bottom + 2 * kMargin + kButtonHeight + kGap;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = WS_EX_DLGMODALFRAME | ((aType & MB_TOPMOST) ? WS_EX_TOPMOST : 0u);
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    // Over the middle of its owner, or of the screen.
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (aOwner != nullptr)
        GetWindowRect(aOwner, &around);
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    HWND window = CreateWindowExW(exStyle, kBoxClass, caption.c_str(), style, x, y, width, height, aOwner, nullptr,
                                  nullptr, nullptr);
    if (window == nullptr)
        return 0;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    int left = clientWidth - kMargin - row;
    for (int id : buttons) {
        CreateWindowExW(0, kButtonClass, ButtonLabel(id), WS_CHILD | WS_VISIBLE, left,
                        clientHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, window,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        left += kButtonWidth + kGap;
    }
    bool ownerEnabled = aOwner != nullptr && IsWindowEnabled(aOwner);
    if (ownerEnabled)
        EnableWindow(aOwner, FALSE);
    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    KwPlatformRunModalLoop([&] { return box.m_Answer != 0 || !IsWindow(window); });
    if (ownerEnabled && IsWindow(aOwner)) {
        EnableWindow(aOwner, TRUE);
        SetActiveWindow(aOwner);
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    return box.m_Answer;
}

__attribute__((constructor)) void RegisterAsker()
{
    KwPlatformSetMessageBoxAsker(&AskPerson);
}

} // namespace
