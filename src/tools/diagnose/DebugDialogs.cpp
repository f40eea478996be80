// The report dialog and what its OK sends.
#include <cstring>

#include "Debug.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "internal/DebugText.h"

namespace {

constexpr int kReportDialog = 1100;
constexpr int kTitleItem = 1105;
constexpr int kTextItem = 1106;
constexpr COLORREF kBackground = RGB(0xE0, 0xE8, 0xF3);

// What the report dialog hands back on OK (ANSI code page): at most 39 and 199 characters.
struct CKwDebugReportInput
{
    char m_szTitle[40];
    char m_szText[200];
    HBRUSH m_hBackground;
};

// The light background behind the dialog and its labels.
bool PaintBackground(UINT aMessage, WPARAM aWParam, HBRUSH aBrush, INT_PTR& aResult)
{
    if (aMessage == WM_CTLCOLORDLG || aMessage == WM_CTLCOLORSTATIC) {
        SetBkMode(reinterpret_cast<HDC>(aWParam), TRANSPARENT);
        aResult = reinterpret_cast<INT_PTR>(aBrush);
        return true;
    }
    return false;
}

INT_PTR CALLBACK ReportProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_INITDIALOG) {
        SetWindowLongPtrA(aDialog, DWLP_USER, aLParam);
        SendDlgItemMessageA(aDialog, kTitleItem, EM_LIMITTEXT, sizeof(CKwDebugReportInput::m_szTitle) - 1, 0);
        SendDlgItemMessageA(aDialog, kTextItem, EM_LIMITTEXT, sizeof(CKwDebugReportInput::m_szText) - 1, 0);
        return TRUE;
    }
    auto* input = reinterpret_cast<CKwDebugReportInput*>(GetWindowLongPtrA(aDialog, DWLP_USER));
    if (input == nullptr)
        return FALSE;
    INT_PTR result = 0;
    if (PaintBackground(aMessage, aWParam, input->m_hBackground, result))
        return result;
    if (aMessage != WM_COMMAND)
        return FALSE;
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

} // namespace

void CDebug::SendReportToWebService()
{
    HMODULE module = LoadLibraryA(KwDebugResourceModulePath().c_str());
    if (module == nullptr) {
        KW_ERROR_TRACE("CDebug::SendReportToWebService, no resource module");
        return;
    }
    // The dialog's edit boxes and buttons.
    InitCommonControls();
    CKwDebugReportInput input = {};
    input.m_hBackground = CreateSolidBrush(kBackground);
    INT_PTR answer = DialogBoxParamA(module, MAKEINTRESOURCEA(kReportDialog), GetActiveWindow(), &ReportProc,
                                     reinterpret_cast<LPARAM>(&input));
    DeleteObject(input.m_hBackground);
    FreeLibrary(module);
    if (answer != IDOK)
        return;
    SendReportTexts(input.m_szTitle, input.m_szText);
}
