// The rich edit classes (KwControlsRichEdit.h) over the edit control's model.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "internal/KwControlsEditInternal.h"
#include "KwControlsRichEdit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserClipboard.h"

namespace KwControlsRichEdit {
namespace {

// A character format: effects, height and offset in twips, colours, face.
struct CKwCharFormat
{
    DWORD m_Effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
    LONG m_Height = 165; // 8.25 points, as the system's default
    LONG m_Offset = 0; // above the baseline
    COLORREF m_Colour = 0;
    COLORREF m_BackColour = 0;
    std::u16string m_Face = u"MS Sans Serif";
    BYTE m_CharSet = 0;
    bool operator==(const CKwCharFormat&) const = default;
};

constexpr DWORD kAllMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE |
                           CFM_COLOR | CFM_FACE | CFM_CHARSET | CFM_OFFSET | CFM_BACKCOLOR;

int TwipsToPixels(LONG aTwips)
{
    return static_cast<int>((aTwips * 96 + (aTwips >= 0 ? 720 : -720)) / 1440);
}

class CKwRichEdit : public CKwEdit
{
public:
    CKwRichEdit() { m_Limit = 32767; }
    ~CKwRichEdit() override
    {
        if (m_OwnFont != nullptr) {
            DeleteObject(m_OwnFont);
        }
        for (HFONT font : m_Fonts) {
            if (font != nullptr) {
                DeleteObject(font);
            }
        }
        if (m_Brush != nullptr) {
            DeleteObject(m_Brush);
        }
    }
    DWORD m_EventMask = ENM_NONE;
    CKwCharFormat m_Default; // of new text where nothing else says, and the font of WM_GETFONT
    // The runs: a format for each character, as an index into the distinct formats (each with its font, made
    // when first drawn), and the text and selection they were last matched with.
    std::vector<CKwCharFormat> m_Formats;
    std::vector<HFONT> m_Fonts;
    std::vector<uint32_t> m_Runs;
    std::u16string m_Seen;
    size_t m_SeenAnchor = 0;
    size_t m_SeenCaret = 0;
    int m_Insert = -1; // the format of what is typed next at an empty selection (SCF_SELECTION there), or -1
    COLORREF m_Back = 0;
    bool m_SysBack = true;
    HFONT m_OwnFont = nullptr;
    HBRUSH m_Brush = nullptr;

    int TextWidth(HDC aDc, size_t aFrom, size_t aTo) override;
    int LineHeight(HDC aDc, size_t aBegin, size_t aEnd) override;
    bool NotifiesChange() const override { return (m_EventMask & ENM_CHANGE) != 0; }
    bool NotifiesUpdate() const override { return (m_EventMask & ENM_UPDATE) != 0; }
    const char16_t* LineBreak() const override { return u"\r"; }
    HBRUSH Background(HWND aWindow, HDC aDc, UINT) override
    {
        SetTextColor(aDc, (m_Default.m_Effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : m_Default.m_Colour);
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

HFONT CreateFormatFont(const CKwCharFormat& aFormat)
{
    LOGFONTW lf{};
    lf.lfHeight = -std::max<LONG>(1, (aFormat.m_Height * 96 + 720) / 1440);
    lf.lfWeight = (aFormat.m_Effects & CFE_BOLD) ? 700 : 400;
    lf.lfItalic = (aFormat.m_Effects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (aFormat.m_Effects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (aFormat.m_Effects & CFE_STRIKEOUT) ? 1 : 0;
    lf.lfCharSet = aFormat.m_CharSet;
    size_t n = std::min<size_t>(aFormat.m_Face.size(), 31);
    std::memcpy(lf.lfFaceName, aFormat.m_Face.data(), n * sizeof(char16_t));
    return CreateFontIndirectW(&lf);
}

// The default format's font is the control's (WM_GETFONT, the edit's caret and hit tests).
void MakeFont(CKwRichEdit& aState, HWND aWindow)
{
    HFONT font = CreateFormatFont(aState.m_Default);
    if (aState.m_OwnFont != nullptr) {
        DeleteObject(aState.m_OwnFont);
    }
    aState.m_OwnFont = font;
    aState.m_Font = font;
    InvalidateRect(aWindow, nullptr, FALSE);
}

uint32_t Intern(CKwRichEdit& aState, const CKwCharFormat& aFormat)
{
    for (size_t i = 0; i < aState.m_Formats.size(); ++i) {
        if (aState.m_Formats[i] == aFormat) {
            return static_cast<uint32_t>(i);
        }
    }
    aState.m_Formats.push_back(aFormat);
    aState.m_Fonts.push_back(nullptr);
    return static_cast<uint32_t>(aState.m_Formats.size() - 1);
}

HFONT FontOf(CKwRichEdit& aState, uint32_t aFormat)
{
    if (aState.m_Fonts[aFormat] == nullptr) {
        aState.m_Fonts[aFormat] = CreateFormatFont(aState.m_Formats[aFormat]);
    }
    return aState.m_Fonts[aFormat];
}

// The format of a character, or of where text would go after the last one.
uint32_t RunAt(CKwRichEdit& aState, size_t aChar)
{
    if (aChar < aState.m_Runs.size()) {
        return aState.m_Runs[aChar];
    }
    return aState.m_Runs.empty() ? Intern(aState, aState.m_Default) : aState.m_Runs.back();
}

// Brings the runs up to the text after a message changed it: the changed middle (between what stayed in front,
// no further than where the selection began, and what stayed behind) takes the format asked for at the caret, else
// that of the first character it replaced, else of the character before it. WM_SETTEXT starts the runs anew.
void Reconcile(CKwRichEdit& aState, bool aAnew)
{
    if (aAnew) {
        aState.m_Seen.clear();
        aState.m_Runs.clear();
        aState.m_Insert = -1;
    }
    const std::u16string& was = aState.m_Seen;
    const std::u16string& now = aState.m_Text;
    if (was != now) {
        size_t before = std::min(aState.m_SeenAnchor, aState.m_SeenCaret);
        size_t front = 0;
        while (front < was.size() && front < now.size() && front < before && was[front] == now[front]) {
            ++front;
        }
        size_t back = 0;
        while (back < was.size() - front && back < now.size() - front &&
               was[was.size() - 1 - back] == now[now.size() - 1 - back]) {
            ++back;
        }
        size_t removed = was.size() - front - back;
        size_t added = now.size() - front - back;
        uint32_t format = 0;
        if (aState.m_Insert >= 0) {
            format = static_cast<uint32_t>(aState.m_Insert);
        } else if (removed > 0) {
            format = aState.m_Runs[front];
        } else if (front > 0) {
            format = aState.m_Runs[front - 1];
        } else if (!aState.m_Runs.empty()) {
            format = aState.m_Runs[0];
        } else {
            format = Intern(aState, aState.m_Default);
        }
        aState.m_Runs.erase(aState.m_Runs.begin() + static_cast<std::ptrdiff_t>(front),
                            aState.m_Runs.begin() + static_cast<std::ptrdiff_t>(front + removed));
        aState.m_Runs.insert(aState.m_Runs.begin() + static_cast<std::ptrdiff_t>(front), added, format);
        aState.m_Seen = now;
        aState.m_Insert = -1;
    } else if (aState.m_Anchor != aState.m_SeenAnchor || aState.m_Caret != aState.m_SeenCaret) {
        aState.m_Insert = -1; // a format asked for at the caret lasts until the caret moves
    }
    aState.m_SeenAnchor = aState.m_Anchor;
    aState.m_SeenCaret = aState.m_Caret;
}

// The face name of a CHARFORMAT of either form (at most 31 characters), and a face written into one.
std::u16string FaceOf(const CHARFORMATW& aFormat)
{
    const auto* name = reinterpret_cast<const char16_t*>(aFormat.szFaceName);
    size_t n = 0;
    while (n < 31 && name[n] != 0) {
        ++n;
    }
    return std::u16string(name, n);
}

std::u16string FaceOf(const CHARFORMATA& aFormat)
{
    return KwCtlAnsiToWide(aFormat.szFaceName, strnlen(aFormat.szFaceName, 31));
}

void SetFace(CHARFORMATW& aFormat, const std::u16string& aFace)
{
    std::memset(aFormat.szFaceName, 0, sizeof(aFormat.szFaceName));
    std::memcpy(aFormat.szFaceName, aFace.data(), std::min<size_t>(aFace.size(), 31) * 2);
}

void SetFace(CHARFORMATA& aFormat, const std::u16string& aFace)
{
    std::string face = KwCtlWideToAnsi(aFace);
    std::memset(aFormat.szFaceName, 0, sizeof(aFormat.szFaceName));
    std::memcpy(aFormat.szFaceName, face.data(), std::min<size_t>(face.size(), 31));
}

// A CHARFORMAT (CF, or CF2 by its size) read as its mask and the values it sets.
template <class CF, class CF2>
void ReadFields(LPARAM aLParam, DWORD& aMask, CKwCharFormat& aValues)
{
    const auto* cf = reinterpret_cast<const CF*>(aLParam);
    aMask = cf->dwMask;
    aValues.m_Effects = cf->dwEffects;
    aValues.m_Height = cf->yHeight;
    aValues.m_Colour = cf->crTextColor;
    aValues.m_CharSet = cf->bCharSet;
    aValues.m_Face = FaceOf(*cf);
    aValues.m_Offset = cf->yOffset;
    if (cf->cbSize >= sizeof(CF2)) {
        aValues.m_BackColour = reinterpret_cast<const CF2*>(aLParam)->crBackColor;
    } else {
        aMask &= ~CFM_BACKCOLOR;
    }
}

// A CHARFORMAT in the window's form, read as its mask and the values it sets.
void ReadFormat(const CKwRichEdit& aState, LPARAM aLParam, DWORD& aMask, CKwCharFormat& aValues)
{
    if (aState.m_Unicode) {
        ReadFields<CHARFORMATW, CHARFORMAT2W>(aLParam, aMask, aValues);
    } else {
        ReadFields<CHARFORMATA, CHARFORMAT2A>(aLParam, aMask, aValues);
    }
}

// What the mask names, from aValues into aFormat.
CKwCharFormat Apply(CKwCharFormat aFormat, DWORD aMask, const CKwCharFormat& aValues)
{
    const DWORD flags[] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED};
    for (DWORD flag : flags) {
        if (aMask & flag) {
            aFormat.m_Effects = (aFormat.m_Effects & ~flag) | (aValues.m_Effects & flag);
        }
    }
    if (aMask & CFM_COLOR) {
        aFormat.m_Effects = (aFormat.m_Effects & ~CFE_AUTOCOLOR) | (aValues.m_Effects & CFE_AUTOCOLOR);
        aFormat.m_Colour = aValues.m_Colour;
    }
    if ((aMask & CFM_SIZE) && aValues.m_Height > 0) {
        aFormat.m_Height = aValues.m_Height;
    }
    if ((aMask & CFM_FACE) && !aValues.m_Face.empty()) {
        aFormat.m_Face = aValues.m_Face;
    }
    if (aMask & CFM_CHARSET) {
        aFormat.m_CharSet = aValues.m_CharSet;
    }
    if (aMask & CFM_OFFSET) {
        aFormat.m_Offset = aValues.m_Offset;
    }
    if (aMask & CFM_BACKCOLOR) {
        aFormat.m_Effects = (aFormat.m_Effects & ~CFE_AUTOBACKCOLOR) | (aValues.m_Effects & CFE_AUTOBACKCOLOR);
        aFormat.m_BackColour = aValues.m_BackColour;
    }
    return aFormat;
}

// The mask bits of what aA and aB have alike.
DWORD Alike(const CKwCharFormat& aA, const CKwCharFormat& aB)
{
    DWORD mask = kAllMask;
    const DWORD flags[] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED};
    for (DWORD flag : flags) {
        if ((aA.m_Effects & flag) != (aB.m_Effects & flag)) {
            mask &= ~flag;
        }
    }
    if ((aA.m_Effects & CFE_AUTOCOLOR) != (aB.m_Effects & CFE_AUTOCOLOR) ||
        (!(aA.m_Effects & CFE_AUTOCOLOR) && aA.m_Colour != aB.m_Colour)) {
        mask &= ~CFM_COLOR;
    }
    if (aA.m_Height != aB.m_Height) {
        mask &= ~CFM_SIZE;
    }
    if (aA.m_Face != aB.m_Face) {
        mask &= ~CFM_FACE;
    }
    if (aA.m_CharSet != aB.m_CharSet) {
        mask &= ~CFM_CHARSET;
    }
    if (aA.m_Offset != aB.m_Offset) {
        mask &= ~CFM_OFFSET;
    }
    if ((aA.m_Effects & CFE_AUTOBACKCOLOR) != (aB.m_Effects & CFE_AUTOBACKCOLOR) ||
        (!(aA.m_Effects & CFE_AUTOBACKCOLOR) && aA.m_BackColour != aB.m_BackColour)) {
        mask &= ~CFM_BACKCOLOR;
    }
    return mask;
}

bool IsWordChar(char16_t aChar)
{
    return aChar != u' ' && aChar != u'\t' && aChar != u'\r' && aChar != u'\n';
}

// EM_SETCHARFORMAT: SCF_ALL (and SCF_DEFAULT) change the default and every character; SCF_SELECTION the selected
// ones, or, at an empty selection, what is typed there next (SCF_WORD: the word around the caret instead).
LRESULT SetFormat(CKwRichEdit& aState, HWND aWindow, WPARAM aHow, LPARAM aLParam)
{
    DWORD mask = 0;
    CKwCharFormat values;
    ReadFormat(aState, aLParam, mask, values);
    if (aHow == SCF_DEFAULT || (aHow & SCF_ALL)) {
        aState.m_Default = Apply(aState.m_Default, mask, values);
        std::vector<uint32_t> changed(aState.m_Formats.size());
        for (size_t i = 0; i < changed.size(); ++i) {
            changed[i] = Intern(aState, Apply(aState.m_Formats[i], mask, values));
        }
        for (uint32_t& run : aState.m_Runs) {
            run = changed[run];
        }
        if (aState.m_Insert >= 0) {
            aState.m_Insert = static_cast<int>(changed[static_cast<size_t>(aState.m_Insert)]);
        }
        MakeFont(aState, aWindow);
        return 1;
    }
    if (!(aHow & (SCF_SELECTION | SCF_WORD))) {
        return 0;
    }
    size_t from = aState.SelStart();
    size_t to = aState.SelEnd();
    if (from == to && (aHow & SCF_WORD)) {
        while (from > 0 && IsWordChar(aState.m_Text[from - 1])) {
            --from;
        }
        while (to < aState.m_Text.size() && IsWordChar(aState.m_Text[to])) {
            ++to;
        }
    }
    if (from == to) {
        uint32_t here = aState.m_Insert >= 0     ? static_cast<uint32_t>(aState.m_Insert)
                        : from > 0               ? aState.m_Runs[from - 1]
                        : !aState.m_Runs.empty() ? aState.m_Runs[0]
                                                 : Intern(aState, aState.m_Default);
        aState.m_Insert = static_cast<int>(Intern(aState, Apply(aState.m_Formats[here], mask, values)));
        return 1;
    }
    for (size_t i = from; i < to; ++i) {
        aState.m_Runs[i] = Intern(aState, Apply(aState.m_Formats[aState.m_Runs[i]], mask, values));
    }
    InvalidateRect(aWindow, nullptr, FALSE);
    return 1;
}

// aFormat as a CHARFORMAT (CF, or CF2 by its size) with aMask; a CF has no background colour.
template <class CF, class CF2>
void WriteFields(const CKwCharFormat& aFormat, DWORD aMask, LPARAM aLParam)
{
    auto* cf = reinterpret_cast<CF*>(aLParam);
    bool two = cf->cbSize >= sizeof(CF2);
    cf->dwMask = two ? aMask : aMask & ~CFM_BACKCOLOR;
    cf->dwEffects = two ? aFormat.m_Effects : aFormat.m_Effects & ~CFE_AUTOBACKCOLOR;
    cf->yHeight = aFormat.m_Height;
    cf->yOffset = aFormat.m_Offset;
    cf->crTextColor = aFormat.m_Colour;
    cf->bCharSet = aFormat.m_CharSet;
    cf->bPitchAndFamily = 0;
    SetFace(*cf, aFormat.m_Face);
    if (two) {
        auto* cf2 = reinterpret_cast<CF2*>(aLParam);
        cf2->wWeight = (aFormat.m_Effects & CFE_BOLD) ? 700 : 400;
        cf2->crBackColor = aFormat.m_BackColour;
    }
}

void WriteFormat(const CKwRichEdit& aState, const CKwCharFormat& aFormat, DWORD aMask, LPARAM aLParam)
{
    if (aState.m_Unicode) {
        WriteFields<CHARFORMATW, CHARFORMAT2W>(aFormat, aMask, aLParam);
    } else {
        WriteFields<CHARFORMATA, CHARFORMAT2A>(aFormat, aMask, aLParam);
    }
}

// EM_GETCHARFORMAT: SCF_DEFAULT the default format; SCF_SELECTION the selection's first character's, with the mask
// of what every selected character has alike (at an empty selection: what is typed there next).
LRESULT GetFormat(CKwRichEdit& aState, WPARAM aHow, LPARAM aLParam)
{
    if (aHow == SCF_DEFAULT || aState.m_Runs.empty()) {
        WriteFormat(aState, aState.m_Default, kAllMask, aLParam);
        return kAllMask;
    }
    size_t from = aState.SelStart();
    size_t to = aState.SelEnd();
    if (from == to) {
        uint32_t here = aState.m_Insert >= 0 ? static_cast<uint32_t>(aState.m_Insert)
                        : from > 0           ? aState.m_Runs[from - 1]
                                             : aState.m_Runs[0];
        WriteFormat(aState, aState.m_Formats[here], kAllMask, aLParam);
        return kAllMask;
    }
    const CKwCharFormat& first = aState.m_Formats[aState.m_Runs[from]];
    DWORD mask = kAllMask;
    for (size_t i = from + 1; i < to; ++i) {
        mask &= Alike(first, aState.m_Formats[aState.m_Runs[i]]);
    }
    WriteFormat(aState, first, mask, aLParam);
    return mask;
}

// A line's pieces of one format, cut also at the selection's ends, and how far the line reaches above and below
// its baseline. An empty line is as high as the format of its paragraph mark (or of where its text would go).
struct CKwPiece
{
    size_t m_From;
    size_t m_To;
    uint32_t m_Format;
    int m_Width;
    int m_Ascent; // of the font, without the offset
    int m_Offset;
};

struct CKwLine
{
    std::vector<CKwPiece> m_Pieces;
    int m_Ascent = 0;
    int m_Descent = 0;
};

std::u16string ShownPart(const CKwRichEdit& aState, size_t aFrom, size_t aTo)
{
    if (aState.m_Password != 0) {
        return std::u16string(aTo - aFrom, aState.m_Password);
    }
    return aState.m_Text.substr(aFrom, aTo - aFrom);
}

void Reach(CKwRichEdit& aState, HDC aDc, uint32_t aFormat, CKwLine& aLine, int& aAscent)
{
    SelectObject(aDc, FontOf(aState, aFormat));
    TEXTMETRICW tm{};
    GetTextMetricsW(aDc, &tm);
    int offset = TwipsToPixels(aState.m_Formats[aFormat].m_Offset);
    aAscent = tm.tmAscent;
    aLine.m_Ascent = std::max<int>(aLine.m_Ascent, tm.tmAscent + offset);
    aLine.m_Descent = std::max<int>(aLine.m_Descent, tm.tmDescent - offset);
}

CKwLine LayOut(CKwRichEdit& aState, HDC aDc, size_t aBegin, size_t aEnd, size_t aCutA, size_t aCutB, bool aWidths)
{
    Reconcile(aState, false);
    CKwLine line;
    HGDIOBJ old = GetCurrentObject(aDc, OBJ_FONT);
    const std::u16string& text = aState.m_Text;
    aEnd = std::min(aEnd, text.size());
    for (size_t i = aBegin; i < aEnd;) {
        uint32_t format = RunAt(aState, i);
        size_t j = i + 1;
        while (j < aEnd && RunAt(aState, j) == format && j != aCutA && j != aCutB) {
            ++j;
        }
        int ascent = 0;
        Reach(aState, aDc, format, line, ascent);
        SIZE size{};
        if (aWidths) {
            std::u16string shown = ShownPart(aState, i, j);
            GetTextExtentPoint32W(aDc, reinterpret_cast<LPCWSTR>(shown.c_str()), static_cast<int>(shown.size()), &size);
        }
        line.m_Pieces.push_back(
            CKwPiece{i, j, format, size.cx, ascent, TwipsToPixels(aState.m_Formats[format].m_Offset)});
        i = j;
    }
    if (aBegin >= aEnd) {
        int ascent = 0;
        uint32_t mark = aEnd < text.size() ? RunAt(aState, aEnd)
                        : aEnd > 0         ? RunAt(aState, aEnd - 1)
                                           : RunAt(aState, 0);
        Reach(aState, aDc, mark, line, ascent);
    }
    SelectObject(aDc, old);
    return line;
}

int CKwRichEdit::TextWidth(HDC aDc, size_t aFrom, size_t aTo)
{
    CKwLine line = LayOut(*this, aDc, aFrom, aTo, aFrom, aFrom, true);
    int width = 0;
    for (const CKwPiece& piece : line.m_Pieces) {
        width += piece.m_Width;
    }
    return width;
}

int CKwRichEdit::LineHeight(HDC aDc, size_t aBegin, size_t aEnd)
{
    CKwLine line = LayOut(*this, aDc, aBegin, aEnd, aBegin, aBegin, false);
    return line.m_Ascent + line.m_Descent;
}

// Paints the text run by run: each piece of a line in its format's font and colours, raised by its offset from the
// line's common baseline, the selection highlighted, the caret before its character.
void Paint(CKwRichEdit& aState, HWND aWindow, HDC aDc)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    bool enabled = IsWindowEnabled(aWindow) != FALSE;
    bool multi = (style & ES_MULTILINE) != 0;
    RECT client{};
    GetClientRect(aWindow, &client);
    HBRUSH brush = aState.Background(aWindow, aDc, enabled && !(style & ES_READONLY) ? WM_CTLCOLOREDIT : 0);
    FillRect(aDc, &client, brush);
    SetBkMode(aDc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(aDc, aState.m_OwnFont);
    bool showSelection = (aState.m_Focus || (style & ES_NOHIDESEL)) && !aState.m_HideSelection;
    size_t selFrom = showSelection ? aState.SelStart() : 0;
    size_t selTo = showSelection ? aState.SelEnd() : 0;
    const std::u16string& text = aState.m_Text;
    std::vector<std::pair<size_t, size_t>> lines; // [begin, end) without the CR
    if (multi) {
        size_t begin = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u'\r') {
                lines.emplace_back(begin, i);
                begin = i + 1;
            }
        }
    } else {
        lines.emplace_back(std::min(aState.m_FirstVisible, text.size()), text.size());
    }
    int y = client.top;
    for (const auto& [begin, end] : lines) {
        CKwLine line = LayOut(aState, aDc, begin, end, selFrom, selTo, true);
        int height = line.m_Ascent + line.m_Descent;
        if (!multi) {
            y = client.top + std::max<int>(0, (client.bottom - client.top - height) / 2);
        }
        int width = 0;
        for (const CKwPiece& piece : line.m_Pieces) {
            width += piece.m_Width;
        }
        int x = client.left + aState.m_LeftMargin;
        if ((style & ES_RIGHT) == ES_RIGHT) {
            x = client.right - aState.m_RightMargin - width;
        } else if (style & ES_CENTER) {
            x = client.left + (client.right - client.left - width) / 2;
        }
        int caretX = aState.m_Caret == begin ? x : -1;
        for (const CKwPiece& piece : line.m_Pieces) {
            const CKwCharFormat& format = aState.m_Formats[piece.m_Format];
            bool selected = piece.m_From >= selFrom && piece.m_To <= selTo && selTo > selFrom;
            if (selected) {
                KwCtlFill(aDc, RECT{x, y, x + piece.m_Width, y + height}, GetSysColor(COLOR_HIGHLIGHT));
            } else if (!(format.m_Effects & CFE_AUTOBACKCOLOR)) {
                KwCtlFill(aDc, RECT{x, y, x + piece.m_Width, y + height}, format.m_BackColour);
            }
            COLORREF colour = !enabled                             ? GetSysColor(COLOR_GRAYTEXT)
                              : selected                           ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                              : (format.m_Effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT)
                                                                   : format.m_Colour;
            SetTextColor(aDc, colour);
            SelectObject(aDc, FontOf(aState, piece.m_Format));
            std::u16string shown = ShownPart(aState, piece.m_From, piece.m_To);
            TextOutW(aDc, x, y + line.m_Ascent - piece.m_Ascent - piece.m_Offset,
                     reinterpret_cast<LPCWSTR>(shown.c_str()), static_cast<int>(shown.size()));
            if (aState.m_Caret > piece.m_From && aState.m_Caret <= piece.m_To) {
                SIZE size{};
                GetTextExtentPoint32W(aDc, reinterpret_cast<LPCWSTR>(shown.c_str()),
                                      static_cast<int>(aState.m_Caret - piece.m_From), &size);
                caretX = x + size.cx;
            }
            x += piece.m_Width;
        }
        if (aState.m_Focus && caretX >= 0) {
            KwCtlFill(aDc, RECT{caretX, y, caretX + 1, y + height}, GetSysColor(COLOR_WINDOWTEXT));
        }
        y += height;
    }
    SelectObject(aDc, oldFont);
}

// Creation, painting, the font and the dialog code.
std::optional<LRESULT> OnFrame(CKwRichEdit& s, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_CREATE: {
        LRESULT result = KwCtlEditHandle(s, aWindow, aMessage, aWParam, aLParam);
        s.m_Text = ToInside(s.m_Text);
        MakeFont(s, aWindow);
        return result;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_SETFONT:
        return 0; // the character format decides the font
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (GetWindowLongW(aWindow, GWL_STYLE) & ES_MULTILINE) {
            code |= DLGC_WANTALLKEYS;
        }
        return code;
    }
    default:
        return std::nullopt;
    }
}

// The text in and out (a lone CR inside, CR LF outside), its limit, ranges and the selection.
std::optional<LRESULT> OnText(CKwRichEdit& s, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_SETTEXT: {
        std::u16string text = ToInside(KwCtlReadText(s, aLParam));
        if (s.m_Unicode) {
            return KwCtlEditHandle(s, aWindow, aMessage, aWParam, reinterpret_cast<LPARAM>(text.c_str()));
        }
        std::string ansi = KwCtlWideToAnsi(text);
        return KwCtlEditHandle(s, aWindow, aMessage, aWParam, reinterpret_cast<LPARAM>(ansi.c_str()));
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
    case WM_PASTE: {
        LRESULT result = KwCtlEditHandle(s, aWindow, aMessage, aWParam, aLParam);
        s.m_Text = ToInside(s.m_Text);
        return result;
    }
    default:
        return std::nullopt;
    }
}

// Character formats, the event mask, the background and hiding the selection.
std::optional<LRESULT> OnFormat(CKwRichEdit& s, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case EM_GETCHARFORMAT:
        return aLParam != 0 ? GetFormat(s, aWParam, aLParam) : 0;
    case EM_SETCHARFORMAT:
        return aLParam != 0 ? SetFormat(s, aWindow, aWParam, aLParam) : 0;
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
    default:
        return std::nullopt;
    }
}

// The keys the rich edit takes on the key itself, and the characters they leave.
std::optional<LRESULT> OnKeys(CKwRichEdit& s, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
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
        return KwCtlEditHandle(s, aWindow, aMessage, aWParam, aLParam);
    case WM_CHAR:
        if (aWParam == u'\r' || aWParam == u'\n' || aWParam == 0x01 || aWParam == 0x03 || aWParam == 0x16 ||
            aWParam == 0x18 || aWParam == 0x1A) {
            return 0;
        }
        return KwCtlEditHandle(s, aWindow, aMessage, aWParam, aLParam);
    default:
        return std::nullopt;
    }
}

// Everything else as the edit control does it.
std::optional<LRESULT> OnEdit(CKwRichEdit& s, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwCtlEditHandle(s, aWindow, aMessage, aWParam, aLParam);
}

LRESULT HandleMessage(CKwRichEdit& s, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwCtlRoute<CKwRichEdit, OnFrame, OnText, OnFormat, OnKeys, OnEdit>(s, aWindow, aMessage, aWParam, aLParam);
}

LRESULT Handle(CKwRichEdit& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    LRESULT result = HandleMessage(aState, aWindow, aMessage, aWParam, aLParam);
    if (aMessage != WM_NCDESTROY) {
        Reconcile(aState, aMessage == WM_SETTEXT || aMessage == WM_CREATE);
    }
    return result;
}

} // namespace
} // namespace KwControlsRichEdit

void KwCtlRegisterRichEdit()
{
    using namespace KwControlsRichEdit;
    // The W class makes UTF-16 windows whichever call creates them; the others follow the call.
    WNDPROC proc = &KwCtlProc<CKwRichEdit, Handle>;
    WNDCLASSW wide{};
    wide.style = CS_DBLCLKS;
    wide.lpfnWndProc = proc;
    wide.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wide.lpszClassName = reinterpret_cast<LPCWSTR>(RICHEDIT_CLASSW);
    RegisterClassW(&wide);
    for (const char* name : {RICHEDIT_CLASSA, RICHEDIT_CLASS10A}) {
        KwCtlRegisterClass(name, proc, CS_DBLCLKS, IDC_IBEAM);
    }
}
