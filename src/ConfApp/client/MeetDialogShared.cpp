#include "MeetDialogShared.h"

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "ConfManagers.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserWindows.h"
#include "UString.h"

#include <cerrno>
#include <cstdlib>
#include <string>

LRESULT OnCtlColorStatic(HDC aDc, COLORREF aBack)
{
    ::SetBkColor(aDc, aBack);
    return reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
}

LRESULT OnEraseBkgndFill(CConfManage* aManage, HWND aWindow, HDC aDc)
{
    RECT client{};
    ::GetClientRect(aWindow, &client);
    ::FillRect(aDc, &client, aManage->m_hBrushLight);
    return 0;
}

BOOL InitDialogBmpButton(HWND aDialog, CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed)
{
    HWND button = ::GetDlgItem(aDialog, aId);
    if (button == nullptr || !aButton.SubclassWindow(button)) {
        return FALSE;
    }
    aButton.SetBitmaps(aNormal, aPressed, aPressed);
    return TRUE;
}

BOOL InitDialogBmpButtonSized(HWND aDialog, CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed,
                              UINT aDisabled)
{
    if (!InitDialogBmpButton(aDialog, aButton, aId, aNormal, aPressed)) {
        return FALSE;
    }
    aButton.SetBmpDisable(aDisabled);
    ::SetWindowPos(aButton.m_hWnd, nullptr, 0, 0, kMeetButtonWidth, kMeetButtonHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void DrawControlFrame(HWND aDialog, HDC aDc, int aId, COLORREF aColor)
{
    HWND control = ::GetDlgItem(aDialog, aId);
    RECT r{};
    if (control == nullptr || !::GetWindowRect(control, &r)) {
        return;
    }
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::ScreenToClient(aDialog, &corners[0]);
    ::ScreenToClient(aDialog, &corners[1]);
    HBRUSH brush = ::CreateSolidBrush(aColor);
    const RECT lines[4] = {
        {corners[0].x, corners[0].y, corners[1].x, corners[0].y + 1},
        {corners[0].x, corners[0].y, corners[0].x + 1, corners[1].y},
        {corners[0].x, corners[1].y - 1, corners[1].x, corners[1].y},
        {corners[1].x - 1, corners[0].y, corners[1].x, corners[1].y},
    };
    for (const RECT& line : lines) {
        ::FillRect(aDc, &line, brush);
    }
    ::DeleteObject(brush);
}

void StdStringToUString(const CKwString& aText, CUString& aOut)
{
    // Decoded byte by byte: the string's buffer need not be aligned for UTF-16 units.
    std::u16string wide(aText.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(static_cast<BYTE>(aText[2 * i]) | (static_cast<BYTE>(aText[2 * i + 1]) << 8));
    }
    CUString text(wide.c_str(), static_cast<int>(wide.size()));
    aOut = text;
}

CKwString UStringToStdString(const WCHAR* aText)
{
    CKwString bytes;
    for (const WCHAR* p = aText; p != nullptr && *p != 0; ++p) {
        bytes.push_back(static_cast<char>(*p & 0xFF));
        bytes.push_back(static_cast<char>((*p >> 8) & 0xFF));
    }
    return bytes;
}

void InitCheckList(HWND aList, int aWidth)
{
    if (aList == nullptr) {
        return;
    }
    const LONG_PTR style = ::GetWindowLongPtrW(aList, GWL_STYLE);
    ::SetWindowLongPtrW(aList, GWL_STYLE, (style & ~LONG_PTR{LVS_TYPEMASK}) | LVS_REPORT | LVS_NOCOLUMNHEADER);
    ::SendMessageW(aList, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u""));
    column.cx = aWidth;
    ::SendMessageW(aList, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

std::vector<DWORD> CheckedItemData(HWND aList)
{
    constexpr UINT kChecked = 2; // the checked state image
    std::vector<DWORD> data;
    if (aList == nullptr) {
        return data;
    }
    const auto count = static_cast<int>(::SendMessageW(aList, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto state =
            static_cast<UINT>(::SendMessageW(aList, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK));
        if ((state & LVIS_STATEIMAGEMASK) >> 12 != kChecked) {
            continue;
        }
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        if (::SendMessageW(aList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
            data.push_back(static_cast<DWORD>(item.lParam));
        }
    }
    return data;
}

int ReadLimitField(HWND aField)
{
    char text[11] = "";
    ::GetWindowTextA(aField, text, sizeof(text));
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value < 0 || value > 0x7FFFFFFFL) {
        return 0;
    }
    return static_cast<int>(value);
}

void GuardLimitField(HWND aField, int& aLastValid)
{
    const int value = ReadLimitField(aField);
    if (value >= 1 && value <= kSubConfMaxLimit) {
        aLastValid = value;
        return;
    }
    ::SetWindowTextA(aField, std::to_string(aLastValid).c_str());
    ::SendMessageW(aField, EM_SETSEL, 0, -1);
    ::SendMessageW(aField, EM_SCROLLCARET, 0, 0);
}

const CSubConfInfo* FindOwnSubConf(const CConfManage* aManage)
{
    if (aManage == nullptr || aManage->m_pMainConf == nullptr) {
        return nullptr;
    }
    return aManage->m_pMainConf->m_SubConfList.FindById(aManage->m_OwnSubConf.m_SubConf.m_ConfInfo.m_confID);
}
