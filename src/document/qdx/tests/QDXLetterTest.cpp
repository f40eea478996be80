#include <gtest/gtest.h>

#include "QDXTestPage.h"
#include "animation/QDXLetter.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"

namespace {

// A text shape of one paragraph with the given runs (and a bullet), its paragraph resolved.
CQDXParagraph* TextParagraph(CQDXTestPage& aPage, const std::vector<std::string>& aRuns, bool aBullet)
{
    const DWORD font = aPage.Font("DejaVu Sans", 200, 400);
    std::vector<DWORD> runs;
    for (const std::string& run : aRuns)
        runs.push_back(aPage.Run(run, 100, 100 + 300 * int(runs.size()), font, 200, RGB(0, 0, 0)));
    const DWORD bullet = aBullet ? aPage.Run("*", 40, 100, font, 200, RGB(0, 0, 0)) : 0;
    const DWORD paragraph = aPage.Paragraph(runs, bullet, QDXRect{100, 100, 1100, 700});
    CQDXShapeGroup* group = aPage.Text(aPage.TextBox({paragraph}), 100, 100, 1000, 600);
    return group->GetShape(0)->shape->GetTextBox()->GetParagraph(0);
}

} // namespace

// One letter per character other than a blank, in run order with its index in the run; the first holds the
// bullet; a second preparation adds none.
TEST(QDXLetterTest, ParagraphsMakeOneLetterPerNonBlankCharacter)
{
    CQDXTestPage page;
    CQDXParagraph* paragraph = TextParagraph(page, {"a b", "  c"}, true);
    ASSERT_NE(paragraph, nullptr);
    ASSERT_EQ(paragraph->GetRunTextCount(), 2);
    paragraph->PrepareLetters(1);
    ASSERT_EQ(paragraph->GetLetterCount(), 3);
    EXPECT_EQ(paragraph->GetNonBlankCount(), 3u);
    const struct
    {
        int run;
        DWORD index;
    } expected[] = {{0, 0}, {0, 2}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        const CQDXLetter* letter = paragraph->GetLetter(i);
        EXPECT_EQ(letter->GetParagraph(), paragraph);
        EXPECT_EQ(letter->GetRunText(), paragraph->GetRunText(expected[i].run)) << i;
        EXPECT_EQ(letter->GetIndex(), expected[i].index) << i;
        EXPECT_EQ(letter->GetBulletText(), i == 0 ? paragraph->GetBulletText() : nullptr) << i;
    }
    EXPECT_NE(paragraph->GetBulletText(), nullptr);
    paragraph->PrepareLetters(2);
    EXPECT_EQ(paragraph->GetLetterCount(), 3);

    CQDXParagraph* blanks = TextParagraph(page, {"   ", " "}, false);
    ASSERT_NE(blanks, nullptr);
    blanks->PrepareLetters(1);
    EXPECT_EQ(blanks->GetLetterCount(), 0) << "a paragraph of blanks only";
    EXPECT_EQ(blanks->GetNonBlankCount(), 0u);
}
