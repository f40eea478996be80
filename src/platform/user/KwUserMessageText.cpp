// Text in messages between callers and windows of the other form: SendMessageA to a window of a ...W class, or
// SendMessageW to one of an ...A class, gets its text converted both ways, as the system does for its own
// messages (window text, edit lines, list and combo box strings, characters).
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "internal/KwUserInternal.h"
#include "KwUserWindows.h"

namespace {

// The message numbers this file converts, kept here so that the control headers own their names.
constexpr UINT kSysDeadChar = 0x0107;
constexpr UINT kEmReplaceSel = 0x00C2;
constexpr UINT kEmGetLine = 0x00C4;
constexpr UINT kEmSetPasswordChar = 0x00CC;
constexpr UINT kCbAddString = 0x0143;
constexpr UINT kCbDir = 0x0145;
constexpr UINT kCbGetLbText = 0x0148;
constexpr UINT kCbGetLbTextLen = 0x0149;
constexpr UINT kCbInsertString = 0x014A;
constexpr UINT kCbFindString = 0x014C;
constexpr UINT kCbSelectString = 0x014D;
constexpr UINT kCbFindStringExact = 0x0158;
constexpr UINT kLbAddString = 0x0180;
constexpr UINT kLbInsertString = 0x0181;
constexpr UINT kLbGetText = 0x0189;
constexpr UINT kLbGetTextLen = 0x018A;
constexpr UINT kLbSelectString = 0x018C;
constexpr UINT kLbDir = 0x018D;
constexpr UINT kLbFindString = 0x018F;
constexpr UINT kLbAddFile = 0x0196;
constexpr UINT kLbFindStringExact = 0x01A2;
constexpr DWORD kOwnerDraw = 0x0030; // LBS_ / CBS_OWNERDRAWFIXED | ...VARIABLE
constexpr DWORD kLbsHasStrings = 0x0040;
constexpr DWORD kCbsHasStrings = 0x0200;
constexpr size_t kMaxListText = 1u << 20;

enum class EKwText
{
    None,
    In, // lParam: a string
    GetText, // WM_GETTEXT: wParam the room in characters
    GetLine, // EM_GETLINE: the room in the buffer's first WORD
    GetItem, // LB_GETTEXT / CB_GETLBTEXT: room for the item, whose length ...LEN gives
    Length, // WM_GETTEXTLENGTH
    ItemLength, // LB_GETTEXTLEN / CB_GETLBTEXTLEN
    Char, // wParam: a character
};

inline EKwText KindOf(UINT aMessage, DWORD aStyle)
{
    bool lbStrings = (aStyle & kOwnerDraw) == 0 || (aStyle & kLbsHasStrings) != 0;
    bool cbStrings = (aStyle & kOwnerDraw) == 0 || (aStyle & kCbsHasStrings) != 0;
    switch (aMessage) {
    case WM_SETTEXT:
    case kEmReplaceSel:
    case kLbDir:
    case kLbAddFile:
    case kCbDir:
        return EKwText::In;
    case kLbAddString:
    case kLbInsertString:
    case kLbFindString:
    case kLbFindStringExact:
    case kLbSelectString:
        return lbStrings ? EKwText::In : EKwText::None;
    case kCbAddString:
    case kCbInsertString:
    case kCbFindString:
    case kCbFindStringExact:
    case kCbSelectString:
        return cbStrings ? EKwText::In : EKwText::None;
    case WM_GETTEXT:
        return EKwText::GetText;
    case kEmGetLine:
        return EKwText::GetLine;
    case kLbGetText:
        return lbStrings ? EKwText::GetItem : EKwText::None;
    case kCbGetLbText:
        return cbStrings ? EKwText::GetItem : EKwText::None;
    case WM_GETTEXTLENGTH:
        return EKwText::Length;
    case kLbGetTextLen:
        return lbStrings ? EKwText::ItemLength : EKwText::None;
    case kCbGetLbTextLen:
        return cbStrings ? EKwText::ItemLength : EKwText::None;
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSCHAR:
    case kSysDeadChar:
    case kEmSetPasswordChar:
        return EKwText::Char;
    default:
        return EKwText::None;
    }
}

// Text in the window's own form: UTF-16 units or ANSI bytes, both kept as 16-bit values here would lose the
// difference, so each form has its own buffer.
struct CKwForm
{
    bool m_Wide;
    std::u16string m_Units; // m_Wide
    std::string m_Bytes; // !m_Wide
    LPARAM Pointer() const
    {
        return m_Wide ? reinterpret_cast<LPARAM>(m_Units.c_str()) : reinterpret_cast<LPARAM>(m_Bytes.c_str());
    }
};

CKwForm ToForm(bool aWide, const std::u16string& aText)
{
    CKwForm f{aWide, {}, {}};
    if (aWide) {
        f.m_Units = aText;
    } else {
        f.m_Bytes = KwUserToAnsi(aText);
    }
    return f;
}

// The caller's text as UTF-16.
std::u16string FromCaller(bool aCallerWide, LPARAM aText)
{
    if (aCallerWide) {
        return std::u16string(reinterpret_cast<LPCWSTR>(aText));
    }
    return KwUserFromAnsi(reinterpret_cast<LPCSTR>(aText));
}

// Copies aText into the caller's buffer of aRoom characters (NUL-ended when aEnd); gives the characters copied.
LRESULT ToCaller(bool aCallerWide, const std::u16string& aText, LPARAM aBuffer, size_t aRoom, bool aEnd)
{
    if (aBuffer == 0 || aRoom == 0) {
        return 0;
    }
    size_t room = aEnd ? aRoom - 1 : aRoom;
    if (aCallerWide) {
        size_t n = std::min(aText.size(), room);
        auto* out = reinterpret_cast<WCHAR*>(aBuffer);
        std::memcpy(out, aText.data(), n * sizeof(WCHAR));
        if (aEnd) {
            out[n] = 0;
        }
        return static_cast<LRESULT>(n);
    }
    std::string bytes = KwUserToAnsi(aText);
    size_t n = std::min(bytes.size(), room);
    auto* out = reinterpret_cast<char*>(aBuffer);
    std::memcpy(out, bytes.data(), n);
    if (aEnd) {
        out[n] = 0;
    }
    return static_cast<LRESULT>(n);
}

// What a window wrote into a buffer of its own form, as UTF-16.
std::u16string FromWindow(bool aWide, const std::vector<char16_t>& aUnits, const std::vector<char>& aBytes,
                          LRESULT aCount)
{
    if (aCount <= 0) {
        return {};
    }
    size_t n = static_cast<size_t>(aCount);
    if (aWide) {
        return std::u16string(aUnits.data(), std::min(n, aUnits.size()));
    }
    return KwUserFromAnsi(aBytes.data(), std::min(n, aBytes.size()));
}

WPARAM ConvertChar(bool aToWide, WPARAM aChar)
{
    if (aToWide) {
        char byte = static_cast<char>(aChar & 0xFF);
        std::u16string unit = KwUserFromAnsi(&byte, 1);
        return unit.empty() ? aChar : static_cast<WPARAM>(unit[0]);
    }
    char16_t unit = static_cast<char16_t>(aChar & 0xFFFF);
    std::string bytes = KwUserToAnsi(&unit, 1);
    return bytes.empty() ? aChar : static_cast<WPARAM>(static_cast<unsigned char>(bytes[0]));
}

// Calls the message's target in its own form: a window through the queue, or a procedure directly.
using CKwTarget = std::function<LRESULT(UINT, WPARAM, LPARAM)>;

// The whole text the target holds for a length message, read in its own form.
std::u16string WholeText(const CKwTarget& aTarget, UINT aMessage, WPARAM aWParam, bool aWide)
{
    bool item = aMessage != WM_GETTEXTLENGTH;
    LRESULT length = aTarget(aMessage, aWParam, 0);
    if (length <= 0 || static_cast<size_t>(length) > kMaxListText) {
        return {};
    }
    size_t room = static_cast<size_t>(length) + 1;
    std::vector<char16_t> units(aWide ? room : 0);
    std::vector<char> bytes(aWide ? 0 : room);
    LPARAM buffer = aWide ? reinterpret_cast<LPARAM>(units.data()) : reinterpret_cast<LPARAM>(bytes.data());
    UINT get = !item ? WM_GETTEXT : aMessage == kLbGetTextLen ? kLbGetText : kCbGetLbText;
    LRESULT n = aTarget(get, item ? aWParam : static_cast<WPARAM>(room), buffer);
    return FromWindow(aWide, units, bytes, std::min<LRESULT>(n, length));
}

// A message from a caller of one form to a target of the other, its text converted both ways.
LRESULT Converted(bool aCallerWide, bool aWide, DWORD aStyle, const CKwTarget& aTarget, UINT aMessage, WPARAM aWParam,
                  LPARAM aLParam)
{
    EKwText kind = aWide == aCallerWide ? EKwText::None : KindOf(aMessage, aStyle);
    switch (kind) {
    case EKwText::None:
        return aTarget(aMessage, aWParam, aLParam);
    case EKwText::Char:
        return aTarget(aMessage, ConvertChar(aWide, aWParam), aLParam);
    case EKwText::In: {
        if (aLParam == 0) {
            return aTarget(aMessage, aWParam, aLParam);
        }
        CKwForm text = ToForm(aWide, FromCaller(aCallerWide, aLParam));
        return aTarget(aMessage, aWParam, text.Pointer());
    }
    case EKwText::GetText:
    case EKwText::GetLine: {
        if (aLParam == 0) {
            return 0;
        }
        size_t room = kind == EKwText::GetText ? static_cast<size_t>(aWParam) : *reinterpret_cast<const WORD*>(aLParam);
        if (room == 0) {
            return 0;
        }
        // The window's form needs at most as many units as the caller's characters for this code page; twice
        // the room leaves space for a form that takes more.
        size_t inner = room * 2 + 1;
        std::vector<char16_t> units(aWide ? inner : 0);
        std::vector<char> bytes(aWide ? 0 : inner);
        LPARAM buffer = aWide ? reinterpret_cast<LPARAM>(units.data()) : reinterpret_cast<LPARAM>(bytes.data());
        if (kind == EKwText::GetLine) {
            WORD max = static_cast<WORD>(std::min<size_t>(inner - 1, 0xFFFF));
            std::memcpy(reinterpret_cast<void*>(buffer), &max, sizeof max);
        }
        WPARAM wparam = kind == EKwText::GetText ? static_cast<WPARAM>(inner) : aWParam;
        LRESULT n = aTarget(aMessage, wparam, buffer);
        std::u16string text = FromWindow(aWide, units, bytes, std::min<LRESULT>(n, static_cast<LRESULT>(inner - 1)));
        return ToCaller(aCallerWide, text, aLParam, room, kind == EKwText::GetText);
    }
    case EKwText::GetItem: {
        UINT lengthMessage = aMessage == kLbGetText ? kLbGetTextLen : kCbGetLbTextLen;
        LRESULT length = aTarget(lengthMessage, aWParam, 0);
        if (length < 0) {
            return length; // LB_ERR / CB_ERR: no such item
        }
        std::u16string text = WholeText(aTarget, lengthMessage, aWParam, aWide);
        // The caller made room for the length it was given in its own form.
        return aLParam == 0 ? 0 : ToCaller(aCallerWide, text, aLParam, text.size() * 2 + 1, true);
    }
    case EKwText::Length:
    case EKwText::ItemLength: {
        LRESULT length = aTarget(aMessage, aWParam, 0);
        if (length <= 0) {
            return length;
        }
        std::u16string text = WholeText(aTarget, aMessage, aWParam, aWide);
        return static_cast<LRESULT>(aCallerWide ? text.size() : KwUserToAnsi(text).size());
    }
    }
    return 0;
}

// The form of procedures set by SetWindowLongPtrA / W; the others take their class's form.
struct CKwProcForms
{
    std::mutex m_Mutex;
    std::map<WNDPROC, bool> m_Wide;
};

CKwProcForms& ProcForms()
{
    static CKwProcForms* forms = new CKwProcForms;
    return *forms;
}

// While a procedure of the other form runs for a window, DefWindowProc answers that window in the procedure's
// form. A new SendMessage starts without it.
struct CKwFormOverride
{
    HWND m_Window = nullptr;
    bool m_Wide = false;
};
// Initial-exec: every SendMessage saves and puts back this word, and the general model costs a call each time.
thread_local CKwFormOverride t_Override __attribute__((tls_model("initial-exec")));

// Saved and put back field by field: a copy of the whole record reads 16 bytes that the last scope wrote as 8 and
// 1, and the processor stalls on every send until those stores have left.
class CKwOverrideScope
{
public:
    CKwOverrideScope(HWND aWindow, bool aWide) : m_SavedWindow(t_Override.m_Window), m_SavedWide(t_Override.m_Wide)
    {
        t_Override.m_Window = aWindow;
        t_Override.m_Wide = aWide;
    }
    ~CKwOverrideScope()
    {
        t_Override.m_Window = m_SavedWindow;
        t_Override.m_Wide = m_SavedWide;
    }
    CKwOverrideScope(const CKwOverrideScope&) = delete;
    CKwOverrideScope& operator=(const CKwOverrideScope&) = delete;

private:
    HWND m_SavedWindow;
    bool m_SavedWide;
};

// A send starts without the override of the procedure that makes it. With none set (a window of null means none,
// whatever the form) nothing is written.
class CKwFreshScope
{
public:
    CKwFreshScope() : m_SavedWindow(t_Override.m_Window)
    {
        if (m_SavedWindow != nullptr) {
            m_SavedWide = t_Override.m_Wide;
            t_Override.m_Window = nullptr;
        }
    }
    ~CKwFreshScope()
    {
        if (m_SavedWindow != nullptr) {
            t_Override.m_Window = m_SavedWindow;
            t_Override.m_Wide = m_SavedWide;
        }
    }
    CKwFreshScope(const CKwFreshScope&) = delete;
    CKwFreshScope& operator=(const CKwFreshScope&) = delete;

private:
    HWND m_SavedWindow;
    bool m_SavedWide = false;
};

} // namespace

bool KwUserTextWide(const CKwWindow& aWindow)
{
    if (t_Override.m_Window != nullptr && t_Override.m_Window == KwUserHandle(aWindow)) {
        return t_Override.m_Wide;
    }
    return aWindow.m_Unicode;
}

void KwUserSetProcForm(HWND aWindow, WNDPROC aProc, bool aWide)
{
    if (aProc == nullptr || aProc == &DefWindowProcA || aProc == &DefWindowProcW) {
        // DefWindowProc answers in the window's form whichever way it was named.
    } else {
        CKwProcForms& forms = ProcForms();
        std::lock_guard<std::mutex> lock(forms.m_Mutex);
        forms.m_Wide[aProc] = aWide;
    }
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (wnd) {
        std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
        wnd->m_Unicode = aWide;
    }
}

LRESULT KwUserCallProcAs(bool aCallerWide, WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aProc == nullptr) {
        return 0;
    }
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    bool known = false;
    bool wide = aCallerWide;
    {
        CKwProcForms& forms = ProcForms();
        std::lock_guard<std::mutex> lock(forms.m_Mutex);
        auto it = forms.m_Wide.find(aProc);
        if (it != forms.m_Wide.end()) {
            known = true;
            wide = it->second;
        }
    }
    DWORD style = 0;
    if (wnd) {
        std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
        style = wnd->m_Style;
        if (!known && wnd->m_Class && wnd->m_Class->m_Class.lpfnWndProc == aProc) {
            // The class's procedure takes the form the window was made with (a control made by CreateWindowExW
            // keeps UTF-16 though its class is an A one).
            known = true;
            auto it = wnd->m_Props.find(kKwCreatedFormProp);
            wide = it != wnd->m_Props.end() ? it->second == reinterpret_cast<HANDLE>(static_cast<uintptr_t>(1))
                                            : wnd->m_Class->m_Unicode;
        }
    }
    // The procedure's DefWindowProc answers in the form the procedure takes (the caller's for one not known).
    CKwOverrideScope scope(aWindow, wide);
    if (!known || wide == aCallerWide) {
        return aProc(aWindow, aMessage, aWParam, aLParam);
    }
    return Converted(
        aCallerWide, wide, style, [&](UINT aMsg, WPARAM aW, LPARAM aL) { return aProc(aWindow, aMsg, aW, aL); },
        aMessage, aWParam, aLParam);
}

bool KwUserWindowIsWide(HWND aWindow, DWORD* aStyle)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return false;
    }
    std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
    if (aStyle != nullptr) {
        *aStyle = wnd->m_Style;
    }
    return wnd->m_Unicode;
}

namespace {

// A send that carries text, or that is made while an override is set.
__attribute__((noinline)) LRESULT SendWithScope(bool aCallerWide, HWND aWindow, UINT aMessage, WPARAM aWParam,
                                                LPARAM aLParam)
{
    CKwFreshScope fresh;
    DWORD style = 0;
    if (KindOf(aMessage, 0) == EKwText::None || !KwUserFind(aWindow)) {
        return KwPlatformSendRaw(aWindow, aMessage, aWParam, aLParam);
    }
    bool wide = KwUserWindowIsWide(aWindow, &style);
    return Converted(
        aCallerWide, wide, style,
        [&](UINT aMsg, WPARAM aW, LPARAM aL) { return KwPlatformSendRaw(aWindow, aMsg, aW, aL); }, aMessage, aWParam,
        aLParam);
}

} // namespace

LRESULT KwUserSendAs(bool aCallerWide, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // Most messages carry no text: they go as they are, without a look at the window; with no override to clear
    // the send is the last thing done.
    if (KindOf(aMessage, 0) == EKwText::None && t_Override.m_Window == nullptr) {
        return KwPlatformSendRaw(aWindow, aMessage, aWParam, aLParam);
    }
    return SendWithScope(aCallerWide, aWindow, aMessage, aWParam, aLParam);
}

BOOL KwUserPostAs(bool aCallerWide, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (KindOf(aMessage, 0) == EKwText::Char && aWindow != nullptr && KwUserFind(aWindow)) {
        bool wide = KwUserWindowIsWide(aWindow, nullptr);
        if (wide != aCallerWide) {
            aWParam = ConvertChar(wide, aWParam);
        }
    }
    return KwPlatformPostRaw(aWindow, aMessage, aWParam, aLParam);
}
