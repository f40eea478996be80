#include "KwUserMessageBox.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserDialogs.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserPresenter.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "internal/KwUserInternal.h"
#include "internal/KwUserTemplateWriter.h"

namespace {

// --- the script ---------------------------------------------------------------------------------------------------

// One scripted answer, or a key pressed on the box in its place.
struct CKwBoxScript
{
    int m_Answer = 0;
    UINT m_Key = 0;
};

struct CKwBoxState
{
    std::mutex m_Lock;
    bool m_bEnvironmentRead = false;
    std::deque<CKwBoxScript> m_Script;
    std::vector<KwPlatformMessageBoxRecord> m_Records;
    std::function<void(const KwPlatformMessageBoxRecord&)> m_Observer;
};

CKwBoxState& State()
{
    static CKwBoxState* state = new CKwBoxState; // boxes may come from static destructors
    return *state;
}

struct CKwAnswerName
{
    const char* m_Name;
    int m_Answer;
};

const CKwAnswerName kAnswerNames[] = {
    {"ok", IDOK},   {"cancel", IDCANCEL}, {"abort", IDABORT},       {"retry", IDRETRY},       {"ignore", IDIGNORE},
    {"yes", IDYES}, {"no", IDNO},         {"tryagain", IDTRYAGAIN}, {"continue", IDCONTINUE},
};

const char* AnswerText(int aAnswer)
{
    for (const CKwAnswerName& entry : kAnswerNames) {
        if (entry.m_Answer == aAnswer)
            return entry.m_Name;
    }
    return "?";
}

// Lock held.
void ReadEnvironment(CKwBoxState& aState)
{
    if (aState.m_bEnvironmentRead)
        return;
    aState.m_bEnvironmentRead = true;
    const char* list = std::getenv("KW_MESSAGEBOX_ANSWERS");
    if (list == nullptr)
        return;
    std::deque<CKwBoxScript> fromEnvironment;
    std::string item;
    for (const char* at = list;; ++at) {
        if (*at == ',' || *at == 0) {
            int answer = KwPlatformMessageBoxAnswerFromName(item.c_str());
            if (answer != 0)
                fromEnvironment.push_back(CKwBoxScript{answer, 0});
            item.clear();
            if (*at == 0)
                break;
        } else if (*at != ' ') {
            item.push_back(*at);
        }
    }
    aState.m_Script.insert(aState.m_Script.begin(), fromEnvironment.begin(), fromEnvironment.end());
}

bool TakeScript(CKwBoxScript* aOut)
{
    CKwBoxState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Lock);
    ReadEnvironment(state);
    if (state.m_Script.empty())
        return false;
    *aOut = state.m_Script.front();
    state.m_Script.pop_front();
    return true;
}

// --- the box ------------------------------------------------------------------------------------------------------

constexpr const char16_t* kButtonClass = u"KwMessageBoxButton";
constexpr const char16_t* kStaticClass = u"KwMessageBoxStatic";
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;
// In dialog units of the template's font (6 x 13 pixels per 4 x 8 units).
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kGap = 4;
constexpr int kIconSize = 22; // 32 pixels
constexpr int kMaxTextPixels = 400;

struct CKwBox
{
    UINT m_Type = MB_OK;
    std::vector<int> m_Buttons;
    int m_Default = IDOK;
    int m_Escape = 0; // the answer of Esc and the close button; 0 when they answer nothing
    LPCSTR m_Icon = nullptr;
    int m_Answer = 0;

    bool Has(int aId) const { return std::find(m_Buttons.begin(), m_Buttons.end(), aId) != m_Buttons.end(); }
};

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

LPCSTR BoxIcon(UINT aType)
{
    switch (aType & 0xF0u) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

CKwBox MakeBox(UINT aType)
{
    CKwBox box;
    box.m_Type = aType;
    box.m_Buttons = BoxButtons(aType);
    size_t index = (aType & MB_DEFMASK) >> 8;
    box.m_Default = box.m_Buttons[index < box.m_Buttons.size() ? index : 0];
    if (box.Has(IDCANCEL))
        box.m_Escape = IDCANCEL;
    else if (box.m_Buttons.size() == 1)
        box.m_Escape = box.m_Buttons[0];
    box.m_Icon = BoxIcon(aType);
    return box;
}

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

HFONT BoxFont()
{
    LOGFONTW lf{};
    lf.lfHeight = -11;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

CKwBox* BoxOf(HWND aDialog)
{
    return reinterpret_cast<CKwBox*>(GetWindowLongPtrW(aDialog, DWLP_USER));
}

void ClickOf(HWND aButton)
{
    HWND parent = GetParent(aButton);
    if (parent != nullptr) {
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(aButton), BN_CLICKED),
                     reinterpret_cast<LPARAM>(aButton));
    }
}

void PaintButton(HWND aWindow)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(aWindow, &ps);
    RECT r{};
    GetClientRect(aWindow, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = r;
    if ((GetWindowLongW(aWindow, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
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
}

// The box's own push buttons, so that a box needs no control library.
LRESULT CALLBACK ButtonProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_GETDLGCODE:
        return DLGC_BUTTON |
               ((GetWindowLongW(aWindow, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                                       : DLGC_UNDEFPUSHBUTTON);
    case BM_CLICK:
        ClickOf(aWindow);
        return 0;
    case WM_KEYUP:
        if (aWParam == VK_SPACE)
            ClickOf(aWindow);
        return 0;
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
            ClickOf(aWindow);
        return 0;
    }
    case WM_PAINT:
        PaintButton(aWindow);
        return 0;
    default:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

void PaintText(HWND aWindow, HDC aDc)
{
    RECT r{};
    GetClientRect(aWindow, &r);
    int length = GetWindowTextLengthW(aWindow);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    GetWindowTextW(aWindow, text.data(), length + 1);
    HFONT font = BoxFont();
    HGDIOBJ old = SelectObject(aDc, font);
    SetBkMode(aDc, TRANSPARENT);
    SetTextColor(aDc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(aDc, text.c_str(), length, &r, DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(aDc, old);
    DeleteObject(font);
}

// The box's text and its icon.
LRESULT CALLBACK StaticProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        if (GetDlgCtrlID(aWindow) == kIconId) {
            CKwBox* box = BoxOf(GetParent(aWindow));
            if (HICON icon = box != nullptr && box->m_Icon != nullptr ? LoadIconA(nullptr, box->m_Icon) : nullptr)
                DrawIcon(dc, 0, 0, icon);
        } else {
            PaintText(aWindow, dc);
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
    static std::once_flag once;
    std::call_once(once, [] {
        const std::pair<const char16_t*, WNDPROC> classes[] = {{kButtonClass, &ButtonProc},
                                                               {kStaticClass, &StaticProc}};
        for (const auto& entry : classes) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = entry.second;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.lpszClassName = entry.first;
            RegisterClassW(&wc);
        }
    });
}

// The answer of a button, Esc or the close button (WM_COMMAND IDCANCEL from the dialog manager).
INT_PTR CALLBACK BoxProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_INITDIALOG: {
        auto* box = reinterpret_cast<CKwBox*>(aLParam);
        SetWindowLongPtrW(aDialog, DWLP_USER, aLParam);
        SendMessageW(aDialog, DM_SETDEFID, static_cast<WPARAM>(box->m_Default), 0);
        SetFocus(GetDlgItem(aDialog, box->m_Default));
        return FALSE;
    }
    case WM_COMMAND: {
        CKwBox* box = BoxOf(aDialog);
        int id = LOWORD(aWParam);
        if (box == nullptr)
            return FALSE;
        if (id == IDCANCEL && !box->Has(IDCANCEL))
            id = box->m_Escape;
        if (id != 0 && box->Has(id) && box->m_Answer == 0) {
            box->m_Answer = id;
            EndDialog(aDialog, id);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The box's template: icon, text and a centred row of buttons, sized by the text's measure in the box's font.
std::vector<unsigned char> BoxTemplate(const CKwBox& aBox, const std::u16string& aText, const std::u16string& aCaption)
{
    // Measured on a memory DC: the screen's would compose the whole screen's picture first.
    HDC screen = CreateCompatibleDC(nullptr);
    HFONT font = BoxFont();
    HGDIOBJ old = SelectObject(screen, font);
    RECT measured{0, 0, kMaxTextPixels, 0};
    DrawTextW(screen, aText.c_str(), static_cast<int>(aText.size()), &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(screen, old);
    DeleteObject(font);
    DeleteDC(screen);
    int textCx = (static_cast<int>(measured.right) * 4 + 5) / 6;
    int textCy = (static_cast<int>(measured.bottom) * 8 + 12) / 13;
    int iconCx = aBox.m_Icon != nullptr ? kIconSize + kMargin : 0;
    int contentCy = std::max(textCy, aBox.m_Icon != nullptr ? kIconSize : 0);
    int count = static_cast<int>(aBox.m_Buttons.size());
    int row = count * (kButtonWidth + kGap) - kGap;
    int cx = std::max(iconCx + textCx, row) + 2 * kMargin;
    int cy = contentCy + 3 * kMargin + kButtonHeight;
    DWORD exStyle = (aBox.m_Type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0u;
    CKwTemplateWriter w;
    w.U32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT);
    w.U32(exStyle);
    w.Rect(0, 0, cx, cy);
    w.U16(8);
    w.Text(aCaption);
    w.Text(u"MS Shell Dlg");
    w.U16(static_cast<uint32_t>(count + (aBox.m_Icon != nullptr ? 2 : 1)));
    if (aBox.m_Icon != nullptr)
        w.Item(0, kMargin, kMargin, kIconSize, kIconSize, kIconId, kStaticClass, u"");
    w.Item(0, kMargin + iconCx, kMargin, textCx, textCy, kTextId, kStaticClass, aText);
    int x = (cx - row) / 2;
    for (int id : aBox.m_Buttons) {
        DWORD style = WS_TABSTOP | (id == aBox.m_Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        w.Item(style, x, cy - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, id, kButtonClass, ButtonLabel(id));
        x += kButtonWidth + kGap;
    }
    return w.Bytes();
}

// Runs what is queued for the box now, through the dialog manager.
void PumpBox(HWND aDialog, const CKwBox& aBox)
{
    MSG msg;
    while (aBox.m_Answer == 0 && IsWindow(aDialog) && PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT)
            return; // left for the enclosing loop
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        if (!IsDialogMessageW(aDialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// A person answers: the box's loop until a button, Esc or the close button ends it (or a WM_QUIT).
void WaitForPerson(HWND aDialog, const CKwBox& aBox)
{
    MSG msg;
    while (aBox.m_Answer == 0 && IsWindow(aDialog)) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!IsDialogMessageW(aDialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void Observe(const KwPlatformMessageBoxRecord& aRecord)
{
    std::function<void(const KwPlatformMessageBoxRecord&)> observer;
    {
        CKwBoxState& state = State();
        std::lock_guard<std::mutex> lock(state.m_Lock);
        state.m_Records.push_back(aRecord);
        observer = state.m_Observer;
    }
    if (observer)
        observer(aRecord);
}

} // namespace

int KwUserMessageBox(HWND aOwner, LPCWSTR aText, LPCWSTR aCaption, UINT aType)
{
    std::u16string text(aText, KwUserWideLength(aText));
    std::u16string caption(aCaption, KwUserWideLength(aCaption));
    CKwBox box = MakeBox(aType);
    KwPlatformMessageBoxRecord record{aOwner, KwUserToUtf8(text), KwUserToUtf8(caption), aType, box.m_Default, false};
    CKwBoxScript script;
    bool have = TakeScript(&script);
    if (have && script.m_Key == 0 && box.Has(script.m_Answer)) {
        record.m_answer = script.m_Answer;
        record.m_bScripted = true;
    }
    bool keyed = have && script.m_Key != 0;
    bool person = !record.m_bScripted && !keyed && KwPlatformPresenterOn() != nullptr;
    HWND owner = aOwner == GetDesktopWindow() ? nullptr : aOwner;
    RegisterBoxClasses();
    std::vector<unsigned char> bytes = BoxTemplate(box, text, caption);
    HWND dialog =
        KwUserCreateDialogIndirect(bytes.data(), bytes.size(), owner, &BoxProc, reinterpret_cast<LPARAM>(&box));
    if (dialog == nullptr) {
        KwUserNote("MessageBox [" + record.m_caption + "] " + record.m_text + ": the box could not be made");
        return 0;
    }
    bool ownerEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    SetFocus(GetDlgItem(dialog, box.m_Default));
    bool observed = false;
    if (record.m_bScripted || (!keyed && !person)) {
        // The answer is known while the box is shown: the observer sees it before the button is pressed.
        Observe(record);
        observed = true;
    } else if (keyed) {
        KwPlatformInjectKey(script.m_Key, true);
        KwPlatformInjectKey(script.m_Key, false);
        PumpBox(dialog, box);
        record.m_bScripted = box.m_Answer != 0;
    } else {
        WaitForPerson(dialog, box);
    }
    if (box.m_Answer == 0 && !person && IsWindow(dialog)) {
        int id = record.m_bScripted ? record.m_answer : box.m_Default;
        if (!record.m_bScripted) {
            KwUserNote("MessageBox [" + record.m_caption + "] " + record.m_text + " -> " + AnswerText(id) +
                       " (no scripted answer: default button)");
        }
        SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    }
    record.m_answer = box.m_Answer;
    if (!observed)
        Observe(record);
    if (ownerEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return box.m_Answer;
}

void KwPlatformMessageBoxPushAnswer(int aAnswer)
{
    CKwBoxState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Lock);
    ReadEnvironment(state);
    state.m_Script.push_back(CKwBoxScript{aAnswer, 0});
}

void KwPlatformMessageBoxPushKey(UINT aVirtualKey)
{
    CKwBoxState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Lock);
    ReadEnvironment(state);
    state.m_Script.push_back(CKwBoxScript{0, aVirtualKey});
}

void KwPlatformMessageBoxClearScript()
{
    CKwBoxState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Lock);
    state.m_bEnvironmentRead = true;
    state.m_Script.clear();
}

size_t KwPlatformMessageBoxPendingAnswers()
{
    CKwBoxState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Lock);
    ReadEnvironment(state);
    return state.m_Script.size();
}

std::vector<KwPlatformMessageBoxRecord> KwPlatformMessageBoxRecords()
{
    CKwBoxState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Lock);
    return state.m_Records;
}

void KwPlatformMessageBoxClearRecords()
{
    CKwBoxState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Lock);
    state.m_Records.clear();
}

void KwPlatformMessageBoxSetObserver(std::function<void(const KwPlatformMessageBoxRecord&)> aObserver)
{
    CKwBoxState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Lock);
    state.m_Observer = std::move(aObserver);
}

int KwPlatformMessageBoxAnswerFromName(const char* aName)
{
    if (aName == nullptr || *aName == 0)
        return 0;
    if (*aName >= '0' && *aName <= '9')
        return std::atoi(aName);
    for (const CKwAnswerName& entry : kAnswerNames) {
        if (strcasecmp(entry.m_Name, aName) == 0)
            return entry.m_Answer;
    }
    return 0;
}
