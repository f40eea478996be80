/*
 * Builds dialogs from binary templates and runs them, modal or modeless. A template is parsed into
 * plain structures, turned into a window with its controls, and started with WM_INITDIALOG; a
 * modal dialog then runs its own message loop until EndDialog marks its state as ended. The state
 * hangs on the dialog window in an extra slot and is freed on WM_NCDESTROY. Scripted steps and
 * records of finished modal dialogs sit in one process-wide store under a mutex, while the stack
 * of running modal dialogs is per thread.
 */
#include "KwUserDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "KwGdiDraw.h"
#include "KwPlatformThreads.h"
#include "KwUserInput.h"
#include "internal/KwUserInternal.h"
#include "KwUserPaint.h"
#include "KwUserPresenter.h"
#include "KwUserResources.h"
#include "KwUserScript.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

constexpr int kStateSlot = 24; // after DWLP_USER: the dialog's own state
// A template with 1024 controls is accepted, one with 1025 is taken as damaged. This bounds the
// work a corrupt count can cause.
constexpr size_t kMaxItems = 1024;

struct CKwDlgItemTemplate
{
    DWORD m_Style = 0;
    DWORD m_ExStyle = 0;
    // Position and size are in dialog units; CreateFromTemplate turns them into pixels.
    int m_X = 0;
    int m_Y = 0;
    int m_Cx = 0;
    int m_Cy = 0;
    int m_Id = 0;
    std::u16string m_Class;
    std::u16string m_Text;
};

struct CKwDlgTemplate
{
    DWORD m_Style = 0;
    DWORD m_ExStyle = 0;
    int m_X = 0;
    int m_Y = 0;
    int m_Cx = 0;
    int m_Cy = 0;
    int m_FontSize = 0;
    std::u16string m_Caption;
    std::u16string m_Face;
    std::vector<CKwDlgItemTemplate> m_Items;
};

// Made in CreateFromTemplate right after the window and deleted on WM_NCDESTROY. Messages that
// arrive during CreateWindowExW find no state, so code using StateOf has to accept null.
struct CKwDlgState
{
    bool m_Ended = false;
    INT_PTR m_Result = 0;
    int m_DefId = IDOK;
    // The control that had the focus when the dialog was last deactivated. It may have been
    // destroyed since, so it is tested with IsWindow before use.
    HWND m_SavedFocus = nullptr;
    int m_BaseX = 8;
    int m_BaseY = 16;
};

struct CKwDialogs
{
    std::mutex m_Mutex;
    // First in, first out, and shared by the whole process: a running modal dialog takes the next
    // step whichever dialog it was meant for.
    std::deque<KwPlatformDialogSteps> m_Steps;
    std::vector<KwPlatformDialogBoxRecord> m_Records;
};

CKwDialogs& Dialogs()
{
    static CKwDialogs* dialogs = new CKwDialogs;
    return *dialogs;
}

// Modal dialogs running on this thread, the innermost last. KwUserEndDialog uses it to tell modal
// from modeless.
thread_local std::vector<HWND> t_Modal;

// Reads little-endian values from a byte range without passing its end. After a failed read the
// position may have moved, as when U32 got its first half, so reading must stop there.
class CKwReader
{
public:
    CKwReader(const unsigned char* aData, size_t aSize) : m_Pos(aData), m_End(aData + aSize) {}
    bool U16(uint32_t* aValue)
    {
        if (m_End - m_Pos < 2) {
            return false;
        }
        *aValue = static_cast<uint32_t>(m_Pos[0] | (m_Pos[1] << 8));
        m_Pos += 2;
        return true;
    }
    bool I16(int* aValue)
    {
        uint32_t v;
        if (!U16(&v)) {
            return false;
        }
        *aValue = static_cast<int16_t>(v);
        return true;
    }
    bool U32(DWORD* aValue)
    {
        uint32_t lo;
        uint32_t hi;
        if (!U16(&lo) || !U16(&hi)) {
            return false;
        }
        *aValue = lo | (hi << 16);
        return true;
    }
    // A text is a 16-bit count followed by that many UTF-16 units, with no terminator. The length
    // is checked before resizing, and with n at most 65535 the product n * 2 cannot overflow.
    bool Text(std::u16string* aText)
    {
        uint32_t n;
        if (!U16(&n) || static_cast<size_t>(m_End - m_Pos) < n * 2u) {
            return false;
        }
        aText->resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            (*aText)[i] = static_cast<char16_t>(m_Pos[2 * i] | (m_Pos[2 * i + 1] << 8));
        }
        m_Pos += n * 2u;
        return true;
    }

private:
    const unsigned char* m_Pos;
    const unsigned char* m_End;
};

// Reads the fields in exactly the order they are stored, so the order in the chains below is the
// file format. On false aOut may be partly filled, and the callers drop it.
bool ParseTemplate(const unsigned char* aData, size_t aSize, const std::string& aName, CKwDlgTemplate* aOut)
{
    CKwReader r(aData, aSize);
    uint32_t fontSize;
    uint32_t count;
    // The chain stops at the first short read. fontSize and count may then be unset, which is why
    // they are used only while ok is true.
    bool ok = r.U32(&aOut->m_Style) && r.U32(&aOut->m_ExStyle) && r.I16(&aOut->m_X) && r.I16(&aOut->m_Y) &&
              r.I16(&aOut->m_Cx) && r.I16(&aOut->m_Cy) && r.U16(&fontSize) && r.Text(&aOut->m_Caption) &&
              r.Text(&aOut->m_Face) && r.U16(&count) && count <= kMaxItems;
    for (uint32_t i = 0; ok && i < count; ++i) {
        CKwDlgItemTemplate item;
        uint32_t id = 0;
        ok = r.U32(&item.m_Style) && r.U32(&item.m_ExStyle) && r.I16(&item.m_X) && r.I16(&item.m_Y) &&
             r.I16(&item.m_Cx) && r.I16(&item.m_Cy) && r.U16(&id) && r.Text(&item.m_Class) && r.Text(&item.m_Text);
        item.m_Id = static_cast<int>(id);
        aOut->m_Items.push_back(std::move(item));
    }
    if (!ok) {
        KwUserNote("dialog template " + aName + " is damaged");
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    aOut->m_FontSize = static_cast<int>(fontSize);
    return true;
}

bool ReadTemplate(HINSTANCE aModule, UINT aId, CKwDlgTemplate* aOut)
{
    DWORD size = 0;
    const unsigned char* data = KwPlatformResourceBytes(aModule, KW_RES_DIALOG, aId, &size);
    if (data == nullptr) {
        return false;
    }
    return ParseTemplate(data, size, std::to_string(aId), aOut);
}

// Gives null for a dead window, for one that is not of the dialog class, and for a dialog whose
// state is not set yet or already freed. The class test matters because other windows may keep
// something else, or nothing, in that slot.
CKwDlgState* StateOf(HWND aDialog)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aDialog);
    if (!wnd) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
        if (wnd->m_Class->m_Name != "#32770") {
            return nullptr;
        }
    }
    return reinterpret_cast<CKwDlgState*>(GetWindowLongPtrA(aDialog, kStateSlot));
}

bool IsPushButtonCode(LRESULT aCode)
{
    return (aCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The layer's stand-in for controls whose class is not registered yet.
LRESULT CALLBACK ItemProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_GETDLGCODE: {
        // The kind is attached after the control has been created, so a question asked during
        // creation gets 0 from the default case.
        HANDLE kind = GetPropA(aWindow, "KwDialogItemKind");
        DWORD style = static_cast<DWORD>(GetWindowLongA(aWindow, GWL_STYLE));
        switch (reinterpret_cast<uintptr_t>(kind)) {
        case 1: // BUTTON
            return DLGC_BUTTON | ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                  : (style & BS_TYPEMASK) == BS_PUSHBUTTON  ? DLGC_UNDEFPUSHBUTTON
                                                                            : 0);
        case 2: // EDIT
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case 3: // STATIC
            return DLGC_STATIC;
        default:
            return 0;
        }
    }
    case BM_CLICK: {
        HWND parent = GetParent(aWindow);
        if (parent != nullptr) {
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(aWindow), BN_CLICKED),
                         reinterpret_cast<LPARAM>(aWindow));
        }
        return 0;
    }
    default:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

void RegisterClasses()
{
    // The classes are registered once for the process, whichever thread creates the first dialog.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW dialog{};
        dialog.lpfnWndProc = &DefDlgProcW;
        // The extra bytes have to cover kStateSlot as well as the DWLP_ slots, since the dialog's
        // state pointer is stored there.
        dialog.cbWndExtra = DLGWINDOWEXTRA;
        dialog.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        dialog.lpszClassName = u"#32770";
        RegisterClassW(&dialog);
        WNDCLASSW item{};
        item.lpfnWndProc = &ItemProc;
        item.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        item.lpszClassName = u"KwDialogItem";
        RegisterClassW(&item);
    });
}

uintptr_t KindOfClass(const std::u16string& aClass)
{
    std::string lower = KwUserToAnsi(aClass);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The numbers are the ones ItemProc switches on; a class of another name gets 0 and answers no
    // dialog codes.
    return lower == "button" ? 1 : lower == "edit" ? 2 : lower == "static" ? 3 : 0;
}

int ToPixelsX(int aUnits, int aBase)
{
    // Four horizontal units make one base width, and adding 2 rounds to the nearest pixel: 5 units
    // with a base of 6 are 7.5 pixels and give 32 / 4 = 8.
    return (aUnits * aBase + 2) / 4;
}

int ToPixelsY(int aUnits, int aBase)
{
    // Eight vertical units make one base height: 7 units with a base of 13 give (91 + 4) / 8 = 11.
    return (aUnits * aBase + 4) / 8;
}

// Creates the dialog hidden, then its controls, then sends WM_INITDIALOG, and shows it last if the
// template asks for that. Gives null when a window cannot be made or when the procedure destroyed
// the dialog while it was being set up.
HWND CreateFromTemplate(const CKwDlgTemplate& aTemplate, HINSTANCE aModule, HWND aOwner, DLGPROC aProc, LPARAM aParam)
{
    RegisterClasses();
    // The base is one of two fixed pairs, 6 by 13 for a template that names a font size and 8 by
    // 16 for one that does not; the font itself is not measured.
    int baseX = aTemplate.m_FontSize != 0 ? 6 : 8;
    int baseY = aTemplate.m_FontSize != 0 ? 13 : 16;
    DWORD style = aTemplate.m_Style;
    DWORD exStyle = aTemplate.m_ExStyle;
    if (style & DS_MODALFRAME) {
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    RECT rect{0, 0, ToPixelsX(aTemplate.m_Cx, baseX), ToPixelsY(aTemplate.m_Cy, baseY)};
    // The template's size is that of the client area, so the rectangle is grown by frame and
    // caption to get the window's size.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    POINT at{ToPixelsX(aTemplate.m_X, baseX), ToPixelsY(aTemplate.m_Y, baseY)};
    bool child = (style & WS_CHILD) != 0;
    if (style & DS_CENTER) {
        RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (aOwner != nullptr && IsWindow(aOwner) && !child) {
            GetWindowRect(aOwner, &around);
        }
        // A dialog 400 wide over an owner reaching from 100 to 1100 starts at 100 + (1000 - 400) /
        // 2 = 400.
        at = POINT{around.left + (around.right - around.left - width) / 2,
                   around.top + (around.bottom - around.top - height) / 2};
    } else if (aOwner != nullptr && !child && !(style & DS_ABSALIGN)) {
        // The template's position is relative to the owner's client area, while a top-level window
        // needs screen coordinates. A child dialog keeps it as it is, relative to its parent.
        ClientToScreen(aOwner, &at);
    }
    // WS_VISIBLE is held back so the dialog does not appear before its controls exist and
    // WM_INITDIALOG has filled them.
    HWND dialog = CreateWindowExW(exStyle, u"#32770", aTemplate.m_Caption.c_str(), style & ~WS_VISIBLE, at.x, at.y,
                                  width, height, aOwner, nullptr, aModule, nullptr);
    if (dialog == nullptr) {
        return nullptr;
    }
    auto* state = new CKwDlgState;
    state->m_BaseX = baseX;
    state->m_BaseY = baseY;
    SetWindowLongPtrA(dialog, kStateSlot, reinterpret_cast<LONG_PTR>(state));
    // Set after the window exists, so the dialog procedure does not see the dialog's own creation
    // messages.
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(aProc));
    for (const CKwDlgItemTemplate& item : aTemplate.m_Items) {
        // Left and right are converted separately and the width taken from them, so neighbours
        // meet without a gap. With a base of 6, a control at 5 that is 5 wide runs from pixel 8 to
        // 15, and the next one, at 10, starts at 15.
        RECT r{ToPixelsX(item.m_X, baseX), ToPixelsY(item.m_Y, baseY), ToPixelsX(item.m_X + item.m_Cx, baseX),
               ToPixelsY(item.m_Y + item.m_Cy, baseY)};
        HMENU id = reinterpret_cast<HMENU>(static_cast<intptr_t>(item.m_Id));
        DWORD itemStyle = item.m_Style | WS_CHILD;
        HWND control = CreateWindowExW(item.m_ExStyle, item.m_Class.c_str(), item.m_Text.c_str(), itemStyle, r.left,
                                       r.top, r.right - r.left, r.bottom - r.top, dialog, id, aModule, nullptr);
        if (control == nullptr && GetLastError() == static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS)) {
            control = CreateWindowExW(item.m_ExStyle, u"KwDialogItem", item.m_Text.c_str(), itemStyle, r.left, r.top,
                                      r.right - r.left, r.bottom - r.top, dialog, id, aModule, nullptr);
            if (control != nullptr) {
                SetPropA(control, "KwDialogItemKind", reinterpret_cast<HANDLE>(KindOfClass(item.m_Class)));
                if ((item.m_Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && KindOfClass(item.m_Class) == 1) {
                    // Makes DM_GETDEFID answer with this button instead of the initial IDOK.
                    state->m_DefId = item.m_Id;
                }
            }
        }
        if (control == nullptr) {
            // Destroying the dialog takes along the controls made so far, and WM_NCDESTROY frees
            // the state.
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // A nonzero answer asks for the focus to go to the first tab stop; zero means the procedure
    // has placed it itself. IsWindow comes after the send, because the procedure may have
    // destroyed the dialog.
    if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), aParam) && IsWindow(dialog)) {
        if (first != nullptr) {
            SetFocus(first);
        }
    }
    if (IsWindow(dialog) && (style & WS_VISIBLE)) {
        ShowWindow(dialog, SW_SHOW);
    }
    return IsWindow(dialog) ? dialog : nullptr;
}

std::map<int, std::string> ItemTexts(HWND aDialog)
{
    std::map<int, std::string> texts;
    for (HWND c = GetWindow(aDialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR text[512];
        GetWindowTextW(c, text, 512);
        // Keyed by control id, so of several controls with the same id the last one in window
        // order stays. Texts are cut at 511 characters.
        texts[GetDlgCtrlID(c)] = KwUserToUtf8(text);
    }
    return texts;
}

// A dialog whose window or state is gone counts as ended, so the loops below also stop when
// someone destroys it directly.
bool Ended(HWND aDialog)
{
    CKwDlgState* state = StateOf(aDialog);
    return state == nullptr || state->m_Ended;
}

// Runs what is queued now, through the dialog manager; false when a WM_QUIT came.
bool PumpDialog(HWND aDialog, int* aQuitCode)
{
    MSG msg;
    // Ended is tested before each fetch, so messages behind the one that ended the dialog stay
    // queued for the loop outside.
    while (!Ended(aDialog) && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            *aQuitCode = static_cast<int>(msg.wParam);
            return false;
        }
        if (!IsDialogMessageW(aDialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

void ApplyStep(HWND aDialog, const KwPlatformDialogSteps& aStep)
{
    // Texts are set first, so they are in place when the button's WM_COMMAND reads the controls.
    for (const auto& typed : aStep.m_Typed) {
        SetDlgItemTextW(aDialog, typed.first, typed.second.c_str());
    }
    for (UINT key : aStep.m_Keys) {
        KwPlatformInjectKey(key, true);
        KwPlatformInjectKey(key, false);
    }
    // Keys take precedence: a step with both keys and a button does not press the button.
    if (aStep.m_Keys.empty() && aStep.m_Button != 0) {
        HWND button = GetDlgItem(aDialog, aStep.m_Button);
        SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(aStep.m_Button, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
}

// Runs the dialog until it ends or WM_QUIT arrives, then restores the owner, destroys the dialog
// and files a record. Queued messages are worked off before a scripted step is taken, so a step
// meets the dialog in a settled state.
INT_PTR RunModal(HWND aDialog, HWND aOwner, UINT aTemplate)
{
    KwPlatformDialogBoxRecord record{aTemplate, aOwner, "", ItemTexts(aDialog), 0, true};
    {
        WCHAR caption[256];
        GetWindowTextW(aDialog, caption, 256);
        record.m_Caption = KwUserToUtf8(caption);
    }
    // Remembers whether this call did the disabling. An owner that was disabled before, for
    // instance by an outer dialog, must stay so afterwards.
    bool ownerWasEnabled = aOwner != nullptr && IsWindowEnabled(aOwner);
    if (ownerWasEnabled) {
        EnableWindow(aOwner, FALSE);
    }
    // WM_INITDIALOG may already have ended the dialog, in which case it is not shown and the loop
    // is skipped.
    if (!Ended(aDialog)) {
        ShowWindow(aDialog, SW_SHOW);
    }
    t_Modal.push_back(aDialog);
    int quitCode = 0;
    bool quit = false;
    // A person answers in the product, and in a test while a presenter shows the windows to one.
    bool testing = std::getenv("KW_TEST_BIN_DIR") != nullptr && KwPlatformPresenterOn() == nullptr;
    while (!Ended(aDialog) && !quit) {
        if (!PumpDialog(aDialog, &quitCode)) {
            quit = true;
            break;
        }
        if (Ended(aDialog)) {
            break;
        }
        KwPlatformDialogSteps step;
        bool have = false;
        {
            // Held just to take one step. ApplyStep may open a nested dialog, whose own RunModal
            // needs this mutex.
            std::lock_guard<std::mutex> lock(Dialogs().m_Mutex);
            if (!Dialogs().m_Steps.empty()) {
                step = Dialogs().m_Steps.front();
                Dialogs().m_Steps.pop_front();
                have = true;
            }
        }
        if (!have) {
            if (!testing) {
                // A person answers in the product: wait for the next message.
                MSG msg;
                if (!GetMessageA(&msg, nullptr, 0, 0)) {
                    quitCode = static_cast<int>(msg.wParam);
                    quit = true;
                } else if (!IsDialogMessageW(aDialog, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
                continue;
            }
            // With no step left and nobody to answer, the dialog is cancelled so that a test does
            // not hang, and the record says it was not scripted.
            record.m_bScripted = false;
            KwUserUnscripted("dialog " + std::to_string(aTemplate));
            EndDialog(aDialog, IDCANCEL);
            break;
        }
        if (step.m_Ready) {
            // The step is already off the queue while its condition is awaited, so a dialog opened
            // in the meantime gets the one after it.
            KwPlatformRunModalLoop([&] { return Ended(aDialog) || step.m_Ready(); });
            if (Ended(aDialog)) {
                break;
            }
        }
        ApplyStep(aDialog, step);
    }
    t_Modal.pop_back();
    INT_PTR result = 0;
    if (CKwDlgState* state = StateOf(aDialog)) {
        // Read before DestroyWindow, which frees the state.
        result = state->m_Ended ? state->m_Result : 0;
    }
    if (ownerWasEnabled && IsWindow(aOwner)) {
        // The owner is enabled before the dialog is destroyed; otherwise the system would find it
        // disabled and could activate some other window.
        EnableWindow(aOwner, TRUE);
        SetActiveWindow(aOwner);
    }
    DestroyWindow(aDialog);
    if (quit) {
        // The WM_QUIT was taken by this loop, so it is posted again for the loop outside, which
        // also has to end.
        PostQuitMessage(quitCode);
        result = 0;
    }
    record.m_Result = result;
    std::lock_guard<std::mutex> lock(Dialogs().m_Mutex);
    // Filed on the way out, so a nested dialog's record stands before that of the dialog that
    // opened it.
    Dialogs().m_Records.push_back(record);
    return result;
}

UINT TemplateId(LPCSTR aTemplate)
{
    // Templates are found by number; a template given by a string name comes out as 0.
    return IS_INTRESOURCE(aTemplate) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(aTemplate)) : 0;
}

bool IsOurs(HWND aDialog, HWND aWindow)
{
    return aWindow == aDialog || IsChild(aDialog, aWindow);
}

// The default push button: the focused push button, else DM_GETDEFID's, else IDOK.
int DefaultId(HWND aDialog, HWND aFocus)
{
    if (aFocus != nullptr && IsChild(aDialog, aFocus) && IsPushButtonCode(SendMessageW(aFocus, WM_GETDLGCODE, 0, 0))) {
        return GetDlgCtrlID(aFocus);
    }
    LRESULT def = SendMessageW(aDialog, DM_GETDEFID, 0, 0);
    // The high word tells a real answer from the plain 0 of a window that does not know
    // DM_GETDEFID.
    return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

// A disabled button swallows the press. A missing one does not: WM_COMMAND goes out with a null
// control, so Escape reaches the procedure even in a dialog without a Cancel button.
void Press(HWND aDialog, int aId)
{
    HWND item = GetDlgItem(aDialog, aId);
    if (item != nullptr && !IsWindowEnabled(item)) {
        return;
    }
    SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(aId, BN_CLICKED), reinterpret_cast<LPARAM>(item));
}

} // namespace

// --- the layer's half of the core's dialog calls -----------------------------------------------------------------

INT_PTR KwUserDialogBox(HINSTANCE aModule, LPCSTR aTemplate, HWND aOwner, DLGPROC aProc, LPARAM aParam)
{
    CKwDlgTemplate tmpl;
    if (!ReadTemplate(aModule, TemplateId(aTemplate), &tmpl)) {
        KwUserNote("dialog " + std::to_string(TemplateId(aTemplate)) + ": the module has no such template");
        return -1;
    }
    if (aOwner == GetDesktopWindow()) {
        // With the desktop as owner, RunModal would disable the desktop window.
        aOwner = nullptr;
    }
    HWND dialog = CreateFromTemplate(tmpl, aModule, aOwner, aProc, aParam);
    // -1 means the dialog could not be made; otherwise the answer is the value given to EndDialog,
    // or 0 when it ended without one.
    return dialog == nullptr ? -1 : RunModal(dialog, aOwner, TemplateId(aTemplate));
}

HWND KwUserCreateDialogIndirect(const unsigned char* aData, size_t aSize, HWND aOwner, DLGPROC aProc, LPARAM aParam)
{
    CKwDlgTemplate tmpl;
    if (!ParseTemplate(aData, aSize, "in memory", &tmpl)) {
        return nullptr;
    }
    return CreateFromTemplate(tmpl, nullptr, aOwner, aProc, aParam);
}

// Marks the dialog as ended without destroying it; RunModal does that once its loop sees the mark.
// A second call before then replaces the result.
bool KwUserEndDialog(HWND aDialog, INT_PTR aResult)
{
    CKwDlgState* state = StateOf(aDialog);
    if (state == nullptr) {
        return false;
    }
    state->m_Ended = true;
    state->m_Result = aResult;
    bool modal = false;
    for (HWND h : t_Modal) {
        modal = modal || h == aDialog;
    }
    if (!modal) {
        ShowWindow(aDialog, SW_HIDE); // a modeless dialog is only hidden; its owner destroys it
    } else {
        PostMessageA(aDialog, WM_NULL, 0, 0); // wakes the dialog's loop
    }
    return true;
}

// --- dialogs -----------------------------------------------------------------------------------------------------

INT_PTR DialogBoxParamW(HINSTANCE aModule, LPCWSTR aTemplate, HWND aOwner, DLGPROC aProc, LPARAM aParam)
{
    // The cast changes no data: TemplateId looks at the pointer's value, not at characters behind
    // it.
    return KwUserDialogBox(aModule, reinterpret_cast<LPCSTR>(aTemplate), aOwner, aProc, aParam);
}

HWND CreateDialogParamA(HINSTANCE aModule, LPCSTR aTemplate, HWND aOwner, DLGPROC aProc, LPARAM aParam)
{
    CKwDlgTemplate tmpl;
    if (!ReadTemplate(aModule, TemplateId(aTemplate), &tmpl)) {
        return nullptr;
    }
    return CreateFromTemplate(tmpl, aModule, aOwner == GetDesktopWindow() ? nullptr : aOwner, aProc, aParam);
}

HWND CreateDialogParamW(HINSTANCE aModule, LPCWSTR aTemplate, HWND aOwner, DLGPROC aProc, LPARAM aParam)
{
    return CreateDialogParamA(aModule, reinterpret_cast<LPCSTR>(aTemplate), aOwner, aProc, aParam);
}

LRESULT DefDlgProcW(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(aDialog, DWLP_DLGPROC));
    if (proc != nullptr) {
        // Cleared before the call, so a procedure that returns nonzero without setting a result
        // answers 0 and not the value of an earlier message.
        SetWindowLongPtrA(aDialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(aDialog, aMessage, aWParam, aLParam);
        if (handled) {
            // These give the procedure's own answer; the rest give DWLP_MSGRESULT.
            switch (aMessage) {
            case WM_INITDIALOG:
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSTATIC:
                return handled;
            default:
                // The procedure may have destroyed the dialog, and then there is no slot left to
                // read.
                return IsWindow(aDialog) ? GetWindowLongPtrA(aDialog, DWLP_MSGRESULT) : 0;
            }
        }
        // The procedure returned zero, which CreateFromTemplate takes to mean that the focus is
        // already placed.
        if (aMessage == WM_INITDIALOG) {
            return FALSE;
        }
    }
    // Looked up after the procedure has run, since the procedure may have destroyed the dialog and
    // the state with it.
    CKwDlgState* state = StateOf(aDialog);
    switch (aMessage) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_ERASEBKGND: {
        // The face is the brush WM_CTLCOLORDLG gives, the button face unless the procedure says otherwise.
        auto brush =
            reinterpret_cast<HBRUSH>(SendMessageW(aDialog, WM_CTLCOLORDLG, aWParam, reinterpret_cast<LPARAM>(aDialog)));
        if (brush == nullptr)
            brush = GetSysColorBrush(COLOR_3DFACE);
        RECT client{};
        GetClientRect(aDialog, &client);
        FillRect(reinterpret_cast<HDC>(aWParam), &client, brush);
        return 1;
    }
    case WM_CLOSE:
        // Closing counts as pressing Cancel, so it does nothing while the Cancel button is
        // disabled.
        Press(aDialog, IDCANCEL);
        return 0;
    case DM_GETDEFID:
        return state != nullptr ? MAKELRESULT(state->m_DefId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (state != nullptr) {
            state->m_DefId = static_cast<int>(aWParam);
        }
        return TRUE;
    case WM_ACTIVATE:
        if (state != nullptr && LOWORD(aWParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // Focus on the dialog window itself is not saved, because only descendants pass
            // IsChild; an earlier saved control is then kept.
            if (focus != nullptr && IsChild(aDialog, focus)) {
                state->m_SavedFocus = focus;
            }
            return 0;
        }
        if (state != nullptr && state->m_SavedFocus != nullptr && IsWindow(state->m_SavedFocus) &&
            !KwUserFocusPending()) {
            SetFocus(state->m_SavedFocus);
            return 0;
        }
        return DefWindowProcW(aDialog, aMessage, aWParam, aLParam);
    case WM_SETFOCUS: {
        // The dialog window does not keep the focus if it has a usable tab stop; it hands it to
        // the first.
        HWND first = GetNextDlgTabItem(aDialog, nullptr, FALSE);
        if (first != nullptr) {
            SetFocus(first);
        }
        return 0;
    }
    case WM_NCDESTROY: {
        delete state;
        // Zeroed at once, so StateOf gives null and not a dangling pointer for messages still to
        // come.
        SetWindowLongPtrA(aDialog, kStateSlot, 0);
        return DefWindowProcW(aDialog, aMessage, aWParam, aLParam);
    }
    default:
        return DefWindowProcW(aDialog, aMessage, aWParam, aLParam);
    }
}

LRESULT DefDlgProcA(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return DefDlgProcW(aDialog, aMessage, aWParam, aLParam);
}

// TRUE means the message is dealt with, dispatching included, so the caller must not dispatch it
// again. Messages for other windows, and thread messages without a window, get FALSE and stay the
// caller's.
BOOL IsDialogMessageW(HWND aDialog, LPMSG aMsg)
{
    if (aMsg == nullptr || aMsg->hwnd == nullptr || !IsWindow(aDialog) || !IsOurs(aDialog, aMsg->hwnd)) {
        return FALSE;
    }
    if (aMsg->message == WM_KEYDOWN) {
        // The focused control is asked what it wants for itself; an edit field of several lines
        // may keep Return or Tab this way.
        LRESULT code = SendMessageW(aMsg->hwnd, WM_GETDLGCODE, aMsg->wParam, reinterpret_cast<LPARAM>(aMsg));
        bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
        switch (aMsg->wParam) {
        case VK_TAB:
            if (!wantsAll && !(code & DLGC_WANTTAB)) {
                bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                HWND next = GetNextDlgTabItem(aDialog, GetFocus(), back ? TRUE : FALSE);
                if (next != nullptr) {
                    SetFocus(next);
                }
                return TRUE;
            }
            break;
        case VK_RETURN:
            if (!wantsAll) {
                Press(aDialog, DefaultId(aDialog, GetFocus()));
                return TRUE;
            }
            break;
        case VK_ESCAPE:
            if (!wantsAll) {
                Press(aDialog, IDCANCEL);
                return TRUE;
            }
            break;
        default:
            break;
        }
    }
    if (aMsg->message == WM_CHAR && (aMsg->wParam == '\t' || aMsg->wParam == '\r' || aMsg->wParam == 27)) {
        // The key did its dialog work already: its character is not typed, unless the control asks for it.
        LRESULT code = SendMessageW(aMsg->hwnd, WM_GETDLGCODE, aMsg->wParam, reinterpret_cast<LPARAM>(aMsg));
        bool wanted = (code & DLGC_WANTALLKEYS) || (aMsg->wParam == '\t' && (code & DLGC_WANTTAB));
        if (!wanted) {
            return TRUE;
        }
    }
    TranslateMessage(aMsg);
    DispatchMessageW(aMsg);
    return TRUE;
}

BOOL IsDialogMessageA(HWND aDialog, LPMSG aMsg)
{
    return IsDialogMessageW(aDialog, aMsg);
}

UINT GetDlgItemTextW(HWND aDialog, int aItem, LPWSTR aText, int aMax)
{
    HWND item = GetDlgItem(aDialog, aItem);
    if (item == nullptr) {
        if (aText != nullptr && aMax > 0) {
            aText[0] = 0;
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, aText, aMax));
}

BOOL SetDlgItemTextW(HWND aDialog, int aItem, LPCWSTR aText)
{
    HWND item = GetDlgItem(aDialog, aItem);
    return item != nullptr ? SetWindowTextW(item, aText) : FALSE;
}

UINT GetDlgItemInt(HWND aDialog, int aItem, BOOL* aTranslated, BOOL aSigned)
{
    WCHAR text[32];
    if (aTranslated != nullptr) {
        *aTranslated = FALSE;
    }
    if (GetDlgItemTextW(aDialog, aItem, text, 32) == 0) {
        return 0;
    }
    std::string digits = KwUserToAnsi(text, KwUserWideLength(text));
    char* end = nullptr;
    long long value = std::strtoll(digits.c_str(), &end, 10);
    // The whole text has to be a number: "12x" fails, and so does "-5" when aSigned is false. With
    // aSigned true, "-5" gives 4294967291, which the caller casts back to int.
    if (end == digits.c_str() || *end != 0 || (!aSigned && value < 0) || value > 0xFFFFFFFFll ||
        value < -0x80000000ll) {
        return 0;
    }
    // Lets the caller tell a real 0 from a failure, as both return 0.
    if (aTranslated != nullptr) {
        *aTranslated = TRUE;
    }
    return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND aDialog, int aItem, UINT aValue, BOOL aSigned)
{
    // 0xFFFFFFFF is written as "-1" when signed and as "4294967295" otherwise.
    std::string text = aSigned ? std::to_string(static_cast<int>(aValue)) : std::to_string(aValue);
    std::u16string wide = KwUserFromAnsi(text.c_str());
    return SetDlgItemTextW(aDialog, aItem, wide.c_str());
}

LRESULT SendDlgItemMessageW(HWND aDialog, int aItem, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    HWND item = GetDlgItem(aDialog, aItem);
    return item != nullptr ? SendMessageW(item, aMessage, aWParam, aLParam) : 0;
}

LRESULT SendDlgItemMessageA(HWND aDialog, int aItem, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    HWND item = GetDlgItem(aDialog, aItem);
    return item != nullptr ? SendMessageA(item, aMessage, aWParam, aLParam) : 0;
}

HWND GetNextDlgTabItem(HWND aDialog, HWND aControl, BOOL aPrevious)
{
    std::vector<HWND> stops;
    for (HWND c = GetWindow(aDialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        // WS_VISIBLE is read from the control's own style, so tab stops are found even while the
        // dialog itself is still hidden, as in CreateFromTemplate.
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
            stops.push_back(c);
        }
    }
    if (stops.empty()) {
        return nullptr;
    }
    auto it = std::find(stops.begin(), stops.end(), aControl);
    if (it == stops.end()) {
        // A null or unlisted control starts at the first stop, or at the last one when going back.
        return aPrevious ? stops.back() : stops.front();
    }
    size_t i = static_cast<size_t>(it - stops.begin());
    size_t n = stops.size();
    // Wraps at both ends. With three stops, going back from index 0 gives (0 + 3 - 1) % 3 = 2;
    // adding n first keeps the unsigned value from going below zero.
    return stops[aPrevious ? (i + n - 1) % n : (i + 1) % n];
}

BOOL MapDialogRect(HWND aDialog, LPRECT aRect)
{
    CKwDlgState* state = StateOf(aDialog);
    if (state == nullptr || aRect == nullptr) {
        return FALSE;
    }
    // Uses the base the dialog was created with, so the result matches its controls: 100 units
    // across give 150 pixels with a base of 6.
    aRect->left = ToPixelsX(aRect->left, state->m_BaseX);
    aRect->right = ToPixelsX(aRect->right, state->m_BaseX);
    aRect->top = ToPixelsY(aRect->top, state->m_BaseY);
    aRect->bottom = ToPixelsY(aRect->bottom, state->m_BaseY);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    // The same pair as for a template without a font size. Dialogs with one use 6 by 13, so
    // MapDialogRect is the call that fits a given dialog.
    return MAKELONG(8, 16);
}

void KwPlatformDialogPushSteps(const KwPlatformDialogSteps& aSteps)
{
    std::lock_guard<std::mutex> lock(Dialogs().m_Mutex);
    // Each entry serves one round of a modal loop, so a dialog may use up several, and entries
    // left over go to the next dialog.
    Dialogs().m_Steps.push_back(aSteps);
}

void KwPlatformDialogClearSteps()
{
    std::lock_guard<std::mutex> lock(Dialogs().m_Mutex);
    // Drops the waiting steps; the records of finished dialogs stay.
    Dialogs().m_Steps.clear();
}

size_t KwPlatformDialogPendingSteps()
{
    std::lock_guard<std::mutex> lock(Dialogs().m_Mutex);
    return Dialogs().m_Steps.size();
}

std::vector<KwPlatformDialogBoxRecord> KwPlatformDialogBoxRecords()
{
    std::lock_guard<std::mutex> lock(Dialogs().m_Mutex);
    // The caller gets a copy made under the lock, so dialogs that finish later do not change it.
    return Dialogs().m_Records;
}

HWND KwPlatformModalDialog()
{
    // Sees the calling thread's dialogs only, and gives the innermost one.
    return t_Modal.empty() ? nullptr : t_Modal.back();
}
