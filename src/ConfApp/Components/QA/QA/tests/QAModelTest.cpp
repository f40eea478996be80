// The tree model: the history stream's bytes and bounds, the cipher on texts, one node as a command carries it,
// what a participant sees, the item texts, locking, publishing and deleting, and the text file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwTestHex.h"
#include "KwTestTempDir.h"
#include "QATestKit.h"

namespace {

constexpr DWORD kStudentNode = 0x01000100;
constexpr DWORD kTeacherNode = 0x01000200;
constexpr DWORD kStudentUser = 11;
constexpr DWORD kOtherUser = 33;
constexpr DWORD kTeacherUser = 22;

QANode Question(DWORD aId, const std::u16string& aName, const std::u16string& aText, DWORD aUser, DWORD aRole,
                DWORD aPublic)
{
    QANode node;
    node.m_NodeId = CQuenSID(aId);
    node.m_QuestionId = CQuenSID(aId);
    node.m_strUserName = QATestBytes(aName);
    node.m_strText = QATestBytes(aText);
    node.m_UserId = CQuenSID(aUser);
    node.m_dwRole = aRole;
    node.m_bPublic = aPublic;
    return node;
}

QANode Answer(DWORD aId, DWORD aParent, DWORD aQuestion, const std::u16string& aName, const std::u16string& aText,
              DWORD aUser, DWORD aRole)
{
    QANode node = Question(aId, aName, aText, aUser, aRole, 0);
    node.m_QuestionId = CQuenSID(aQuestion);
    node.m_dwParentId = aParent;
    return node;
}

std::string Written(CQAManagerSink& aModel)
{
    CKwMessageBlock block(aModel.GetLength());
    EXPECT_EQ(0u, aModel.WriteAllQAInfoToStream(block));
    return block.FlattenChained();
}

DWORD ReadInto(CQAManagerSink& aModel, const std::string& aBytes)
{
    CKwMessageBlock block(static_cast<DWORD>(aBytes.size()), aBytes.data(), CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(aBytes.size()));
    return aModel.ReadAllQANodesFromStream(block);
}

class QAModelTest : public ::testing::Test
{
protected:
    void Enrol(CQATestParticipant& aWho)
    {
        ASSERT_EQ(0, aWho.Base().Attach(&aWho.m_member));
        m_bus.Pump();
    }

    KwControlsTestKit::CKwParent m_parent{400, 300};
    CKwTestSessionBus m_bus;
    CQATestHost m_host;
    CQATestParticipant m_student{m_bus,  m_host,          kStudentNode, kStudentUser,
                                 u"Ann", kQATestAttendee, 0x00100000,   m_parent.Window()};
    CQATestParticipant m_teacher{m_bus, m_host,           kTeacherNode, kTeacherUser, u"Tom", kQATestPresenter,
                                 0,     m_parent.Window()};
};

} // namespace

TEST_F(QAModelTest, HistoryOfAQuestionWithAnAnswerIsPinnedByteForByte)
{
    CQAManagerSink& model = m_teacher.Model();
    ASSERT_EQ(1u, model.AddQANode(Question(0x101, u"Ann", u"Why?", kStudentUser, kQATestAttendee, 1)));
    QANode answer = Answer(0x102, 0x101, 0x101, u"Tom", u"Yes", kTeacherUser, kQATestPresenter);
    answer.m_bPublic = 1;
    ASSERT_EQ(1u, model.AddQANode(answer));
    const std::string bytes = Written(model);
    EXPECT_EQ("02 00 00 00 02 00 00 00 01 00 00 00 "
              // the question: id with its virtual address, parent, text, name, question id, state, role, author,
              // published, one answer
              "01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 08 00 57 00 68 00 79 00 3f 00 06 00 41 00 6e 00 6e 00 "
              "01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 10 0b 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 "
              "01 00 "
              // the answer
              "02 01 00 00 00 00 00 00 00 00 00 00 01 01 00 00 06 00 59 00 65 00 73 00 06 00 54 00 6f 00 6d 00 "
              "01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 16 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 "
              "00 00",
              KwTestHex(bytes));
    // The capacity counts 12 bytes a node more than is written.
    EXPECT_EQ(bytes.size() + 12 * 2, model.GetLength());

    // Read back by another participant: the same model, the same bytes again.
    CQAManagerSink& other = m_student.Model();
    ASSERT_EQ(0u, ReadInto(other, bytes));
    EXPECT_EQ(1u, other.FillTree());
    EXPECT_EQ((std::vector<std::u16string>{u"Ann : Why?", u"\tTom : Yes"}), m_student.Items());
    EXPECT_EQ(bytes, Written(other));

    // One node as a command carries it: the nine fields and its count of answers, no answers.
    CKwMessageBlock record(200);
    CKwByteStream stream(record);
    ASSERT_EQ(0u, model.WriteQANodeToStream(stream, model.mQuestionList.at(0x101)));
    EXPECT_EQ(KwTestHex(bytes.substr(12, 70)), KwTestHex(record.FlattenChained()));
}

TEST_F(QAModelTest, UnderTheCipherTextsChangeNamesDoNot)
{
    CQAManagerSink& model = m_teacher.Model();
    model.AddQANode(Question(0x101, u"Ann", u"Why?", kStudentUser, kQATestAttendee, 1));
    const std::string plain = Written(model);
    m_teacher.m_member.m_options[kQAOptSecure] = 1;
    Enrol(m_teacher);
    ASSERT_NE(0u, m_teacher.m_dialog->Session().SecurityFlag());
    const std::string secret = Written(model);
    ASSERT_EQ(plain.size(), secret.size());
    // The text's 8 bytes at 30..37 change; its length, the name and every other field do not.
    EXPECT_EQ(CKwTestSessionClient::Xor(plain.substr(30, 8)), secret.substr(30, 8));
    EXPECT_EQ(plain.substr(0, 30), secret.substr(0, 30));
    EXPECT_EQ(plain.substr(38), secret.substr(38));

    // Read back with the cipher on: the text again. A plain history is deciphered anyway (the flag is not in it).
    ASSERT_EQ(0u, ReadInto(model, secret));
    EXPECT_EQ(QATestBytes(u"Why?"), model.mQuestionList.at(0x101).m_strText);
    ASSERT_EQ(0u, ReadInto(model, plain));
    EXPECT_EQ(CKwTestSessionClient::Xor(QATestBytes(u"Why?")), model.mQuestionList.at(0x101).m_strText);

    // A text the cipher refuses: the write fails, and nothing is there to send as if it were the question.
    m_teacher.m_member.m_encryptResult = 10001;
    CKwMessageBlock block(model.GetLength());
    EXPECT_EQ(kQAFailure, model.WriteAllQAInfoToStream(block));
    m_teacher.m_member.ClearSent();
    QANode request;
    request.m_NodeId = CQuenSID(kTeacherNode);
    m_teacher.m_dialog->RequestHistory();
    EXPECT_TRUE(m_teacher.m_member.SentData().empty());
    // Without a session there is no cipher to call.
    CQASession alone;
    const char* out = "x";
    DWORD length = 7;
    EXPECT_EQ(kQANoSession, alone.EncryptData("ab", 2, &out, &length));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0u, length);
}

TEST_F(QAModelTest, HistoriesBeyondTheirBytesOrTheBoundsAreRefusedAndTheModelKept)
{
    CQAManagerSink& model = m_teacher.Model();
    model.AddQANode(Question(0x101, u"Ann", u"Why?", kStudentUser, kQATestAttendee, 1));
    const std::string kept = Written(model);
    // Chains of answers, each answering the one before: 63 of them make 64 levels, 64 one too many.
    CQAManagerSink& deep = m_student.Model();
    deep.AddQANode(Question(0x200, u"Ann", u"q", kStudentUser, kQATestAttendee, 1));
    for (DWORD i = 1; i <= 63; ++i)
        ASSERT_NE(kQAFailure,
                  deep.AddQANode(Answer(0x200 + i, 0x200 + i - 1, 0x200, u"T", u"a", kTeacherUser, kQATestPresenter)));
    const std::string deepest = Written(deep);
    deep.AddQANode(Answer(0x200 + 64, 0x200 + 63, 0x200, u"T", u"a", kTeacherUser, kQATestPresenter));
    const std::string tooDeep = Written(deep);
    std::string manyChildren = kept;
    manyChildren[manyChildren.size() - 2] = '\xff'; // the question announces 65535 answers
    std::string bigCount = kept;
    bigCount[8] = '\x40'; // 64 questions announced
    struct Case
    {
        const char* m_what;
        std::string m_bytes;
    } cases[] = {
        {"deeper than 64 levels", tooDeep},      {"more answers than bytes", manyChildren},
        {"more questions than bytes", bigCount}, {"cut in the middle", kept.substr(0, kept.size() - 5)},
        {"only the counts", kept.substr(0, 12)}, {"nothing", std::string()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kQAFailure, ReadInto(model, c.m_bytes)) << c.m_what;
        EXPECT_EQ(kept, Written(model)) << c.m_what;
    }
    // Within the bounds the chain reads whole.
    ASSERT_EQ(0u, ReadInto(model, deepest));
    EXPECT_EQ(deepest, Written(model));
}

TEST_F(QAModelTest, WhoSeesAQuestionAndHowItsItemReads)
{
    // Seen by a teacher always; by a student when it is the author's own or published.
    struct Case
    {
        DWORD m_author;
        DWORD m_public;
        bool m_student;
        bool m_teacher;
    } cases[] = {
        {kStudentUser, 0, true, true},
        {kOtherUser, 0, false, true},
        {kOtherUser, 1, true, true},
    };
    DWORD id = 0x300;
    for (const Case& c : cases) {
        ++id;
        const QANode question = Question(id, u"Q", u"text", c.m_author, kQATestAttendee, c.m_public);
        EXPECT_EQ(c.m_student ? 1u : 0u, m_student.Model().AddQANode(question)) << id;
        EXPECT_EQ(c.m_teacher ? 1u : 0u, m_teacher.Model().AddQANode(question)) << id;
        EXPECT_EQ(c.m_student, m_student.Model().mTreeItemList.count(id) == 1) << id;
    }
    // The marks: not published, locked, both; an answer carries none.
    EXPECT_EQ((std::vector<std::u16string>{u"Q : text(Not published)", u"Q : text(Not published)", u"Q : text"}),
              m_teacher.Items());
    QANode locked = m_teacher.Model().mQuestionList.at(0x301);
    locked.m_wState = kQAStateLocked;
    EXPECT_EQ(1u, m_teacher.Model().SetQANodeState(locked));
    locked = m_teacher.Model().mQuestionList.at(0x303);
    locked.m_wState = kQAStateLocked;
    EXPECT_EQ(1u, m_teacher.Model().SetQANodeState(locked));
    EXPECT_EQ(
        (std::vector<std::u16string>{u"Q : text(Not published,Lock)", u"Q : text(Not published)", u"Q : text(Lock)"}),
        m_teacher.Items());

    // An answer to a locked question, or under it, is not stored; to an open one it is, without a mark.
    EXPECT_EQ(0u, m_teacher.Model().AddQANode(Answer(0x401, 0x301, 0x301, u"T", u"no", kTeacherUser, 0)));
    EXPECT_EQ(nullptr, m_teacher.Model().FindStored(0x401));
    EXPECT_EQ(1u,
              m_teacher.Model().AddQANode(Answer(0x402, 0x302, 0x302, u"T", u"yes", kTeacherUser, kQATestPresenter)));
    EXPECT_EQ(1u, m_teacher.Model().AddQANode(Answer(0x403, 0x402, 0x302, u"S", u"and", kStudentUser, 0)));
    WORD state = 0;
    m_teacher.Model().GetQANodeState(Answer(0x403, 0x402, 0x302, u"", u"", 0, 0), &state);
    EXPECT_EQ(kQAStateOpen, state);
    m_teacher.Model().GetQANodeState(Answer(0x999, 0x402, 0x302, u"", u"", 0, 0), &state);
    EXPECT_EQ(kQAStateUnknown, state);
    EXPECT_EQ((std::vector<std::u16string>{u"Q : text(Not published,Lock)", u"Q : text(Not published)", u"\tT : yes",
                                           u"\t\tS : and", u"Q : text(Lock)"}),
              m_teacher.Items());

    // The student's view: another's unpublished question and its answers stay stored without items until it is
    // published.
    m_student.Model().AddQANode(Answer(0x402, 0x302, 0x302, u"T", u"yes", kTeacherUser, kQATestPresenter));
    EXPECT_EQ(0u, m_student.Model().AddQANode(Answer(0x403, 0x402, 0x302, u"S", u"and", kStudentUser, 0)));
    ASSERT_NE(nullptr, m_student.Model().FindStored(0x403));
    QANode published = m_student.Model().mQuestionList.at(0x302);
    published.m_bPublic = 1;
    EXPECT_EQ(1u, m_student.Model().PublishQANode(published));
    EXPECT_EQ((std::vector<std::u16string>{u"Q : text(Not published)", u"Q : text", u"Q : text", u"\tT : yes",
                                           u"\t\tS : and"}),
              m_student.Items());

    // A question id stored already updates that question: still one item.
    QANode again = Question(0x303, u"Q", u"changed", kOtherUser, kQATestAttendee, 1);
    EXPECT_EQ(0u, m_student.Model().AddQANode(again));
    EXPECT_EQ(5u, m_student.Items().size());
    EXPECT_EQ(QATestBytes(u"changed"), m_student.Model().mQuestionList.at(0x303).m_strText);

    // Deleting a question takes its answers' items with it, and their entries.
    EXPECT_EQ(0u, m_student.Model().DelQANode(m_student.Model().mQuestionList.at(0x302)));
    EXPECT_EQ((std::vector<std::u16string>{u"Q : text(Not published)", u"Q : changed"}), m_student.Items());
    EXPECT_EQ(0u, m_student.Model().mTreeItemList.count(0x402));
    EXPECT_EQ(0u, m_student.Model().mTreeItemList.count(0x403));
    EXPECT_EQ(kQAFailure, m_student.Model().DelQANode(Question(0x999, u"", u"", 0, 0, 0)));

    // A role change hides and shows: a student made a teacher sees every question.
    EXPECT_EQ(0u, m_student.Model().AddQANode(Question(0x304, u"Q", u"hidden", kOtherUser, kQATestAttendee, 0)));
    m_student.m_dialog->Session().LocalRoster().SetRole(kQATestPresenter);
    m_student.Model().RefreshQATree();
    EXPECT_EQ(3u, m_student.Items().size());
    m_student.m_dialog->Session().LocalRoster().SetRole(kQATestAttendee);
    m_student.Model().RefreshQATree();
    EXPECT_EQ(2u, m_student.Items().size());
}

TEST_F(QAModelTest, FillTreeWithNothingVisibleLeavesAnEmptyEnabledTree)
{
    m_student.Model().AddQANode(Question(0x301, u"Q", u"hidden", kOtherUser, kQATestAttendee, 0));
    EXPECT_EQ(0u, m_student.Model().FillTree());
    EXPECT_TRUE(m_student.Items().empty());
    EXPECT_TRUE(::IsWindowEnabled(m_student.Tree()));
}

TEST_F(QAModelTest, TheTextFileIsUtf16WithTabsAndAnExistingFileIsReplacedOnlyWhenAsked)
{
    CQAManagerSink& model = m_teacher.Model();
    model.AddQANode(Question(0x101, u"Ann", u"Why?", kStudentUser, kQATestAttendee, 1));
    model.AddQANode(Answer(0x102, 0x101, 0x101, u"Tom", u"Yes", kTeacherUser, kQATestPresenter));
    model.AddQANode(Answer(0x103, 0x102, 0x101, u"Ann", u"Sure?", kStudentUser, kQATestAttendee));
    model.AddQANode(Question(0x104, u"Bob", u"When?", kOtherUser, kQATestAttendee, 0));
    const std::string folder = KwTestMakeTempDir("kwqa-text");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const std::string path = folder + "/qa \u00e9t\u00e9.txt";
    const std::u16string wide = KwUtf8ToUtf16(KwPlatformFromNativePath(path.c_str()));
    model.m_bFirstWrite = true;
    ASSERT_EQ(0u, model.SaveQAInfoToDoc(wide));
    const std::u16string expected = u"\uFEFFAnn:Why?\r\n\tTom:Yes\r\n\t\tAnn:Sure?\r\nBob:When?\r\n";
    const std::string bytes = KwTestReadFile(path);
    EXPECT_EQ(QATestBytes(expected), bytes);
    // file(1) reads it as the text it is.
    const std::string report = folder + "/file.txt";
    ASSERT_EQ(0, std::system(("file -b '" + path + "' > '" + report + "'").c_str()));
    EXPECT_NE(std::string::npos, KwTestReadFile(report).find("UTF-16, little-endian text")) << KwTestReadFile(report);

    // Asked before replacing: Cancel keeps the file as it was, OK writes it again (without a second mark).
    model.AddQANode(Question(0x105, u"Cy", u"New", kOtherUser, kQATestAttendee, 1));
    KwPlatformMessageBoxClearRecords();
    KwPlatformMessageBoxPushAnswer(IDCANCEL);
    EXPECT_EQ(0u, model.SaveQAInfoToDoc(wide));
    EXPECT_EQ(bytes, KwTestReadFile(path));
    KwPlatformMessageBoxPushAnswer(IDOK);
    EXPECT_EQ(0u, model.SaveQAInfoToDoc(wide));
    EXPECT_EQ(QATestBytes(expected.substr(1) + u"Cy:New\r\n"), KwTestReadFile(path));
    const auto boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(UINT(MB_OKCANCEL), boxes[0].m_type & 0xF);
    EXPECT_EQ(nullptr, boxes[0].m_owner);
    // A folder that is not there: a failure, not a success.
    EXPECT_EQ(kQAFailure,
              model.SaveQAInfoToDoc(KwUtf8ToUtf16(KwPlatformFromNativePath((folder + "/no/qa.txt").c_str()))));
    KwTestRemoveTree(folder);
}
