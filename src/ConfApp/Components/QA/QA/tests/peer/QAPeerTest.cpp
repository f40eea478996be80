// Three participants in three kwcomphost processes on the loopback conference server: a student asks, a teacher
// answers, publishes and locks; a third joins late and gets the history; that student's forged delete of the
// other's question is ignored by everybody.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "KwConfServerQA.h"
#include "KwTestHostMeeting.h"

namespace {

// A command unit in hex: its type and service (2002), the word, then the record.
std::string UnitHex(const std::string& aWord, const std::string& aRecordHex)
{
    char head[32];
    std::snprintf(head, sizeof(head), "d207d207%02x00", static_cast<unsigned>(aWord.size()));
    std::string hex = head;
    for (unsigned char c : aWord) {
        char byte[3];
        std::snprintf(byte, sizeof(byte), "%02x", c);
        hex += byte;
    }
    return hex + aRecordHex;
}

class QAPeerTest : public KwTestHostMeeting
{
protected:
    void Start(CKwTestComponentHost& aHost, int aUser, bool aPresenter, unsigned aPrivilege)
    {
        CKwTestComponentHost::CStart start;
        start.m_Library = "libkwqa.so";
        start.m_Session = "0x400";
        start.m_Component = 7;
        start.m_User = aUser;
        start.m_Presenter = aPresenter;
        start.m_Privilege = aPrivilege;
        ASSERT_FALSE(Join(aHost, start).empty());
        ASSERT_TRUE(aHost.Act("log CQASession::OnEnrollConfirm"));
    }
    // The tree's items as the host says them.
    static std::string Items(CKwTestComponentHost& aHost)
    {
        if (!aHost.Act("items #10202"))
            return "";
        for (auto it = aHost.m_Lines.rbegin(); it != aHost.m_Lines.rend(); ++it)
            if (it->rfind("ITEMS ", 0) == 0)
                return it->substr(6);
        return "";
    }

    CKwTestComponentHost& m_teacher = m_a;
    CKwTestComponentHost& m_ann = m_b;
    CKwTestComponentHost& m_ben = m_c;
};

} // namespace

TEST_F(QAPeerTest, AskAnswerPublishLockALateJoinerAndAForgedDelete)
{
    Start(m_teacher, 1, true, 0);
    Start(m_ann, 2, false, 0x00100000);

    // Ann asks: the server numbers the question 1 and both trees show it, unpublished.
    ASSERT_TRUE(m_ann.Act("answer 10201 10211=Why?"));
    ASSERT_TRUE(m_ann.Act("click 10204"));
    ASSERT_TRUE(m_ann.Act("log OnReceiveData, AddNode of node 1: 1"));
    ASSERT_TRUE(m_teacher.Act("log OnReceiveData, AddNode of node 1: 1"));
    EXPECT_EQ("user2 : Why?(Not published)", Items(m_teacher));

    // The teacher answers it, publishes it and locks it.
    ASSERT_TRUE(m_teacher.Act("node #10202 user2 : Why?"));
    ASSERT_TRUE(m_teacher.Act("answer 10201 10211=Because."));
    ASSERT_TRUE(m_teacher.Act("click 10205"));
    ASSERT_TRUE(m_ann.Act("log OnReceiveData, RestoreNode of node 2: 1"));
    ASSERT_TRUE(m_teacher.Act("node #10202 user2 : Why?"));
    ASSERT_TRUE(m_teacher.Act("answer 10222"));
    ASSERT_TRUE(m_teacher.Act("click 10212"));
    ASSERT_TRUE(m_ann.Act("log OnReceiveData, PublicAndLockNode of node 1: 0"));
    ASSERT_TRUE(m_teacher.Act("click 10207"));
    ASSERT_TRUE(m_ann.Act("log OnReceiveData, OverruleNode of node 1: 1"));
    EXPECT_EQ("user2 : Why?(Lock)|\tuser1 : Because.", Items(m_ann));

    // Ben joins late: the server asks the others for the tree and hands him the upload.
    Start(m_ben, 3, false, 0x00100000);
    ASSERT_TRUE(m_ben.Act("log CQAMainDlg, a history of 1 questions read"));
    EXPECT_EQ("user2 : Why?(Lock)|\tuser1 : Because.", Items(m_ben));

    // His window refuses to delete Ann's question; a forged delete straight into the session is ignored.
    ASSERT_TRUE(m_ben.Act("node #10202 user2 : Why?"));
    ASSERT_TRUE(m_ben.Act("box 1"));
    ASSERT_TRUE(m_ben.Act("click 10208"));
    const std::string record = "010000000000000000000000" // node 1
                               "00000000" // parent
                               "0000" // text
                               "0000" // name
                               "010000000000000000000000" // question 1
                               "0000" // state
                               "00000000" // role
                               "000000000000000000000000" // author
                               "00000000" // published
                               "0000"; // answers
    ASSERT_TRUE(m_ben.Act("send " + std::to_string(KW_CONF_SERVER_QA_CHANNEL) + " " + UnitHex("DelNode", record)));
    ASSERT_TRUE(m_teacher.Act("log DelNode of node 1 ignored: the sender may not"));
    ASSERT_TRUE(m_ann.Act("log DelNode of node 1 ignored: the sender may not"));
    EXPECT_EQ("user2 : Why?(Lock)|\tuser1 : Because.", Items(m_teacher));
    EXPECT_EQ("user2 : Why?(Lock)|\tuser1 : Because.", Items(m_ann));
    for (CKwTestComponentHost* host : {&m_teacher, &m_ann, &m_ben})
        EXPECT_TRUE(host->Quit());
}
