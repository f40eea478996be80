// The diagnostics object's options and report pieces, in the test's own process.
#include <gtest/gtest.h>

#include <string>

#include "DebugConfInfo.h"
#include "KwPlatformFiles.h"
#include "KwPlatformTestPump.h"
#include "KwTestRecordingServer.h"
#include "KwTestTempDir.h"
#include "KwTestLogProbe.h"
#include "internal/DebugText.h"

namespace {

// Ends each line with a line feed, so that a search can span several log lines and a failure can
// print them all. No lines give an empty text.
std::string Joined(const CKwTestLogProbe& aProbe)
{
    std::string all;
    for (const std::string& line : aProbe.Lines())
        all += line + "\n";
    return all;
}

} // namespace

// The options live in static members that outlast the test. A too long address is refused, whereas
// a too long name is cut and still accepted.
TEST(DiagnoseDebugTest, OptionsAreCopiedBoundedAndTheMutexOptionAnswers)
{
    // 199 characters and the terminating zero fill the buffer of 200 exactly; one character more
    // no longer fits.
    std::string longest(199, 'a');
    EXPECT_EQ(CDebug::SetOption(1, const_cast<char*>(longest.c_str())), KW_DEBUG_OK);
    EXPECT_EQ(std::string(CDebug::m_pszWebURL), longest);
    // One more than the buffer holds is refused and the address before it stays.
    std::string tooLong(200, 'b');
    EXPECT_EQ(CDebug::SetOption(1, const_cast<char*>(tooLong.c_str())), KW_DEBUG_TOO_LONG);
    EXPECT_EQ(std::string(CDebug::m_pszWebURL), longest);

    // Starts at a value that neither answer uses, so GetOption must really write to it. The answer
    // is inverted: 1 when no mutex is set, 0 when one is.
    int none = -1;
    CDebug::SetOption(2, nullptr);
    CDebug::GetOption(2, &none);
    EXPECT_EQ(none, 1);
    // An arbitrary value other than null; the test needs it to count as set and never uses it as a
    // real object.
    CDebug::SetOption(2, reinterpret_cast<void*>(0x42));
    CDebug::GetOption(2, &none);
    EXPECT_EQ(none, 0);
    // Clears the made-up value again, so that nothing later in this process takes it for a real
    // mutex.
    CDebug::SetOption(2, nullptr);

    std::string name(300, 'n');
    // The second text is null on purpose, to show that a missing server name is stored as an empty
    // one.
    _TConInfo conf = {"c1", nullptr, name.c_str(), "e@x", "r", 1, 2, 3, 4, 5};
    EXPECT_EQ(CDebug::SetOption(0, &conf), KW_DEBUG_OK);
    EXPECT_EQ(std::string(CDebug::m_ConfInfo.szServer), ""); // a missing text is empty
    // One byte of the field is kept for the terminating zero, so a name of 300 characters is cut
    // to the field's size less one.
    EXPECT_EQ(std::string(CDebug::m_ConfInfo.szUserName), name.substr(0, sizeof(CDebug::m_ConfInfo.szUserName) - 1));
    EXPECT_EQ(CDebug::SetOption(9, nullptr), KW_DEBUG_BAD_OPTION);
}

// Installs, queries and removes the process-wide filter, using the value that
// SetUnhandledExceptionFilter returns, which is the filter that was set before the call.
TEST(DiagnoseDebugTest, StartTwiceInstallsOnceAndDestoryRemovesTheFilter)
{
    CKwTestLogProbe probe;
    CDebug::Instance()->Start();
    // Setting the same filter again reads the current one without changing it.
    LPTOP_LEVEL_EXCEPTION_FILTER installed = SetUnhandledExceptionFilter(&CDebug::DebugInfo);
    EXPECT_EQ(installed, &CDebug::DebugInfo);
    CDebug::Instance()->Start();
    // Start logs the computer block, so the number of these lines tells how often it really did
    // its work.
    size_t infos = 0;
    for (const std::string& line : probe.Lines())
        infos += line.find("Computer Info") != std::string::npos ? 1 : 0;
    EXPECT_EQ(infos, 1u); // the second Start did nothing
    CDebug::Instance()->Destory();
    // Null coming back means that Destory had already taken the filter out; the call itself leaves
    // none behind.
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), nullptr);
    EXPECT_EQ(CDebug::m_pDebug, nullptr);
    // Not started: the filter lets the process end without a report.
    EXPECT_EQ(CDebug::DebugInfo(nullptr), EXCEPTION_EXECUTE_HANDLER);
}

TEST(DiagnoseDebugTest, ModulesOfTheSystemAreLeftOutOfTheList)
{
    // The made-up list mixes both path forms. Two modules lie below the Windows folder, one of
    // them in system32 and one directly in it, and both must be missing from the report.
    const KwPlatformModuleInfo modules[] = {
        {"/opt/kw/bin/libkwframework.so", 0x7f0000000000, 0x1000},
        {"C:\\WINDOWS\\system32\\ntdll.dll", 0x7f0000100000, 0x1000},
        {"C:\\WINDOWS\\explorer.exe", 0x7f0000200000, 0x1000},
        {"C:\\Program Files\\kw\\MeetCore.dll", 0x7f0000300000, 0x1000},
    };
    KwPlatformSetTestModules(modules, 4);
    CKwTestLogProbe probe;
    CDebug::ListProcessModules(0);
    // The process's own module list is back before the results are checked, so later tests do not
    // see the made-up one.
    KwPlatformSetTestModules(nullptr, 0);
    std::string all = Joined(probe);
    // Spans three lines of the log, which works because Joined puts a line feed between them. The
    // address is padded to 16 upper-case digits.
    EXPECT_NE(all.find("ModuleName: libkwframework.so\n     Executable: /opt/kw/bin/libkwframework.so\n     "
                       "BaseAddress: 0x00007F0000000000"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("ModuleName: MeetCore.dll"), std::string::npos);
    EXPECT_EQ(all.find("ntdll"), std::string::npos);
    EXPECT_EQ(all.find("explorer"), std::string::npos);
}

TEST(DiagnoseDebugTest, SourceInfoNamesTheModuleOfTheAddressOrOfTheBytesJustBeforeIt)
{
    const KwPlatformModuleInfo modules[] = {
        {"/opt/kw/bin/libkwframework.so", 0x7f0000000000, 0x1000},
        {"C:\\Program Files\\kw\\MeetCore.dll", 0x7f0000300000, 0x1000},
    };
    // The first module covers 0x7f0000000000 up to but not including 0x7f0000001000. An address
    // outside is tried again 99 bytes lower: end + 98 gives the last byte inside, end + 99 gives
    // the end itself, which is outside. The byte just below MeetCore.dll finds nothing, since the
    // second try goes down and not up. 0x10 is smaller than the distance itself.
    const struct
    {
        ULONG_PTR m_address;
        const char* m_info;
    } cases[] = {
        {0x7f0000000000, "libkwframework.so"},
        {0x7f0000000fff, "libkwframework.so"},
        {0x7f0000001000 + 98, "libkwframework.so"}, // 99 bytes before it is the module's last
        {0x7f0000001000 + 99, "<NoModule>"},
        {0x7f0000300800, "MeetCore.dll"},
        {0x7f00002fffff, "<NoModule>"},
        {0x10, "<NoModule>"},
    };
    KwPlatformSetTestModules(modules, 2);
    for (const auto& c : cases)
        EXPECT_EQ(CDebug::getSourceInfo(c.m_address), c.m_info) << std::hex << c.m_address;
    KwPlatformSetTestModules(nullptr, 0);
}

// Builds a small chain of frames by hand and varies the link of the first one. The walk may follow
// a link only upwards, to an aligned and readable address; otherwise it stops, but it still writes
// the end mark.
TEST(DiagnoseDebugTest, TheCallStackEndsWhereTheFrameChainTurnsDownOrBreaks)
{
    // Frames as a stack holds them: [next frame, return address].
    alignas(16) ULONG_PTR stack[16] = {};
    struct Case
    {
        const char* m_name;
        ULONG_PTR m_next; // what the first frame points to
        int m_frames;
    } cases[] = {
        {"up then end", reinterpret_cast<ULONG_PTR>(&stack[8]), 2},
        {"downwards", reinterpret_cast<ULONG_PTR>(&stack[0]) - 64, 1},
        {"misaligned", reinterpret_cast<ULONG_PTR>(&stack[8]) + 2, 1},
        {"unreadable", 0x10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        // The first frame sits at index 2 and the valid link leads up to index 8, whose zero link
        // ends the chain. That gives two frames; each broken link leaves just the first.
        stack[2] = c.m_next;
        stack[3] = 0x1234;
        stack[8] = 0; // the chain's end
        stack[9] = 0x5678;
        CONTEXT context{};
        context.Rip = 0x1000;
        context.Rbp = reinterpret_cast<ULONG_PTR>(&stack[2]);
        // A new probe for each case, so the lines counted below belong to this walk alone.
        CKwTestLogProbe probe;
        CDebug::WriteCallStack(&context);
        std::vector<std::string> lines = probe.Lines();
        int frames = 0;
        bool ended = false;
        for (const std::string& line : lines) {
            // Once the end mark is seen nothing more counts. Before it, a frame line is recognised
            // by its double spaces, and the two headings are excluded by their words.
            if (line.find("<End of Call Stack>") != std::string::npos)
                ended = true;
            else if (line.find("  ") != std::string::npos && line.find("Address") == std::string::npos && !ended &&
                     line.find("Call stack:") == std::string::npos)
                ++frames;
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(frames, c.m_frames) << Joined(probe);
    }
}

TEST(DiagnoseDebugTest, TheFontLineOnlyWithTheFaceAndTheOsLineByVersion)
{
    // The expected line takes 40 bytes in UTF-8: 12 characters of 3 bytes, 3 line feeds and the
    // terminating zero.
    char font[64];
    const std::vector<std::string> latin = {"Arial", "SimSun"};
    KwDebugSetFontFacesForTest(&latin);
    CDebug::CheckFont(font);
    // The buffer was not initialised, so an empty text here means that CheckFont writes one even
    // when the face is missing. "SimSun" in the list does not count as the face.
    EXPECT_STREQ(font, "");
    const std::vector<std::string> chinese = {"Arial", "宋体"};
    KwDebugSetFontFacesForTest(&chinese);
    CDebug::CheckFont(font);
    EXPECT_STREQ(font, "语言：操作系统支持宋体！\n\n\n");
    // The drawing layer lists the face when its packaged file is there.
    KwDebugSetFontFacesForTest(nullptr);
    EXPECT_TRUE(KwDebugHasFontFace("宋体"));
    EXPECT_FALSE(KwDebugHasFontFace("Comic Sans MS"));
    CDebug::CheckFont(font);
    EXPECT_STREQ(font, "语言：操作系统支持宋体！\n\n\n");

    EXPECT_STREQ(CDebug::ExceptionName(0xC0000005), "ACCESS_VIOLATION");
    EXPECT_STREQ(CDebug::ExceptionName(0xC00000FD), "STACK_OVERFLOW");
    EXPECT_STREQ(CDebug::ExceptionName(0x80000003), "BREAKPOINT");
}

TEST(DiagnoseDebugTest, TextsComeFromTheResourceModuleUnlessATemplateDoesNotFit)
{
    // KwDebugLoadTexts expects a Windows-form path, so the native folder is converted first and
    // the module name is joined with a backslash.
    const std::string bin = KwPlatformFromNativePath(getenv("KW_TEST_BIN_DIR"));
    // The fallback works text by text: the module with the bad templates keeps both built-in ones,
    // yet its client mark is taken. The row after it shows that a load does not keep the texts of
    // the module before, as a missing module brings back "MeetClient".
    const struct
    {
        const char* m_module;
        unsigned m_id;
        const char* m_text;
    } cases[] = {
        {"diagnose_test_texts", 1102, "/rp?t=%s&ct=%d&c=%s&s=%d&id=%s&n=%d&u=%d&un=%s&em=%s&ro=%s&x=%s&"},
        {"diagnose_test_texts", 1104, "/fb?ct=%d&r=%d&c=%s&n=%d&rt=%s&c2=%s&s=%d&id=%s&u=%d&un=%s&em=%s&ro=%s&x=%s&"},
        {"diagnose_test_texts", 1113, "Crash caption"},
        {"diagnose_test_texts", 1115, "The program met an error and has to close. Send the report to help mend it?"},
        {"diagnose_test_texts", 1118, "TestClient"},
        {"diagnose_test_badtexts", 1102, "/KWInterface/report?title=%s&confType=%d&content=%s&siteId=%d&confId=%s&"},
        {"diagnose_test_badtexts", 1104, "/KWInterface/feedback?confType=%d&rating=%d&comment=%s&nodeId=%d&"},
        {"diagnose_test_badtexts", 1118, "Other client"},
        {"no_such_module", 1118, "MeetClient"},
        {"kwcomptres", 1104, "/KWInterface/feedback?confType=%d&rating=%d&comment=%s&nodeId=%d&"},
        {"kwcomptres", 1118, "MeetClient"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.m_module) + " " + std::to_string(c.m_id));
        KwDebugLoadTexts((bin + "\\" + c.m_module + ".dll").c_str());
        // Compares only the beginning, so the long templates can be listed by their first few
        // values.
        EXPECT_EQ(std::string(KwDebugText(c.m_id)).rfind(c.m_text, 0), 0u) << KwDebugText(c.m_id);
    }
    // Returns to the standard module, so that later tests do not work with the test texts.
    KwDebugLoadTexts();
    EXPECT_STREQ(KwDebugText(1118), "MeetClient");
}

TEST(DiagnoseDebugTest, RequestValuesAreEncodedAsTheServiceReadsThem)
{
    EXPECT_EQ(KwDebugUrlEncode("a b \xC3\xA9"), "a+b+%C3%A9");
    // "&" and "=" must be encoded, or the value would break up into further parameters of the
    // request; the dot stays as it is.
    EXPECT_EQ(KwDebugUrlEncode("x@y.org&z=1/"), "x%40y.org%26z%3D1%2F");
    EXPECT_EQ(KwDebugUrlEncode(""), "");
}

// The asynchronous site opens once for the service's address and logs what comes back through it.
TEST(DiagnoseDebugTest, TheAsyncSiteOpensOnceAndLogsItsAnswers)
{
    std::string folder = KwTestMakeTempDir("kwdiagsite");
    CKwTestRecordingServer server;
    ASSERT_NE(server.Start(folder, R"({"routes": {"/broken": {"mode": "close"}}, "default": {"body": "fine"}})"), 0);
    std::string url = server.Url("/");
    // The site is opened for this address, so the option has to be set before InitAsyncSite.
    ASSERT_EQ(CDebug::SetOption(1, url.data()), KW_DEBUG_OK);
    CDebug* debug = CDebug::Instance();
    ASSERT_EQ(debug->InitAsyncSite(), 0);
    ISiteClient* site = debug->m_siteClient;
    ASSERT_NE(site, nullptr);
    // A second call succeeds as well but keeps the client that is already open, as the unchanged
    // pointer shows.
    EXPECT_EQ(debug->InitAsyncSite(), 0);
    EXPECT_EQ(debug->m_siteClient, site);
    CKwTestLogProbe probe;
    DWORD fine = 0;
    DWORD broken = 0;
    CKwString a = "/fine";
    CKwString b = "/broken";
    ASSERT_EQ(site->Request(fine, a, "GET", "", nullptr, 0), 0);
    ASSERT_EQ(site->Request(broken, b, "GET", "", nullptr, 0), 0);
    // Built after the calls, because Request is what fills in the two numbers.
    const std::string answered = "CDebug::OnRequest, hRequest=" + std::to_string(fine) + ", aContent=fine";
    // Stops at "ret=", so that the test does not depend on a particular error code.
    const std::string failed = "CDebug::OnRequest, hRequest=" + std::to_string(broken) + ", ret=";
    // The answers may come in either order, so the condition collects the log anew each time and
    // waits until it holds both.
    EXPECT_TRUE(KwPlatformPumpUntil(
        [&] {
            std::string all = Joined(probe);
            return all.find(answered) != std::string::npos && all.find(failed) != std::string::npos;
        },
        30000))
        << Joined(probe);
    // The diagnostics object, which holds the site client, goes first and the HTTP client after
    // it. The address is then cleared, so that later tests do not turn to a server that is gone.
    debug->Destory();
    IHttpClient::Destroy();
    CDebug::SetOption(1, const_cast<char*>(""));
    KwTestRemoveTree(folder);
}
