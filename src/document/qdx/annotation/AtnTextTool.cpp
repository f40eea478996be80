/*
 * Runs an in-place text editor on a window. StartEdit takes a DC, a font and a caret, key messages
 * change a list of byte strings, and Cancel turns them into an annotation through BuildObject and
 * hands it to the manager. A non-null m_pContext marks an open edit, and the DC, font and window
 * handle are held for as long as it lasts. The caret is a line index plus a byte column, and text
 * becomes wide only for measuring, drawing and the record.
 */
#include "annotation/AtnTextTool.h"

#include <algorithm>
#include <cstring>

#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwUserCaret.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "annotation/AtnInterfaces.h"
#include "annotation/AtnManager.h"
#include "annotation/AtnTextObject.h"
#include "records/QDXAnnotText.h"
#include "util/QDXUtil.h"

namespace {

// The result has no more UTF-16 units than the input has bytes, so aLength + 1 is room enough: one
// double-byte character gets a buffer of 3 and is cut to 1. A failed conversion gives an empty
// string.
std::u16string Wide(const char* aText, int aLength)
{
    if (aLength <= 0)
        return std::u16string();
    std::u16string out(size_t(aLength) + 1, u'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, aText, aLength, out.data(), int(out.size()));
    out.resize(size_t(std::max(n, 0)));
    return out;
}

// Follower bytes can have the same values as lead bytes, so aAt must be the start of a character
// for the answer to mean anything. An index outside the line gives false.
bool Lead(const std::string& aLine, int aAt)
{
    return aAt >= 0 && aAt < int(aLine.size()) && IsDBCSLeadByte(BYTE(aLine[size_t(aAt)])) != 0;
}

} // namespace

CAtnTextTool::CAtnTextTool(CAtnManager* aManager) : CAtnDrawingTool(aManager, 11)
{
    ResetLines();
}

CAtnTextTool::~CAtnTextTool()
{
    // The window may already be gone: nothing is committed from here.
    if (m_hDC != nullptr) {
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a DC.
        SelectObject(m_hDC, m_hOldFont);
        ReleaseDC(m_hWnd, m_hDC);
    }
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
}

void CAtnTextTool::ResetLines()
{
    // One empty line is the smallest state, which keeps m_lines[m_nLine] valid at any time.
    m_lines.assign(1, std::string());
    m_nLine = 0;
    m_nColumn = 0;
}

LRESULT CAtnTextTool::HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM, BOOL* aHandled)
{
    if (aHandled != nullptr)
        *aHandled = FALSE;
    if (aContext == nullptr)
        return 0;
    const POINT client = CursorPoint(aContext);
    switch (aMessage) {
    case WM_SETFOCUS:
        break;
    // Without an open edit Cancel returns at once, so these messages may come at any time.
    case WM_KILLFOCUS:
    case WM_DESTROY:
    case WM_CANCELMODE:
        Cancel();
        break;
    case WM_SETCURSOR:
        SetToolCursor();
        break;
    case WM_KEYDOWN:
        if (m_pContext == nullptr)
            break;
        switch (aWParam) {
        case VK_BACK:
            Backspace();
            break;
        // Tab is inserted here because WM_CHAR drops codes up to 31.
        case VK_TAB:
            InsertChar(9);
            break;
        case VK_RETURN:
            NewLine();
            break;
        case VK_END:
            End();
            break;
        case VK_HOME:
            Home();
            break;
        case VK_LEFT:
            Left();
            break;
        case VK_UP:
            Up();
            break;
        case VK_RIGHT:
            Right();
            break;
        case VK_DOWN:
            Down();
            break;
        case VK_DELETE:
            Delete();
            break;
        default:
            break;
        }
        break;
    case WM_CHAR: {
        // Backspace, Tab and Enter have already acted in WM_KEYDOWN; their character codes 8, 9
        // and 13 are dropped here so that they don't act twice.
        const BYTE low = BYTE(aWParam);
        if (aWParam == 10)
            Cancel(); // Ctrl+Enter commits
        else if (aWParam > 31 && low != 8 && low != 10 && low != 13)
            InsertChar(low);
        break;
    }
    case WM_LBUTTONDOWN:
        StartEdit(aContext, client);
        break;
    default:
        // Leaves aHandled FALSE, so the caller can tell that the message was not used.
        return 0;
    }
    if (aHandled != nullptr)
        *aHandled = TRUE;
    return 0;
}

// In logical units of the edit's DC, with the edit font selected; 0 when there is no DC.
int CAtnTextTool::LineHeight() const
{
    TEXTMETRICW tm{};
    if (m_hDC == nullptr || !GetTextMetricsW(m_hDC, &tm))
        return 0;
    return tm.tmHeight;
}

int CAtnTextTool::Extent(const std::string& aLine, int aBytes) const
{
    if (aBytes <= 0 || m_hDC == nullptr)
        return 0;
    const std::u16string wide = Wide(aLine.data(), std::min(aBytes, int(aLine.size())));
    SIZE size{};
    GetTextExtentPoint32W(m_hDC, wide.c_str(), int(wide.size()), &size);
    return size.cx;
}

void CAtnTextTool::StartEdit(IAtnContext* aContext, POINT aClient)
{
    // Commits an edit still open and frees its DC and font before the members are overwritten.
    Cancel();
    m_pContext = aContext;
    m_hWnd = aContext->GetWindow();
    m_hDC = GetDC(m_hWnd);
    IAtnSetting& setting = m_pManager->GetSetting();
    m_hFont = CreateFontIndirectA(setting.GetLogFont());
    // The host sets the mapping here, so this must precede the conversion of the click and the
    // measuring of the font.
    aContext->PrepareDC(m_hDC);
    m_hOldFont = SelectObject(m_hDC, m_hFont);
    POINT p = ToLogical(m_hDC, aClient);
    const int h = LineHeight();
    m_nX = p.x;
    // A click at logical y 200 with a line height of 20 puts the top of the first line at 180.
    m_nY = p.y - h;
    // The caret's height in device units.
    POINT size[2] = {{0, 0}, {0, h}};
    // Two points are converted and subtracted, so the mapping's origin drops out; the absolute
    // value covers an axis that runs upwards.
    LPtoDP(m_hDC, size, 2);
    CreateCaret(m_hWnd, nullptr, GetSystemMetrics(SM_CXBORDER), std::abs(size[1].y - size[0].y));
    ShowCaret(m_hWnd);
    UpdateCaret();
    SetFocus(m_hWnd);
}

void CAtnTextTool::UpdateCaret()
{
    if (m_hWnd == nullptr || m_hDC == nullptr)
        return;
    POINT p{m_nX + Extent(m_lines[size_t(m_nLine)], m_nColumn), m_nY + m_nLine * LineHeight()};
    LPtoDP(m_hDC, &p, 1);
    SetCaretPos(p.x, p.y);
}

void CAtnTextTool::Cancel()
{
    if (m_pContext == nullptr)
        return;
    HideCaret(m_hWnd);
    DestroyCaret();
    // Empty lines alone create no annotation, but a single space does.
    const bool hasText = std::any_of(m_lines.begin(), m_lines.end(), [](const std::string& l) { return !l.empty(); });
    if (hasText) {
        // Must run before ResetLines, since it reads the lines and the origin.
        IAtnObject* object = BuildObject();
        if (object != nullptr)
            m_pManager->NotifyObjectCreated(object);
    }
    SelectObject(m_hDC, m_hOldFont);
    ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
    m_hOldFont = nullptr;
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
    m_hFont = nullptr;
    ResetLines();
    m_pContext = nullptr;
    m_hWnd = nullptr;
}

void CAtnTextTool::DrawLine(int aIndex)
{
    const std::u16string wide = Wide(m_lines[size_t(aIndex)].data(), int(m_lines[size_t(aIndex)].size()));
    const COLORREF old = SetTextColor(m_hDC, m_pManager->GetSetting().GetTextColor());
    TextOutW(m_hDC, m_nX, m_nY + aIndex * LineHeight(), wide.c_str(), int(wide.size()));
    SetTextColor(m_hDC, old);
}

// Paints the open edit into a DC of the caller's, which needs the same mapping as the edit's own
// because m_nX and m_nY are logical. The caret is placed again at the end, as the mapping may have
// moved since.
void CAtnTextTool::DrawPendingText(HDC aDc)
{
    if (m_pContext == nullptr || aDc == nullptr)
        return;
    const int saved = SaveDC(aDc);
    SetBkMode(aDc, TRANSPARENT);
    SetTextColor(aDc, m_pManager->GetSetting().GetTextColor());
    SelectObject(aDc, m_hFont);
    TEXTMETRICW tm{};
    GetTextMetricsW(aDc, &tm);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::u16string wide = Wide(m_lines[i].data(), int(m_lines[i].size()));
        TextOutW(aDc, m_nX, m_nY + int(i) * tm.tmHeight, wide.c_str(), int(wide.size()));
    }
    RestoreDC(aDc, saved);
    UpdateCaret();
}

void CAtnTextTool::InsertChar(BYTE aChar)
{
    if (m_pContext == nullptr)
        return;
    std::string& line = m_lines[size_t(m_nLine)];
    // A double-byte character takes two calls, one for each byte; between them the column stands
    // inside the character.
    line.insert(line.begin() + m_nColumn, char(aChar));
    ++m_nColumn;
    // The caret is hidden while the line is drawn, so that the two don't spoil each other's
    // pixels.
    HideCaret(m_hWnd);
    DrawLine(m_nLine);
    UpdateCaret();
    ShowCaret(m_hWnd);
}

void CAtnTextTool::Left()
{
    if (m_nColumn <= 0)
        return;
    const std::string& line = m_lines[size_t(m_nLine)];
    // Step back over a whole character: find the start of the one that ends before the column.
    int at = 0, start = 0;
    // The scan starts at the line's beginning because a byte alone doesn't tell whether it is a
    // follower. For A, lead, follower with the column at 3, start goes 0, then 1, and the column
    // becomes 1.
    while (at < m_nColumn) {
        start = at;
        at += Lead(line, at) ? 2 : 1;
    }
    m_nColumn = start;
    UpdateCaret();
}

void CAtnTextTool::Right()
{
    const std::string& line = m_lines[size_t(m_nLine)];
    if (m_nColumn >= int(line.size()))
        return;
    // The limit matters when a lead byte ends the line with no follower.
    m_nColumn = std::min(m_nColumn + (Lead(line, m_nColumn) ? 2 : 1), int(line.size()));
    UpdateCaret();
}

void CAtnTextTool::Home()
{
    m_nColumn = 0;
    UpdateCaret();
}

void CAtnTextTool::End()
{
    m_nColumn = int(m_lines[size_t(m_nLine)].size());
    UpdateCaret();
}

void CAtnTextTool::SnapColumn()
{
    const std::string& line = m_lines[size_t(m_nLine)];
    if (m_nColumn >= int(line.size())) {
        m_nColumn = int(line.size());
        return;
    }
    // Onto the first byte of the character the column falls in, never between a lead byte and its follower.
    int at = 0;
    while (at < int(line.size())) {
        const int next = at + (Lead(line, at) ? 2 : 1);
        // For A, lead, follower, B with the column at 2, the character at 1 ends on byte 2, so the
        // column becomes 1.
        if (next - 1 >= m_nColumn) {
            m_nColumn = at;
            return;
        }
        at = next;
    }
    m_nColumn = int(line.size());
}

// Keeps the byte column, not the horizontal position, and then fits it to the new line.
void CAtnTextTool::Up()
{
    if (m_nLine <= 0)
        return;
    --m_nLine;
    SnapColumn();
    UpdateCaret();
}

void CAtnTextTool::Down()
{
    if (m_nLine + 1 >= int(m_lines.size()))
        return;
    ++m_nLine;
    SnapColumn();
    UpdateCaret();
}

void CAtnTextTool::InvalidateBand(int aFromLine, bool aDown)
{
    if (m_hWnd == nullptr || m_hDC == nullptr)
        return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    const int h = LineHeight();
    // With aDown the band reaches one line or more past the text, which also clears a line that a
    // join has just removed. With m_nY 100, height 20, aFromLine 1 and 3 lines it ends at 200,
    // while the text ends at 160.
    POINT corners[2] = {{m_nX, m_nY + aFromLine * h},
                        {0, aDown ? m_nY + h * (aFromLine + int(m_lines.size()) + 1) : m_nY + (aFromLine + 1) * h}};
    LPtoDP(m_hDC, corners, 2);
    RECT band{corners[0].x, corners[0].y, client.right, corners[1].y};
    // TRUE has the background erased, so glyphs that are gone from the text vanish too.
    InvalidateRect(m_hWnd, &band, TRUE);
}

void CAtnTextTool::Delete()
{
    std::string& line = m_lines[size_t(m_nLine)];
    if (m_nColumn < int(line.size())) {
        const int count = Lead(line, m_nColumn) && m_nColumn + 1 < int(line.size()) ? 2 : 1;
        line.erase(size_t(m_nColumn), size_t(count));
        InvalidateBand(m_nLine, false);
        return;
    }
    if (m_nLine + 1 < int(m_lines.size())) {
        // The text is appended before its line is erased. The reference stays valid because it
        // lies ahead of the erased element.
        line += m_lines[size_t(m_nLine) + 1];
        m_lines.erase(m_lines.begin() + m_nLine + 1);
        InvalidateBand(m_nLine, true);
    }
}

void CAtnTextTool::Backspace()
{
    if (m_pContext == nullptr)
        return;
    // Steps back one character, or to the end of the line above, and lets Delete do the removal.
    // With "ab" and "cd" and the caret at the start of "cd", it moves behind "ab" and Delete joins
    // the two into "abcd".
    if (m_nColumn == 0) {
        if (m_nLine == 0)
            return;
        Up();
        End();
    } else {
        Left();
    }
    Delete();
}

void CAtnTextTool::NewLine()
{
    std::string& line = m_lines[size_t(m_nLine)];
    std::string rest;
    if (m_nColumn < int(line.size())) {
        rest = line.substr(size_t(m_nColumn));
        line.erase(size_t(m_nColumn));
    }
    // The insertion may move the strings, so line must not be used after it. Splitting "abcd" at
    // column 2 leaves "ab" and "cd".
    m_lines.insert(m_lines.begin() + m_nLine + 1, rest);
    // Invalidated from the old line, whose tail has to disappear, before the caret moves down.
    InvalidateBand(m_nLine, true);
    ++m_nLine;
    m_nColumn = 0;
    UpdateCaret();
}

IAtnObject* CAtnTextTool::BuildObject()
{
    IAtnObject* made = CreateAtnObject(kAtnText);
    if (made == nullptr || made->GetType() != kAtnText)
        return made;
    auto* object = static_cast<CAtnTextObject*>(made);
    IAtnSetting& setting = m_pManager->GetSetting();
    const LOGFONTA& font = *setting.GetLogFont();
    object->m_nX = m_nX, object->m_nY = m_nY;
    object->m_textColor = setting.GetTextColor();
    object->SetFont(font);
    std::string joined;
    size_t n = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // Each line counts one extra byte, for its separator or the final 0: "ab" and "c" give 5,
        // which fits "ab\rc" and its terminator.
        n += m_lines[i].size() + 1;
        if (i != 0)
            joined += '\r';
        joined += m_lines[i];
    }
    char* buffer = object->ReserveText(int(n));
    if (buffer != nullptr)
        std::memcpy(buffer, joined.c_str(), joined.size() + 1);
    tagQDXAnnotText header{};
    header.type = 71;
    const COLORREF c = setting.GetTextColor();
    header.red = BYTE(c), header.green = BYTE(c >> 8), header.blue = BYTE(c >> 16);
    header.x = m_nX, header.y = m_nY;
    header.font = QDXAnnotFontAttributes{
        font.lfHeight,        font.lfWidth,     font.lfEscapement,    font.lfOrientation, font.lfWeight,
        font.lfItalic,        font.lfUnderline, font.lfStrikeOut,     font.lfCharSet,     font.lfOutPrecision,
        font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    auto* record = new CQDXAnnotText;
    record->SetData(&header);
    auto* face = static_cast<char16_t*>(QDXAlloc(sizeof(char16_t) * 32));
    if (face != nullptr) {
        std::memset(face, 0, sizeof(char16_t) * 32);
        const std::u16string wideFace = Wide(font.lfFaceName, int(strnlen(font.lfFaceName, LF_FACESIZE)));
        // At most 31 units go into the zeroed 32, so the face name keeps a terminating 0.
        std::memcpy(face, wideFace.data(), sizeof(char16_t) * std::min<size_t>(wideFace.size(), 31));
        record->SetFaceName(face, 32);
    }
    const std::u16string wideText = Wide(joined.data(), int(joined.size()));
    auto* text = static_cast<char16_t*>(QDXAlloc(sizeof(char16_t) * (wideText.size() + 1)));
    if (text != nullptr) {
        std::memcpy(text, wideText.c_str(), sizeof(char16_t) * (wideText.size() + 1));
        // The length passed leaves out the terminator, although the buffer holds one.
        record->SetText(text, DWORD(wideText.size()));
    }
    object->SetRecord(record);
    return made;
}
