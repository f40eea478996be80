// The rich edit classes (KwControlsRichEdit.h) over the edit control's model.
#include <algorithm>
#include <cstring>

#include "KwControlsEditInternal.h"
#include "KwControlsRichEdit.h"
#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwUserClipboard.h"

namespace {

class CKwRichEdit : public CKwEdit
{
public:
    CKwRichEdit() { m_Limit = 32767; }
    ~CKwRichEdit() override
    {
        if (m_OwnFont != nullptr) {
            DeleteObject(m_OwnFont);
        }
        if (m_Brush != nullptr) {
            DeleteObject(m_Brush);
        }
    }
    DWORD m_EventMask = ENM_NONE;
    // The one format: effects, height in twips, colour, face.
    DWORD m_Effects = CFE_AUTOCOLOR;
    LONG m_Height = 165; // 8.25 points, as the system's default
    COLORREF m_Colour = 0;
    std::u16string m_Face = u"MS Sans Serif";
    BYTE m_CharSet = 0;
    COLORREF m_Back = 0;
    bool m_SysBack = true;
    HFONT m_OwnFont = nullptr;
    HBRUSH m_Brush = nullptr;

    bool NotifiesChange() const override { return (m_EventMask & ENM_CHANGE) != 0; }
    bool NotifiesUpdate() const override { return (m_EventMask & ENM_UPDATE) != 0; }
    const char16_t* LineBreak() const override { return u"\r"; }
    HBRUSH Background(HWND aWindow, HDC aDc, UINT) override
    {
        SetTextColor(aDc, (m_Effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : m_Colour);
        if (!IsWindowEnabled(aWindow)) {
            SetTextColor(aDc, GetSysColor(COLOR_GRAYTEXT));
        }
        if (m_SysBack) {
            return GetSysColorBrush(COLOR_WINDOW);
        }
        if (m_Brush == nullptr) {
            m_Brush = CreateSolidBrush(m_Back);
        }
        return m_Brush;
    }
};

// CR LF and lone LF become the control's lone CR.
std::u16string ToInside(const std::u16string& aText)
{
    std::u16string out;
    for (size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == u'\r' && i + 1 < aText.size() && aText[i + 1] == u'\n') {
            out.push_back(u'\r');
            ++i;
        } else if (aText[i] == u'\n') {
            out.push_back(u'\r');
        } else {
            out.push_back(aText[i]);
        }
    }
    return out;
}

std::u16string ToOutside(const std::u16string& aText)
{
    std::u16string out;
    for (char16_t c : aText) {
        out.push_back(c);
        if (c == u'\r') {
            out.push_back(u'\n');
        }
    }
    return out;
}

void MakeFont(CKwRichEdit& aState, HWND aWindow)
{
    LOGFONTW lf{};
    lf.lfHeight = -std::max<LONG>(1, (aState.m_Height * 96 + 720) / 1440);
    lf.lfWeight = (aState.m_Effects & CFE_BOLD) ? 700 : 400;
    lf.lfItalic = (aState.m_Effects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (aState.m_Effects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (aState.m_Effects & CFE_STRIKEOUT) ? 1 : 0;
    lf.lfCharSet = aState.m_CharSet;
    size_t n = std::min<size_t>(aState.m_Face.size(), 31);
    std::memcpy(lf.lfFaceName, aState.m_Face.data(), n * sizeof(char16_t));
    HFONT font = CreateFontIndirectW(&lf);
    if (aState.m_OwnFont != nullptr) {
        DeleteObject(aState.m_OwnFont);
    }
    aState.m_OwnFont = font;
    aState.m_Font = font;
    InvalidateRect(aWindow, nullptr, FALSE);
}

void ReadFormat(CKwRichEdit& aState, HWND aWindow, LPARAM aLParam)
{
    if (aLParam == 0) {
        return;
    }
    DWORD mask = 0;
    DWORD effects = 0;
    LONG height = 0;
    COLORREF colour = 0;
    BYTE charSet = 0;
    std::u16string face;
    if (aState.m_Unicode) {
        const auto* cf = reinterpret_cast<const CHARFORMATW*>(aLParam);
        mask = cf->dwMask;
        effects = cf->dwEffects;
        height = cf->yHeight;
        colour = cf->crTextColor;
        charSet = cf->bCharSet;
        const auto* name = reinterpret_cast<const char16_t*>(cf->szFaceName);
        face.assign(name,
                    std::char_traits<char16_t>::length(name) > 31 ? 31 : std::char_traits<char16_t>::length(name));
    } else {
        const auto* cf = reinterpret_cast<const CHARFORMATA*>(aLParam);
        mask = cf->dwMask;
        effects = cf->dwEffects;
        height = cf->yHeight;
        colour = cf->crTextColor;
        charSet = cf->bCharSet;
        face = KwCtlAnsiToWide(cf->szFaceName, strnlen(cf->szFaceName, 31));
    }
    const DWORD flags[] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED};
    for (DWORD flag : flags) {
        if (mask & flag) {
            aState.m_Effects = (aState.m_Effects & ~flag) | (effects & flag);
        }
    }
    if (mask & CFM_COLOR) {
        aState.m_Effects = (aState.m_Effects & ~CFE_AUTOCOLOR) | (effects & CFE_AUTOCOLOR);
        aState.m_Colour = colour;
    }
    if ((mask & CFM_SIZE) && height > 0) {
        aState.m_Height = height;
    }
    if ((mask & CFM_FACE) && !face.empty()) {
        aState.m_Face = face;
    }
    if (mask & CFM_CHARSET) {
        aState.m_CharSet = charSet;
    }
    MakeFont(aState, aWindow);
}

void WriteFormat(const CKwRichEdit& aState, LPARAM aLParam)
{
    if (aLParam == 0) {
        return;
    }
    DWORD mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE | CFM_COLOR |
                 CFM_FACE | CFM_CHARSET | CFM_OFFSET;
    if (aState.m_Unicode) {
        auto* cf = reinterpret_cast<CHARFORMATW*>(aLParam);
        cf->dwMask = mask;
        cf->dwEffects = aState.m_Effects;
        cf->yHeight = aState.m_Height;
        cf->yOffset = 0;
        cf->crTextColor = aState.m_Colour;
        cf->bCharSet = aState.m_CharSet;
        cf->bPitchAndFamily = 0;
        std::memset(cf->szFaceName, 0, sizeof(cf->szFaceName));
        std::memcpy(cf->szFaceName, aState.m_Face.data(), std::min<size_t>(aState.m_Face.size(), 31) * 2);
        if (cf->cbSize >= sizeof(CHARFORMAT2W)) {
            auto* cf2 = reinterpret_cast<CHARFORMAT2W*>(aLParam);
            cf2->wWeight = (aState.m_Effects & CFE_BOLD) ? 700 : 400;
        }
    } else {
        auto* cf = reinterpret_cast<CHARFORMATA*>(aLParam);
        cf->dwMask = mask;
        cf->dwEffects = aState.m_Effects;
        cf->yHeight = aState.m_Height;
        cf->yOffset = 0;
        cf->crTextColor = aState.m_Colour;
        cf->bCharSet = aState.m_CharSet;
        cf->bPitchAndFamily = 0;
        std::string face = KwCtlWideToAnsi(aState.m_Face);
        std::memset(cf->szFaceName, 0, sizeof(cf->szFaceName));
        std::memcpy(cf->szFaceName, face.data(), std::min<size_t>(face.size(), 31));
    }
}

LRESULT Handle(CKwRichEdit* aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aState == nullptr) {
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
    CKwRichEdit& s = *aState;
    switch (aMessage) {
    case WM_CREATE: {
        LRESULT result = KwCtlEditHandle(aState, aWindow, aMessage, aWParam, aLParam);
        s.m_Text = ToInside(s.m_Text);
        MakeFont(s, aWindow);
        return result;
    }
    case WM_SETFONT:
        return 0; // the character format decides the font
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (GetWindowLongW(aWindow, GWL_STYLE) & ES_MULTILINE) {
            code |= DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETTEXT: {
        std::u16string text = ToInside(KwCtlReadText(s, aLParam));
        if (s.m_Unicode) {
            return KwCtlEditHandle(aState, aWindow, aMessage, aWParam, reinterpret_cast<LPARAM>(text.c_str()));
        }
        std::string ansi = KwCtlWideToAnsi(text);
        return KwCtlEditHandle(aState, aWindow, aMessage, aWParam, reinterpret_cast<LPARAM>(ansi.c_str()));
    }
    case WM_GETTEXT:
        return KwCtlWriteText(s, ToOutside(s.m_Text), aLParam, static_cast<long>(aWParam));
    case WM_GETTEXTLENGTH:
        return KwCtlTextLength(s, ToOutside(s.m_Text));
    case EM_REPLACESEL:
        KwCtlEditReplace(s, aWindow, ToInside(KwCtlReadText(s, aLParam)), aWParam != 0, true);
        return 0;
    case EM_EXLIMITTEXT:
        s.m_Limit = aLParam == 0 ? 65536 : static_cast<size_t>(aLParam);
        return 0;
    case EM_LIMITTEXT:
        s.m_Limit = aWParam == 0 ? 65536 : static_cast<size_t>(aWParam);
        return 0;
    case EM_EXGETSEL: {
        auto* range = reinterpret_cast<CHARRANGE*>(aLParam);
        if (range != nullptr) {
            range->cpMin = static_cast<LONG>(s.SelStart());
            range->cpMax = static_cast<LONG>(s.SelEnd());
        }
        return 0;
    }
    case EM_EXSETSEL: {
        const auto* range = reinterpret_cast<const CHARRANGE*>(aLParam);
        if (range == nullptr) {
            return 0;
        }
        KwCtlEditSetSel(s, aWindow, range->cpMin, range->cpMax);
        return static_cast<LRESULT>(s.SelEnd());
    }
    case EM_GETCHARFORMAT:
        WriteFormat(s, aLParam);
        return static_cast<LRESULT>(CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE |
                                    CFM_COLOR | CFM_FACE | CFM_CHARSET | CFM_OFFSET);
    case EM_SETCHARFORMAT:
        if (aLParam == 0) {
            return 0;
        }
        if (aWParam == SCF_DEFAULT || (aWParam & (SCF_SELECTION | SCF_WORD | SCF_ALL))) {
            ReadFormat(s, aWindow, aLParam);
            return 1;
        }
        return 0;
    case EM_SETEVENTMASK: {
        DWORD old = s.m_EventMask;
        s.m_EventMask = static_cast<DWORD>(aLParam);
        return old;
    }
    case EM_GETEVENTMASK:
        return s.m_EventMask;
    case EM_HIDESELECTION:
        s.m_HideSelection = aWParam != 0;
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case EM_CANPASTE:
        if (GetWindowLongW(aWindow, GWL_STYLE) & ES_READONLY) {
            return FALSE;
        }
        if (aWParam == 0) {
            return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
        }
        return (aWParam == CF_TEXT || aWParam == CF_UNICODETEXT)
                   ? IsClipboardFormatAvailable(static_cast<UINT>(aWParam))
                   : FALSE;
    case EM_SETBKGNDCOLOR: {
        COLORREF old = s.m_SysBack ? GetSysColor(COLOR_WINDOW) : s.m_Back;
        s.m_SysBack = aWParam != 0;
        s.m_Back = static_cast<COLORREF>(aLParam);
        if (s.m_Brush != nullptr) {
            DeleteObject(s.m_Brush);
            s.m_Brush = nullptr;
        }
        InvalidateRect(aWindow, nullptr, FALSE);
        return old;
    }
    case EM_GETTEXTRANGE: {
        auto* range = reinterpret_cast<TEXTRANGEW*>(aLParam);
        if (range == nullptr || range->lpstrText == nullptr) {
            return 0;
        }
        size_t from = std::min<size_t>(static_cast<size_t>(std::max<LONG>(0, range->chrg.cpMin)), s.m_Text.size());
        size_t to = range->chrg.cpMax < 0 ? s.m_Text.size()
                                          : std::min<size_t>(static_cast<size_t>(range->chrg.cpMax), s.m_Text.size());
        std::u16string part = to > from ? s.m_Text.substr(from, to - from) : std::u16string();
        return KwCtlWriteText(s, part, reinterpret_cast<LPARAM>(range->lpstrText), -1);
    }
    case EM_GETTEXTLENGTHEX: {
        const auto* how = reinterpret_cast<const GETTEXTLENGTHEX*>(aWParam);
        bool crlf = how != nullptr && (how->flags & GTL_USECRLF);
        return static_cast<LRESULT>(crlf ? ToOutside(s.m_Text).size() : s.m_Text.size());
    }
    case WM_KEYDOWN:
        // The clipboard and undo keys work on the key, as the system's rich edit has them; their control characters
        // do nothing afterwards, so a subclass that takes the key takes its whole effect.
        if (GetKeyState(VK_CONTROL) < 0) {
            if (aWParam == 'A') {
                KwCtlEditSetSel(s, aWindow, 0, -1);
                return 0;
            }
            UINT command = aWParam == 'C'   ? WM_COPY
                           : aWParam == 'V' ? WM_PASTE
                           : aWParam == 'X' ? WM_CUT
                           : aWParam == 'Z' ? WM_UNDO
                                            : 0u;
            if (command != 0) {
                SendMessageW(aWindow, command, 0, 0);
                return 0;
            }
        }
        if (aWParam == VK_RETURN) {
            // The rich edit breaks the line on the key itself, so a subclass that takes the key keeps the line whole;
            // the CR or LF character that follows is not inserted again.
            DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
            if ((style & ES_MULTILINE) && (style & ES_WANTRETURN) && !(style & ES_READONLY)) {
                KwCtlEditReplace(s, aWindow, s.LineBreak(), true, true);
            }
            return 0;
        }
        return KwCtlEditHandle(aState, aWindow, aMessage, aWParam, aLParam);
    case WM_CHAR:
        if (aWParam == u'\r' || aWParam == u'\n' || aWParam == 0x01 || aWParam == 0x03 || aWParam == 0x16 ||
            aWParam == 0x18 || aWParam == 0x1A) {
            return 0;
        }
        return KwCtlEditHandle(aState, aWindow, aMessage, aWParam, aLParam);
    case WM_PASTE: {
        LRESULT result = KwCtlEditHandle(aState, aWindow, aMessage, aWParam, aLParam);
        s.m_Text = ToInside(s.m_Text);
        return result;
    }
    default:
        return KwCtlEditHandle(aState, aWindow, aMessage, aWParam, aLParam);
    }
}

LRESULT CALLBACK RichEditProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwCtlDispatch<CKwRichEdit>(aWindow, aMessage, aWParam, aLParam, Handle);
}

} // namespace

void KwCtlRegisterRichEdit()
{
    // The W class makes UTF-16 windows whichever call creates them; the others follow the call.
    WNDCLASSW wide{};
    wide.style = CS_DBLCLKS;
    wide.lpfnWndProc = &RichEditProc;
    wide.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wide.lpszClassName = reinterpret_cast<LPCWSTR>(RICHEDIT_CLASSW);
    RegisterClassW(&wide);
    for (const char* name : {RICHEDIT_CLASSA, RICHEDIT_CLASS10A}) {
        WNDCLASSA cls{};
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = &RichEditProc;
        cls.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
        cls.lpszClassName = name;
        RegisterClassA(&cls);
    }
}
