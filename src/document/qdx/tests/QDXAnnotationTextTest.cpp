#include <gtest/gtest.h>

#include <string>

#include "KwPlatformCodePages.h"
#include "KwUserCaret.h"
#include "QDXTestView.h"
#include "annotation/AtnManager.h"
#include "annotation/AtnTextTool.h"
#include "engine/QDXAnnotationPage.h"
#include "records/QDXAnnotText.h"
#include "viewer/AtnWraper.h"

namespace {

// The text tool over the page view at 100 %, typed into with the view's own messages.
class QDXAnnotationTextTest : public CQDXTestViewFixture
{
protected:
    void SetUp() override
    {
        CQDXTestViewFixture::SetUp();
        Activate();
        Layout(100);
        m_frame.SetAnnotationMode(kAnnoEnable);
        m_view.SetAnnotationWrapper(&m_wrapper);
        m_wrapper.CreateToolBar(nullptr);
        m_wrapper.GetManager()->SelectTool(12);
        m_origin = m_view.GetCentringOffset();
    }
    void TearDown() override
    {
        m_wrapper.DestroyToolBar();
        KwPlatformSetAnsiCodePage(1252);
        CQDXTestViewFixture::TearDown();
    }
    CAtnTextTool& Tool() { return *static_cast<CAtnTextTool*>(m_wrapper.GetManager()->GetCurrentTool()); }
    CQDXAnnotationPage& Annotations() { return *m_document->GetCurrentAnnotationPage(); }
    void Click(int aX, int aY)
    {
        const POINT p = Screen(m_origin.x + aX, m_origin.y + aY);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, p.x, p.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, p.x, p.y);
        Pump();
    }
    void Type(const std::string& aBytes)
    {
        for (char c : aBytes)
            SendMessageW(m_window, WM_CHAR, WPARAM(BYTE(c)), 0);
    }
    void Key(UINT aKey) { SendMessageW(m_window, WM_KEYDOWN, aKey, 0); }
    std::u16string LastText()
    {
        auto* record = dynamic_cast<CQDXAnnotText*>(Annotations().GetObjects().back());
        return record != nullptr ? std::u16string(record->GetText(), record->GetTextLength()) : u"";
    }

    CAtnWraper m_wrapper;
    POINT m_origin{};
};

TEST_F(QDXAnnotationTextTest, TypingReturnAndCommit)
{
    Click(20, 40);
    ASSERT_TRUE(Tool().IsEditing());
    EXPECT_TRUE(KwPlatformCaret().m_hWnd == m_window && KwPlatformCaret().m_nHidden == 0);
    Type("ab");
    Key(VK_RETURN);
    Type("c");
    Key(VK_TAB);
    EXPECT_EQ(Tool().GetLines(), (std::vector<std::string>{"ab", "c\t"}));
    SendMessageW(m_window, WM_CHAR, 10, 0); // Ctrl+Enter commits
    EXPECT_FALSE(Tool().IsEditing());
    ASSERT_EQ(Annotations().GetObjectCount(), 1u);
    EXPECT_EQ(LastText(), u"ab\rc\t");
    auto* record = static_cast<CQDXAnnotText*>(Annotations().GetObjects().back());
    // The origin is the click less a line: in page units, 14 to the pixel.
    EXPECT_EQ(record->GetData().x, 20 * 14);
    EXPECT_LT(record->GetData().y, 40 * 14);
    EXPECT_EQ(record->GetData().font.height, CAtnDefault::Get().font.lfHeight * 14);
    EXPECT_EQ(record->GetData().red, 255);
}

TEST_F(QDXAnnotationTextTest, EditingRows)
{
    Click(10, 30);
    Type("abcd");
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_RETURN); // splits at the column
    EXPECT_EQ(Tool().GetLines(), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(Tool().GetCurrentLine(), 1);
    EXPECT_EQ(Tool().GetColumn(), 0);
    Key(VK_BACK); // at the start of the second line: joins
    EXPECT_EQ(Tool().GetLines(), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(Tool().GetColumn(), 2);
    Key(VK_HOME);
    Key(VK_BACK); // column 0 of the first line: nothing
    EXPECT_EQ(Tool().GetLines(), (std::vector<std::string>{"abcd"}));
    Key(VK_END);
    Key(VK_RETURN);
    Type("xy");
    Key(VK_UP);
    Key(VK_END);
    Key(VK_DELETE); // at the end of the first line: joins
    EXPECT_EQ(Tool().GetLines(), (std::vector<std::string>{"abcdxy"}));
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(Tool().GetLines(), (std::vector<std::string>{"bcdxy"}));
    Key(VK_END);
    Key(VK_RETURN);
    Type("pq");
    Key(VK_UP); // column 2 onto the 5-byte line stays 2
    EXPECT_EQ(Tool().GetColumn(), 2);
    Key(VK_END);
    Key(VK_DOWN); // column 5 onto the 2-byte line becomes 2
    EXPECT_EQ(Tool().GetColumn(), 2);
    // Choosing another tool commits.
    m_wrapper.GetManager()->SelectTool(2);
    ASSERT_EQ(Annotations().GetObjectCount(), 1u);
    EXPECT_EQ(LastText(), u"bcdxy\rpq");
}

TEST_F(QDXAnnotationTextTest, ClickWithoutTypingMakesNothing)
{
    Click(10, 30);
    Click(80, 60);
    EXPECT_TRUE(Tool().IsEditing());
    SendMessageW(m_window, WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(Tool().IsEditing());
    EXPECT_EQ(Annotations().GetObjectCount(), 0u);
    EXPECT_EQ(KwPlatformCaret().m_hWnd, nullptr);
}

// Code page 936: "中" is the two bytes D6 D0.
TEST_F(QDXAnnotationTextTest, DoubleByteLinesUnderCodePage936)
{
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    Click(10, 30);
    Type("a\xD6\xD0"
         "b");
    Key(VK_RETURN);
    Type("xyz");
    Key(VK_LEFT); // column 2 under the second byte of the character above
    Key(VK_UP);
    EXPECT_EQ(Tool().GetCurrentLine(), 0);
    EXPECT_EQ(Tool().GetColumn(), 1); // the start of the character, never between its bytes
    Key(VK_DELETE);
    EXPECT_EQ(Tool().GetLines()[0], "ab");
    Key(VK_END);
    Type("\xD6\xD0");
    Key(VK_LEFT); // over the whole character
    EXPECT_EQ(Tool().GetColumn(), 2);
    Key(VK_RIGHT);
    EXPECT_EQ(Tool().GetColumn(), 4);
    Key(VK_BACK); // removes both bytes
    EXPECT_EQ(Tool().GetLines()[0], "ab");
    Type("\xD6\xD0");
    SendMessageW(m_window, WM_CHAR, 10, 0);
    ASSERT_EQ(Annotations().GetObjectCount(), 1u);
    EXPECT_EQ(LastText(), u"ab\u4E2D\rxyz");
}

} // namespace
