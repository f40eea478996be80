#include "CURichEditCtrl.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "KwControlsStandard.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformDebug.h"
#include "KwUserClipboard.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserResources.h"
#include "UNTrackPopupMenu.h"
#include "internal/UNModule.h"

namespace {

constexpr UINT kCut = 0xE123;
constexpr UINT kCopy = 0xE122;
constexpr UINT kPaste = 0xE125;

// The menu's labels, shared by every box of the process: strings 100 to 102 of the resource library, else these.
struct CULabels
{
    std::u16string m_Cut;
    std::u16string m_Copy;
    std::u16string m_Paste;
};

CULabels& Labels()
{
    static CULabels labels;
    return labels;
}

void LoadLabel(std::u16string& aLabel, UINT aId, const char16_t* aFallback)
{
    if (!aLabel.empty()) {
        return;
    }
    WCHAR buffer[260] = {};
    int n = LoadStringW(UNGetResourceInstance(), aId, buffer, 260);
    aLabel = n > 0 ? std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n)) : aFallback;
}

size_t WideLength(const WCHAR* aText)
{
    size_t n = 0;
    while (aText[n] != 0) {
        ++n;
    }
    return n;
}

WCHAR* WideCopy(const WCHAR* aText)
{
    size_t n = aText != nullptr ? WideLength(aText) : 0;
    auto* copy = new WCHAR[n + 1];
    std::copy(aText, aText + n, copy);
    copy[n] = 0;
    return copy;
}

bool SameFace(const WCHAR* aA, const WCHAR* aB)
{
    auto lower = [](WCHAR c) { return (c >= 'A' && c <= 'Z') ? static_cast<WCHAR>(c - 'A' + 'a') : c; };
    for (;; ++aA, ++aB) {
        if (lower(*aA) != lower(*aB)) {
            return false;
        }
        if (*aA == 0) {
            return true;
        }
    }
}

// "wideuilib, " and the formatted text and a line feed to the debugger output, 1023 characters at most.
void DebugLine(const char* aFormat, ...)
{
    char line[1024];
    int used = std::snprintf(line, sizeof(line), "wideuilib, ");
    va_list args;
    va_start(args, aFormat);
    std::vsnprintf(line + used, sizeof(line) - static_cast<size_t>(used), aFormat, args);
    va_end(args);
    size_t n = std::char_traits<char>::length(line);
    if (n + 1 < sizeof(line)) {
        line[n] = '\n';
        line[n + 1] = 0;
    }
    OutputDebugStringA(line);
}

} // namespace

CWndClassInfo& CURichEditCtrl::GetWndClassInfo()
{
    static CWndClassInfo wc = {{sizeof(WNDCLASSEXW), 0, StartWindowProc, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                nullptr, reinterpret_cast<LPCWSTR>(u"CURichEditCtrl"), nullptr},
                               reinterpret_cast<LPCWSTR>(RICHEDIT_CLASSW),
                               StartWindowProc,
                               nullptr,
                               TRUE,
                               0,
                               {}};
    return wc;
}

CURichEditCtrl::CURichEditCtrl() : m_pFontName(WideCopy(reinterpret_cast<const WCHAR*>(u"Arial")))
{
    CULabels& labels = Labels();
    LoadLabel(labels.m_Cut, 100, u"剪切( &X )");
    LoadLabel(labels.m_Copy, 101, u"复制( &C )");
    LoadLabel(labels.m_Paste, 102, u"粘贴( &V )");
}

CURichEditCtrl::CURichEditCtrl(const CURichEditCtrl& aOther)
    : CWindowImpl<CURichEditCtrl, CWindow, CControlWinTraits>(), m_crTextColor(aOther.m_crTextColor),
      m_pFontName(WideCopy(aOther.m_pFontName)), m_nFontSize(aOther.m_nFontSize), m_bBold(aOther.m_bBold),
      m_bItalic(aOther.m_bItalic), m_bUnderline(aOther.m_bUnderline), m_bStrikeOut(aOther.m_bStrikeOut),
      m_bCustomFormat(aOther.m_bCustomFormat), m_lTextLimit(aOther.m_lTextLimit)
{}

CURichEditCtrl& CURichEditCtrl::operator=(const CURichEditCtrl& aOther)
{
    if (this != &aOther) {
        WCHAR* name = WideCopy(aOther.m_pFontName);
        delete[] m_pFontName;
        m_pFontName = name;
        m_crTextColor = aOther.m_crTextColor;
        m_nFontSize = aOther.m_nFontSize;
        m_bBold = aOther.m_bBold;
        m_bItalic = aOther.m_bItalic;
        m_bUnderline = aOther.m_bUnderline;
        m_bStrikeOut = aOther.m_bStrikeOut;
        m_bCustomFormat = aOther.m_bCustomFormat;
        m_lTextLimit = aOther.m_lTextLimit;
    }
    return *this;
}

CURichEditCtrl::~CURichEditCtrl()
{
    delete[] m_pFontName;
}

HWND CURichEditCtrl::Create(HWND aParent, RECT aRect, LPCWSTR aName, DWORD aStyle, DWORD aExStyle, UINT_PTR aId,
                            LPVOID aParam)
{
    return CWindowImpl<CURichEditCtrl, CWindow, CControlWinTraits>::Create(aParent, aRect, aName, aStyle, aExStyle, aId,
                                                                           aParam);
}

LRESULT CURichEditCtrl::OnKeyDown(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    bool control = GetKeyState(VK_CONTROL) < 0;
    if (control && aWParam == 'C') {
        SendMessage(WM_COPY);
        return 0;
    }
    if (control && aWParam == 'V') {
        if (!IsReadOnly()) {
            SendMessage(WM_PASTE);
        }
        return 0;
    }
    if (control && aWParam == 'X') {
        SendMessage(WM_CUT);
        return 0;
    }
    bool consumed = false;
    if (aWParam == VK_RETURN) {
        if (control) {
            SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"")); // the control breaks the line
        } else {
            GETTEXTLENGTHEX how{GTL_DEFAULT | GTL_NUMCHARS, 1200};
            auto length = static_cast<LONG>(SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
            SendMessage(EM_HIDESELECTION, TRUE, 0);
            CHARRANGE end{length, length};
            SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
            SendMessage(EM_HIDESELECTION, FALSE, 0);
            SendMessage(EM_SCROLLCARET);
            ::PostMessageW(GetParent(), UWM_RICHEDIT_ENTER, 0, 0);
            consumed = true;
        }
    }
    if (!m_bCustomFormat && (control || IsApply())) {
        Apply();
    }
    aHandled = consumed ? TRUE : FALSE;
    return 0;
}

LRESULT CURichEditCtrl::OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    POINT at{};
    GetCursorPos(&at);
    CHARRANGE selection{};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    bool selected = selection.cpMin != selection.cpMax;
    CULabels& labels = Labels();
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (!IsReadOnly() && selected ? MF_ENABLED : MF_GRAYED), kCut,
                reinterpret_cast<LPCWSTR>(labels.m_Cut.c_str()));
    AppendMenuW(menu, MF_STRING | (selected ? MF_ENABLED : MF_GRAYED), kCopy,
                reinterpret_cast<LPCWSTR>(labels.m_Copy.c_str()));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (SendMessage(EM_CANPASTE, 0, 0) ? MF_ENABLED : MF_GRAYED), kPaste,
                reinterpret_cast<LPCWSTR>(labels.m_Paste.c_str()));
    HWND parent = GetParent();
    CURichEditMenuItem extra{};
    ::SendMessageW(parent, UWM_RICHEDIT_MENU_ADD, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&extra));
    extra.m_szText[259] = 0; // the parent's text ends inside the record
    if (extra.m_nID != 0) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, extra.m_nFlags, extra.m_nID, extra.m_szText);
    }
    int command = UNTrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, parent, nullptr);
    if (command == static_cast<int>(kCut)) {
        SendMessage(WM_CUT);
    } else if (command == static_cast<int>(kCopy)) {
        SendMessage(WM_COPY);
    } else if (command == static_cast<int>(kPaste)) {
        SendMessage(WM_PASTE);
    } else if (command != 0 && extra.m_nID != 0 && command == static_cast<int>(extra.m_nID)) {
        ::SendMessageW(parent, UWM_RICHEDIT_MENU_CHOSEN, reinterpret_cast<WPARAM>(m_hWnd),
                       reinterpret_cast<LPARAM>(&extra));
    }
    DestroyMenu(menu);
    return 0;
}

LRESULT CURichEditCtrl::OnPaste(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!OpenClipboard(m_hWnd)) {
        return 0;
    }
    if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        auto* text = static_cast<const WCHAR*>(GlobalLock(data));
        if (text != nullptr) {
            auto length = static_cast<long>(WideLength(text));
            if (m_lTextLimit > 0) {
                CHARRANGE selection{};
                SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
                long old = GetWindowTextLength() - (selection.cpMax - selection.cpMin);
                long room = std::max(m_lTextLimit - old, 0L);
                long count = std::min(length, room);
                DebugLine("OnPaste, MaxChar: %d, OldLen: %d, Limit: %d, StrLen: %d, Lenght: %d",
                          static_cast<int>(m_lTextLimit), static_cast<int>(old), static_cast<int>(room),
                          static_cast<int>(length), static_cast<int>(count));
                if (count > 0) {
                    std::u16string part(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(count));
                    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(part.c_str()));
                }
            } else {
                SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
            }
            GlobalUnlock(data);
        }
    } else if (IsClipboardFormatAvailable(CF_TEXT)) {
        HANDLE data = GetClipboardData(CF_TEXT);
        auto* text = static_cast<const char*>(GlobalLock(data));
        if (text != nullptr) {
            int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
            std::u16string wide(static_cast<size_t>(std::max(n, 1)), u'\0');
            MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(wide.data()), n);
            SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return 0;
}

void CURichEditCtrl::SetColor(COLORREF aColor)
{
    m_crTextColor = aColor;
}

void CURichEditCtrl::SetFontName(LPCWSTR aName)
{
    WCHAR* name = WideCopy(aName);
    delete[] m_pFontName;
    m_pFontName = name;
}

void CURichEditCtrl::SetFontSize(UINT aPoints)
{
    m_nFontSize = aPoints;
}

void CURichEditCtrl::SetFontB(int aBold)
{
    m_bBold = aBold;
}

void CURichEditCtrl::SetFontI(int aItalic)
{
    m_bItalic = aItalic;
}

void CURichEditCtrl::SetFontU(int aUnderline)
{
    m_bUnderline = aUnderline;
}

void CURichEditCtrl::SetFontS(int aStrikeOut)
{
    m_bStrikeOut = aStrikeOut;
}

void CURichEditCtrl::SetCustomFormat(int aCustom)
{
    m_bCustomFormat = aCustom;
}

void CURichEditCtrl::LimitText(long aLimit)
{
    m_lTextLimit = aLimit;
    SendMessage(EM_EXLIMITTEXT, 0, aLimit);
}

void CURichEditCtrl::Apply()
{
    CHARFORMATW format{};
    format.cbSize = sizeof(format);
    SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    size_t n = std::min<size_t>(WideLength(m_pFontName), 31);
    std::copy(m_pFontName, m_pFontName + n, format.szFaceName);
    format.szFaceName[n] = 0;
    format.yHeight = static_cast<LONG>(m_nFontSize * 20);
    format.crTextColor = m_crTextColor;
    format.dwEffects &= ~(CFE_AUTOCOLOR | CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
    format.dwEffects |= (m_bBold ? CFE_BOLD : 0) | (m_bItalic ? CFE_ITALIC : 0) | (m_bUnderline ? CFE_UNDERLINE : 0) |
                        (m_bStrikeOut ? CFE_STRIKEOUT : 0);
    SendMessage(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

void CURichEditCtrl::EraseLeftTopInLine(HDC aDc, COLORREF aColor)
{
    RECT r{};
    GetWindowRect(&r);
    int w = r.right - r.left;
    int h = r.bottom - r.top;
    HBRUSH brush = CreateSolidBrush(aColor);
    RECT strips[4] = {{1, 1, w, 2}, {1, 1, 2, h}, {w - 2, 1, w - 1, h}, {1, h - 2, w - 1, h - 1}};
    for (const RECT& strip : strips) {
        FillRect(aDc, &strip, brush);
    }
    DeleteObject(brush);
}

BOOL CURichEditCtrl::IsReadOnly()
{
    return (GetStyle() & ES_READONLY) != 0 ? TRUE : FALSE;
}

BOOL CURichEditCtrl::IsApply()
{
    CHARFORMATW format{};
    format.cbSize = sizeof(format);
    SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    bool differs = format.yHeight != static_cast<LONG>(m_nFontSize * 20) || !SameFace(format.szFaceName, m_pFontName) ||
                   format.crTextColor != m_crTextColor || ((format.dwEffects & CFE_BOLD) != 0) != (m_bBold != 0) ||
                   ((format.dwEffects & CFE_ITALIC) != 0) != (m_bItalic != 0) ||
                   ((format.dwEffects & CFE_UNDERLINE) != 0) != (m_bUnderline != 0);
    return differs ? TRUE : FALSE;
}
