/*
 * Edits several rows of text in the host's window and hands them over as one text object. Messages
 * enter through ProcessToolMessage: a left click opens an edit, keys and characters change m_Lines
 * at m_nRow and m_nColumn, and focus loss, a line feed or another click closes it through EndEdit.
 * m_pHost is non-null only while an edit is open. Measuring, drawing and caret placement share one
 * window DC with the host's mapping and the font selected, so AcquireDC must come before them.
 * m_Lines and m_Capacity run in parallel.
 */
#include "tools/AtnTextTool.h"

#include <algorithm>
#include <new>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformMessageBox.h"
#include "KwUserCaret.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "internal/AnnotationMgrImpl.h"
#include "objects/AtnTextObject.h"
#include "tools/AtnDrawToolMgrImpl.h"

namespace {

// A line of 1023 bytes meets the check in InsertByte (1023 + 1 >= 1024), and its buffer grows to
// 1040 bytes.
constexpr size_t kLineCapacity = 1024;
constexpr size_t kLineGrowth = 16;

bool IsWindows9x()
{
    return (GetVersion() & 0x80000000u) != 0;
}

// The ANSI bytes in UTF-16 of the system code page, as the NT branch measures and draws them.
std::u16string WideOfAnsi(const char* aText, int aCount)
{
    int units = aCount > 0 ? MultiByteToWideChar(CP_ACP, 0, aText, aCount, nullptr, 0) : 0;
    std::u16string wide(static_cast<size_t>(std::max(units, 0)), u'\0');
    if (units > 0) {
        MultiByteToWideChar(CP_ACP, 0, aText, aCount, wide.data(), units);
    }
    return wide;
}

bool IsLead(char aByte)
{
    return IsDBCSLeadByte(static_cast<BYTE>(aByte)) != FALSE;
}

// Where the character before aColumn starts. Walked from the line's start: a trail byte may look like a lead.
int PreviousCharacter(const std::string& aLine, int aColumn)
{
    int length = static_cast<int>(aLine.size());
    int previous = 0;
    // With the bytes lead, trail, 'A', column 3 gives 2 and column 2 gives 0, so both bytes are
    // passed at once. A lead in last place counts as one byte.
    for (int i = 0; i < aColumn;) {
        previous = i;
        i += IsLead(aLine[i]) && i + 1 < length ? 2 : 1;
    }
    return previous;
}

} // namespace

CAtnTextTool::CAtnTextTool()
{
    ResetText();
}

CAtnTextTool::~CAtnTextTool()
{
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
}

void CAtnTextTool::LoadToolCursor(HINSTANCE, UINT, int, int)
{
    m_hCursor = LoadCursorA(nullptr, IDC_IBEAM);
}

LRESULT CAtnTextTool::ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM,
                                         BOOL& aHandled)
{
    aHandled = FALSE;
    switch (aMessage) {
    case WM_SETFOCUS:
    case WM_LBUTTONUP:
        aHandled = TRUE;
        break;
    case WM_KILLFOCUS:
    case WM_DESTROY:
        EndEdit();
        aHandled = TRUE;
        break;
    case WM_SETCURSOR:
        OnSetCursor(aHost, aHandled);
        break;
    case WM_KEYDOWN:
        OnKeyDown(aHost, aWindow, static_cast<UINT>(aWParam));
        aHandled = TRUE;
        break;
    case WM_CHAR:
        if (aHost == nullptr) {
            break;
        }
        // Backspace, Tab and Return also arrive here as 8, 9 and 13 after OnKeyDown has acted on
        // them; they are swallowed so that they do not act twice.
        if (aWParam >= 32) {
            OnChar(aHost, aWindow, static_cast<UINT>(aWParam));
        } else if (aWParam == 10) {
            EndEdit();
        }
        aHandled = TRUE;
        break;
    case WM_LBUTTONDOWN: {
        POINT cursor = CursorInClient(aWindow);
        OnLButtonDown(aHost, aWindow, cursor.x, cursor.y);
        aHandled = TRUE;
        break;
    }
    default:
        break;
    }
    return 0;
}

// SaveDC comes before PrepareDC and SelectObject, so that the one RestoreDC in ReleaseEditDC
// undoes both. m_hWnd and m_pHost must be set already.
void CAtnTextTool::AcquireDC()
{
    m_hDC = GetDC(m_hWnd);
    m_nSavedDC = SaveDC(m_hDC);
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
    m_hFont = m_pOwner != nullptr ? CreateFontIndirectA(m_pOwner->GetLogFont()) : nullptr;
    m_pHost->PrepareDC(m_hDC);
    if (m_hFont != nullptr) {
        SelectObject(m_hDC, m_hFont);
    }
}

// RestoreDC takes the font out of the DC before DeleteObject, which fails on a font still
// selected. The fields return to their empty values, so a second call does nothing.
void CAtnTextTool::ReleaseEditDC()
{
    if (m_hDC != nullptr) {
        RestoreDC(m_hDC, m_nSavedDC);
        ReleaseDC(m_hWnd, m_hDC);
    }
    m_hDC = nullptr;
    m_nSavedDC = -1;
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
        m_hFont = nullptr;
    }
}

int CAtnTextTool::LineHeight(HDC aDC) const
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(aDC, &metrics);
    return metrics.tmHeight;
}

int CAtnTextTool::LineWidth(const std::string& aLine, int aCount) const
{
    if (aCount <= 0) {
        return 0;
    }
    DWORD extent = 0;
    if (IsWindows9x()) {
        extent = GetTabbedTextExtentA(m_hDC, aLine.data(), aCount, 0, nullptr);
    } else {
        std::u16string wide = WideOfAnsi(aLine.data(), aCount);
        extent = GetTabbedTextExtentW(m_hDC, wide.data(), static_cast<int>(wide.size()), 0, nullptr);
    }
    // The low word of the extent is the width, the high word the height.
    return static_cast<int>(extent & 0xFFFF);
}

void CAtnTextTool::OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY)
{
    if (aHost == nullptr) {
        return;
    }
    // An edit still open is committed first, while m_pHost, m_hWnd and the DC still belong to it.
    EndEdit();
    m_pHost = aHost;
    m_hWnd = aWindow;
    AcquireDC();
    int h = LineHeight(m_hDC);
    POINT origin{aX, aY};
    DPtoLP(m_hDC, &origin, 1);
    // The click marks the bottom-left of the first line.
    m_nOriginX = origin.x;
    // With a line height of 16, a click at logical y 100 puts the origin at 84.
    m_nOriginY = origin.y - h;
    // The caret is sized in pixels, so the height goes through LPtoDP as two points, whose
    // difference drops the mapping's offset; abs covers an upward y axis. At two pixels per unit,
    // a height of 16 gives 32.
    POINT corners[2] = {{0, 0}, {h, h}};
    LPtoDP(m_hDC, corners, 2);
    CreateCaret(aWindow, nullptr, 0, std::abs(static_cast<int>(corners[1].y - corners[0].y)));
    ShowCaret(nullptr);
    MoveCaret();
    SetFocus(aWindow);
}

// m_nColumn counts bytes, not characters, so x comes from measuring that many bytes of the row.
// SetCaretPos takes client pixels, hence the LPtoDP.
void CAtnTextTool::MoveCaret()
{
    if (m_hWnd == nullptr || m_hDC == nullptr) {
        return;
    }
    int h = LineHeight(m_hDC);
    const std::string& line = m_Lines[m_nRow];
    POINT caret{m_nOriginX + (m_nColumn == 0 ? 0 : LineWidth(line, m_nColumn)), m_nOriginY + m_nRow * h};
    LPtoDP(m_hDC, &caret, 1);
    SetCaretPos(caret.x, caret.y);
}

void CAtnTextTool::OnKeyDown(IAtnEventSink* aHost, HWND, UINT aKey)
{
    if (aHost == nullptr || m_pHost == nullptr) {
        return;
    }
    const std::string& line = m_Lines[m_nRow];
    int length = static_cast<int>(line.size());
    switch (aKey) {
    case VK_BACK:
        Backspace();
        break;
    case VK_TAB:
        InsertByte('\t');
        break;
    case VK_RETURN:
        NewLine();
        break;
    case VK_END:
        if (m_nColumn != length) {
            m_nColumn = length;
            MoveCaret();
        }
        break;
    case VK_HOME:
        if (m_nColumn != 0) {
            m_nColumn = 0;
            MoveCaret();
        }
        break;
    case VK_LEFT:
        if (m_nColumn > 0) {
            m_nColumn = PreviousCharacter(line, m_nColumn);
            MoveCaret();
        }
        break;
    case VK_RIGHT:
        if (m_nColumn < length) {
            m_nColumn += IsLead(line[m_nColumn]) && m_nColumn + 1 < length ? 2 : 1;
            MoveCaret();
        }
        break;
    case VK_UP:
        if (m_nRow > 0) {
            --m_nRow;
            // The column goes to the new row's end, whatever it was, so it cannot land between the
            // two bytes of a character.
            m_nColumn = static_cast<int>(m_Lines[m_nRow].size());
            MoveCaret();
        }
        break;
    case VK_DOWN:
        if (m_nRow + 1 < static_cast<int>(m_Lines.size())) {
            ++m_nRow;
            m_nColumn = static_cast<int>(m_Lines[m_nRow].size());
            MoveCaret();
        }
        break;
    case VK_DELETE:
        DeleteAtCaret();
        break;
    default:
        break;
    }
}

void CAtnTextTool::OnChar(IAtnEventSink*, HWND, UINT aCode)
{
    // Only the low byte is kept, so a code of 32 or more can still come out as a control byte:
    // 0x10D gives 13 and is dropped.
    BYTE low = static_cast<BYTE>(aCode & 0xFF);
    if (low == 8 || low == 10 || low == 13) {
        return;
    }
    InsertByte(low);
}

// Inserts one byte at the caret. A double-byte character takes two calls, lead first, with
// m_bLeadPending carrying the state between them; the row is redrawn only after the second.
void CAtnTextTool::InsertByte(BYTE aByte)
{
    if (m_pHost == nullptr) {
        return;
    }
    std::string& line = m_Lines[m_nRow];
    size_t& capacity = m_Capacity[m_nRow];
    if (line.size() + 1 >= capacity) {
        try {
            line.reserve(capacity + kLineGrowth);
        } catch (const std::bad_alloc&) {
            MessageBeep(MB_OK);
            return;
        }
        capacity += kLineGrowth;
    }
    // The byte after a lead is its trail whatever the value, so it is not tested: it could look
    // like a lead itself.
    if (m_bLeadPending) {
        m_bLeadPending = false;
    } else {
        m_bLeadPending = IsDBCSLeadByte(aByte) != FALSE;
    }
    char single = static_cast<char>(aByte);
    int byteWidth = static_cast<int>(GetTabbedTextExtentA(m_hDC, &single, 1, 0, nullptr) & 0xFFFF);
    // A lead claims room for its trail as well: measured as 7, it counts as 14.
    if (m_bLeadPending) {
        byteWidth *= 2;
    }
    int lineWidth =
        static_cast<int>(GetTabbedTextExtentA(m_hDC, line.data(), static_cast<int>(line.size()), 0, nullptr) & 0xFFFF);
    if (m_nOriginX + lineWidth + byteWidth >= kLimit) {
        MessageBeep(MB_OK);
        return;
    }
    bool inside = m_nColumn < static_cast<int>(line.size());
    line.insert(line.begin() + m_nColumn, static_cast<char>(aByte));
    ++m_nColumn;
    if (!m_bLeadPending) {
        RedrawRow(m_nRow, inside ? TRUE : FALSE);
        MoveCaret();
    }
}

// Text is drawn transparently, so changed glyphs would overlay the old ones. With aErase, the band
// from the origin to the client's right edge is invalidated and updated first, and DrawRow must
// follow that. Text added at the row's end needs no erasing.
void CAtnTextTool::RedrawRow(int aRow, BOOL aErase)
{
    if (aErase) {
        int h = LineHeight(m_hDC);
        POINT band[2] = {{m_nOriginX, m_nOriginY + aRow * h}, {m_nOriginX, m_nOriginY + (aRow + 1) * h}};
        LPtoDP(m_hDC, band, 2);
        RECT client{0, 0, 0, 0};
        GetClientRect(m_hWnd, &client);
        RECT rect{band[0].x, band[0].y, client.right, band[1].y};
        if (m_pHost != nullptr) {
            m_pHost->OnInvalidateRect(rect, TRUE);
            m_pHost->UpdateRectWindow();
        } else {
            InvalidateRect(m_hWnd, &rect, FALSE);
        }
    }
    DrawRow(aRow);
}

// Serves edits that shift rows: the area reaches down to the client's bottom, so it also takes in
// the place of a last row that has gone.
void CAtnTextTool::RedrawFrom(int aRow, BOOL aErase)
{
    int h = LineHeight(m_hDC);
    POINT corner{m_nOriginX, m_nOriginY + aRow * h};
    LPtoDP(m_hDC, &corner, 1);
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hWnd, &client);
    RECT rect{corner.x, corner.y, client.right, client.bottom};
    if (m_pHost != nullptr) {
        m_pHost->OnInvalidateRect(rect, aErase);
        m_pHost->UpdateRectWindow();
    } else {
        InvalidateRect(m_hWnd, &rect, aErase);
    }
    for (int row = aRow; row < static_cast<int>(m_Lines.size()); ++row) {
        DrawRow(row);
    }
}

void CAtnTextTool::DrawRow(int aRow)
{
    if (m_pHost == nullptr || m_hDC == nullptr) {
        return;
    }
    // Drawing under a visible caret would spoil its inverted pixels. Hiding is counted, so the
    // ShowCaret below must match this call.
    HideCaret(nullptr);
    int saved = SaveDC(m_hDC);
    SetBkMode(m_hDC, TRANSPARENT);
    SetTextColor(m_hDC, m_pOwner != nullptr ? m_pOwner->GetToolColor(kType) : 255);
    int h = LineHeight(m_hDC);
    const std::string& line = m_Lines[aRow];
    if (IsWindows9x()) {
        TabbedTextOutA(m_hDC, m_nOriginX, m_nOriginY + aRow * h, line.data(), static_cast<int>(line.size()), 0, nullptr,
                       m_nOriginX);
    } else {
        std::u16string wide = WideOfAnsi(line.data(), static_cast<int>(line.size()));
        TabbedTextOutW(m_hDC, m_nOriginX, m_nOriginY + aRow * h, wide.data(), static_cast<int>(wide.size()), 0, nullptr,
                       m_nOriginX);
    }
    RestoreDC(m_hDC, saved);
    ShowCaret(nullptr);
}

// Deletes the character at the caret or, at the row's end, joins the next row; at the end of the
// last row it does nothing. Row and column stay as they are: "ab" and "cd" joined at column 2 give
// "abcd", still at column 2.
void CAtnTextTool::DeleteAtCaret()
{
    std::string& line = m_Lines[m_nRow];
    int length = static_cast<int>(line.size());
    if (m_nColumn < length) {
        int count = IsLead(line[m_nColumn]) && m_nColumn + 1 < length ? 2 : 1;
        line.erase(static_cast<size_t>(m_nColumn), static_cast<size_t>(count));
        RedrawRow(m_nRow, TRUE);
        return;
    }
    if (m_nRow + 1 >= static_cast<int>(m_Lines.size())) {
        return;
    }
    std::string& next = m_Lines[m_nRow + 1];
    try {
        // With the room reserved first, the append needs no allocation, and a failure returns with
        // both rows whole. next refers into m_Lines, so it is read before the erase.
        line.reserve(line.size() + next.size() + 1);
    } catch (const std::bad_alloc&) {
        return;
    }
    m_Capacity[m_nRow] = std::max(m_Capacity[m_nRow], line.size() + next.size() + 1);
    line += next;
    m_Lines.erase(m_Lines.begin() + m_nRow + 1);
    m_Capacity.erase(m_Capacity.begin() + m_nRow + 1);
    RedrawFrom(m_nRow, FALSE);
}

// The step left passes a whole character, so that both its bytes are deleted. At column 0 the
// caret goes to the end of the row above and the two rows are joined; at the very start nothing
// happens.
void CAtnTextTool::Backspace()
{
    if (m_nColumn > 0) {
        OnKeyDown(m_pHost, m_hWnd, VK_LEFT);
        DeleteAtCaret();
    } else if (m_nRow > 0) {
        OnKeyDown(m_pHost, m_hWnd, VK_UP);
        OnKeyDown(m_pHost, m_hWnd, VK_END);
        DeleteAtCaret();
    }
}

void CAtnTextTool::NewLine()
{
    int h = LineHeight(m_hDC);
    // The bottom of the added row must stay below kLimit: with origin 32700 and height 20 a third
    // row ends at 32760 and fits, a fourth would end at 32780 and beeps.
    if (m_nOriginY + (static_cast<int>(m_Lines.size()) + 1) * h >= kLimit) {
        MessageBeep(MB_OK);
        return;
    }
    std::string& line = m_Lines[m_nRow];
    bool atEnd = m_nColumn >= static_cast<int>(line.size());
    // The tail is copied before the insert, which may move the strings and leave line dangling;
    // the erase below therefore indexes m_Lines afresh.
    std::string tail = atEnd ? std::string() : line.substr(static_cast<size_t>(m_nColumn));
    try {
        m_Lines.insert(m_Lines.begin() + m_nRow + 1, tail);
        m_Capacity.insert(m_Capacity.begin() + m_nRow + 1, std::max(kLineCapacity, tail.size() + 1));
    } catch (const std::bad_alloc&) {
        MessageBeep(MB_OK);
        return;
    }
    if (atEnd) {
        RedrawFrom(m_nRow + 1, FALSE);
    } else {
        m_Lines[m_nRow].erase(static_cast<size_t>(m_nColumn));
        RedrawFrom(m_nRow, FALSE);
    }
    ++m_nRow;
    m_nColumn = 0;
    MoveCaret();
}

// Does nothing when no edit is open, so focus loss followed by WM_DESTROY commits once. The object
// is built before ResetText, which clears the lines it takes.
void CAtnTextTool::EndEdit()
{
    if (m_pHost == nullptr) {
        return;
    }
    HideCaret(nullptr);
    DestroyCaret();
    // Rows that are all empty leave no object; a single space is enough for one.
    bool any = std::any_of(m_Lines.begin(), m_Lines.end(), [](const std::string& aLine) { return !aLine.empty(); });
    if (any) {
        // No rectangle is repainted here: the text is on the window already.
        CAtnObject* object = CreateObject();
        if (object != nullptr) {
            CAnnotationMgrImpl* mgr = GetMgr();
            object->InitObjectID(mgr);
            object->SetUserNodeID(mgr != nullptr ? mgr->GetUserNodeID() : 0);
            m_pHost->OnAtnObjectAdded(0, object);
        }
    }
    ReleaseEditDC();
    m_pHost = nullptr;
    ResetText();
}

CAtnObject* CAtnTextTool::CreateObject()
{
    bool any = std::any_of(m_Lines.begin(), m_Lines.end(), [](const std::string& aLine) { return !aLine.empty(); });
    if (!any) {
        return nullptr;
    }
    CAtnTextObject* object = new (std::nothrow) CAtnTextObject(POINT{m_nOriginX, m_nOriginY});
    if (object == nullptr) {
        return nullptr;
    }
    object->SetTextLines(m_Lines);
    if (m_pOwner != nullptr) {
        object->SetColor(m_pOwner->GetToolColor(kType));
        object->SetLogFont(m_pOwner->GetLogFont());
    }
    return object;
}

void CAtnTextTool::PaintText(HDC aDC)
{
    if (m_pHost == nullptr) {
        return;
    }
    // The edit DC is taken anew, so that measuring and the caret follow the mapping and font now
    // in force.
    ReleaseEditDC();
    AcquireDC();
    int saved = SaveDC(aDC);
    SetBkMode(aDC, TRANSPARENT);
    SetTextColor(aDC, m_pOwner != nullptr ? m_pOwner->GetToolColor(kType) : 255);
    if (m_hFont != nullptr) {
        SelectObject(aDC, m_hFont);
    }
    int h = LineHeight(aDC);
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        TabbedTextOutA(aDC, m_nOriginX, m_nOriginY + static_cast<int>(i) * h, m_Lines[i].data(),
                       static_cast<int>(m_Lines[i].size()), 0, nullptr, m_nOriginX);
    }
    RestoreDC(aDC, saved);
    // The caret is shared by the thread's windows, so it is made again only while this one has the
    // focus, at the height the new mapping gives.
    if (GetFocus() == m_hWnd) {
        POINT corners[2] = {{0, 0}, {h, h}};
        LPtoDP(m_hDC, corners, 2);
        CreateCaret(m_hWnd, nullptr, 0, std::abs(static_cast<int>(corners[1].y - corners[0].y)));
        ShowCaret(nullptr);
    }
    MoveCaret();
}

// Leaves one empty line rather than none, since the editing methods index m_Lines[m_nRow] without
// a check.
void CAtnTextTool::ResetText()
{
    m_Lines.assign(1, std::string());
    m_Capacity.assign(1, kLineCapacity);
    m_nRow = 0;
    m_nColumn = 0;
    m_bLeadPending = false;
}
