// The report and feedback dialogs and what their OK sends.
#include <cstring>

#include "Debug.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwPlatformProfile.h"
#include "KwPlatformShell.h"
#include "KwUserDialogs.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "internal/DebugImageButton.h"
#include "internal/DebugText.h"

namespace {

constexpr int kReportDialog = 1100;
constexpr int kTitleItem = 1105;
constexpr int kTextItem = 1106;
constexpr COLORREF kBackground = RGB(0xE0, 0xE8, 0xF3);

// What the report dialog hands back on OK (ANSI code page): at most 39 and 199 characters.
struct CKwDebugDialogInput
{
    HBRUSH m_hBackground = nullptr; // the light background behind the dialog and its labels
    HMODULE m_hModule = nullptr; // the resource module the dialog comes from
    HICON m_hFileIcon = nullptr; // the branding icon, when its file loaded
    CKwDebugImageButton m_Buttons[3]; // OK, Cancel and the web page's
};

struct CKwDebugButtonBitmaps
{
    int m_nItem;
    int m_nFirstBitmap; // normal; active and disabled follow
};

constexpr CKwDebugButtonBitmaps kButtonBitmaps[] = {{IDOK, 1122}, {IDCANCEL, 1119}, {1109, 1125}};

// The dialog's first aCount of OK, Cancel and the web page's button drawn from their bitmaps.
void MakeImageButtons(HWND aDialog, CKwDebugDialogInput& aInput, size_t aCount)
{
    for (size_t i = 0; i < aCount; ++i)
        aInput.m_Buttons[i].Attach(aDialog, kButtonBitmaps[i].m_nItem, aInput.m_hModule,
                                   kButtonBitmaps[i].m_nFirstBitmap);
}

struct CKwDebugReportInput : CKwDebugDialogInput
{
    char m_szTitle[40] = {};
    char m_szText[200] = {};
};

// What both dialogs share: the input kept from WM_INITDIALOG and the background. The input for WM_INITDIALOG and
// WM_COMMAND, which the dialog handles; else null with aResult the answer.
CKwDebugDialogInput* SharedMessage(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam, INT_PTR& aResult)
{
    if (aMessage == WM_INITDIALOG)
        SetWindowLongPtrA(aDialog, DWLP_USER, aLParam);
    auto* input = reinterpret_cast<CKwDebugDialogInput*>(GetWindowLongPtrA(aDialog, DWLP_USER));
    aResult = FALSE;
    if (input == nullptr)
        return nullptr;
    if (aMessage == WM_INITDIALOG || aMessage == WM_COMMAND)
        return input;
    if (aMessage == WM_CTLCOLORDLG || aMessage == WM_CTLCOLORSTATIC) {
        SetBkMode(reinterpret_cast<HDC>(aWParam), TRANSPARENT);
        aResult = reinterpret_cast<INT_PTR>(input->m_hBackground);
    } else if (aMessage == WM_DRAWITEM) {
        for (const CKwDebugImageButton& button : input->m_Buttons) {
            if (button.DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam)))
                aResult = TRUE;
        }
    }
    return nullptr;
}

INT_PTR CALLBACK ReportProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    INT_PTR result = FALSE;
    auto* input = static_cast<CKwDebugReportInput*>(SharedMessage(aDialog, aMessage, aWParam, aLParam, result));
    if (input == nullptr)
        return result;
    if (aMessage == WM_INITDIALOG) {
        MakeImageButtons(aDialog, *input, 2);
        SendDlgItemMessageA(aDialog, kTitleItem, EM_LIMITTEXT, sizeof(CKwDebugReportInput::m_szTitle) - 1, 0);
        SendDlgItemMessageA(aDialog, kTextItem, EM_LIMITTEXT, sizeof(CKwDebugReportInput::m_szText) - 1, 0);
        return TRUE;
    }
    if (LOWORD(aWParam) == IDCANCEL) {
        EndDialog(aDialog, 0);
        return TRUE;
    }
    if (LOWORD(aWParam) != IDOK)
        return FALSE;
    GetDlgItemTextA(aDialog, kTitleItem, input->m_szTitle, sizeof(input->m_szTitle));
    GetDlgItemTextA(aDialog, kTextItem, input->m_szText, sizeof(input->m_szText));
    // Both texts are needed: an empty one says so and the dialog stays.
    unsigned missing = input->m_szTitle[0] == '\0' ? 1116u : input->m_szText[0] == '\0' ? 1117u : 0u;
    if (missing != 0) {
        MessageBoxA(aDialog, KwDebugText(missing), KwDebugText(1113), MB_OK | MB_ICONWARNING);
        return TRUE;
    }
    EndDialog(aDialog, IDOK);
    return TRUE;
}

// What the feedback dialog hands back on OK: the rating, its text (UTF-8) and a comment of at most 139 characters
// (ANSI code page).
struct CKwDebugFeedbackInput : CKwDebugDialogInput
{
    WORD m_wRating = 0;
    const char* m_pszRatingText = "";
    char m_szComment[140] = {};
};

struct CKwDebugRating
{
    int m_nItem;
    WORD m_wRating;
    const char* m_pszText;
};

constexpr CKwDebugRating kRatings[] = {
    {1107, 1, "很好"}, {1108, 2, "好"}, {1110, 3, "一般"}, {1111, 4, "差"}, {1112, 5, "很差"},
};
constexpr int kFeedbackDialog = 1101;
constexpr int kCommentItem = 1106;
constexpr int kWebPageItem = 1109;

// The service's page: the branding file's "click_url" when it names one, else the service's address.
void OpenWebPage(HWND aDialog)
{
    const std::string ini = KwDebugFolderOf(KwDebugResourceModulePath()) + "Custom\\custom.ini";
    char url[1024] = {};
    GetPrivateProfileStringA("Custom_Define", "click_url", "", url, sizeof(url), ini.c_str());
    const char* page = url[0] != '\0' ? url : CDebug::m_pszWebURL;
    if (page[0] == '\0') {
        KW_WARNING_TRACE("CDebug::SendFeedBack, no web page to open");
        return;
    }
    ShellExecuteA(aDialog, "open", page, nullptr, nullptr, SW_SHOWNORMAL);
}

// The dialog's icons: the branding folder's icon file when it loads, else the library's own.
void SetDialogIcons(HWND aDialog, CKwDebugDialogInput& aInput)
{
    const std::string file = KwDebugFolderOf(KwDebugResourceModulePath()) + "Custom\\MeetCore.ico";
    aInput.m_hFileIcon = static_cast<HICON>(LoadImageA(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    HICON icon =
        aInput.m_hFileIcon != nullptr ? aInput.m_hFileIcon : LoadIconA(aInput.m_hModule, MAKEINTRESOURCEA(1131));
    if (icon == nullptr)
        return;
    SendMessageA(aDialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(aDialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

INT_PTR CALLBACK FeedbackProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    INT_PTR result = FALSE;
    auto* input = static_cast<CKwDebugFeedbackInput*>(SharedMessage(aDialog, aMessage, aWParam, aLParam, result));
    if (input == nullptr)
        return result;
    if (aMessage == WM_INITDIALOG) {
        SetDialogIcons(aDialog, *input);
        MakeImageButtons(aDialog, *input, 3);
        SendDlgItemMessageA(aDialog, 1110, BM_SETCHECK, BST_CHECKED, 0);
        SendDlgItemMessageA(aDialog, kCommentItem, EM_LIMITTEXT, sizeof(CKwDebugFeedbackInput::m_szComment) - 1, 0);
        return TRUE;
    }
    switch (LOWORD(aWParam)) {
    case IDCANCEL:
        EndDialog(aDialog, 0);
        return TRUE;
    case kWebPageItem:
        OpenWebPage(aDialog);
        return TRUE;
    case IDOK:
        break;
    default:
        return FALSE;
    }
    const CKwDebugRating* chosen = &kRatings[2];
    for (const CKwDebugRating& r : kRatings) {
        if (SendDlgItemMessageA(aDialog, r.m_nItem, BM_GETCHECK, 0, 0) == BST_CHECKED)
            chosen = &r;
    }
    GetDlgItemTextA(aDialog, kCommentItem, input->m_szComment, sizeof(input->m_szComment));
    // A poor rating is only worth sending with a word on what went wrong.
    if (chosen->m_wRating > 3 && input->m_szComment[0] == '\0') {
        MessageBoxA(aDialog, KwDebugText(1114), KwDebugText(1113), MB_OK | MB_ICONWARNING);
        return TRUE;
    }
    input->m_wRating = chosen->m_wRating;
    input->m_pszRatingText = chosen->m_pszText;
    EndDialog(aDialog, IDOK);
    return TRUE;
}

// A dialog of kwcomptres, modal over the active window, with the background brush its procedure paints with.
INT_PTR RunDialog(int aTemplate, DLGPROC aProc, CKwDebugDialogInput& aInput)
{
    HMODULE module = LoadLibraryA(KwDebugResourceModulePath().c_str());
    if (module == nullptr) {
        KW_ERROR_TRACE("CDebug, no resource module for dialog " << aTemplate);
        return 0;
    }
    // The dialog's edit boxes and buttons.
    InitCommonControls();
    aInput.m_hBackground = CreateSolidBrush(kBackground);
    aInput.m_hModule = module;
    INT_PTR answer = DialogBoxParamA(module, MAKEINTRESOURCEA(aTemplate), GetActiveWindow(), aProc,
                                     reinterpret_cast<LPARAM>(&aInput));
    DeleteObject(aInput.m_hBackground);
    aInput.m_hBackground = nullptr;
    if (aInput.m_hFileIcon != nullptr) {
        DestroyIcon(aInput.m_hFileIcon);
        aInput.m_hFileIcon = nullptr;
    }
    FreeLibrary(module);
    return answer;
}

} // namespace

void CDebug::SendReportToWebService()
{
    CKwDebugReportInput input;
    if (RunDialog(kReportDialog, &ReportProc, input) == IDOK)
        SendReportTexts(input.m_szTitle, input.m_szText);
}

void CDebug::SendFeedBack()
{
    CKwDebugFeedbackInput input;
    if (RunDialog(kFeedbackDialog, &FeedbackProc, input) == IDOK) {
        if (input.m_wRating > 3)
            WriteComputerInfo(1);
        KW_INFO_TRACE("CDebug::SendFeedBack, Close OnlyOneConfHost Mutex");
        // The client can be started again at once.
        if (m_confMutex != nullptr) {
            CloseHandle(m_confMutex);
            m_confMutex = nullptr;
        }
        KW_INFO_TRACE("Start call _SendFeedBack");
        SendFeedBackUtf8(input.m_pszRatingText, input.m_szComment, input.m_wRating);
        KW_INFO_TRACE("End call _SendFeedBack");
    }
    KW_INFO_TRACE("CDebug::SendFeedBack, end");
}
