// The poll model: the paper manager with its block, and the protocol-2.5 paper, questions, choices, keys and
// answers with their serialised forms, lengths, ownership and bounded readers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppPduTestUtil.h"
#include "KwByteStream.h"
#include "KwTimeValue.h"
#include "PaperManager.h"
#include "PollPaper.h"
#include "PollPaperMgr.h"
#include "QscTestHex.h"
#include "QscTestLog.h"

namespace {

// Writes the manager into a block of exactly the announced size. PopData returns 1 for success,
// unlike the Serialize methods of the paper classes, which return 0.
std::string PopBytes(const CPaperManager& aManager)
{
    CKwMessageBlock mb(aManager.GetDataLength());
    EXPECT_EQ(1, aManager.PopData(mb));
    EXPECT_EQ(0u, mb.GetTopLevelSpace()) << "GetDataLength is exactly what PopData writes";
    return mb.FlattenChained();
}

// aHandle is the handle of the paper the question belongs to; together with aNo it forms the key
// the manager finds it by.
_POLLING_DATA_QUESTION Question(DWORD aHandle, DWORD aNo, const char* aText, WORD aType = 1)
{
    _POLLING_DATA_QUESTION q;
    q.dwHandle = aHandle;
    q.dwQuestionNo = aNo;
    q.strText = aText;
    q.wType = aType;
    return q;
}

// An answer option is keyed by three numbers: paper handle, question number and its own number
// within that question.
_POLLING_DATA_ANSWER Answer(DWORD aHandle, DWORD aQuestion, DWORD aNo, const char* aText)
{
    _POLLING_DATA_ANSWER a;
    a.dwHandle = aHandle;
    a.dwQuestionNo = aQuestion;
    a.dwAnswerNo = aNo;
    a.strText = aText;
    return a;
}

template <class T>
std::string Serialized(const T& aObject)
{
    CKwMessageBlock mb(aObject.GetLength());
    EXPECT_EQ(0, aObject.Serialize(mb));
    // At most, not exactly: GetLength is an upper bound for some of these classes. A paper counts
    // the choices of a text question although they are not written, and an answer reserves 100
    // bytes more than it uses.
    EXPECT_LE(mb.GetTopLevelLength(), aObject.GetLength());
    return mb.FlattenChained();
}

// A paper with a choice question (two choices) and a text question that holds a choice anyway.
std::unique_ptr<CPollPaper> MakePaper()
{
    // The numbers mostly differ from each other and from the defaults, so a field that is skipped
    // or swapped changes the bytes.
    auto paper = std::make_unique<CPollPaper>();
    paper->m_dwPaperId = 7;
    paper->m_dwValueB = 2;
    paper->m_dwNotAnonymous = 0;
    paper->m_dwPollingTime = 60;
    paper->m_dwValueA = 1;
    paper->SetTopic("T");
    auto* choice = new CQuestion();
    choice->m_dwNumber = 0;
    choice->m_wType = 0;
    choice->m_strDescription = "Q";
    choice->m_dwAnswerValue = 2;
    choice->m_Items.push_back(new CQuestionChoiceItem(0, "a"));
    choice->m_Items.push_back(new CQuestionChoiceItem(1, "b"));
    paper->m_Questions.push_back(choice);
    auto* text = new CQuestion();
    text->m_dwNumber = 1;
    text->m_wType = 2;
    text->m_strDescription = "W";
    // Must not reach the wire, and neither must the choice added below; both are here to prove
    // that.
    text->m_strAnswerText = "stays here";
    text->m_Items.push_back(new CQuestionChoiceItem(0, "ignored"));
    paper->m_Questions.push_back(text);
    return paper;
}

// Five numbers come first: id 7, value B 2, not-anonymous 0, polling time 60 (3c) and value A 1.
// The subject "T" with its 16-bit length and the question count 2 follow.
const std::string kPaperHex = "07 00 00 00 02 00 00 00 00 00 00 00 3c 00 00 00 01 00 00 00 01 00 54 02 00 00 00"
                              // question 0: number, type 0, "Q", answer value 2, two choices
                              " 00 00 00 00 00 00 01 00 51 02 00 00 00 02 00 00 00 00 01 00 61 01 01 00 62"
                              // question 1: number, type 2, "W", answer value 0, no choice count
                              " 01 00 00 00 02 00 01 00 57 00 00 00 00";

} // namespace

// The fixed part is 4 handle, 2 name length, 16 for creator, two times and parameter, 2 status, 8
// for save and result release, and 8 for the two record counts: 40 in all. An unset handle,
// creator and parameter are all ones, and the status starts at 0x2000.
TEST(CPaperManagerTest, EmptyBlockIsFortyBytes)
{
    CPaperManager manager;
    EXPECT_EQ(40u, manager.GetDataLength());
    EXPECT_EQ("ff ff ff ff 00 00 ff ff ff ff 00 00 00 00 00 00 00 00 ff ff ff ff 00 20 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00",
              QscHex(PopBytes(manager)));
}

TEST(CPaperManagerTest, BlockRoundTripWithQuestionsAndAnswers)
{
    _POLLING_DATA_BASE paper;
    paper.dwHandle = 5;
    paper.strName = "P";
    paper.dwCreator = 9;
    paper.dwCreateTime = 1;
    paper.dwReleaseTime = 2;
    paper.dwPaperParam = 3;
    paper.dwStatus = POLLING_PAPER_RELEASED;
    paper.nSave = 1;
    paper.nResultRelease = -1;
    CPaperManager manager(paper);
    ASSERT_EQ(0, manager.AddQuestion(Question(5, 1, "q")));
    ASSERT_EQ(0, manager.AddAnswer(Answer(5, 1, 1, "x")));
    ASSERT_EQ(0, manager.AddAnswer(Answer(5, 1, 2, "")));
    // On top of the 40: 1 for the name "P", 13 for the question (4 + 4 + 2 + 1 + 2), 15 for the
    // answer "x" (4 + 4 + 4 + 2 + 1) and 14 for the empty one.
    EXPECT_EQ(40u + 1 + 13 + 15 + 14, manager.GetDataLength());
    const std::string block = PopBytes(manager);
    // Both counts stand in the header, before any record; the questions follow, then the answers.
    EXPECT_EQ(
        "05 00 00 00 01 00 50 09 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 02 20 01 00 00 00 ff ff ff ff 01 00 "
        "00 00 02 00 00 00 "
        "05 00 00 00 01 00 00 00 01 00 71 01 00 "
        "05 00 00 00 01 00 00 00 01 00 00 00 01 00 78 "
        "05 00 00 00 01 00 00 00 02 00 00 00 00 00",
        QscHex(block));

    CPaperManager back;
    // The record put in beforehand shows that reading replaces the contents instead of merging
    // into them.
    back.AddQuestion(Question(1, 1, "dropped by PushData"));
    auto mb = QscOwnedBlock(block);
    ASSERT_EQ(1, back.PushData(*mb));
    EXPECT_EQ(1u, back.GetQuestionNum());
    EXPECT_EQ(2u, back.GetAnswerNum());
    EXPECT_EQ(POLLING_PAPER_RELEASED, back.GetPaper().dwStatus);
    EXPECT_EQ(-1, back.GetPaper().nResultRelease);
    EXPECT_EQ(nullptr, back.FindQuestion(1, 1));
    ASSERT_NE(nullptr, back.FindAnswer(5, 1, 1));
    EXPECT_EQ("x", back.FindAnswer(5, 1, 1)->strText);
    EXPECT_EQ(QscHex(block), QscHex(PopBytes(back)));
}

TEST(CPaperManagerTest, RecordsAddEditDeleteAndFind)
{
    CPaperManager manager(0x10, "name", 0, 4);
    EXPECT_EQ(POLLING_PAPER_CREATED, manager.GetPaper().dwStatus);
    // Read after the constructor has stamped the creation time, so the unsigned difference below
    // stays small; 5 seconds allow for a slow run.
    const DWORD now = static_cast<DWORD>(CKwTimeValue::GetTimeOfDay().GetSec());
    EXPECT_LE(now - manager.GetPaper().dwCreateTime, 5u);

    EXPECT_EQ(0, manager.AddQuestion(Question(0x10, 1, "one")));
    // The key is handle and number, so a different text does not make it a new question. 10012
    // reports the duplicate and the count stays at 1.
    EXPECT_EQ(10012, manager.AddQuestion(Question(0x10, 1, "again")));
    EXPECT_EQ(1u, manager.GetQuestionNum());
    EXPECT_EQ(1u, manager.GetQuestionList().size());
    // Number 4 leaves a gap, so that highest number (4) and count (2) cannot be confused. The
    // answers 1 and 3 below do the same: highest 3, count 2.
    EXPECT_EQ(0, manager.AddQuestion(Question(0x10, 4, "four")));
    EXPECT_EQ(0, manager.AddAnswer(Answer(0x10, 1, 1, "a")));
    EXPECT_EQ(0, manager.AddAnswer(Answer(0x10, 1, 3, "c")));
    EXPECT_EQ(10012, manager.AddAnswer(Answer(0x10, 1, 3, "c")));
    EXPECT_EQ(0, manager.AddAnswer(Answer(0x10, 4, 1, "d")));

    EXPECT_EQ(4u, manager.GetQuestionMaxNo(0x10));
    EXPECT_EQ(0u, manager.GetQuestionMaxNo(0x11)) << "a handle without questions";
    EXPECT_EQ(3u, manager.GetAnserMaxNo(0x10, 1));
    EXPECT_EQ(0u, manager.GetAnserMaxNo(0x10, 9));
    EXPECT_EQ(2u, manager.GetAnswerNum(0x10, 1));

    EXPECT_EQ(0, manager.EditQuestion(Question(0x10, 4, "FOUR", 2)));
    EXPECT_EQ("FOUR", manager.FindQuestion(0x10, 4)->strText);
    EXPECT_EQ(2, manager.FindQuestion(0x10, 4)->wType);
    // Editing never adds: an unknown key gives 10011.
    EXPECT_EQ(10011, manager.EditQuestion(Question(0x10, 5, "none")));

    // Deleting an answer option leaves its question; deleting a question takes its options along.
    EXPECT_EQ(0, manager.DeleteAnswer(0x10, 4, 1));
    EXPECT_NE(nullptr, manager.FindQuestion(0x10, 4));
    EXPECT_EQ(10011, manager.DeleteAnswer(0x10, 4, 1));
    EXPECT_EQ(0, manager.DeleteQuestion(0x10, 1));
    EXPECT_EQ(nullptr, manager.FindAnswer(0x10, 1, 1));
    // Zero because the option of question 4 was deleted above and both options of question 1 went
    // with their question.
    EXPECT_EQ(0u, manager.GetAnswerNum());
    EXPECT_EQ(1u, manager.GetQuestionNum());
    EXPECT_EQ(10011, manager.DeleteQuestion(0x10, 1));
    // This overload names no option and addresses the options of a question as a whole; none are
    // left, hence 10011.
    EXPECT_EQ(10011, manager.DeleteAnswer(0x10, 1));

    // Gives question 4 an option again, so that the change of handle can be followed in both kinds
    // of record.
    manager.AddAnswer(Answer(0x10, 4, 2, "e"));
    // The handle is part of the key of every record, so changing it must re-key questions and
    // answers, or look-ups under the new handle would miss them. SetPaper does the same when the
    // new paper brings another handle.
    manager.SetPaperHandle(0x20);
    EXPECT_NE(nullptr, manager.FindQuestion(0x20, 4));
    EXPECT_NE(nullptr, manager.FindAnswer(0x20, 4, 2));
    _POLLING_DATA_BASE other;
    other.dwHandle = 0x30;
    manager.SetPaper(other);
    EXPECT_EQ(0x30u, manager.GetPaperHandle());
    EXPECT_NE(nullptr, manager.FindQuestion(0x30, 4));
    manager.SetPaperStatus(0x12345);
    // The status is kept in 16 bits, the width it has in the block: 0x12345 loses its top digit.
    EXPECT_EQ(0x2345u, manager.GetPaper().dwStatus);
    EXPECT_EQ(0, manager.Release());
    EXPECT_EQ(POLLING_PAPER_RELEASED, manager.GetPaper().dwStatus);
    EXPECT_LE(now - manager.GetPaper().dwReleaseTime, 5u);

    manager.Clear();
    EXPECT_EQ(0xFFFFFFFFu, manager.GetPaperHandle());
    EXPECT_EQ(0u, manager.GetQuestionNum());
    // Back to the size of an empty manager, so no record is left to be written.
    EXPECT_EQ(40u, manager.GetDataLength());
    CPaperManager empty;
    EXPECT_EQ(10011, empty.DeleteQuestion(0, 0));
}

// PushData returns 0 for a block that ends early, yet keeps the records it had read completely. A
// caller cannot take 0 to mean that the manager is empty.
TEST(CPaperManagerTest, PushDataStopsAtTheEndOfTheBlock)
{
    CPaperManager source;
    source.AddQuestion(Question(1, 1, "q"));
    std::string block = PopBytes(source);
    struct Case
    {
        const char* name;
        std::string bytes;
        DWORD questions; // records kept
    };
    std::string huge = block;
    // Offset 32 holds because the name is empty: 4 handle + 2 name length + 16 + 2 status + 8.
    huge.replace(32, 4, QscBytes("ff ff ff ff")); // question count
    std::string longName = QscBytes("01 00 00 00 ff 7f");
    const Case cases[] = {
        {"question count far beyond the data", huge, 1},
        {"cut inside the question", block.substr(0, block.size() - 3), 0},
        {"name of 0x7fff bytes", longName, 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPaperManager manager;
        auto mb = QscOwnedBlock(c.bytes);
        EXPECT_EQ(0, manager.PushData(*mb));
        EXPECT_EQ(c.questions, manager.GetQuestionNum());
        // The count and the list must agree, also after a failed read.
        EXPECT_EQ(c.questions, manager.GetQuestionList().size());
    }
}

TEST(CPollPaperTest, PaperSerialisesQuestionsByType)
{
    auto paper = MakePaper();
    // 30 fixed, 1 for the subject, then 16 + 1 per question plus 3 and the text for each choice.
    // That is 83, while 65 bytes are written: the text question's choice is counted but left out.
    EXPECT_EQ(30u + 1 + (16 + 1 + (3 + 1) + (3 + 1)) + (16 + 1 + (3 + 7)), paper->GetLength());
    const std::string bytes = Serialized(*paper);
    EXPECT_EQ(kPaperHex, QscHex(bytes));

    CPollPaper back;
    auto mb = QscOwnedBlock(bytes);
    CKwByteStream stream(*mb);
    EXPECT_EQ(0, back.StreamFrom(stream));
    ASSERT_TRUE(stream.IsGood());
    // All bytes must be used: expecting a choice count after the text question would run past the
    // end.
    EXPECT_EQ(0u, mb->GetChainedLength());
    EXPECT_EQ(7u, back.m_dwPaperId);
    EXPECT_EQ(2u, back.m_dwValueB);
    EXPECT_EQ(60u, back.m_dwPollingTime);
    EXPECT_EQ("T", back.m_strSubject);
    ASSERT_EQ(2u, back.m_Questions.size());
    EXPECT_EQ(2u, back.m_Questions[0]->m_Items.size());
    EXPECT_EQ("b", back.m_Questions[0]->m_Items[1]->m_strText);
    EXPECT_TRUE(back.m_Questions[1]->m_Items.empty()) << "a text question has no choices on the wire";
    EXPECT_EQ("", back.m_Questions[1]->m_strAnswerText) << "never serialised";
    EXPECT_EQ(2u, back.GetSelectStatItem());

    CPollPaper fresh;
    // A new paper starts with not-anonymous set to 1, which is why the sample paper uses 0.
    EXPECT_EQ(1u, fresh.m_dwNotAnonymous);
    EXPECT_EQ(0u, fresh.m_dwPollingTime);
    EXPECT_EQ(0u, fresh.m_dwPaperId);
    EXPECT_EQ(30u, fresh.GetLength());
}

TEST(CPollPaperTest, KeysAndAnswers)
{
    CQuestionKey text;
    text.m_dwQuestionNo = 1;
    text.m_wType = 2;
    text.m_dwValue = 99;
    text.m_strText = "hi";
    // The length has 2 bytes to spare over the 10 written. For a choice key the text does not
    // count at all, so 10 is exact there.
    EXPECT_EQ(12u, text.GetLength());
    EXPECT_EQ("01 00 00 00 02 00 02 00 68 69", QscHex(Serialized(text))) << "text, no value";
    CQuestionKey choice;
    choice.m_wType = 0;
    choice.m_dwValue = 5;
    choice.m_strText = "unused";
    EXPECT_EQ(10u, choice.GetLength());
    EXPECT_EQ("00 00 00 00 00 00 05 00 00 00", QscHex(Serialized(choice))) << "value, no text";

    // A withdrawn answer is written with its keys, but a reader keeps none of them.
    CPollAnswer withdrawn;
    withdrawn.m_dwVoterId = 3;
    withdrawn.m_strVoterName = "v";
    withdrawn.m_dwAnswerParam = 4;
    withdrawn.m_dwStatus = CPollAnswer::STATUS_WITHDRAWN;
    for (int i = 0; i < 3; ++i) {
        withdrawn.m_Keys.push_back(new CQuestionKey(choice));
    }
    // 118 fixed + 1 for the name + 3 keys of 10. Only 18 of the fixed bytes are used, so 49 bytes
    // are written, not 149.
    EXPECT_EQ(118u + 1 + 30, withdrawn.GetLength());
    const std::string bytes = Serialized(withdrawn);
    // Voter 3, name "v", parameter 4, status 1 for withdrawn, then the key count 3, followed by
    // the keys.
    EXPECT_EQ("03 00 00 00 01 00 76 04 00 00 00 01 00 00 00 03 00 00 00", QscHex(bytes.substr(0, 19)));
    EXPECT_EQ(19u + 30, bytes.size());
    CPollAnswer back;
    auto mb = QscOwnedBlock(bytes);
    CKwByteStream stream(*mb);
    back.BuildFromStream(stream);
    EXPECT_TRUE(stream.IsGood());
    EXPECT_TRUE(back.m_Keys.empty());
    EXPECT_EQ(nullptr, back.GetKey(0));

    // The same answer with status 0 keeps its keys after reading, so the status alone decides. The
    // copy has its own keys, and changing it leaves the original as it is.
    CPollAnswer counted(withdrawn);
    counted.m_dwStatus = 0;
    CPollAnswer read;
    auto block = QscOwnedBlock(Serialized(counted));
    CKwByteStream in(*block);
    read.BuildFromStream(in);
    ASSERT_EQ(3u, read.m_Keys.size());
    EXPECT_EQ(5u, read.GetKey(2)->m_dwValue);
    // An index past the end or below zero gives null rather than an error.
    EXPECT_EQ(nullptr, read.GetKey(3));
    EXPECT_EQ(nullptr, read.GetKey(-1));
}

// Numbers must stay equal to positions: after "b" is removed, "c" moves to index 1 and its number
// drops from 2 to 1. DeleteItem returns 1 when it removed something and 0 for an index out of
// range.
TEST(CPollPaperTest, DeleteItemRenumbersTheChoicesBehind)
{
    CQuestion question;
    for (BYTE i = 0; i < 3; ++i) {
        question.m_Items.push_back(new CQuestionChoiceItem(i, std::string(1, static_cast<char>('a' + i))));
    }
    EXPECT_EQ(0, question.DeleteItem(3));
    EXPECT_EQ(0, question.DeleteItem(-1));
    EXPECT_EQ(1, question.DeleteItem(1));
    ASSERT_EQ(2u, question.m_Items.size());
    EXPECT_EQ(0, question.m_Items[0]->m_byNumber);
    EXPECT_EQ(1, question.m_Items[1]->m_byNumber);
    EXPECT_EQ("c", question.m_Items[1]->m_strText);
}

TEST(CPollPaperTest, CopiesOwnTheirQuestionsChoicesAndKeys)
{
    auto paper = MakePaper();
    CPollPaper copy(*paper);
    ASSERT_EQ(2u, copy.m_Questions.size());
    // Different addresses show that the copy made its own questions and choices. With shared
    // pointers, both papers would delete the same objects.
    EXPECT_NE(paper->m_Questions[0], copy.m_Questions[0]);
    EXPECT_NE(paper->m_Questions[0]->m_Items[0], copy.m_Questions[0]->m_Items[0]);
    paper.reset(); // the copy lives on (the sanitizer build would see a double free or a dangling read)
    EXPECT_EQ(kPaperHex, QscHex(Serialized(copy)));
    CPollPaper assigned;
    assigned = copy;
    // Self-assignment must not free the questions before they have been copied.
    assigned = assigned;
    EXPECT_EQ(kPaperHex, QscHex(Serialized(assigned)));

    // The lists of the polling component own nothing.
    CPollPaperMgr papers;
    papers.push_back(&assigned);
    // Clearing the list drops the pointers and leaves the papers alive; this one is a local object
    // that must never be deleted through the list.
    papers.clear();
    EXPECT_EQ(2u, assigned.m_Questions.size());
}

// Unlike the paper manager, these readers keep the question they had begun when the data ran out,
// hence 1 in the first two cases. Callers must check the stream before they use the paper.
TEST(CPollPaperTest, ReadersStopAtTheEndOfTheData)
{
    struct Case
    {
        const char* name;
        std::string hex;
        size_t questions;
    };
    // The header takes 20 bytes before the subject. The second case holds one question whose
    // choice count is followed by a single empty choice; the third fails at the subject, before
    // any question is begun.
    const Case cases[] = {
        {"question count of 4 billion", "01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 ff ff ff ff",
         1},
        {"choice count of 4 billion",
         "01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 ff ff ff ff 00 00 00",
         1},
        {"subject of 0x7fff bytes", "01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 ff 7f", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPollPaper paper;
        auto mb = QscOwnedBlock(QscBytes(c.hex));
        CKwByteStream stream(*mb);
        paper.StreamFrom(stream);
        EXPECT_FALSE(stream.IsGood());
        EXPECT_EQ(c.questions, paper.m_Questions.size());
    }
}
