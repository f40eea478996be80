// The text tool: typing, editing keys, double-byte characters under code pages 932 and 936, the limits and their
// beep, and the object an edit ends in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AtnCanvas.h"
#include "AtnTestHost.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwUserCaret.h"
#include "internal/AnnotationMgrImpl.h"
#include "objects/AtnTextObject.h"
#include "tools/AtnDrawToolMgrImpl.h"
#include "tools/AtnTextTool.h"

namespace {

// Drives the text tool through real window messages sent to the test host's area, so every test
// covers message routing as well as the editing itself. The manager owns the tool; m_pTool is a
// borrowed pointer for looking at lines, caret and origin between keys.
class CAtnTextToolTest : public ::testing::Test
{
protected:
    // SelectTool succeeds only for a registered type, so the tool is found or added first. The
    // ASSERT stops the set-up before a null pointer is used.
    void SetUp() override
    {
        CAtnDrawToolMgrImpl* tools = Impl().GetToolMgr();
        m_pTool = static_cast<CAtnTextTool*>(tools->FindOrAddTool(CAtnTextTool::kType));
        ASSERT_NE(m_pTool, nullptr);
        m_pTool->LoadToolCursor(nullptr, 0, 0, 0);
        ASSERT_TRUE(m_Host.Mgr().SelectTool(CAtnTextTool::kType));
    }
    // The ANSI code page outlives a single test, so it is put back here. TearDown also runs after
    // a failed ASSERT, which keeps a 932 or 936 from leaking into the next test.
    void TearDown() override { KwPlatformSetAnsiCodePage(1252); }

    CAnnotationMgrImpl& Impl() { return static_cast<CAnnotationMgrImpl&>(m_Host.Mgr()); }
    // Opens an edit at the point, then empties the call log, so that a test sees just what the
    // host is told afterwards.
    void Click(int aX, int aY)
    {
        m_Host.Mouse(KW_MOUSE_MOVE, aX, aY);
        m_Host.Mouse(KW_MOUSE_LEFT_DOWN, aX, aY);
        m_Host.Mouse(KW_MOUSE_LEFT_UP, aX, aY);
        m_Host.Calls().clear();
    }
    void Type(const std::string& aBytes)
    {
        for (char c : aBytes) {
            // One WM_CHAR per byte, as an ANSI window gets them. The BYTE cast matters for lead
            // bytes: where char is signed, 0x82 is -126 and would widen to a huge WPARAM instead
            // of 130.
            SendMessageW(m_Host.Area(), WM_CHAR, static_cast<BYTE>(c), 0);
        }
    }
    void Key(UINT aKey) { SendMessageW(m_Host.Area(), WM_KEYDOWN, aKey, 0); }
    // Measures the manager's font on the host window's own DC, which gives the tests a row height
    // without asking the tool under test. The font is deselected before DeleteObject, since GDI
    // does not delete a font that is still selected.
    int LineHeight()
    {
        HDC dc = GetDC(m_Host.Area());
        HFONT font = CreateFontIndirectA(Impl().GetToolMgr()->GetLogFont());
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(m_Host.Area(), dc);
        return metrics.tmHeight;
    }
    CAtnTextObject* OnlyText()
    {
        // EXPECT does not leave the function, so an empty list still reaches the null return and
        // callers must check the result.
        EXPECT_EQ(m_Host.Objects().size(), 1u);
        return m_Host.Objects().empty() ? nullptr : static_cast<CAtnTextObject*>(m_Host.Objects()[0]);
    }

    CAtnTestHost m_Host;
    CAtnTextTool* m_pTool = nullptr;
};

} // namespace

TEST_F(CAtnTextToolTest, TypedLinesBecomeOneObjectOnCtrlEnter)
{
    Click(20, 60);
    int h = LineHeight();
    // The press marks the bottom of the first row: the text's top lies one row height above it.
    EXPECT_EQ(m_pTool->GetOrigin().y, 60 - h);
    EXPECT_EQ(KwPlatformCaret().m_hWnd, m_Host.Area());
    EXPECT_TRUE(KwPlatformCaret().m_bDrawn);
    EXPECT_EQ(KwPlatformCaret().m_nHeight, h);
    EXPECT_EQ(GetFocus(), m_Host.Area());
    Type("ab");
    Key(VK_RETURN);
    Type("c");
    m_Host.Calls().clear();
    // Character 10 is what Ctrl+Enter produces, and it ends the edit. A plain Enter, sent above as
    // a key press, only splits the line.
    SendMessageW(m_Host.Area(), WM_CHAR, 10, 0);
    CAtnTextObject* text = OnlyText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), u"ab\r\nc");
    EXPECT_EQ(text->GetOrigin().x, 20);
    EXPECT_EQ(text->GetOrigin().y, 60 - h);
    // 16 points at 96 pixels per inch: 16 * 96 / 72 = 21.33, rounded to 21 and negated. The number
    // therefore holds for a 96 dpi desktop.
    EXPECT_EQ(text->GetLogFont().lfHeight, -21);
    // Handed over without a repaint: the text is on the window already.
    EXPECT_EQ(m_Host.Calls(), (std::vector<std::string>{"added 168 id 65636 user 65536"}));
    EXPECT_EQ(KwPlatformCaret().m_hWnd, nullptr);
    EXPECT_FALSE(m_pTool->IsEditing());
}

TEST_F(CAtnTextToolTest, EditsOfNothingOrEmptyLinesMakeNoObject)
{
    Click(20, 60);
    SendMessageW(m_Host.Area(), WM_CHAR, 10, 0);
    Click(20, 60);
    Key(VK_RETURN);
    Key(VK_RETURN);
    // Losing the focus ends an edit too. This one holds three empty lines, which count as no text
    // just like the untouched edit before it.
    SendMessageW(m_Host.Area(), WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(m_Host.Objects().empty());
    // A new press commits the edit before it.
    Click(20, 60);
    Type("x");
    // The second press turns "x" into an object and opens a fresh, still empty edit, so the count
    // is one.
    Click(100, 100);
    EXPECT_EQ(m_Host.Objects().size(), 1u);
}

// One long edit in which each step starts from the caret and lines the previous step left, so a
// step cannot be moved or dropped without reworking those after it.
TEST_F(CAtnTextToolTest, EditingKeys)
{
    Click(20, 60);
    Type("abc");
    Key(VK_LEFT);
    Key(VK_RETURN); // in the middle: the rest moves to a new line below
    EXPECT_EQ(m_pTool->GetLines(), (std::vector<std::string>{"ab", "c"}));
    Key(VK_END);
    Key(VK_RETURN); // at the end: an empty line
    Type("longer");
    EXPECT_EQ(m_pTool->GetLines(), (std::vector<std::string>{"ab", "c", "longer"}));
    Key(VK_UP);
    EXPECT_EQ(m_pTool->GetRow(), 1);
    EXPECT_EQ(m_pTool->GetColumn(), 1);
    Key(VK_UP);
    // Moving up from column 1 of "c" lands at column 2 of "ab", so a vertical move does not simply
    // carry the current column along.
    EXPECT_EQ(m_pTool->GetColumn(), 2);
    Key(VK_UP); // the first row stays
    EXPECT_EQ(m_pTool->GetRow(), 0);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(m_pTool->GetColumn(), 6);
    Key(VK_HOME);
    Key(VK_BACK); // joins the line to the end of the one above
    EXPECT_EQ(m_pTool->GetLines(), (std::vector<std::string>{"ab", "clonger"}));
    // The caret stays at the seam: "c" is one byte long, so it sits at column 1, before the "l".
    EXPECT_EQ(m_pTool->GetColumn(), 1);
    Key(VK_UP);
    Key(VK_HOME);
    Key(VK_BACK); // start of the first line: nothing
    // Removes the "a", leaving "b" for the next line to join.
    Key(VK_DELETE);
    Key(VK_END);
    Key(VK_DELETE); // at the end: the next line joins
    EXPECT_EQ(m_pTool->GetLines(), (std::vector<std::string>{"bclonger"}));
    Key(VK_END);
    Key(VK_TAB);
    // Backspace and Enter also arrive as characters after their key presses. They must do nothing
    // here, or one keystroke would act twice.
    Type("\x08\x0D");
    EXPECT_EQ(m_pTool->GetLines(), (std::vector<std::string>{"bclonger\t"}));
}

TEST_F(CAtnTextToolTest, TabsExpandFromTheTextOrigin)
{
    Click(20, 60);
    HDC dc = GetDC(m_Host.Area());
    HFONT font = CreateFontIndirectA(Impl().GetToolMgr()->GetLogFont());
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE a{0, 0};
    GetTextExtentPoint32W(dc, u"a", 1, &a);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(m_Host.Area(), dc);
    // With no tab stops given, GDI's tabbed text uses stops eight average character widths apart.
    int tab = metrics.tmAveCharWidth * 8;
    Type("a");
    Key(VK_TAB);
    // The tab runs to the first stop counted from the text's left edge at 20, not a full tab width
    // past the "a".
    EXPECT_EQ(KwPlatformCaret().m_Position.x, 20 + tab);
    Type("a");
    EXPECT_EQ(KwPlatformCaret().m_Position.x, 20 + tab + a.cx);
}

// Double-byte characters: the first byte draws nothing, the pair draws once; caret moves and deletes take both.
TEST_F(CAtnTextToolTest, DoubleByteCharactersStayTogether)
{
    // The second row's trail byte, 0x41, is also a plain ASCII value, so a tool that judged each
    // byte alone would take it for a character of its own.
    const struct
    {
        UINT m_codePage;
        const char* m_character;
    } kRows[] = {{932, "\x82\xA0"}, {932, "\x83\x41"}, {936, "\xD6\xD0"}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.m_codePage);
        ASSERT_TRUE(KwPlatformSetAnsiCodePage(row.m_codePage));
        Click(20, 60);
        Type("x");
        // The caret goes before the "x", so later deletes have a neighbour they must leave alone.
        Key(VK_HOME);
        m_Host.Calls().clear();
        Type(std::string(1, row.m_character[0]));
        EXPECT_TRUE(m_Host.Calls().empty()); // nothing drawn for a lone lead byte
        Type(std::string(1, row.m_character[1]));
        EXPECT_FALSE(m_Host.Calls().empty()); // the pair redraws its row
        EXPECT_EQ(m_pTool->GetColumn(), 2);
        Key(VK_LEFT);
        EXPECT_EQ(m_pTool->GetColumn(), 0);
        Key(VK_RIGHT);
        EXPECT_EQ(m_pTool->GetColumn(), 2);
        Key(VK_HOME);
        Key(VK_DELETE); // before a lead byte: both bytes go
        EXPECT_EQ(m_pTool->GetLines(), (std::vector<std::string>{"x"}));
        Type(row.m_character);
        Key(VK_BACK);
        EXPECT_EQ(m_pTool->GetLines(), (std::vector<std::string>{"x"}));
        Type(row.m_character);
        SendMessageW(m_Host.Area(), WM_CHAR, 10, 0);
        // Each row of the table adds an object, so the newest is taken instead of expecting a
        // single one.
        CAtnTextObject* text = static_cast<CAtnTextObject*>(m_Host.Objects().back());
        char16_t wide[2] = {};
        // CP_ACP follows the code page set at the top of the loop; two bytes must become one
        // UTF-16 unit.
        ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, row.m_character, 2, wide, 2), 1);
        std::u16string expected = std::u16string(wide, 1) + u"x";
        EXPECT_EQ(text->GetText(), expected);
        EXPECT_EQ(text->GetText().size(), 2u);
    }
}

// Far right and far down in logical units: a character or line that would reach 32767 beeps and is dropped.
TEST_F(CAtnTextToolTest, TheLimitsBeepAndDropTheInput)
{
    // Shifts the logical origin so that, at one unit per pixel, the press at 20, 60 lies at 32720,
    // 32710. That leaves 47 units to the right, room for a few characters but not ten.
    m_Host.SetPrepareDC([](HDC aDC) { SetWindowOrgEx(aDC, 32700, 32650, nullptr); });
    Click(20, 60);
    int beeps = static_cast<int>(KwPlatformBeeps().size());
    Type("WWWWWWWWWW");
    // Each of the ten characters is either kept or beeps: with 3 kept, 7 beeps are added. Earlier
    // beeps do not matter, as only the difference counts.
    EXPECT_EQ(static_cast<int>(KwPlatformBeeps().size()), beeps + 10 - static_cast<int>(m_pTool->GetLines()[0].size()));
    EXPECT_LT(m_pTool->GetLines()[0].size(), 10u);
    EXPECT_GT(m_pTool->GetLines()[0].size(), 0u);
    beeps = static_cast<int>(KwPlatformBeeps().size());
    for (int i = 0; i < 10; ++i) {
        Key(VK_RETURN);
    }
    EXPECT_LT(m_pTool->GetLines().size(), 10u);
    // The edit already has one line, hence 11: if it ends with 4 lines, 3 of the ten presses
    // worked and 7 beeped.
    EXPECT_EQ(static_cast<int>(KwPlatformBeeps().size()), beeps + 11 - static_cast<int>(m_pTool->GetLines().size()));
}

// The host's repaint draws the text in progress as the edit draws it, and puts the caret back while focused.
TEST_F(CAtnTextToolTest, PaintTextDrawsTheEditsLinesOnTheHostsDC)
{
    CAtnCanvas idle(200, 120);
    m_pTool->PaintText(idle.DC());
    for (int y = 0; y < 120; y += 3)
        for (int x = 0; x < 200; x += 3)
            ASSERT_EQ(idle.Pixel(x, y), RGB(255, 255, 255)) << "no edit open";

    Click(20, 60);
    Type("ab");
    Key(VK_TAB);
    Type("c");
    Key(VK_RETURN);
    Type("d");
    ASSERT_EQ(m_pTool->GetLines(), (std::vector<std::string>{"ab\tc", "d"}));
    CAtnCanvas painted(200, 120);
    m_pTool->PaintText(painted.DC());

    CAtnCanvas expected(200, 120);
    HFONT font = CreateFontIndirectA(Impl().GetToolMgr()->GetLogFont());
    HGDIOBJ old = SelectObject(expected.DC(), font);
    // An opaque background would paint boxes behind the text.
    SetBkMode(expected.DC(), TRANSPARENT);
    SetTextColor(expected.DC(), Impl().GetToolMgr()->GetToolColor(CAtnTextTool::kType));
    POINT origin = m_pTool->GetOrigin();
    int h = LineHeight();
    // The last argument measures tabs from the text's origin, not from the DC's zero, as the tool
    // must do too.
    TabbedTextOutA(expected.DC(), origin.x, origin.y, "ab\tc", 4, 0, nullptr, origin.x);
    TabbedTextOutA(expected.DC(), origin.x, origin.y + h, "d", 1, 0, nullptr, origin.x);
    SelectObject(expected.DC(), old);
    DeleteObject(font);
    int ink = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(painted.Pixel(x, y), expected.Pixel(x, y)) << x << ", " << y;
            ink += painted.Pixel(x, y) != RGB(255, 255, 255) ? 1 : 0;
        }
    // Two blank canvases would also match, so some pixels must differ from white.
    EXPECT_GT(ink, 0);
    EXPECT_EQ(KwPlatformCaret().m_hWnd, m_Host.Area());
    // A hide count of zero shows that each hide during painting was matched by a show.
    EXPECT_EQ(KwPlatformCaret().m_nHidden, 0);
}
