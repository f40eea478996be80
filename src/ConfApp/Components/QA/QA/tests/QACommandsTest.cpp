// The commands between participants on the session bus, with the server's part played by the test: who may send
// each word, where it goes, when the sender's tree changes and what receivers do; a forged command is ignored; a
// late joiner gets the history; the host's auto-publish switch reaches everybody.
#include <gtest/gtest.h>

#include "KwPlatformCodePages.h"
#include "QATestKit.h"

namespace {

constexpr DWORD kHostNode = 0x01000100;
constexpr DWORD kAnnNode = 0x01000200;
constexpr DWORD kBenNode = 0x01000300;
constexpr DWORD kCyNode = 0x01000400;

// What a member sent, one "word -> destination" a unit ("server" or "channel").
std::vector<std::string> Sent(CQATestParticipant& aWho)
{
    std::vector<std::string> out;
    for (const auto& sent : aWho.m_member.SentData()) {
        CKwMessageBlock block(static_cast<DWORD>(sent.m_bytes.size()), sent.m_bytes.data(),
                              CKwMessageBlock::DONT_DELETE, static_cast<DWORD>(sent.m_bytes.size()));
        CQuenQAPduBase* pdu = nullptr;
        CQuenQAPduBase::DecodePDU(block, pdu);
        std::unique_ptr<CQuenQAPduBase> owned(pdu);
        std::string word = pdu == nullptr                         ? "?"
                           : pdu->GetType() == QUEN_QA_PDU_OPTION ? "option"
                                                                  : static_cast<CQuenQAPduEx*>(pdu)->GetAction();
        const std::string to = sent.m_dst == CKwTestSessionBus::kServerID     ? "server"
                               : sent.m_dst == CKwTestSessionBus::kChannelAll ? "channel"
                                                                              : std::to_string(sent.m_dst);
        EXPECT_EQ(DATA_Priority(2), sent.m_priority);
        EXPECT_EQ(2u, sent.m_flag);
        out.push_back(word + " -> " + to);
    }
    aWho.m_member.ClearSent();
    return out;
}

class QACommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
        for (CQATestParticipant* one : All()) {
            ASSERT_EQ(0, one->Base().Attach(&one->m_member));
            m_bus.Pump();
        }
        Serve();
    }
    std::vector<CQATestParticipant*> All() { return {&m_host, &m_ann, &m_ben}; }
    void Serve() { m_server.Serve(m_members); }
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> out;
        for (const auto& box : KwPlatformMessageBoxRecords())
            out.push_back(box.m_text);
        KwPlatformMessageBoxClearRecords();
        return out;
    }

    KwControlsTestKit::CKwParent m_parent{500, 300};
    CKwTestSessionBus m_bus;
    CQATestHost m_hostContainer;
    CQATestServer m_server{m_bus};
    CQATestParticipant m_host{m_bus, m_hostContainer, kHostNode, 10, u"Hilda", kQATestHost, 0, m_parent.Window()};
    CQATestParticipant m_ann{m_bus,  m_hostContainer, kAnnNode,   20,
                             u"Ann", kQATestAttendee, 0x00100000, m_parent.Window()};
    CQATestParticipant m_ben{m_bus,  m_hostContainer, kBenNode,   30,
                             u"Ben", kQATestAttendee, 0x00100000, m_parent.Window()};
    std::vector<CQATestParticipant*> m_members{&m_host, &m_ann, &m_ben};
};

} // namespace

TEST_F(QACommandsTest, TheEightWordsTheirSendersDestinationsAndReceivers)
{
    // Enrolled: each asked the server for the history; with no questions anywhere nobody uploads.
    for (CQATestParticipant* one : All())
        EXPECT_EQ((std::vector<std::string>{"GetHistory -> server"}), Sent(*one));

    // AddNode: to the server; the asker's tree changes only when it comes back numbered.
    m_hostContainer.m_notices = 0;
    m_ann.Type(IDC_QA_BTN_NEW, u"Why?");
    EXPECT_EQ((std::vector<std::string>{"AddNode -> server"}), Sent(m_ann));
    EXPECT_TRUE(m_ann.Items().empty());
    Serve();
    EXPECT_EQ((std::vector<std::u16string>{u"Ann : Why?(Not published)"}), m_ann.Items());
    EXPECT_EQ((std::vector<std::u16string>{u"Ann : Why?(Not published)"}), m_host.Items());
    // Not published: another student stores it and does not see it.
    EXPECT_TRUE(m_ben.Items().empty());
    EXPECT_EQ(1u, m_ben.Model().mQuestionList.size());
    // Activity is told to the host by each receiver whose tree it changed.
    EXPECT_EQ(2, m_hostContainer.m_notices);

    // ChangedNode: the author only, on the channel; the sender's tree at once, the others' on receipt.
    m_ann.Select(u"Ann : Why?");
    m_ann.Type(IDC_QA_BTN_EDIT, u"Why not?");
    EXPECT_EQ((std::vector<std::string>{"ChangedNode -> channel"}), Sent(m_ann));
    EXPECT_EQ((std::vector<std::u16string>{u"Ann : Why not?(Not published)"}), m_ann.Items());
    Serve();
    EXPECT_EQ((std::vector<std::u16string>{u"Ann : Why not?(Not published)"}), m_host.Items());
    // Another's node: refused before any dialog.
    m_host.Select(u"Ann : Why not?");
    m_host.Click(IDC_QA_BTN_EDIT);
    EXPECT_EQ((std::vector<std::string>{"You can edit only your own questions and answers."}), Boxes());
    EXPECT_TRUE(Sent(m_host).empty());

    // RestoreNode: an answer, to the server, shown when it comes back.
    m_host.Type(IDC_QA_BTN_ANSWER, u"Because.");
    EXPECT_EQ((std::vector<std::string>{"RestoreNode -> server"}), Sent(m_host));
    Serve();
    EXPECT_EQ((std::vector<std::u16string>{u"Ann : Why not?(Not published)", u"\tHilda : Because."}), m_ann.Items());

    // OverruleNode: a teacher locks on the channel, its own tree at once.
    m_host.Select(u"Hilda : Because.");
    m_host.Click(IDC_QA_BTN_LOCK);
    EXPECT_EQ((std::vector<std::string>{"OverruleNode -> channel"}), Sent(m_host));
    EXPECT_EQ(u"Ann : Why not?(Not published,Lock)", m_host.Items()[0]);
    EXPECT_EQ(UINT(18094), m_host.m_dialog->LockTip());
    Serve();
    EXPECT_EQ(u"Ann : Why not?(Not published,Lock)", m_ann.Items()[0]);
    // A locked question takes no answer: refused with 18071 before the dialog.
    m_ann.Select(u"Hilda : Because.");
    EXPECT_FALSE(::IsWindowEnabled(m_ann.Item(IDC_QA_BTN_ANSWER)));
    m_ann.m_dialog->AnswerQuestion();
    EXPECT_EQ((std::vector<std::string>{"This question is locked or gone: it takes no answers."}), Boxes());
    EXPECT_TRUE(Sent(m_ann).empty());

    // PublicAndLockNode: a teacher publishes, locked, on the channel; the other student now sees it whole.
    KwPlatformDialogSteps publish;
    publish.m_Ready = [] {
        HWND dialog = KwPlatformModalDialog();
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QA_PUBLISH_LOCK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_QA_PUBLISH_LOCK)));
        return true;
    };
    publish.m_Button = IDC_QA_PUBLISH_OK;
    KwPlatformDialogPushSteps(publish);
    m_host.Click(IDC_QA_BTN_PUBLISH);
    EXPECT_EQ((std::vector<std::string>{"PublicAndLockNode -> channel"}), Sent(m_host));
    EXPECT_EQ(u"Ann : Why not?(Lock)", m_host.Items()[0]);
    Serve();
    EXPECT_EQ((std::vector<std::u16string>{u"Ann : Why not?(Lock)", u"\tHilda : Because."}), m_ben.Items());
    // Published already: said, nothing sent.
    m_host.Click(IDC_QA_BTN_PUBLISH);
    EXPECT_EQ((std::vector<std::string>{"This question is published already."}), Boxes());
    EXPECT_TRUE(Sent(m_host).empty());

    // DelNode: a student may not delete another's node; a forged one in its name is ignored by every receiver.
    m_ben.Select(u"Ann : Why not?");
    m_ben.Click(IDC_QA_BTN_DELETE);
    EXPECT_EQ((std::vector<std::string>{"You can delete only your own questions and answers."}), Boxes());
    EXPECT_TRUE(Sent(m_ben).empty());
    QANode forged = m_ben.Model().mQuestionList.begin()->second;
    forged.m_vecChildren.clear();
    DWORD length = 0;
    m_ben.Model().GetQANodeLength(length, forged);
    CKwMessageBlock record(length);
    CKwByteStream stream(record);
    ASSERT_EQ(0u, m_ben.Model().WriteQANodeToStream(stream, forged));
    const std::string unit = CQATestServer::Unit("DelNode", record.FlattenChained());
    ASSERT_EQ(0, m_ben.m_member.SendData(CQuenSID(CKwTestSessionBus::kChannelAll), DATA_Priority(2), 2,
                                         static_cast<DWORD>(unit.size()), unit.data()));
    Serve();
    EXPECT_EQ(2u, m_host.Items().size());
    EXPECT_EQ(2u, m_ann.Items().size());
    // A teacher deletes it: asked first, then on the channel, its own tree after the send.
    KwPlatformMessageBoxPushAnswer(IDOK);
    m_host.Select(u"Ann : Why not?");
    m_host.Click(IDC_QA_BTN_DELETE);
    EXPECT_EQ((std::vector<std::string>{"Delete this question with all its answers?"}), Boxes());
    EXPECT_EQ((std::vector<std::string>{"DelNode -> channel"}), Sent(m_host));
    EXPECT_TRUE(m_host.Items().empty());
    Serve();
    EXPECT_TRUE(m_ann.Items().empty());
    EXPECT_TRUE(m_ben.Items().empty());
}

TEST_F(QACommandsTest, ALateJoinerGetsTheHistoryAndTheAutoPublishSwitchReachesEverybody)
{
    for (CQATestParticipant* one : All())
        Sent(*one);
    // The host's switch: an option unit to the server, which relays it; the box follows everywhere.
    EXPECT_TRUE(::IsWindowVisible(m_host.Item(IDC_QA_AUTO_PUBLISH)));
    EXPECT_FALSE(::IsWindowVisible(m_ann.Item(IDC_QA_AUTO_PUBLISH)));
    m_host.Click(IDC_QA_AUTO_PUBLISH);
    EXPECT_EQ((std::vector<std::string>{"option -> server"}), Sent(m_host));
    Serve();
    for (CQATestParticipant* one : All())
        EXPECT_TRUE(one->m_dialog->AutoPublishChecked());
    // A question asked now is published at once: the other student sees it.
    m_ann.Type(IDC_QA_BTN_NEW, u"Seen by all?");
    Serve();
    EXPECT_EQ((std::vector<std::u16string>{u"Ann : Seen by all?"}), m_ben.Items());
    m_host.Select(u"Ann : Seen by all?");
    m_host.Type(IDC_QA_BTN_ANSWER, u"Yes.");
    Serve();
    for (CQATestParticipant* one : All())
        Sent(*one);

    // A newcomer asks; the server asks a member, which uploads the tree and its switch; the newcomer gets it all.
    CQATestParticipant cy{m_bus, m_hostContainer, kCyNode, 40, u"Cy", kQATestAttendee, 0x00100000, m_parent.Window()};
    m_members.push_back(&cy);
    ASSERT_EQ(0, cy.Base().Attach(&cy.m_member));
    Serve();
    EXPECT_EQ((std::vector<std::string>{"GetHistory", "UpdateSvrInfo", "option"}),
              std::vector<std::string>(m_server.m_words.end() - 3, m_server.m_words.end()));
    EXPECT_EQ((std::vector<std::string>{"UpdateSvrInfo -> server", "option -> server"}), Sent(m_host));
    EXPECT_EQ((std::vector<std::u16string>{u"Ann : Seen by all?", u"\tHilda : Yes."}), cy.Items());
    EXPECT_TRUE(cy.m_dialog->AutoPublishChecked());
    // A history from anyone but the server is ignored.
    CKwMessageBlock tree(m_host.Model().GetLength());
    ASSERT_EQ(0u, m_host.Model().WriteAllQAInfoToStream(tree));
    m_ann.Model().mQuestionList.clear();
    const std::string unit = CQATestServer::Unit("GetHistory", tree.FlattenChained());
    ASSERT_EQ(0, m_host.m_member.SendData(CQuenSID(kAnnNode), DATA_Priority(2), 2, static_cast<DWORD>(unit.size()),
                                          unit.data()));
    Serve();
    EXPECT_TRUE(m_ann.Model().mQuestionList.empty());
}

TEST_F(QACommandsTest, RightsDecideTheButtons)
{
    // Neither a teacher nor the right: every control disabled, the save button too.
    CQATestParticipant none{m_bus, m_hostContainer, kCyNode, 40, u"Cy", kQATestAttendee, 0, m_parent.Window()};
    for (int id : {IDC_QA_BTN_NEW, IDC_QA_BTN_ANSWER, IDC_QA_BTN_EDIT, IDC_QA_BTN_LOCK, IDC_QA_BTN_DELETE,
                   IDC_QA_BTN_SAVE, IDC_QA_BTN_DETAIL, IDC_QA_BTN_PUBLISH, IDC_QA_AUTO_PUBLISH})
        EXPECT_FALSE(::IsWindowEnabled(none.Item(id))) << id;
    // With the right: ask; nothing selected, so no answer, edit, lock or delete; no publish button at all.
    EXPECT_TRUE(::IsWindowEnabled(m_ann.Item(IDC_QA_BTN_NEW)));
    EXPECT_TRUE(::IsWindowEnabled(m_ann.Item(IDC_QA_BTN_SAVE)));
    for (int id : {IDC_QA_BTN_ANSWER, IDC_QA_BTN_EDIT, IDC_QA_BTN_LOCK, IDC_QA_BTN_DELETE})
        EXPECT_FALSE(::IsWindowEnabled(m_ann.Item(id))) << id;
    EXPECT_FALSE(::IsWindowVisible(m_ann.Item(IDC_QA_BTN_PUBLISH)));
    EXPECT_TRUE(::IsWindowVisible(m_host.Item(IDC_QA_BTN_PUBLISH)));
    // Own question: answer, edit and delete; another's: answer only.
    m_ann.Type(IDC_QA_BTN_NEW, u"Mine");
    m_server.Serve({&m_host, &m_ann, &m_ben});
    m_ann.Select(u"Ann : Mine");
    for (int id : {IDC_QA_BTN_ANSWER, IDC_QA_BTN_EDIT, IDC_QA_BTN_DELETE})
        EXPECT_TRUE(::IsWindowEnabled(m_ann.Item(id))) << id;
    EXPECT_FALSE(::IsWindowEnabled(m_ann.Item(IDC_QA_BTN_LOCK)));
    m_host.Select(u"Ann : Mine");
    for (int id : {IDC_QA_BTN_ANSWER, IDC_QA_BTN_LOCK, IDC_QA_BTN_DELETE, IDC_QA_BTN_PUBLISH})
        EXPECT_TRUE(::IsWindowEnabled(m_host.Item(id))) << id;
    EXPECT_FALSE(::IsWindowEnabled(m_host.Item(IDC_QA_BTN_EDIT)));
    // A disabled window does nothing.
    const size_t dialogs = KwPlatformDialogBoxRecords().size();
    m_ann.Base().EnableObject(0);
    m_ann.Click(IDC_QA_BTN_NEW);
    EXPECT_EQ(dialogs, KwPlatformDialogBoxRecords().size());
}
