/*
 * Keeps, stores, maps and draws two marks that carry UTF-16 text: plain text in a chosen font, and
 * a filled arrow with an optional label. Each object owns its character buffers and frees the old
 * one when a new one is set. Transform rewrites position and size in place, so repeated calls add
 * up. For the text mark only Draw learns the real extent, and GetRect and HitTest work from what
 * the last Draw measured. The pointer can measure itself without a target, through ComputeBounds,
 * which Transform also calls. Reading takes the fields in the order WriteBody writes them.
 */
#include "records/QDXAnnotText.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "util/QDXPenScope.h"

#include "annotation/AtnSetting.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// Writes aLength words in any case, zeros for a null buffer, so that the characters in the archive
// agree with the count given for them.
void WriteChars(CQDXArchive& aArchive, const char16_t* aChars, DWORD aLength)
{
    for (DWORD i = 0; i < aLength; ++i)
        aArchive.WriteWord(aChars ? WORD(aChars[i]) : WORD(0));
}

// aLength characters and a terminator, zeroed, then the stored characters; null when they are not all there.
char16_t* ReadChars(CQDXArchive& aArchive, DWORD aLength)
{
    // Checked before the allocation, so that a corrupt length ends here and does not ask for a
    // huge buffer.
    if (!aArchive.CanRead(aLength, 2)) {
        QDXTrace("annotation text of %u characters runs past its data", unsigned(aLength));
        return nullptr;
    }
    auto* chars = static_cast<char16_t*>(QDXAlloc((size_t(aLength) + 1) * sizeof(char16_t)));
    if (chars == nullptr)
        return nullptr;
    for (DWORD i = 0; i <= aLength; ++i)
        chars[i] = 0;
    for (DWORD i = 0; i < aLength; ++i) {
        // Read through a WORD because char16_t is a type of its own and cannot bind to a WORD
        // reference.
        WORD c = 0;
        aArchive.ReadWord(c);
        chars[i] = char16_t(c);
    }
    return chars;
}

} // namespace

// The kind in the head and the type in the data hold the same number; SetData and reading keep the
// two equal.
CQDXAnnotText::CQDXAnnotText()
{
    m_head.kind = 71;
    m_data.type = 71;
}

CQDXAnnotText::~CQDXAnnotText()
{
    QDXFree(m_pFaceName);
    QDXFree(m_pText);
}

// Copies the fixed fields only; face name and text stay as they are. The type is put back from the
// head afterwards, so a caller's other type does not get in.
void CQDXAnnotText::SetData(const tagQDXAnnotText* aData)
{
    if (aData == nullptr)
        return;
    m_data = *aData;
    TakeHead(aData->length, aData->id);
    m_data.type = m_head.kind;
}

// The buffer held so far is freed first, so aName must be a different one. A null name forces the
// length to 0, whatever aLength says.
void CQDXAnnotText::SetFaceName(char16_t* aName, DWORD aLength)
{
    QDXFree(m_pFaceName);
    m_pFaceName = aName;
    m_nFaceLength = aName ? aLength : 0;
}

void CQDXAnnotText::SetText(char16_t* aText, DWORD aLength)
{
    QDXFree(m_pText);
    m_pText = aText;
    m_nTextLength = aText ? aLength : 0;
}

// Moves the origin from one coordinate range to another: x = 300 with origin 100, from 2 to 3,
// gives (300 - 100) / 2 * 3 = 300. A zero source extent leaves the record unchanged, as the
// division would have no result. m_drawn is not mapped; it holds the old place until the next
// Draw.
void CQDXAnnotText::Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY)
{
    if (aFromX == 0 || aFromY == 0)
        return;
    m_data.x = QDXFloatToInt((float(m_data.x) - aOriginX) / aFromX * aToX);
    m_data.y = QDXFloatToInt((float(m_data.y) - aOriginY) / aFromY * aToY);
    // One factor for both font sizes keeps the letters' proportions when the axes scale
    // differently: from (2, 4) to (3, 10) gives 3 / 2 = 1.5, and a height of -20 becomes -30, sign
    // kept.
    const float scale = std::min(aToX, aToY) / std::min(aFromX, aFromY);
    m_data.font.height = QDXFloatToInt(float(m_data.font.height) * scale);
    m_data.font.width = QDXFloatToInt(float(m_data.font.width) * scale);
}

// Builds the font, writes the text line by line and records the covered rectangle in m_drawn for
// GetRect and HitTest.
void CQDXAnnotText::Draw(void* aContext)
{
    if (aContext == nullptr)
        return;
    HDC dc = *static_cast<HDC*>(aContext);
    LOGFONTW font{};
    const QDXAnnotFontAttributes& a = m_data.font;
    // Height 0 marks a record without font attributes, as every record is after reading;
    // CreateFontIndirectW would take it as its own default size.
    if (a.height != 0) {
        font.lfHeight = a.height, font.lfWidth = a.width, font.lfEscapement = a.escapement;
        font.lfOrientation = a.orientation, font.lfWeight = a.weight;
        font.lfItalic = a.italic, font.lfUnderline = a.underline, font.lfStrikeOut = a.strikeOut;
        font.lfCharSet = a.charSet, font.lfOutPrecision = a.outPrecision, font.lfClipPrecision = a.clipPrecision;
        font.lfQuality = a.quality, font.lfPitchAndFamily = a.pitchAndFamily;
    } else {
        // The stored form keeps no font attributes: the settings' font, its pixels taken to the DC's units.
        const LOGFONTA& d = CAtnDefault::Get().font;
        SIZE window{1, 1}, viewport{1, 1};
        GetWindowExtEx(dc, &window);
        GetViewportExtEx(dc, &viewport);
        // Logical units per pixel, without the sign that a flipped axis brings: a window extent of
        // 1440 over a viewport extent of 96 gives 15, so a settings height of -12 becomes -180.
        const double perPixel = viewport.cy != 0 ? std::abs(double(window.cy) / viewport.cy) : 1.0;
        font.lfHeight = LONG(d.lfHeight * perPixel);
        font.lfWeight = d.lfWeight;
        font.lfCharSet = d.lfCharSet;
    }
    // At most 31 characters, since lfFaceName holds 32 and the zeroed structure supplies the
    // terminator. A zero inside the stored name ends it early.
    for (DWORD i = 0; m_pFaceName != nullptr && i < m_nFaceLength && i < 31 && m_pFaceName[i] != 0; ++i)
        font.lfFaceName[i] = m_pFaceName[i];
    if (font.lfFaceName[0] == 0) {
        const char* face = CAtnDefault::Get().font.lfFaceName;
        // The settings keep the name in bytes; the cast to BYTE stops values above 127 from being
        // sign-extended when they are widened.
        for (int i = 0; i < 31 && face[i] != 0; ++i)
            font.lfFaceName[i] = char16_t(BYTE(face[i]));
    }
    const DWORD color = QDXColorRGB(DWORD(m_data.red) | (DWORD(m_data.green) << 8) | (DWORD(m_data.blue) << 16));
    // SaveDC comes before the clip region, background mode and text colour are changed, so that
    // RestoreDC gives the caller all three back. Without the clip region the text is not cut at
    // the caller's clip.
    const int saved = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, handle);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int h = tm.tmHeight;
    int widest = 0, tallest = 0, lines = 0, y = m_data.y;
    DWORD start = 0, n = 0;
    // Draws the n characters from start as one line. TabbedTextOutW returns the width in the low
    // word and the height in the high word; the tab stops count from the mark's x. Empty lines
    // draw nothing and do not change the measured size.
    auto run = [&]() {
        if (n == 0 || m_pText == nullptr)
            return;
        const LONG extent = TabbedTextOutW(dc, m_data.x, y, m_pText + start, int(n), 0, nullptr, m_data.x);
        widest = std::max(widest, int(extent & 0xFFFF));
        if (DWORD(extent) > 0xFFFF)
            tallest = std::max(tallest, int((DWORD(extent) >> 16) & 0xFFFF));
    };
    // The loop runs one step past the text and sees a zero there, so the last line is drawn
    // without needing a carriage return. "AB", 13, "C" has length 4: at i = 2 the line from 0 with
    // n = 2 is drawn and start becomes 3, at i = 4 the line from 3 with n = 1. A zero within the
    // text ends it too.
    for (DWORD i = 0; m_pText != nullptr && i <= m_nTextLength; ++i) {
        const char16_t c = i < m_nTextLength ? m_pText[i] : u'\0';
        if (c == 13) {
            run();
            ++lines;
            // An empty line moves y down as well. The sum is made in double and saturated, so many
            // lines cannot overflow the int.
            y = QDXSaturateInt(double(y) + h);
            start = i + 1;
            n = 0;
        } else if (c != 0) {
            ++n;
        } else {
            run();
            break;
        }
    }
    // As wide as the widest line and as high as all lines together: two carriage returns make
    // lines = 2, thus three times the tallest line.
    m_drawn = QDXRect{m_data.x, m_data.y, QDXSaturateInt(double(m_data.x) + widest),
                      QDXSaturateInt(double(m_data.y) + (double(lines) + 1) * tallest)};
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(handle);
    RestoreDC(dc, saved);
}

// The order and widths here must match SerializeFromArchive field by field. The font attributes
// are not written; both strings follow their character counts.
void CQDXAnnotText::WriteBody(CQDXArchive& aArchive)
{
    const tagQDXAnnotText& d = m_data;
    aArchive.WriteByte(d.reserved).WriteByte(d.red).WriteByte(d.green).WriteByte(d.blue);
    aArchive.WriteDWord(DWORD(d.x)).WriteDWord(DWORD(d.y));
    aArchive.WriteWord(d.reserved1).WriteWord(d.reserved2).WriteWord(d.reserved3).WriteByte(d.reserved4);
    aArchive.WriteWord(d.reserved5).WriteWord(d.reserved6).WriteWord(d.reserved7).WriteWord(d.reserved8);
    aArchive.WriteByte(d.reserved9).WriteWord(d.reserved10);
    aArchive.WriteDWord(m_nFaceLength);
    WriteChars(aArchive, m_pFaceName, m_nFaceLength);
    aArchive.WriteDWord(m_nTextLength);
    WriteChars(aArchive, m_pText, m_nTextLength);
}

bool CQDXAnnotText::SerializeToArchive(CQDXArchive& aArchive)
{
    return WriteFramedTo(aArchive, m_data.length);
}

// Resets the fields first, which also clears the font attributes, so that a reused object does not
// keep an earlier font. Returns false when a string cannot be read; the fields read up to then
// stay set.
bool CQDXAnnotText::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    tagQDXAnnotText& d = m_data;
    d = tagQDXAnnotText{};
    DWORD x = 0, y = 0;
    aArchive.ReadByte(d.reserved).ReadByte(d.red).ReadByte(d.green).ReadByte(d.blue).ReadDWord(x).ReadDWord(y);
    aArchive.ReadWord(d.reserved1).ReadWord(d.reserved2).ReadWord(d.reserved3).ReadByte(d.reserved4);
    aArchive.ReadWord(d.reserved5).ReadWord(d.reserved6).ReadWord(d.reserved7).ReadWord(d.reserved8);
    aArchive.ReadByte(d.reserved9).ReadWord(d.reserved10);
    d.type = m_head.kind, d.length = m_head.length, d.id = m_head.id;
    d.x = int32_t(x), d.y = int32_t(y);
    DWORD faceLength = 0;
    aArchive.ReadDWord(faceLength);
    if (faceLength > 0) {
        char16_t* face = ReadChars(aArchive, faceLength);
        if (face == nullptr)
            return false;
        SetFaceName(face, faceLength);
    }
    DWORD textLength = 0;
    aArchive.ReadDWord(textLength);
    if (textLength > 0) {
        char16_t* text = ReadChars(aArchive, textLength);
        if (text == nullptr)
            return false;
        SetText(text, textLength);
    }
    return true;
}

// The drawn rectangle with a margin of 56, and 280 on the right. The constants are doubles so that
// the sum cannot overflow before it is saturated.
void CQDXAnnotText::GetRect(QDXRect* aRect)
{
    if (aRect != nullptr)
        *aRect = {QDXSaturateInt(m_drawn.left - 56.0), QDXSaturateInt(m_drawn.top - 56.0),
                  QDXSaturateInt(m_drawn.right + 280.0), QDXSaturateInt(m_drawn.bottom + 56.0)};
}

// Left and top edges count as hit, right and bottom do not. The margins of GetRect belong to the
// target, so a click a little beside the text still picks it.
bool CQDXAnnotText::HitTest(int aX, int aY, ULONG_PTR aThird)
{
    (void)aThird;
    QDXRect r{};
    GetRect(&r);
    return aX >= r.left && aX < r.right && aY >= r.top && aY < r.bottom;
}

CQDXPointer::CQDXPointer()
{
    m_head.kind = 72;
    m_data.type = 72;
}

CQDXPointer::~CQDXPointer()
{
    QDXFree(m_pLabel);
}

// Label and bounds are left alone; after a change of position or label ComputeBounds has to run
// before GetRect reflects it.
void CQDXPointer::SetData(const tagQDXAnnotPointer* aData)
{
    if (aData == nullptr)
        return;
    m_data = *aData;
    TakeHead(aData->length, aData->id);
    m_data.type = m_head.kind;
}

void CQDXPointer::SetText(char16_t* aLabel, DWORD aLength)
{
    QDXFree(m_pLabel);
    m_pLabel = aLabel;
    m_nLabelLength = aLabel ? aLength : 0;
}

// Red sits in the lowest byte: 0x00FF8040 gives red 64, green 128, blue 255.
void CQDXPointer::SetColor(DWORD aColor)
{
    m_data.red = BYTE(aColor), m_data.green = BYTE(aColor >> 8), m_data.blue = BYTE(aColor >> 16);
}

// No count is written before the label; the reader derives it from the record's length, so the
// label must stay last.
void CQDXPointer::WriteBody(CQDXArchive& aArchive)
{
    const tagQDXAnnotPointer& d = m_data;
    aArchive.WriteByte(d.red).WriteByte(d.green).WriteByte(d.blue).WriteDWord(DWORD(d.x)).WriteDWord(DWORD(d.y));
    aArchive.WriteByte(d.reserved);
    WriteChars(aArchive, m_pLabel, m_nLabelLength);
}

bool CQDXPointer::SerializeToArchive(CQDXArchive& aArchive)
{
    return WriteFramedTo(aArchive, m_data.length);
}

// The label has no length of its own: it fills what the head's length leaves after the fixed fields.
bool CQDXPointer::SerializeFromArchive(CQDXArchive& aArchive)
{
    // Taken before the head is read, because the head's own bytes count in its length.
    DWORD start = aArchive.GetPosition();
    aArchive.ReadObjectHead(&m_head);
    tagQDXAnnotPointer& d = m_data;
    DWORD x = 0, y = 0;
    aArchive.ReadByte(d.red).ReadByte(d.green).ReadByte(d.blue).ReadDWord(x).ReadDWord(y).ReadByte(d.reserved);
    d.type = m_head.kind, d.length = m_head.length, d.id = m_head.id;
    d.x = int32_t(x), d.y = int32_t(y);
    DWORD consumed = aArchive.GetPosition() - start;
    if (m_head.length <= consumed)
        return true;
    // Bytes left for the label: 11 make 5 characters, and the odd byte is read and dropped below
    // so that the archive stands at the record's end.
    DWORD remaining = m_head.length - consumed;
    char16_t* label = ReadChars(aArchive, remaining / 2);
    if (label == nullptr)
        return false;
    if (remaining % 2) {
        BYTE odd = 0;
        aArchive.ReadByte(odd);
    }
    SetText(label, remaining / 2);
    return true;
}

void CQDXPointer::GetRect(QDXRect* aRect)
{
    if (aRect != nullptr)
        *aRect = {QDXSaturateInt(m_bounds.left - 1.0), QDXSaturateInt(m_bounds.top - 1.0),
                  QDXSaturateInt(m_bounds.right + 1.0), QDXSaturateInt(m_bounds.bottom + 1.0)};
}

// Returns null without a label, which Measure and Draw take as the sign for a bare arrow.
// Otherwise the caller owns the font and must delete it.
void* CQDXPointer::CreateLabelFont(int aHeight) const
{
    if (m_pLabel == nullptr || m_nLabelLength == 0)
        return nullptr;
    const DWORD draftQuality = 1;
    return CreateFontW(aHeight, 0, 0, 0, 700, 0, 0, 0, QDXDefaultCharset(), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       draftQuality, DEFAULT_PITCH, u"Times New Roman");
}

// Works in pixels on a memory device context, so the result does not depend on the target's
// mapping. A label 60 wide and 13 high gives s = 15, a box of 100 by 25 (25 is the least height)
// and the text at (13, 6).
CQDXPointer::Box CQDXPointer::Measure(void* aFont) const
{
    if (aFont == nullptr)
        return {36, 25, 0, 0};
    SIZE extent{};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(aFont));
    GetTextExtentPoint32W(dc, m_pLabel, int(m_nLabelLength), &extent);
    // The font goes out of the context before that is deleted, since the caller deletes the font
    // next.
    SelectObject(dc, old);
    DeleteDC(dc);
    int s = int(extent.cy * 1.2);
    int height = s > 25 ? s : 25;
    return {int(extent.cx) + 40, height, 13, (height - s) / 2 + 1};
}

// x and y are the upper left corner of the box; only the box size is multiplied by the scale.
void CQDXPointer::ComputeBounds()
{
    HFONT font = static_cast<HFONT>(CreateLabelFont());
    Box box = Measure(font);
    if (font != nullptr)
        DeleteObject(font);
    m_bounds = {m_data.x, m_data.y, QDXSaturateInt(double(m_data.x) + double(box.width) * m_fScale),
                QDXSaturateInt(double(m_data.y) + double(box.height) * m_fScale)};
}

void CQDXPointer::Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY)
{
    if (aFromX == 0 || aFromY == 0)
        return;
    m_data.x = QDXFloatToInt((float(m_data.x) - aOriginX) / aFromX * aToX);
    m_data.y = QDXFloatToInt((float(m_data.y) - aOriginY) / aFromY * aToY);
    // The scale builds on its earlier value, so two mappings in a row multiply. The bounds come
    // after it, as they need the new position and scale.
    m_fScale = m_fScale / std::min(aFromX, aFromY) * std::min(aToX, aToY);
    ComputeBounds();
}

// Always in its own colour: a pointer is never selected. The arrow is the ten-point shape of its box, measured in
// pixels and grown by the scale its Transform gave it.
void CQDXPointer::Draw(void* aContext)
{
    if (aContext == nullptr)
        return;
    HDC dc = *static_cast<HDC*>(aContext);
    DWORD color = QDXColorRGB(DWORD(m_data.red) | (DWORD(m_data.green) << 8) | (DWORD(m_data.blue) << 16));
    HFONT measureFont = static_cast<HFONT>(CreateLabelFont());
    Box box = Measure(measureFont);
    if (measureFont != nullptr)
        DeleteObject(measureFont);
    const float s = m_fScale;
    const int w = box.width, h = box.height;
    // A closed outline pointing right, its tip at the middle of the right side. Without a label,
    // at 36 by 25, the tip is (35, 12), the shaft runs from x = 0 to 22 between y = 6 and 18, and
    // the head spans y = 1 to 23.
    const POINT shape[10] = {
        {w - 1, (h - 1) / 2}, {w - 12, 1},     {w - 14, 1},     {w - 14, 6},     {0, 6},
        {0, h - 7},           {w - 14, h - 7}, {w - 14, h - 2}, {w - 12, h - 2}, {w - 1, (h - 1) / 2}};
    POINT points[10];
    for (int i = 0; i < 10; ++i)
        points[i] = POINT{QDXSaturateInt(double(m_data.x) + double(shape[i].x) * s),
                          QDXSaturateInt(double(m_data.y) + double(shape[i].y) * s)};
    // A second font at drawing size; the box was measured at the unscaled height so that arrow and
    // label grow by one factor. At least 1, because CreateFontW reads height 0 as a default size.
    HFONT font = static_cast<HFONT>(CreateLabelFont(std::max(1, QDXFloatToInt(13 * s))));
    {
        CQDXPenScope pen(dc, 1, color);
        HBRUSH brush = CreateSolidBrush(color);
        HGDIOBJ old = SelectObject(dc, brush);
        Polygon(dc, points, 10);
        SelectObject(dc, old);
        DeleteObject(brush);
        if (font != nullptr) {
            HGDIOBJ oldFont = SelectObject(dc, font);
            TextOutW(dc, QDXSaturateInt(double(m_data.x) + double(box.textX) * s),
                     QDXSaturateInt(double(m_data.y) + double(box.textY) * s), m_pLabel, int(m_nLabelLength));
            SelectObject(dc, oldFont);
        }
    }
    if (font != nullptr)
        DeleteObject(font);
}
