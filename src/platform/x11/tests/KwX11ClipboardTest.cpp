#include <cstring>
#include <string>

#include "KwTestWindowLog.h"
#include "KwUserClipboard.h"
#include "KwUserWindows.h"
#include "KwX11Selection.h"
#include "KwX11TestFixture.h"

namespace KwX11ClipboardCases {

TEST(KwX11SelectionTest, SelectionBytesBecomeClipboardText)
{
    struct CKwCase
    {
        const char* m_Name;
        bool m_Utf8;
        uint8_t m_Format;
        std::string m_Bytes;
        size_t m_Max;
        int m_Result;
        std::u16string m_Text;
    };
    const CKwCase cases[] = {
        {"UTF-8", true, 8, "caf\xc3\xa9 \xe4\xb8\xad", 100, kKwX11TextWhole, u"caf\u00e9 \u4e2d"},
        {"lines get CR LF", true, 8, "a\nb\r\nc", 100, kKwX11TextWhole, u"a\r\nb\r\nc"},
        {"a NUL ends it", true, 8, std::string("ab\0cd", 5), 100, kKwX11TextWhole, u"ab"},
        {"cut before a split character", true, 8, "\xe4\xb8\xad\xe6\x96\x87", 4, kKwX11TextCut, u"\u4e2d"},
        {"cut between characters", true, 8, "abcdef", 3, kKwX11TextCut, u"abc"},
        {"malformed", true, 8, "abc\xff", 100, kKwX11TextRefused, u""},
        {"overlong", true, 8, "\xc0\xaf", 100, kKwX11TextRefused, u""},
        {"cut sequence at the end", true, 8, "ab\xe4\xb8", 100, kKwX11TextRefused, u""},
        {"not 8-bit", true, 16, "abcd", 100, kKwX11TextRefused, u""},
        {"Latin-1", false, 8, "caf\xe9", 100, kKwX11TextWhole, u"caf\u00e9"},
        {"Latin-1 cut", false, 8, "abcdef", 3, kKwX11TextCut, u"abc"},
        {"empty", true, 8, "", 100, kKwX11TextWhole, u""},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        std::u16string text = u"stale";
        EXPECT_EQ(KwX11SelectionText(c.m_Utf8, c.m_Format, reinterpret_cast<const uint8_t*>(c.m_Bytes.data()),
                                     c.m_Bytes.size(), c.m_Max, text),
                  c.m_Result);
        EXPECT_EQ(text, c.m_Text);
    }
}

TEST(KwX11SelectionTest, ClipboardTextBecomesSelectionBytes)
{
    EXPECT_EQ(KwX11SelectionBytes(u"a\r\nb \u4e2d", true), "a\nb \xe4\xb8\xad");
    EXPECT_EQ(KwX11SelectionBytes(u"a\r\nb \u4e2d \u00e9", false), "a\nb ? \xe9");
    EXPECT_EQ(KwX11SelectionBytes(u"\U0001F600!", false), "?!");
    EXPECT_EQ(KwX11SelectionBytes(u"\U0001F600", true), "\xf0\x9f\x98\x80");
}

class KwX11ClipboardTest : public KwX11Test
{
protected:
    void SetUp() override
    {
        KwX11Test::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_Window = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "Clip", WS_POPUP | WS_VISIBLE, 10, 10, 100,
                                   100, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        if (m_Window != nullptr)
            DestroyWindow(m_Window);
        KwX11Test::TearDown();
    }
    void SetText(const std::u16string& aText)
    {
        ASSERT_TRUE(OpenClipboard(m_Window));
        EmptyClipboard();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (aText.size() + 1) * sizeof(char16_t));
        std::memcpy(GlobalLock(memory), aText.c_str(), (aText.size() + 1) * sizeof(char16_t));
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
    }
    std::u16string Text()
    {
        std::u16string text;
        if (!OpenClipboard(m_Window))
            return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const char16_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }
    // xclip owning the display's clipboard with these bytes, until it is stopped.
    void Offer(CKwTestProcess& aXclip, const std::string& aBytes, const char* aTarget = "UTF8_STRING")
    {
        ASSERT_TRUE(aXclip.Start({"xclip", "-selection", "clipboard", "-i", "-quiet", "-t", aTarget},
                                 CKwTestProcess::PIPE_INPUT));
        ASSERT_TRUE(aXclip.Write(aBytes));
        aXclip.CloseInput();
    }

    HWND m_Window = nullptr;
};

TEST_F(KwX11ClipboardTest, TextGoesBothWaysWithXclip)
{
    SetText(u"caf\u00e9 \u4e2d\u6587\r\nsecond");
    EXPECT_EQ(Tool({"xclip", "-selection", "clipboard", "-o"}), "caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87\nsecond");
    EXPECT_EQ(Tool({"xclip", "-selection", "clipboard", "-o", "-t", "STRING"}), "caf\xe9 ??\nsecond");
    std::string targets = Tool({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"});
    for (const char* t : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_NE(targets.find(t), std::string::npos) << targets;
    // Larger than one request: INCR.
    std::u16string big(6u << 20, u'x');
    big += u"\u4e2d";
    SetText(big);
    std::string got = Tool({"xclip", "-selection", "clipboard", "-o"});
    EXPECT_EQ(got.size(), (6u << 20) + 3);
    EXPECT_EQ(got.substr(got.size() - 4), "x\xe4\xb8\xad");

    // Another owner's text comes in, CJK and lines included.
    CKwTestProcess xclip;
    Offer(xclip, "\xe5\xa4\x96\xe9\x83\xa8 text\nline");
    EXPECT_TRUE(PumpUntil([&] { return Text() == u"\u5916\u90e8 text\r\nline"; })) << "no text from xclip";
    xclip.Stop(2000);
}

// The viewer chain hears of another program's text (posted, from the display's owner change) and of the own
// text once, at the close of the clipboard, not again when the display reports the process as the owner.
TEST_F(KwX11ClipboardTest, TheClipboardViewerHearsOfAnotherProgramsText)
{
    CKwTestWindowLog& log = CKwTestWindowLog::Instance();
    SetClipboardViewer(m_Window);
    Settle();
    log.Clear();
    auto draws = [&] { return log.Messages(m_Window, {WM_DRAWCLIPBOARD}).size(); };
    CKwTestProcess xclip;
    Offer(xclip, "from another program");
    EXPECT_TRUE(PumpUntil([&] { return draws() == 1; })) << "no WM_DRAWCLIPBOARD";
    EXPECT_EQ(Text(), u"from another program");
    log.Clear();
    SetText(u"our own");
    EXPECT_EQ(draws(), 1u);
    EXPECT_EQ(Tool({"xclip", "-selection", "clipboard", "-o"}), "our own");
    Settle();
    KwPlatformSettle({}, 500);
    EXPECT_EQ(draws(), 1u) << "the own text came back as another's";
    xclip.Stop(2000);
    ChangeClipboardChain(m_Window, nullptr);
}

TEST_F(KwX11ClipboardTest, OversizedSelectionIsCutAndMalformedOneRefusedWithALine)
{
    SetText(u"before");
    Presenter().Clipboard().SetLimit(1000);
    CKwStderrCapture err(m_Dir + "/stderr.txt");
    {
        CKwTestProcess xclip;
        Offer(xclip, std::string(5000, 'y'));
        EXPECT_TRUE(PumpUntil([&] { return Text() == std::u16string(1000, u'y'); }));
        xclip.Stop(2000);
    }
    {
        CKwTestProcess xclip;
        Offer(xclip, "ok\xff\xfe");
        // Refused: the clipboard keeps what it had.
        EXPECT_TRUE(PumpUntil([&] {
            Text();
            return err.Count("refused") > 0;
        }));
        EXPECT_EQ(Text(), std::u16string(1000, u'y'));
        xclip.Stop(2000);
    }
    err.Restore();
    EXPECT_GE(err.Count("x11 presenter: the clipboard's text was cut at 1000 bytes"), 1u) << err.Text();
    EXPECT_GE(err.Count("x11 presenter: the clipboard's text was refused: not well-formed 8-bit text"), 1u)
        << err.Text();
}

} // namespace KwX11ClipboardCases
