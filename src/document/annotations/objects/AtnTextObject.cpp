/*
 * Stores, builds and paints a block of text lines. The text is one UTF-16 string with CR LF
 * between lines, and m_nTextLength counts its units, so the two must change together. Drawing also
 * measures the text and sets m_rcBounds, which HitTest and Serialize then use; until the first
 * draw they see the bounds loaded or set before.
 */
#include "objects/AtnTextObject.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiText.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"

CAtnTextObject::~CAtnTextObject()
{
    // The object owns the font, which is created at the first draw and reused by later ones.
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
}

int CAtnTextObject::Serialize(CZMArchive& aArchive)
{
    CAtnObject::Serialize(aArchive);
    WriteRect(aArchive, m_rcBounds);
    WriteI32(aArchive, m_x);
    WriteI32(aArchive, m_y);
    WriteRgb(aArchive, m_Color);
    WriteI32(aArchive, m_LogFont.lfHeight);
    WriteI32(aArchive, m_LogFont.lfWidth);
    WriteI32(aArchive, m_LogFont.lfEscapement);
    WriteI32(aArchive, m_LogFont.lfOrientation);
    WriteI32(aArchive, m_LogFont.lfWeight);
    WriteU8(aArchive, m_LogFont.lfItalic);
    WriteU8(aArchive, m_LogFont.lfUnderline);
    WriteU8(aArchive, m_LogFont.lfStrikeOut);
    WriteU8(aArchive, m_LogFont.lfCharSet);
    WriteU8(aArchive, m_LogFont.lfOutPrecision);
    WriteU8(aArchive, m_LogFont.lfClipPrecision);
    WriteU8(aArchive, m_LogFont.lfQuality);
    WriteU8(aArchive, m_LogFont.lfPitchAndFamily);
    // The whole fixed array goes out as raw bytes, including what follows the terminator, so the
    // field has the same size in each record.
    aArchive.Write(reinterpret_cast<const BYTE*>(m_LogFont.lfFaceName), sizeof(m_LogFont.lfFaceName));
    // The count is in UTF-16 units and no terminator follows, unlike the pointer's label.
    WriteI32(aArchive, m_nTextLength);
    for (int i = 0; i < m_nTextLength; ++i) {
        WriteU16(aArchive, static_cast<WORD>(m_Text[i]));
    }
    return TRUE;
}

int CAtnTextObject::Deserialize(CZMArchive& aArchive)
{
    CAtnObject::Deserialize(aArchive);
    ReadRect(aArchive, m_rcBounds);
    ReadI32(aArchive, m_x);
    ReadI32(aArchive, m_y);
    ReadRgb(aArchive, m_Color);
    ReadI32(aArchive, m_LogFont.lfHeight);
    ReadI32(aArchive, m_LogFont.lfWidth);
    ReadI32(aArchive, m_LogFont.lfEscapement);
    ReadI32(aArchive, m_LogFont.lfOrientation);
    ReadI32(aArchive, m_LogFont.lfWeight);
    ReadU8(aArchive, m_LogFont.lfItalic);
    ReadU8(aArchive, m_LogFont.lfUnderline);
    ReadU8(aArchive, m_LogFont.lfStrikeOut);
    ReadU8(aArchive, m_LogFont.lfCharSet);
    ReadU8(aArchive, m_LogFont.lfOutPrecision);
    ReadU8(aArchive, m_LogFont.lfClipPrecision);
    ReadU8(aArchive, m_LogFont.lfQuality);
    ReadU8(aArchive, m_LogFont.lfPitchAndFamily);
    aArchive.Read(reinterpret_cast<BYTE*>(m_LogFont.lfFaceName), sizeof(m_LogFont.lfFaceName));
    // A peer's face name may lack its terminator.
    m_LogFont.lfFaceName[sizeof(m_LogFont.lfFaceName) - 1] = 0;
    int length = 0;
    ReadI32(aArchive, length);
    // Stops negative lengths before the cast to DWORD below, which would turn them into huge
    // counts. With 9 bytes left, 9 / 2 allows 4 units.
    if (length <= 0) {
        return TRUE;
    }
    // The text must be there before anything is allocated for it.
    if (static_cast<DWORD>(length) > Remaining(aArchive) / 2) {
        KW_ERROR_TRACE("CAtnTextObject::Deserialize. Text length = " << length
                                                                     << ", bytes left = " << Remaining(aArchive));
        return FALSE;
    }
    try {
        // Filled as a local and swapped in when complete, so a failed allocation cannot leave half
        // a text.
        std::u16string text(static_cast<size_t>(length), u'\0');
        for (int i = 0; i < length; ++i) {
            WORD unit = 0;
            ReadU16(aArchive, unit);
            text[i] = static_cast<char16_t>(unit);
        }
        m_Text.swap(text);
        m_nTextLength = length;
    } catch (const std::bad_alloc&) {
        // Both are reset together, since Serialize and drawing index m_Text by m_nTextLength.
        m_Text.clear();
        m_nTextLength = 0;
    }
    return TRUE;
}

// Joins the lines with CR LF but puts none after the last: {"a", "b"} becomes a, CR, LF, b with
// length 4, and {"a", ""} ends with its CR LF, length 3.
void CAtnTextObject::SetTextLines(const std::vector<std::string>& aLines)
{
    std::u16string text;
    for (size_t i = 0; i < aLines.size(); ++i) {
        const std::string& line = aLines[i];
        if (!line.empty()) {
            // The first call only returns the number of units needed, the second converts. With an
            // explicit length no terminator is counted.
            int units = MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
            if (units > 0) {
                std::u16string wide(static_cast<size_t>(units), u'\0');
                MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), wide.data(), units);
                text += wide;
            }
        } else if (i + 1 == aLines.size()) {
            break;
        }
        if (i + 1 < aLines.size()) {
            text += u"\r\n";
        }
    }
    m_Text = text;
    m_nTextLength = static_cast<int>(m_Text.size());
}

void CAtnTextObject::SetLogFont(const LOGFONTA* aFont)
{
    if (aFont != nullptr) {
        m_LogFont = *aFont;
    }
}

void CAtnTextObject::OnAtnDraw(DRAWCONTEXT& aContext)
{
    HDC dc = aContext.m_hDC;
    int saved = SaveDC(dc);
    // Keeps the text level, as the lines below are stacked straight down. The zeros stay in
    // m_LogFont and so reach a later Serialize.
    m_LogFont.lfEscapement = 0;
    m_LogFont.lfOrientation = 0;
    if (m_hFont == nullptr) {
        m_hFont = CreateFontIndirectA(&m_LogFont);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_Color);
    HGDIOBJ oldFont = SelectObject(dc, m_hFont);
    RECT measured{m_x, m_y, m_x, m_y};
    // DT_CALCRECT measures without drawing; only the right edge is used, the bottom comes from the
    // lines drawn.
    DrawTextW(dc, m_Text.c_str(), m_nTextLength, &measured, DT_CALCRECT);
    TEXTMETRICW metrics{};
    // Must follow SelectObject, as the metrics are those of the font in the DC.
    GetTextMetricsW(dc, &metrics);
    LONG y = m_y;
    size_t start = 0;
    size_t end = static_cast<size_t>(m_nTextLength);
    // With "ab", CR LF, "cd" the end is 6: the first pass stops at 2 and draws "ab", the next
    // starts at 4, finds no break and draws up to 6. Start then becomes 8 and the loop ends.
    while (start < end) {
        size_t stop = m_Text.find(u"\r\n", start);
        if (stop == std::u16string::npos || stop > end) {
            stop = end;
        }
        if (stop > start) {
            TextOutW(dc, m_x, y, m_Text.data() + start, static_cast<int>(stop - start));
            y += metrics.tmHeight;
        }
        start = stop + 2;
    }
    m_rcBounds = RECT{m_x, m_y, measured.right, y};
    // PtInRect finds no point in a rectangle whose top lies below its bottom.
    if (m_rcBounds.bottom < m_rcBounds.top) {
        std::swap(m_rcBounds.top, m_rcBounds.bottom);
    }
    // Puts the old font back, so that the DC does not hold m_hFont when the destructor deletes it.
    SelectObject(dc, oldFont);
    RestoreDC(dc, saved);
}

int CAtnTextObject::HitTest(int aX, int aY)
{
    // The left and top edges count as inside, the right and bottom do not: bounds from 10 to 50
    // hit at x 10 and miss at 50.
    return PtInRect(&m_rcBounds, POINT{aX, aY});
}
