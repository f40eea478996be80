/*
 * Gives a rich edit control a cut, copy and paste menu and holds its text to one font, size,
 * colour and set of effects. The menu texts are shared by all instances and loaded when the first
 * one is constructed. A right click shows the menu and turns the choice into a clipboard message.
 * Pasting, and key releases that find a differing format, lead to ApplyDefaultFormat, which
 * restyles the whole text from the member fields.
 */
#include "CQARichEditCtrl.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "KwPlatformCodePages.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserWindows.h"
#include "QAResources.h"

namespace {

std::string g_menu[3];

// The built-in texts, kept as UTF-16 and turned into the thread's code page where the ANSI menu needs them.
const char16_t* const kBuiltIn[3] = {u"\u526A\u5207( &X )", u"\u590D\u5236( &C )", u"\u7C98\u8D34( &V )"};

// Converts in two passes: the first call measures, the second fills. The length is passed
// explicitly, so no terminator is counted, and empty or failing input gives an empty string.
std::string Ansi(const std::u16string& aText)
{
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, aText.c_str(), static_cast<int>(aText.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length > 0 ? length : 0), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, aText.c_str(), static_cast<int>(aText.size()), out.data(), length, nullptr,
                          nullptr);
    return out;
}

} // namespace

CQARichEditCtrl::CQARichEditCtrl()
{
    // A static local's initialiser runs once, so later controls reuse the loaded texts. Strings
    // 100, 101 and 102 fill entries 0, 1 and 2, with the built-in text replacing an empty one.
    static const bool loaded = [] {
        for (int i = 0; i < 3; ++i) {
            std::u16string text = QALoadString(static_cast<UINT>(100 + i));
            g_menu[i] = Ansi(text.empty() ? std::u16string(kBuiltIn[i]) : text);
        }
        return true;
    }();
    (void)loaded;
}

const std::string& CQARichEditCtrl::MenuText(int aIndex)
{
    // The index must be 0 to 2, and the entries are empty until a first control has been
    // constructed.
    return g_menu[aIndex];
}

LRESULT CQARichEditCtrl::OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    // Screen coordinates, as TrackPopupMenuEx expects; the message itself carries client
    // coordinates.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    CHARRANGE selection{};
    ::SendMessageW(m_hWnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // Equal ends mean a bare caret, which greys both cut and copy.
    const bool selected = selection.cpMin != selection.cpMax;
    const bool readOnly = (::GetWindowLongW(m_hWnd, GWL_STYLE) & ES_READONLY) != 0;
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_STRING | (selected && !readOnly ? 0u : MF_GRAYED), kCut, g_menu[0].c_str());
    ::AppendMenuA(menu, MF_STRING | (selected ? 0u : MF_GRAYED), kCopy, g_menu[1].c_str());
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    const bool paste = ::SendMessageW(m_hWnd, EM_CANPASTE, 0, 0) != 0;
    ::AppendMenuA(menu, MF_STRING | (paste ? 0u : MF_GRAYED), kPaste, g_menu[2].c_str());
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND; 0 means the
    // menu was dismissed, and no branch below matches.
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenuEx(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, cursor.x, cursor.y, ::GetParent(m_hWnd), nullptr));
    if (chosen == kCut) {
        ::SendMessageW(m_hWnd, WM_CUT, 0, 0);
    } else if (chosen == kCopy) {
        ::SendMessageW(m_hWnd, WM_COPY, 0, 0);
    } else if (chosen == kPaste) {
        ::SendMessageW(m_hWnd, WM_PASTE, 0, 0);
        // Pasted text can bring its own formatting, so the whole text is restyled.
        ApplyDefaultFormat();
    }
    ::DestroyMenu(menu);
    return 0;
}

void CQARichEditCtrl::ApplyDefaultFormat()
{
    ::SendMessageW(m_hWnd, EM_EXLIMITTEXT, 0, kLimit);
    CHARFORMATW format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_SIZE | CFM_COLOR;
    ::SendMessageW(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // EM_GETCHARFORMAT overwrites the mask with the attributes that are uniform across the
    // selection. Without setting it again, a mixed attribute would be left out of the change.
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_SIZE | CFM_COLOR;
    std::memset(format.szFaceName, 0, sizeof(format.szFaceName));
    // Copies at most one unit less than the array holds, so the zeroed buffer keeps its
    // terminator.
    const size_t face = std::min(m_strFace.size(), std::size(format.szFaceName) - 1);
    std::memcpy(format.szFaceName, m_strFace.data(), face * sizeof(char16_t));
    // Heights are in twips, 20 to a point: a size of 12 gives 240.
    format.yHeight = m_nSize * 20;
    format.crTextColor = m_crText;
    // Starting from zero with the mask bits set switches off every masked effect whose field is
    // false.
    format.dwEffects = 0;
    format.dwEffects |= m_bBold ? CFE_BOLD : 0u;
    format.dwEffects |= m_bItalic ? CFE_ITALIC : 0u;
    format.dwEffects |= m_bUnderline ? CFE_UNDERLINE : 0u;
    format.dwEffects |= m_bStrikeOut ? CFE_STRIKEOUT : 0u;
    ::SendMessageW(m_hWnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

LRESULT CQARichEditCtrl::OnKeyUp(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_bReadOnly)
        return 0;
    CHARFORMATW format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_FACE | CFM_SIZE | CFM_COLOR;
    ::SendMessageW(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    std::u16string face(format.szFaceName);
    // Folds only A to Z on both names, so "Arial" equals "ARIAL" while other letters must match
    // exactly.
    for (char16_t& c : face)
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    std::u16string own = m_strFace;
    for (char16_t& c : own)
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    const bool differs = format.yHeight != m_nSize * 20 || face != own || format.crTextColor != m_crText ||
                         ((format.dwEffects & CFE_BOLD) != 0) != (m_bBold != 0) ||
                         ((format.dwEffects & CFE_ITALIC) != 0) != (m_bItalic != 0) ||
                         ((format.dwEffects & CFE_UNDERLINE) != 0) != (m_bUnderline != 0);
    // Ctrl still held at key release suggests a shortcut such as Ctrl+V, which may have changed
    // text outside the selection just compared, so the format is applied even when nothing
    // differs.
    if ((::GetKeyState(VK_CONTROL) & 0x8000) != 0 || differs)
        ApplyDefaultFormat();
    return 0;
}
