// Clipboard text between the presenter and the viewer controlling it: a local copy goes to the partner while
// control is active and only then, within the stream's limit; the partner's text lands in the clipboard and does
// not come back; anybody else's is not taken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AsTestPeers.h"
#include "KwUserClipboard.h"

namespace {

constexpr DWORD kCbPresenter = 0x01000100;
constexpr DWORD kCbViewer = 0x01000200;
constexpr DWORD kCbOther = 0x01000300;

void Copy(const std::string& aText)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, aText.size() + 1);
    char* bytes = static_cast<char*>(GlobalLock(memory));
    std::memcpy(bytes, aText.data(), aText.size());
    bytes[aText.size()] = '\0';
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

std::string Pasted()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (const char* bytes = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : nullptr) {
        text = bytes;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

class CAsClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Peer = std::make_unique<CAsTestPeer>(m_Bus, kCbPresenter,
                                               std::map<DWORD, DWORD>{{kCbPresenter, AS_ROLE_PRESENTER}});
        m_Bus.Pump();
        m_Peer->Receive(CKwTestSessionBus::kServerID, AsTestUnit(AS_UNIT_SHARE, AS_SHARE_GRANTED));
        ASSERT_EQ(AS_MODE_SHARE, m_Peer->m_Mgr.GetWorkMode());
        m_Peer->m_Mgr.PauseShare();
    }
    void TakeControl()
    {
        m_Peer->m_Mgr.OfferControl(CQuenSID(kCbViewer));
        CAsUnit yes = AsTestUnit(AS_UNIT_CONTROL, 3);
        yes.m_Flag = 1;
        m_Peer->Receive(kCbViewer, yes);
        ASSERT_TRUE(m_Peer->m_Mgr.IsControlActive());
    }
    std::vector<std::pair<DWORD, CAsUnit>> Clips() const { return m_Peer->Sent(AS_UNIT_CLIPBOARD); }

    CKwTestSessionBus m_Bus;
    std::unique_ptr<CAsTestPeer> m_Peer;
};

TEST_F(CAsClipboardTest, ALocalCopyGoesToThePartnerOnlyWhileControlIsActive)
{
    Copy("before control");
    TakeControl();
    EXPECT_TRUE(Clips().empty()) << "what was copied before control began stays";
    Copy("hello");
    auto clips = Clips();
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(kCbViewer, clips[0].first);
    EXPECT_EQ(1, clips[0].second.m_Format);
    EXPECT_EQ("hello", clips[0].second.m_Bytes);
    EXPECT_EQ(DATA_PRIORITY_HIGH, m_Peer->m_Member.SentData().back().m_priority);

    m_Peer->m_Mgr.StopControl();
    Copy("after control");
    EXPECT_EQ(1u, Clips().size());
}

TEST_F(CAsClipboardTest, TextsAtAndBeyondTheStreamsLimitAreNotSent)
{
    TakeControl();
    const struct
    {
        size_t m_length;
        bool m_sent;
    } cases[] = {{1, true}, {32766, true}, {32767, false}, {32768, false}, {40000, false}};
    size_t sent = 0;
    for (const auto& c : cases) {
        Copy(std::string(c.m_length, 'x'));
        sent += c.m_sent ? 1 : 0;
        EXPECT_EQ(sent, Clips().size()) << c.m_length;
        if (c.m_sent)
            EXPECT_EQ(c.m_length, Clips().back().second.m_Bytes.size());
    }
}

TEST_F(CAsClipboardTest, ThePartnersTextIsPastedAndNotSentBackAnybodyElsesIsDropped)
{
    TakeControl();
    CAsUnit clip = AsTestUnit(AS_UNIT_CLIPBOARD, 0);
    clip.m_Format = 1;
    clip.m_Bytes = "from the viewer";
    m_Peer->Receive(kCbViewer, clip);
    EXPECT_EQ("from the viewer", Pasted());
    EXPECT_TRUE(Clips().empty()) << "no bounce";

    clip.m_Bytes = "from someone else";
    m_Peer->Receive(kCbOther, clip);
    EXPECT_EQ("from the viewer", Pasted());

    // Only text is carried.
    clip.m_Format = 2;
    clip.m_Bytes = "a picture";
    m_Peer->Receive(kCbViewer, clip);
    EXPECT_EQ("from the viewer", Pasted());

    // A local copy afterwards still goes.
    Copy("next");
    ASSERT_EQ(1u, Clips().size());
    EXPECT_EQ("next", Clips()[0].second.m_Bytes);
}

TEST_F(CAsClipboardTest, WithoutControlNothingIsTakenOrSent)
{
    CAsUnit clip = AsTestUnit(AS_UNIT_CLIPBOARD, 0);
    clip.m_Format = 1;
    clip.m_Bytes = "unasked";
    Copy("mine");
    m_Peer->Receive(kCbViewer, clip);
    EXPECT_EQ("mine", Pasted());
    EXPECT_TRUE(Clips().empty());
}

} // namespace
