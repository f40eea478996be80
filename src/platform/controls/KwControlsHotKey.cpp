// "msctls_hotkey32": the key a person presses with its modifiers, shown as its name.
#include "KwControlsHotKey.h"

#include "KwGdiDraw.h"
#include "KwGdiText.h"
#include "KwControlsStandard.h"
#include "KwUserDialogs.h"
#include "KwUserSystem.h"
#include "internal/KwControlsInternal.h"

namespace KwControlsHotKey {
namespace {

// The key taken and the modifiers being held are kept apart, so that holding Ctrl changes what is
// shown while HKM_GETHOTKEY still gives the last key taken.
class CKwHotKeyField : public CKwCtlState
{
public:
    WORD m_Key = 0; // low byte the virtual key, high byte the HOTKEYF_ flags
    BYTE m_Held = 0; // the modifiers down while no key is taken yet
};

std::u16string KeyName(UINT aKey)
{
    // The virtual keys of digits and capital letters equal their character codes, so the code
    // itself is the name.
    if ((aKey >= '0' && aKey <= '9') || (aKey >= 'A' && aKey <= 'Z'))
        return std::u16string(1, static_cast<char16_t>(aKey));
    // Covers F1 to F24: VK_F1 + 11 gives 11 + 1 = 12, thus "F12".
    if (aKey >= VK_F1 && aKey <= VK_F1 + 23) {
        std::string number = "F" + std::to_string(aKey - VK_F1 + 1);
        return KwCtlAnsiToWide(number.c_str(), number.size());
    }
    if (aKey >= VK_NUMPAD0 && aKey <= VK_NUMPAD0 + 9)
        return u"Num " + std::u16string(1, static_cast<char16_t>(u'0' + (aKey - VK_NUMPAD0)));
    switch (aKey) {
    case VK_SPACE:
        return u"Space";
    case VK_PRIOR:
        return u"Page Up";
    case VK_NEXT:
        return u"Page Down";
    case VK_END:
        return u"End";
    case VK_HOME:
        return u"Home";
    case VK_LEFT:
        return u"Left";
    case VK_UP:
        return u"Up";
    case VK_RIGHT:
        return u"Right";
    case VK_DOWN:
        return u"Down";
    case VK_INSERT:
        return u"Insert";
    case VK_DELETE:
        return u"Delete";
    case VK_PAUSE:
        return u"Pause";
    case VK_OEM_PLUS:
        return u"=";
    case VK_OEM_MINUS:
        return u"-";
    case VK_OEM_COMMA:
        return u",";
    case VK_OEM_PERIOD:
        return u".";
    // A key without a name here is still stored and returned as usual; just its text is "?".
    default:
        return u"?";
    }
}

// The high bit of GetKeyState means that the key is down; the low bit is the toggle state and has
// to be masked off.
BYTE HeldModifiers()
{
    BYTE flags = 0;
    if ((GetKeyState(VK_SHIFT) & 0x8000) != 0)
        flags |= HOTKEYF_SHIFT;
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0)
        flags |= HOTKEYF_CONTROL;
    if ((GetKeyState(VK_MENU) & 0x8000) != 0)
        flags |= HOTKEYF_ALT;
    return flags;
}

// The order is fixed, whichever key went down first. Each part ends in " + ", so a key name can
// follow directly, and modifiers held alone show as "Ctrl + Shift + ".
std::u16string Modifiers(BYTE aFlags)
{
    std::u16string text;
    if ((aFlags & HOTKEYF_CONTROL) != 0)
        text += u"Ctrl + ";
    if ((aFlags & HOTKEYF_SHIFT) != 0)
        text += u"Shift + ";
    if ((aFlags & HOTKEYF_ALT) != 0)
        text += u"Alt + ";
    return text;
}

void Paint(CKwHotKeyField& aState, HWND aWindow, HDC aDc)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    bool enabled = IsWindowEnabled(aWindow) != FALSE;
    KwCtlFill(aDc, client, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    // While modifiers are held before a key, they are what the field shows.
    std::u16string text = aState.m_Held == 0 ? KwPlatformHotKeyText(aState.m_Key) : Modifiers(aState.m_Held);
    HGDIOBJ old = KwCtlSelectFont(aState, aDc);
    SetBkMode(aDc, TRANSPARENT);
    SetTextColor(aDc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT line = client;
    line.left += 2;
    DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &line,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(aDc, old);
}

// The parent is told last, so that a handler of EN_CHANGE asking with HKM_GETHOTKEY gets the new
// key. Pressing the same combination again sends nothing.
void Take(CKwHotKeyField& aState, HWND aWindow, WORD aKey)
{
    bool changed = aState.m_Key != aKey;
    aState.m_Key = aKey;
    InvalidateRect(aWindow, nullptr, TRUE);
    if (changed)
        KwCtlCommand(aWindow, EN_CHANGE);
}

bool IsModifier(UINT aKey)
{
    return aKey == VK_SHIFT || aKey == VK_CONTROL || aKey == VK_MENU;
}

LRESULT Handle(CKwHotKeyField& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(aState, aWindow, aDc); });
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so a separate erase would just add flicker.
        return 1;
    case WM_GETDLGCODE:
        // Without these codes a dialog would use keys such as the arrows, Enter and Escape for
        // itself.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_LBUTTONDOWN:
        SetFocus(aWindow);
        return 0;
    case WM_KEYDOWN:
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN. Returning 0 keeps them from DefWindowProcW,
    // which would, for example, close the window on Alt + F4 instead of letting it be taken.
    case WM_SYSKEYDOWN: {
        UINT key = static_cast<UINT>(aWParam);
        BYTE held = HeldModifiers();
        if (IsModifier(key)) {
            aState.m_Held = held;
            InvalidateRect(aWindow, nullptr, TRUE);
            return 0;
        }
        // Back space, Delete or Space alone empty the field (Tab stays the dialog's).
        if (key == VK_TAB)
            return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        // With a modifier held these are keys like the others: Ctrl + Delete is stored, Delete
        // alone empties the field.
        if (held == 0 && (key == VK_BACK || key == VK_DELETE || key == VK_SPACE)) {
            aState.m_Held = 0;
            Take(aState, aWindow, 0);
            return 0;
        }
        // The modifiers are still down at this point, but m_Held has to be 0 or Paint would go on
        // showing them instead of the key just taken.
        aState.m_Held = 0;
        // Ctrl + Shift + A gives 0x41 in the low byte and 0x02 | 0x01 = 0x03 in the high byte,
        // thus 0x0341.
        Take(aState, aWindow, MAKEWORD(key, held));
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Letting go of one of two modifiers shows the one left; after the last, m_Held is 0 and
        // the stored key is shown again. Once a key has been taken m_Held is already 0, and the
        // releases that follow change nothing.
        if (IsModifier(static_cast<UINT>(aWParam)) && aState.m_Held != 0) {
            aState.m_Held = HeldModifiers();
            InvalidateRect(aWindow, nullptr, TRUE);
        }
        return 0;
    // The key was dealt with when it went down, so its character is swallowed; DefWindowProcW
    // would look for a menu letter on WM_SYSCHAR.
    case WM_CHAR:
    case WM_SYSCHAR:
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        InvalidateRect(aWindow, nullptr, TRUE);
        return 0;
    // Set without Take, so a key set by the program sends no EN_CHANGE.
    case HKM_SETHOTKEY:
        aState.m_Key = static_cast<WORD>(aWParam);
        aState.m_Held = 0;
        InvalidateRect(aWindow, nullptr, TRUE);
        return 0;
    case HKM_GETHOTKEY:
        return aState.m_Key;
    case HKM_SETRULES:
        return 0;
    default:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

} // namespace
} // namespace KwControlsHotKey

std::u16string KwPlatformHotKeyText(WORD aHotKey)
{
    using namespace KwControlsHotKey;
    // A word without a key is "None" even when its high byte has modifiers.
    if (LOBYTE(aHotKey) == 0)
        return u"None";
    return Modifiers(HIBYTE(aHotKey)) + KeyName(LOBYTE(aHotKey));
}

void KwCtlRegisterHotKey()
{
    using namespace KwControlsHotKey;
    KwCtlRegisterClass(HOTKEY_CLASSA, &KwCtlProc<CKwHotKeyField, Handle>, 0, IDC_IBEAM);
}
