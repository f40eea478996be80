/*
 * Takes over Enter, the clipboard keys, the right-click menu and WM_PASTE of a rich edit and
 * leaves other messages to the control. The keys and the menu both end in WM_CUT, WM_COPY or
 * WM_PASTE, and OnPaste replaces the control's own paste. The face, size, colour and effect
 * setters only store values; ApplyFormat sends them to the control, and OnKeyDown calls it when
 * the format has drifted. The menu labels are loaded by the first object constructed and shared by
 * the later ones without a lock.
 */
#include "CClipboardEdit.h"

#include <strings.h>

#include <algorithm>

#include "KwMeetCtlResources.h"
#include "KwPlatformCodePages.h"
#include "KwUserClipboard.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserResources.h"

namespace {

struct CMenuLabels
{
    bool m_bLoaded = false;
    std::string m_Cut;
    std::string m_Copy;
    std::string m_Paste;
};

// The static inside the function is built on the first call, so it does not depend on the order in
// which other files' globals are initialised.
CMenuLabels& Labels()
{
    static CMenuLabels labels;
    return labels;
}

// LoadStringA returns 0 for a missing string, which selects the fallback just as a missing module
// does. Longer strings are cut to fit the 260 bytes.
std::string LoadLabel(UINT aId, const char* aFallback)
{
    char text[260] = "";
    HINSTANCE module = KwMeetCtlResourceModule();
    if (module != nullptr && LoadStringA(module, aId, text, sizeof(text)) > 0) {
        return text;
    }
    return aFallback;
}

// An item whose ANSI text is read in the process's ANSI code page, as the system's ANSI menu functions read it (the
// built-in labels need 936 to show as Chinese).
void AppendAnsi(HMENU aMenu, UINT aFlags, UINT aId, const char* aText)
{
    if (aText == nullptr || (aFlags & MF_SEPARATOR) != 0) {
        ::AppendMenuA(aMenu, aFlags, aId, aText);
        return;
    }
    // The length -1 makes the count include the terminator: "Copy" gives 5. A failed conversion
    // gives 0, and the minimum of one unit then leaves an empty, terminated text.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, aText, -1, nullptr, 0);
    std::u16string wide(static_cast<size_t>(std::max(n, 1)), u'\0');
    ::MultiByteToWideChar(CP_ACP, 0, aText, -1, reinterpret_cast<LPWSTR>(wide.data()), n);
    ::AppendMenuW(aMenu, aFlags, aId, reinterpret_cast<LPCWSTR>(wide.c_str()));
}

} // namespace

CClipboardEdit::CClipboardEdit()
{
    CMenuLabels& labels = Labels();
    if (!labels.m_bLoaded) {
        // Set whatever the loads give, so a fallback label stays for the life of the process.
        labels.m_bLoaded = true;
        // The built-in labels are GBK bytes: the menu is built with the ANSI functions.
        labels.m_Cut = LoadLabel(100, "\xBC\xF4\xC7\xD0( &X )");
        // 101 is the frame's title in the same module: "copy" has 103, or the item would read as the title.
        labels.m_Copy = LoadLabel(103, "\xB8\xB4\xD6\xC6( &C )");
        labels.m_Paste = LoadLabel(102, "\xD5\xB3\xCC\xF9( &V )");
    }
}

// This and the other two label getters return an empty string until the first CClipboardEdit has
// been constructed.
const std::string& CClipboardEdit::CutLabel()
{
    return Labels().m_Cut;
}

const std::string& CClipboardEdit::CopyLabel()
{
    return Labels().m_Copy;
}

const std::string& CClipboardEdit::PasteLabel()
{
    return Labels().m_Paste;
}

void CClipboardEdit::SetEffects(BOOL aBold, BOOL aItalic, BOOL aUnderline, BOOL aStrikeOut)
{
    m_bBold = aBold;
    m_bItalic = aItalic;
    m_bUnderline = aUnderline;
    m_bStrikeOut = aStrikeOut;
}

void CClipboardEdit::SetLimitText(long aLimit)
{
    m_lLimit = aLimit;
    // Without a window only the number is stored, so call this after subclassing for the control
    // to receive the limit.
    if (IsWindow()) {
        SendMessage(EM_EXLIMITTEXT, 0, aLimit);
    }
}

void CClipboardEdit::ApplyFormat()
{
    CHARFORMATA format{};
    format.cbSize = sizeof(format);
    // The control takes only the fields named in this mask.
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR | CFM_FACE;
    // A longer face name is cut, which leaves room for the terminator.
    const size_t n = std::min(m_strFace.size(), sizeof(format.szFaceName) - 1);
    std::copy_n(m_strFace.data(), n, format.szFaceName);
    format.szFaceName[n] = 0;
    // The rich edit measures height in twips, twenty to a point: 12 points become 240.
    format.yHeight = m_nSize * 20;
    format.crTextColor = m_TextColor;
    format.dwEffects = (m_bBold ? CFE_BOLD : 0) | (m_bItalic ? CFE_ITALIC : 0) | (m_bUnderline ? CFE_UNDERLINE : 0) |
                       (m_bStrikeOut ? CFE_STRIKEOUT : 0);
    ::SendMessageA(m_hWnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

BOOL CClipboardEdit::IsReadOnly() const
{
    return (::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & ES_READONLY) != 0 ? TRUE : FALSE;
}

// Asks the control for the format of the selection, or of the insertion point when nothing is
// selected, and compares it with the stored values. Face names are compared without regard to
// case.
BOOL CClipboardEdit::FormatDiffers()
{
    CHARFORMATA format{};
    format.cbSize = sizeof(format);
    ::SendMessageA(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    const bool differs = format.yHeight != m_nSize * 20 || strcasecmp(format.szFaceName, m_strFace.c_str()) != 0 ||
                         format.crTextColor != m_TextColor || ((format.dwEffects & CFE_BOLD) != 0) != (m_bBold != 0) ||
                         ((format.dwEffects & CFE_ITALIC) != 0) != (m_bItalic != 0) ||
                         ((format.dwEffects & CFE_UNDERLINE) != 0) != (m_bUnderline != 0);
    return differs ? TRUE : FALSE;
}

LRESULT CClipboardEdit::OnKeyDown(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    // The high bit of the key state means "held down", which makes the value negative.
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    if (control && (aWParam == 'C' || aWParam == 'X' || aWParam == 'V')) {
        if (aWParam == 'C') {
            SendMessage(WM_COPY);
        } else if (aWParam == 'X') {
            SendMessage(WM_CUT);
        } else if (!IsReadOnly()) {
            // OnPaste inserts without looking at the style, so Ctrl+V is stopped here for a
            // read-only edit.
            SendMessage(WM_PASTE);
        }
        // The message map presets aHandled to TRUE, so the control never sees these keys and
        // cannot carry them out a second time.
        return 0;
    }
    // From here on the control also processes the key, unless a branch below sets this back to
    // TRUE.
    aHandled = FALSE;
    if (aWParam == VK_RETURN) {
        if (control) {
            // The rich edit breaks the line in place of the selection.
            ::SendMessageA(m_hWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        } else {
            GETTEXTLENGTHEX how{GTL_DEFAULT | GTL_NUMCHARS, CP_ACP};
            const auto length =
                static_cast<LONG>(::SendMessageA(m_hWnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
            // Hiding the selection while the caret jumps to the end avoids a visible flicker.
            SendMessage(EM_HIDESELECTION, TRUE, 0);
            CHARRANGE end{length, length};
            SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
            SendMessage(EM_HIDESELECTION, FALSE, 0);
            SendMessage(EM_SCROLLCARET);
            ::PostMessageA(GetParent(), KW_CLIPEDIT_ENTER, 0, 0);
            // Marking the key as handled keeps the control from adding a line break. The notice is
            // posted, not sent, so the parent acts on it after this handler has returned.
            aHandled = TRUE;
        }
    }
    // With Ctrl down the format is sent again without comparing; otherwise only when it differs.
    if (!m_bKeepFormat && (control || FormatDiffers())) {
        ApplyFormat();
    }
    return 0;
}

LRESULT CClipboardEdit::OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    POINT at{};
    ::GetCursorPos(&at);
    CHARRANGE selection{};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // Equal ends mean a bare caret, with nothing to cut or copy.
    const bool selected = selection.cpMin != selection.cpMax;
    const CMenuLabels& labels = Labels();
    HMENU menu = ::CreatePopupMenu();
    AppendAnsi(menu, MF_STRING | (!IsReadOnly() && selected ? MF_ENABLED : MF_GRAYED), kCut, labels.m_Cut.c_str());
    AppendAnsi(menu, MF_STRING | (selected ? MF_ENABLED : MF_GRAYED), kCopy, labels.m_Copy.c_str());
    AppendAnsi(menu, MF_SEPARATOR, 0, nullptr);
    // The control is asked about CF_TEXT because that is the one format OnPaste reads.
    AppendAnsi(menu, MF_STRING | (SendMessage(EM_CANPASTE, CF_TEXT, 0) ? MF_ENABLED : MF_GRAYED), kPaste,
               labels.m_Paste.c_str());
    HWND parent = GetParent();
    // Starts zeroed, so a parent that ignores the message leaves the command 0 and no item is
    // added.
    CClipboardEditMenuItem extra{};
    ::SendMessageA(parent, KW_CLIPEDIT_MENU_ADD, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&extra));
    extra.m_szText[sizeof(extra.m_szText) - 1] = 0; // the parent's text ends inside the record
    if (extra.m_nID != 0) {
        AppendAnsi(menu, MF_SEPARATOR, 0, nullptr);
        AppendAnsi(menu, extra.m_nFlags, extra.m_nID, extra.m_szText);
    }
    // TPM_RETURNCMD makes the call return the chosen command instead of sending WM_COMMAND; 0
    // means that the menu was dismissed. The built-in commands are tested first, so the parent's
    // item needs an ID other than kCut, kCopy and kPaste.
    const UINT command =
        static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, parent, nullptr));
    if (command == kCut) {
        SendMessage(WM_CUT);
    } else if (command == kCopy) {
        SendMessage(WM_COPY);
    } else if (command == kPaste) {
        SendMessage(WM_PASTE);
    } else if (command != 0 && command == extra.m_nID) {
        ::SendMessageA(parent, KW_CLIPEDIT_MENU_CHOSEN, reinterpret_cast<WPARAM>(m_hWnd),
                       reinterpret_cast<LPARAM>(&extra));
    }
    ::DestroyMenu(menu);
    return 0;
}

LRESULT CClipboardEdit::OnPaste(UINT, WPARAM, LPARAM, BOOL&)
{
    // Opening fails while another window holds the clipboard; the paste then does nothing.
    if (!::OpenClipboard(m_hWnd)) {
        return 0;
    }
    // The handle still belongs to the clipboard: it is locked for reading and unlocked, never
    // freed, and must not be used after CloseClipboard.
    HANDLE data = ::IsClipboardFormatAvailable(CF_TEXT) ? ::GetClipboardData(CF_TEXT) : nullptr;
    const auto* text = data != nullptr ? static_cast<const char*>(::GlobalLock(data)) : nullptr;
    if (text != nullptr) {
        ::SendMessageA(m_hWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return 0;
}
