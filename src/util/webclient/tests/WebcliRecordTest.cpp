// The site's record file: its lines, its place, its bound, and no password in it or in the log.
#include <gtest/gtest.h>

#include <string>

#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestTool.h"
#include "ResponseRecord.h"
#include "WebcliTestKit.h"

namespace {

// Moves the held wall clock to 2 March, 14:03:05 local time (of the current year).
void SetLocalTime(WORD aMonth, WORD aDay, WORD aHour, WORD aMinute, WORD aSecond)
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    // Copying the current time keeps the year. The copied day of the week may no longer fit, but
    // SystemTimeToFileTime ignores it.
    SYSTEMTIME want = now;
    want.wMonth = aMonth;
    want.wDay = aDay;
    want.wHour = aHour;
    want.wMinute = aMinute;
    want.wSecond = aSecond;
    want.wMilliseconds = 0;
    FILETIME nowFt, wantFt;
    ::SystemTimeToFileTime(&now, &nowFt);
    ::SystemTimeToFileTime(&want, &wantFt);
    // A FILETIME counts 100 ns ticks in two 32-bit halves; the high half is widened before the
    // shift, or its bits would be lost. Dividing by 10000 gives milliseconds: one second is
    // 10,000,000 ticks, so 1,000 ms. Both values are local times read as if they were UTC, which
    // cancels out in the difference.
    auto ticks = [](const FILETIME& f) { return ((long long)f.dwHighDateTime << 32) | f.dwLowDateTime; };
    ::KwPlatformWallClockShift((ticks(wantFt) - ticks(nowFt)) / 10000);
}

} // namespace

// A parameter counts as a password when its name contains "pass" in either case, so bypass is
// masked too. The value is replaced up to the next & or the end by three stars, whatever its
// length. A name without = has no value to mask, and "pass" as a value is left alone.
TEST(CResponseRecordTest, PasswordParametersAreMaskedByName)
{
    struct Case
    {
        const char* text;
        const char* masked;
    } cases[] = {
        {"external/xml/XmlApiInvoker?method=JoinMeeting&site=s&confId=1&confPass=9876&email=a%40b&user=u&pass=pw1",
         "external/xml/XmlApiInvoker?method=JoinMeeting&site=s&confId=1&confPass=***&email=a%40b&user=u&pass=***"},
        {"x=1&UserPASSWORD=abc&y=2", "x=1&UserPASSWORD=***&y=2"},
        {"pass=only", "pass=***"},
        {"/path?password", "/path?password"},
        {"/path?bypass=1&passage", "/path?bypass=***&passage"},
        {"a=pass&b=2", "a=pass&b=2"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.masked, CResponseRecord::MaskPasswords(c.text)) << c.text;
}

TEST_F(CWebcliTest, RecordLinesCarryTimeAndHandleAndEndInCrLf)
{
    // The clock is held before it is shifted; a running one could move past 14:03:05 before the
    // lines are written.
    CKwTestClockHeld clock;
    SetLocalTime(3, 2, 14, 3, 5);
    CKwTestLogProbe m_Log;
    ASSERT_NE(0, StartServer(R"({"routes": {"/three": {"mode": "slow", "piece": 4, "delay_ms": 30,
        "body": "abcdefghij"}}, "default": {"body": "ok"}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"));
    CKwString response;
    // Handles from 1: the seventh request of the process is handle 7.
    for (int i = 1; i < 7; ++i) {
        CKwString object = "/r" + std::to_string(i);
        ASSERT_EQ(KW_OK, pSite->RequestSync(response, object, "GET", "", nullptr, 0));
    }
    // A text file of CR LF lines (the form body below ends in a NUL, which no longer makes it text).
    if (KwTestUseTool("file")) {
        KwTestCommandResult described = KwTestRunCommand({"file", RecordPath()});
        EXPECT_NE(std::string::npos, described.output.find("with CRLF line terminators")) << described.output;
    }
    CKwString object = "/external?method=JoinMeeting&confPass=9876&pass=s3cret-test&name=n";
    // A POST without a body moves the text after the ? into the body, so the record gets the
    // object name and the parameters as two separate lines.
    ASSERT_EQ(KW_OK, pSite->RequestSync(response, object, "post", "", nullptr, 0));
    std::string text = RecordText();
    EXPECT_NE(std::string::npos, text.find("03-02 14:03:05[    7]:/external\r\n")) << text;
    // The length is given because the body's closing NUL would otherwise end the string early: 22
    // characters of time and handle, 47 of parameters, the NUL and CR LF make 72.
    EXPECT_NE(std::string::npos,
              text.find(std::string("03-02 14:03:05[    7]:method=JoinMeeting&confPass=***&pass=***&name=n\0\r\n", 72)))
        << text;
    EXPECT_EQ(std::string::npos, text.find("s3cret-test"));
    EXPECT_EQ(std::string::npos, text.find("9876"));
    // The password must stay out of the program's log as well as out of the record file.
    for (const std::string& line : m_Log.Lines())
        EXPECT_EQ(std::string::npos, line.find("s3cret-test")) << line;
    // Every line ends in CR LF, as a text-mode file on Windows.
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        lf += text[i] == '\n';
        // Testing i > 0 first keeps text[i - 1] inside the string when the file starts with a line
        // feed.
        crlf += text[i] == '\n' && i > 0 && text[i - 1] == '\r';
    }
    // Guards the next check, which an empty file would also pass with 0 equal to 0.
    EXPECT_GT(lf, 7u);
    EXPECT_EQ(lf, crlf);
    pSite->ReleaseReference();
}

TEST_F(CWebcliTest, AnAnswerReadInPiecesGivesALinePerPiece)
{
    ASSERT_NE(0, StartServer(R"({"routes": {"/three": {"mode": "chunked", "chunk": 1024,
        "body": ")" + std::string(3000, 'z') +
                             R"("}}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"));
    CKwString response, object = "/three";
    ASSERT_EQ(KW_OK, pSite->RequestSync(response, object, "GET", "", nullptr, 0));
    EXPECT_EQ(3000u, response.size());
    std::string text = RecordText();
    size_t lines = 0;
    // Each record line starts with its handle padded to five places, and the body of z's cannot
    // contain that tag, so counting tags counts lines. The answer splits into 1,024 + 1,024 + 952
    // bytes, three lines after the one for the object name.
    for (size_t pos = text.find("[    1]:"); pos != std::string::npos; pos = text.find("[    1]:", pos + 1))
        ++lines;
    // The object name, then the 3,000 bytes in 1,024-byte reads.
    EXPECT_EQ(4u, lines) << text;
    pSite->ReleaseReference();
}

TEST_F(CWebcliTest, RecordsLiveInAFolderOfTheUsersAndStayBounded)
{
    HKEY hKey = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\WebClient", 0, NULL, 0, KEY_ALL_ACCESS,
                                             NULL, &hKey, NULL));
    DWORD dwLimit = 4096;
    RegSetValueExA(hKey, "RecordLimit", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwLimit), sizeof(dwLimit));
    RegCloseKey(hKey);
    ASSERT_NE(0, StartServer(R"({"default": {"body": ")" + std::string(1500, 'r') + R"("}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"));
    CKwString response;
    // Ten answers of 1,500 bytes come to over 15,000, several times the limit, so the file has to
    // be changed over more than once.
    for (int i = 0; i < 10; ++i) {
        CKwString object = "/page" + std::to_string(i);
        ASSERT_EQ(KW_OK, pSite->RequestSync(response, object, "GET", "", nullptr, 0));
    }
    struct stat st;
    ASSERT_EQ(0, ::stat(RecordPath().c_str(), &st));
    // The 1,600 leaves room for one record that crosses the limit: 1,500 bytes of body plus 24 of
    // prefix and line end.
    EXPECT_LE((long long)st.st_size, 4096 + 1600);
    // The earlier lines are kept in one .old file under the same bound, so the two together stay
    // bounded.
    ASSERT_EQ(0, ::stat((RecordPath() + ".old").c_str(), &st));
    EXPECT_LE((long long)st.st_size, 4096 + 1600);
    // The newest request must be in the current file, not in the one set aside.
    EXPECT_NE(std::string::npos, RecordText().find("/page9"));
    // The folder is the user's own.
    ASSERT_EQ(0, ::stat((m_Home.Dir() + "/records").c_str(), &st));
    // The mask 077 covers the group and other bits: nobody but the owner may list or enter the
    // folder.
    EXPECT_EQ(0u, st.st_mode & 077);
    pSite->ReleaseReference();
}
