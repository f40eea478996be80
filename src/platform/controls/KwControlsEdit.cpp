// "EDIT": single-line and multi-line text with a selection, a limit, read-only and number-only input, password
// characters, undo of the last change, the clipboard, and EN_UPDATE / EN_CHANGE / EN_MAXTEXT to the parent.
#include <algorithm>
#include <cstring>
#include <vector>

#include "internal/KwControlsEditInternal.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserClipboard.h"
#include "KwUserSystem.h"

namespace KwControlsEdit {
namespace {

DWORD StyleOf(HWND aWindow)
{
    return static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
}

void Redraw(HWND aWindow)
{
    InvalidateRect(aWindow, nullptr, FALSE);
}

// The kept window text follows the control's, so that other threads read it as it is.
void SyncWindowText(CKwEdit& aState, HWND aWindow)
{
    if (aState.m_Unicode) {
        DefWindowProcW(aWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(aState.m_Text.c_str()));
    } else {
        std::string ansi = KwCtlWideToAnsi(aState.m_Text);
        DefWindowProcW(aWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi.c_str()));
    }
}

void Changed(CKwEdit& aState, HWND aWindow)
{
    SyncWindowText(aState, aWindow);
    Redraw(aWindow);
    if (aState.NotifiesUpdate()) {
        KwCtlCommand(aWindow, EN_UPDATE);
    }
    if (aState.NotifiesChange()) {
        KwCtlCommand(aWindow, EN_CHANGE);
    }
}

std::u16string Shown(const CKwEdit& aState, const std::u16string& aText)
{
    return aState.m_Password != 0 ? std::u16string(aText.size(), aState.m_Password) : aText;
}

int ExtentOf(HDC aDc, const std::u16string& aText)
{
    SIZE size{};
    GetTextExtentPoint32W(aDc, reinterpret_cast<LPCWSTR>(aText.c_str()), static_cast<int>(aText.size()), &size);
    return size.cx;
}

} // namespace
} // namespace KwControlsEdit

int CKwEdit::TextWidth(HDC aDc, size_t aFrom, size_t aTo)
{
    using namespace KwControlsEdit;
    aFrom = std::min(aFrom, m_Text.size());
    aTo = std::clamp(aTo, aFrom, m_Text.size());
    return ExtentOf(aDc, Shown(*this, m_Text.substr(aFrom, aTo - aFrom)));
}

int CKwEdit::LineHeight(HDC aDc, size_t, size_t)
{
    TEXTMETRICW tm{};
    GetTextMetricsW(aDc, &tm);
    return tm.tmHeight;
}

namespace KwControlsEdit {
namespace {

// Single line: the first visible character moves so that the caret is inside the client area.
void ScrollToCaret(CKwEdit& aState, HWND aWindow)
{
    DWORD style = StyleOf(aWindow);
    if ((style & ES_MULTILINE) || (style & (ES_CENTER | ES_RIGHT))) {
        aState.m_FirstVisible = 0;
        return;
    }
    RECT client{};
    GetClientRect(aWindow, &client);
    int room = std::max<int>(1, client.right - client.left - aState.m_LeftMargin - aState.m_RightMargin);
    if (aState.m_Caret < aState.m_FirstVisible) {
        aState.m_FirstVisible = aState.m_Caret;
        return;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = KwCtlSelectFont(aState, dc);
    while (aState.m_FirstVisible < aState.m_Caret &&
           aState.TextWidth(dc, aState.m_FirstVisible, aState.m_Caret) > room) {
        ++aState.m_FirstVisible;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
}

void KeepUndo(CKwEdit& aState)
{
    aState.m_UndoText = aState.m_Text;
    aState.m_UndoAnchor = aState.m_Anchor;
    aState.m_UndoCaret = aState.m_Caret;
    aState.m_CanUndo = true;
}

// Typed text as the style lets it in: digits only with ES_NUMBER, case folded, no line breaks on one line.
bool Filter(HWND aWindow, std::u16string& aText)
{
    DWORD style = StyleOf(aWindow);
    std::u16string out;
    for (char16_t c : aText) {
        if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) {
            return false;
        }
        if (style & ES_UPPERCASE) {
            c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
        } else if (style & ES_LOWERCASE) {
            c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        }
        out.push_back(c);
    }
    aText = out;
    return true;
}

std::u16string Selected(const CKwEdit& aState)
{
    return aState.m_Text.substr(aState.SelStart(), aState.SelEnd() - aState.SelStart());
}

void CopyToClipboard(const CKwEdit& aState, HWND aWindow)
{
    std::u16string text = Selected(aState);
    if (text.empty() || aState.m_Password != 0 || !OpenClipboard(aWindow)) {
        return;
    }
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (memory != nullptr) {
        auto* out = static_cast<char16_t*>(GlobalLock(memory));
        std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
}

std::u16string FromClipboard(HWND aWindow)
{
    std::u16string text;
    if (!OpenClipboard(aWindow)) {
        return text;
    }
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data != nullptr) {
        const auto* in = static_cast<const char16_t*>(GlobalLock(data));
        if (in != nullptr) {
            size_t room = GlobalSize(data) / sizeof(char16_t);
            size_t n = 0;
            while (n < room && in[n] != 0) {
                ++n;
            }
            text.assign(in, n);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool ReadOnly(HWND aWindow)
{
    return (StyleOf(aWindow) & ES_READONLY) != 0;
}

// Lines of a multi-line text: the index of each line's first character.
std::vector<size_t> LineStarts(const CKwEdit& aState)
{
    std::vector<size_t> starts{0};
    std::u16string br = aState.LineBreak();
    for (size_t at = aState.m_Text.find(br); at != std::u16string::npos; at = aState.m_Text.find(br, at + br.size())) {
        starts.push_back(at + br.size());
    }
    return starts;
}

size_t LineOf(const CKwEdit& aState, size_t aChar)
{
    std::vector<size_t> starts = LineStarts(aState);
    size_t line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= aChar) {
        ++line;
    }
    return line;
}

size_t LineLength(const CKwEdit& aState, size_t aLine)
{
    std::vector<size_t> starts = LineStarts(aState);
    if (aLine >= starts.size()) {
        return 0;
    }
    size_t end = aLine + 1 < starts.size() ? starts[aLine + 1] - std::u16string(aState.LineBreak()).size()
                                           : aState.m_Text.size();
    return end - starts[aLine];
}

// The first line at or below a client y of a multi-line text, and its top.
size_t LineAtY(CKwEdit& aState, HDC aDc, int aY, int& aTop)
{
    std::vector<size_t> starts = LineStarts(aState);
    aTop = 0;
    size_t line = 0;
    for (; line + 1 < starts.size(); ++line) {
        int height = aState.LineHeight(aDc, starts[line], starts[line] + LineLength(aState, line));
        if (aY < aTop + height) {
            break;
        }
        aTop += height;
    }
    return line;
}

// The top of a line of a multi-line text.
int LineTop(CKwEdit& aState, HDC aDc, size_t aLine)
{
    std::vector<size_t> starts = LineStarts(aState);
    int top = 0;
    for (size_t line = 0; line < aLine && line < starts.size(); ++line) {
        top += aState.LineHeight(aDc, starts[line], starts[line] + LineLength(aState, line));
    }
    return top;
}

// The character nearest to a client point.
size_t CharFromPoint(CKwEdit& aState, HWND aWindow, int aX, int aY)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = KwCtlSelectFont(aState, dc);
    size_t first = std::min(aState.m_FirstVisible, aState.m_Text.size());
    size_t count = aState.m_Text.size() - first;
    if (StyleOf(aWindow) & ES_MULTILINE) {
        int top = 0;
        size_t line = LineAtY(aState, dc, aY, top);
        first = LineStarts(aState)[line];
        count = LineLength(aState, line);
    }
    size_t best = 0;
    int x = aX - aState.m_LeftMargin;
    int before = 0;
    for (size_t n = 1; n <= count; ++n) {
        int after = aState.TextWidth(dc, first, first + n);
        if (x >= (before + after) / 2) {
            best = n;
        }
        before = after;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return first + best;
}

void Paint(CKwEdit& aState, HWND aWindow, HDC aDc)
{
    DWORD style = StyleOf(aWindow);
    bool enabled = IsWindowEnabled(aWindow) != FALSE;
    RECT client{};
    GetClientRect(aWindow, &client);
    UINT message = (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HBRUSH brush = aState.Background(aWindow, aDc, message);
    FillRect(aDc, &client, brush);
    if (!enabled) {
        SetTextColor(aDc, GetSysColor(COLOR_GRAYTEXT));
    }
    HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
    TEXTMETRICW tm{};
    GetTextMetricsW(aDc, &tm);
    SetBkMode(aDc, TRANSPARENT);
    bool showSelection = (aState.m_Focus || (style & ES_NOHIDESEL)) && !aState.m_HideSelection;
    std::vector<size_t> starts = (style & ES_MULTILINE) ? LineStarts(aState) : std::vector<size_t>{0};
    COLORREF textColour = GetTextColor(aDc);
    for (size_t line = 0; line < starts.size(); ++line) {
        size_t begin = (style & ES_MULTILINE) ? starts[line] : aState.m_FirstVisible;
        size_t end = (style & ES_MULTILINE) ? begin + LineLength(aState, line) : aState.m_Text.size();
        begin = std::min(begin, aState.m_Text.size());
        std::u16string shown = Shown(aState, aState.m_Text.substr(begin, end - begin));
        int y = client.top + static_cast<int>(line) * tm.tmHeight;
        if (!(style & ES_MULTILINE)) {
            y = client.top + std::max<int>(0, (client.bottom - client.top - tm.tmHeight) / 2);
            if (style & ES_MULTILINE) {
                y = client.top;
            }
        }
        int width = ExtentOf(aDc, shown);
        int x = client.left + aState.m_LeftMargin;
        if ((style & ES_RIGHT) == ES_RIGHT) {
            x = client.right - aState.m_RightMargin - width;
        } else if (style & ES_CENTER) {
            x = client.left + (client.right - client.left - width) / 2;
        }
        // Text before, in and after the selection.
        size_t selFrom = std::clamp(aState.SelStart(), begin, end) - begin;
        size_t selTo = std::clamp(aState.SelEnd(), begin, end) - begin;
        if (!showSelection) {
            selFrom = selTo = 0;
        }
        SetTextColor(aDc, textColour);
        TextOutW(aDc, x, y, reinterpret_cast<LPCWSTR>(shown.c_str()), static_cast<int>(selFrom));
        int selX = x + ExtentOf(aDc, shown.substr(0, selFrom));
        if (selTo > selFrom) {
            std::u16string part = shown.substr(selFrom, selTo - selFrom);
            int w = ExtentOf(aDc, part);
            KwCtlFill(aDc, RECT{selX, y, selX + w, y + tm.tmHeight}, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(aDc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOutW(aDc, selX, y, reinterpret_cast<LPCWSTR>(part.c_str()), static_cast<int>(part.size()));
            SetTextColor(aDc, textColour);
        }
        int restX = x + ExtentOf(aDc, shown.substr(0, selTo));
        std::u16string rest = shown.substr(selTo);
        TextOutW(aDc, restX, y, reinterpret_cast<LPCWSTR>(rest.c_str()), static_cast<int>(rest.size()));
        // The caret: a one-point line before its character while the control has the focus.
        if (aState.m_Focus && aState.m_Caret >= begin && aState.m_Caret <= end &&
            (line + 1 == starts.size() || aState.m_Caret < starts[line + 1])) {
            int cx = x + ExtentOf(aDc, shown.substr(0, aState.m_Caret - begin));
            KwCtlFill(aDc, RECT{cx, y, cx + 1, y + tm.tmHeight}, GetSysColor(COLOR_WINDOWTEXT));
        }
    }
    SelectObject(aDc, oldFont);
}

void MoveCaret(CKwEdit& aState, HWND aWindow, size_t aTo, bool aExtend)
{
    aState.m_Caret = std::min(aTo, aState.m_Text.size());
    if (!aExtend) {
        aState.m_Anchor = aState.m_Caret;
    }
    ScrollToCaret(aState, aWindow);
    Redraw(aWindow);
}

void OnKeyDown(CKwEdit& aState, HWND aWindow, WPARAM aKey)
{
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    size_t caret = aState.m_Caret;
    switch (aKey) {
    case VK_LEFT:
        if (!shift && aState.m_Anchor != aState.m_Caret) {
            MoveCaret(aState, aWindow, aState.SelStart(), false);
        } else {
            MoveCaret(aState, aWindow, caret > 0 ? caret - 1 : 0, shift);
        }
        break;
    case VK_RIGHT:
        if (!shift && aState.m_Anchor != aState.m_Caret) {
            MoveCaret(aState, aWindow, aState.SelEnd(), false);
        } else {
            MoveCaret(aState, aWindow, caret + 1, shift);
        }
        break;
    case VK_HOME:
        MoveCaret(aState, aWindow, 0, shift);
        break;
    case VK_END:
        MoveCaret(aState, aWindow, aState.m_Text.size(), shift);
        break;
    case VK_DELETE:
        if (ReadOnly(aWindow)) {
            break;
        }
        if (aState.m_Anchor == aState.m_Caret) {
            if (caret >= aState.m_Text.size()) {
                break;
            }
            aState.m_Anchor = caret + 1;
        }
        KwCtlEditReplace(aState, aWindow, std::u16string(), true, true);
        break;
    default:
        break;
    }
}

void OnChar(CKwEdit& aState, HWND aWindow, WPARAM aChar)
{
    DWORD style = StyleOf(aWindow);
    auto c = static_cast<char16_t>(aChar);
    switch (c) {
    case 0x01: // Ctrl+A
        KwCtlEditSetSel(aState, aWindow, 0, -1);
        return;
    case 0x03: // Ctrl+C
        CopyToClipboard(aState, aWindow);
        return;
    case 0x16: // Ctrl+V
        SendMessageW(aWindow, WM_PASTE, 0, 0);
        return;
    case 0x18: // Ctrl+X
        SendMessageW(aWindow, WM_CUT, 0, 0);
        return;
    case 0x1A: // Ctrl+Z
        SendMessageW(aWindow, WM_UNDO, 0, 0);
        return;
    default:
        break;
    }
    if (ReadOnly(aWindow)) {
        return;
    }
    if (c == u'\b') {
        if (aState.m_Anchor == aState.m_Caret) {
            if (aState.m_Caret == 0) {
                return;
            }
            aState.m_Anchor = aState.m_Caret - 1;
        }
        KwCtlEditReplace(aState, aWindow, std::u16string(), true, true);
        return;
    }
    if (c == u'\r' || c == u'\n') {
        if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) {
            KwCtlEditReplace(aState, aWindow, aState.LineBreak(), true, true);
        }
        return;
    }
    if (c < 0x20) {
        return;
    }
    std::u16string text(1, c);
    if (!Filter(aWindow, text)) {
        return; // ES_NUMBER refuses it (the system beeps)
    }
    KwCtlEditReplace(aState, aWindow, text, true, true);
}

} // namespace
} // namespace KwControlsEdit

void KwCtlEditSetSel(CKwEdit& aState, HWND aWindow, long aStart, long aEnd)
{
    using namespace KwControlsEdit;
    size_t size = aState.m_Text.size();
    if (aStart < 0) {
        aState.m_Anchor = aState.m_Caret; // no selection, the caret stays
    } else {
        size_t end = aEnd < 0 ? size : std::min<size_t>(static_cast<size_t>(aEnd), size);
        aState.m_Anchor = std::min<size_t>(static_cast<size_t>(aStart), size);
        aState.m_Caret = end;
    }
    ScrollToCaret(aState, aWindow);
    Redraw(aWindow);
}

bool KwCtlEditReplace(CKwEdit& aState, HWND aWindow, std::u16string aText, bool aUndo, bool aNotify)
{
    using namespace KwControlsEdit;
    size_t from = aState.SelStart();
    size_t to = aState.SelEnd();
    size_t kept = aState.m_Text.size() - (to - from);
    bool full = false;
    if (kept + aText.size() > aState.m_Limit) {
        size_t room = aState.m_Limit > kept ? aState.m_Limit - kept : 0;
        aText.resize(room);
        full = true;
    }
    if (aText.empty() && from == to) {
        if (full) {
            KwCtlCommand(aWindow, EN_MAXTEXT);
        }
        return false;
    }
    if (aUndo) {
        KeepUndo(aState);
    }
    aState.m_Text.replace(from, to - from, aText);
    aState.m_Anchor = aState.m_Caret = from + aText.size();
    aState.m_Modified = true;
    ScrollToCaret(aState, aWindow);
    if (aNotify) {
        Changed(aState, aWindow);
    } else {
        SyncWindowText(aState, aWindow);
        Redraw(aWindow);
    }
    if (full) {
        KwCtlCommand(aWindow, EN_MAXTEXT);
    }
    return true;
}

namespace KwControlsEdit {
namespace {

// Creation, painting, the dialog code, the focus, and how the control shows its text.
std::optional<LRESULT> OnFrame(CKwEdit& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwEdit& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_CREATE: {
        // The creation text in the window's own form (the A and W records have the same layout).
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(aLParam);
        if (create != nullptr && (reinterpret_cast<uintptr_t>(create->lpszName) >> 16) != 0) {
            s.m_Text = KwCtlReadText(s, reinterpret_cast<LPARAM>(create->lpszName));
        }
        if (style & ES_PASSWORD) {
            s.m_Password = u'*';
        }
        return 0;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (style & ES_MULTILINE) {
            code |= DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETFOCUS:
        s.m_Focus = true;
        Redraw(aWindow);
        KwCtlCommand(aWindow, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.m_Focus = false;
        Redraw(aWindow);
        KwCtlCommand(aWindow, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED:
        Redraw(aWindow);
        return 0;
    case EM_SETREADONLY:
        SetWindowLongW(aWindow, GWL_STYLE, static_cast<LONG>(aWParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        Redraw(aWindow);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        s.m_Password = static_cast<char16_t>(aWParam);
        Redraw(aWindow);
        return 0;
    case EM_GETPASSWORDCHAR:
        return s.m_Password;
    case EM_SETMARGINS:
        if (aWParam & 1) {
            s.m_LeftMargin = LOWORD(aLParam);
        }
        if (aWParam & 2) {
            s.m_RightMargin = HIWORD(aLParam);
        }
        Redraw(aWindow);
        return 0;
    case EM_GETRECT: {
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect != nullptr) {
            GetClientRect(aWindow, rect);
            rect->left += s.m_LeftMargin;
            rect->right -= s.m_RightMargin;
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// The text, its limit, the modified flag, undo and the clipboard.
std::optional<LRESULT> OnText(CKwEdit& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwEdit& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_SETTEXT:
        s.m_Text = KwCtlReadText(s, aLParam);
        s.m_Anchor = s.m_Caret = 0;
        s.m_FirstVisible = 0;
        s.m_Modified = false;
        s.m_CanUndo = false;
        Changed(s, aWindow);
        return TRUE;
    case WM_GETTEXT:
        return KwCtlWriteText(s, s.m_Text, aLParam, static_cast<long>(aWParam));
    case WM_GETTEXTLENGTH:
        return KwCtlTextLength(s, s.m_Text);
    case EM_REPLACESEL:
        KwCtlEditReplace(s, aWindow, KwCtlReadText(s, aLParam), aWParam != 0, true);
        return 0;
    case EM_LIMITTEXT:
        s.m_Limit = aWParam == 0 ? 0x7FFFFFFEu : static_cast<size_t>(aWParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s.m_Limit);
    case EM_GETMODIFY:
        return s.m_Modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s.m_Modified = aWParam != 0;
        return 0;
    case EM_CANUNDO:
        return s.m_CanUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
        if (!s.m_CanUndo) {
            return FALSE;
        }
        // Undo swaps with what was there, so a second undo redoes.
        std::swap(s.m_Text, s.m_UndoText);
        std::swap(s.m_Anchor, s.m_UndoAnchor);
        std::swap(s.m_Caret, s.m_UndoCaret);
        s.m_Anchor = std::min(s.m_Anchor, s.m_Text.size());
        s.m_Caret = std::min(s.m_Caret, s.m_Text.size());
        s.m_Modified = true;
        ScrollToCaret(s, aWindow);
        Changed(s, aWindow);
        return TRUE;
    }
    case EM_EMPTYUNDOBUFFER:
        s.m_CanUndo = false;
        s.m_UndoText.clear();
        return 0;
    case WM_COPY:
        CopyToClipboard(s, aWindow);
        return 0;
    case WM_CUT:
        if (!ReadOnly(aWindow) && s.m_Anchor != s.m_Caret) {
            CopyToClipboard(s, aWindow);
            KwCtlEditReplace(s, aWindow, std::u16string(), true, true);
        }
        return 0;
    case WM_CLEAR:
        if (!ReadOnly(aWindow) && s.m_Anchor != s.m_Caret) {
            KwCtlEditReplace(s, aWindow, std::u16string(), true, true);
        }
        return 0;
    case WM_PASTE: {
        if (ReadOnly(aWindow)) {
            return 0;
        }
        std::u16string text = FromClipboard(aWindow);
        if (!(style & ES_MULTILINE)) {
            size_t br = text.find_first_of(u"\r\n");
            if (br != std::u16string::npos) {
                text.resize(br); // one line takes the clipboard's first line
            }
        }
        if (!text.empty() && Filter(aWindow, text)) {
            KwCtlEditReplace(s, aWindow, text, true, true);
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// The selection, the lines and the places of characters.
std::optional<LRESULT> OnLines(CKwEdit& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwEdit& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case EM_GETSEL: {
        DWORD start = static_cast<DWORD>(s.SelStart());
        DWORD end = static_cast<DWORD>(s.SelEnd());
        if (aWParam != 0) {
            *reinterpret_cast<DWORD*>(aWParam) = start;
        }
        if (aLParam != 0) {
            *reinterpret_cast<DWORD*>(aLParam) = end;
        }
        return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL:
        KwCtlEditSetSel(s, aWindow, static_cast<long>(static_cast<int>(aWParam)),
                        static_cast<long>(static_cast<int>(aLParam)));
        return 0;
    case EM_SCROLLCARET:
        ScrollToCaret(s, aWindow);
        Redraw(aWindow);
        return TRUE;
    case EM_GETFIRSTVISIBLELINE:
        return (style & ES_MULTILINE) ? 0 : static_cast<LRESULT>(s.m_FirstVisible);
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(LineStarts(s).size());
    case EM_LINEINDEX: {
        std::vector<size_t> starts = LineStarts(s);
        size_t line = static_cast<int>(aWParam) < 0 ? LineOf(s, s.m_Caret) : static_cast<size_t>(aWParam);
        return line < starts.size() ? static_cast<LRESULT>(starts[line]) : -1;
    }
    case EM_LINEFROMCHAR:
        return static_cast<LRESULT>(
            LineOf(s, static_cast<int>(aWParam) < 0 ? s.SelStart() : std::min<size_t>(aWParam, s.m_Text.size())));
    case EM_LINELENGTH:
        return static_cast<LRESULT>(
            LineLength(s, LineOf(s, static_cast<int>(aWParam) < 0 ? s.SelStart() : static_cast<size_t>(aWParam))));
    case EM_GETLINE: {
        // The first WORD of the buffer holds its room; the line is not terminated.
        if (aLParam == 0) {
            return 0;
        }
        std::vector<size_t> starts = LineStarts(s);
        if (aWParam >= starts.size()) {
            return 0;
        }
        WORD room = *reinterpret_cast<WORD*>(aLParam);
        std::u16string line = s.m_Text.substr(starts[aWParam], LineLength(s, aWParam));
        line.resize(std::min<size_t>(line.size(), room));
        if (s.m_Unicode) {
            std::memcpy(reinterpret_cast<void*>(aLParam), line.data(), line.size() * sizeof(char16_t));
            return static_cast<LRESULT>(line.size());
        }
        std::string ansi = KwCtlWideToAnsi(line);
        ansi.resize(std::min<size_t>(ansi.size(), room));
        std::memcpy(reinterpret_cast<void*>(aLParam), ansi.data(), ansi.size());
        return static_cast<LRESULT>(ansi.size());
    }
    case EM_CHARFROMPOS: {
        size_t c = CharFromPoint(s, aWindow, GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam));
        return MAKELRESULT(static_cast<WORD>(c), static_cast<WORD>(LineOf(s, c)));
    }
    case EM_POSFROMCHAR: {
        size_t c = std::min<size_t>(aWParam, s.m_Text.size());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = KwCtlSelectFont(s, dc);
        size_t first = (style & ES_MULTILINE) ? LineStarts(s)[LineOf(s, c)] : s.m_FirstVisible;
        int x = c >= first ? s.TextWidth(dc, first, c) : 0;
        int y = (style & ES_MULTILINE) ? LineTop(s, dc, LineOf(s, c)) : 0;
        SelectObject(dc, old);
        DeleteDC(dc);
        return MAKELRESULT(static_cast<WORD>(x + s.m_LeftMargin), static_cast<WORD>(y));
    }
    default:
        return std::nullopt;
    }
}

// Typing, the keys, and selecting with the mouse.
std::optional<LRESULT> OnInput(CKwEdit& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwEdit& s = aState;
    switch (aMessage) {
    case WM_CHAR:
        OnChar(s, aWindow, aWParam);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(s, aWindow, aWParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(aWindow);
        SetCapture(aWindow);
        s.m_Selecting = true;
        MoveCaret(s, aWindow, CharFromPoint(s, aWindow, GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)),
                  (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return 0;
    case WM_MOUSEMOVE:
        if (s.m_Selecting && GetCapture() == aWindow) {
            MoveCaret(s, aWindow, CharFromPoint(s, aWindow, GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)), true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.m_Selecting) {
            s.m_Selecting = false;
            if (GetCapture() == aWindow) {
                ReleaseCapture();
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        s.m_Selecting = false;
        return 0;
    default:
        return std::nullopt;
    }
}
} // namespace
} // namespace KwControlsEdit

LRESULT KwCtlEditHandle(CKwEdit& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    using namespace KwControlsEdit;
    return KwCtlRoute<CKwEdit, OnFrame, OnText, OnLines, OnInput>(aState, aWindow, aMessage, aWParam, aLParam);
}

void KwCtlRegisterEdit()
{
    KwCtlRegisterClass(WC_EDITA, &KwCtlProc<CKwEdit, KwCtlEditHandle>, CS_DBLCLKS, IDC_IBEAM);
}
