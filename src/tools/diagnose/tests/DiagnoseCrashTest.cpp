// A client that crashes: the report in its log, the box's answer, the logs at the service, and no hang.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "KwTestChild.h"
#include "KwTestRecordingServer.h"
#include "KwTestTempDir.h"

namespace {

// The client's passwords are made of this: it appears in no byte the diagnostics send.
const char kSecret[] = "pass-Zq81";

// What one finished child run leaves for the checks. RunCrashMe fills it after the child has
// ended, so its fields no longer change.
struct CKwCrashMeRun
{
    std::string m_log; // the log file's text
    // The first line the child prints. The tests cut it at its last "/" to find the folder that
    // also holds the log's copy and the archive.
    std::string m_logPath;
    // Stays -1 until the child has been waited for, a value that matches neither the 0 nor the 255
    // the tests expect.
    int m_exitCode = -1;
    // The archive is named after this number, so the tests build its path as the log's folder plus
    // "<pid>.zip".
    int m_pid = 0;
};

// Runs KwTestCrashMe in the mode aMode and returns once it has ended. Everything but the mode and
// the rating travels in the environment. Its checks are EXPECTs, so a failed start is reported but
// a result still comes back, with whatever was filled. The default address suits runs answered
// with Cancel, which send nothing.
CKwCrashMeRun RunCrashMe(const std::string& aMode, const std::string& aAnswer, const std::string& aHome,
                         const std::string& aUrl = "http://127.0.0.1:9", const std::string& aRating = "",
                         const std::string& aComment = "")
{
    CKwTestProcess child;
    // With code page 1252 the byte 0xE9 in a comment is "é", which is why the tests look for
    // %C3%A9 in the requests.
    child.SetEnv("KW_ANSI_CODEPAGE", "1252");
    child.SetEnv("KW_CRASHME_COMMENT", aComment);
    // The XDG folders are set besides HOME because values inherited from the caller's environment
    // would otherwise take precedence over the defaults below HOME.
    child.SetEnv("HOME", aHome);
    child.SetEnv("KW_APPDATA_DIR", aHome);
    child.SetEnv("XDG_CONFIG_HOME", aHome + "/.config");
    child.SetEnv("XDG_DATA_HOME", aHome + "/.local/share");
    child.SetEnv("KW_MESSAGEBOX_ANSWERS", aAnswer);
    child.SetEnv("KW_CRASHME_URL", aUrl);
    child.SetEnv("KW_CRASHME_SECRET", kSecret);
    CKwCrashMeRun run;
    // KW_TEST_BIN_DIR has to be set before the tests run and must name the folder of the child
    // program.
    std::string program = std::string(getenv("KW_TEST_BIN_DIR")) + "/KwTestCrashMe";
    std::vector<std::string> argv{program, aMode};
    // An empty rating is left out of the arguments altogether, so the child is not handed an empty
    // string as its second one.
    if (!aRating.empty())
        argv.push_back(aRating);
    EXPECT_TRUE(child.Start(argv, CKwTestProcess::PIPE_OUTPUT));
    run.m_pid = child.Pid();
    run.m_logPath = child.ReadLine(120000);
    // Not to the end of its output: the sender it starts keeps that open.
    EXPECT_TRUE(child.Wait(120000));
    run.m_exitCode = child.ExitCode();
    // Read after the wait, so all that the child wrote before it ended is in the text, including
    // lines written during the crash.
    run.m_log = KwTestReadFile(run.m_logPath);
    return run;
}

// Counts the line ends between the heading and the end mark, less the heading's own. A heading,
// two frame lines and the mark hold three line ends, which gives 2. A missing or misplaced mark
// gives -1, which also fails a check for a minimum.
int CountFrames(const std::string& aLog)
{
    size_t from = aLog.find("Address   Frame     Logical addr  Module");
    size_t to = aLog.find("<End of Call Stack>");
    if (from == std::string::npos || to == std::string::npos || to < from)
        return -1;
    int frames = -1; // the heading's own line end
    for (size_t at = from; at < to; ++at)
        frames += aLog[at] == '\n' ? 1 : 0;
    return frames;
}

// Plain, case-sensitive search. An empty aPart would be found in any text, so the negative checks
// need a part that is not empty.
bool Has(const std::string& aText, const std::string& aPart)
{
    return aText.find(aPart) != std::string::npos;
}

} // namespace

// Runs the child once for each kind of crash with the box answered by Cancel, and expects the same
// report frame around a different cause line. The common exit code 255 shows that the handler
// ended the process, not the fault itself.
TEST(DiagnoseCrashTest, EachCrashWritesItsReportAndEndsWith255)
{
    std::string home = KwTestMakeTempDir("kwdiagcrash");
    struct Case
    {
        const char* m_mode;
        // The line that tells this crash from the others. A thrown exception is reported as a
        // runtime error with no text after the colon, hence the line end directly behind it.
        const char* m_line;
    } cases[] = {
        {"null", "Exception code: C0000005 ACCESS_VIOLATION"},
        {"stack", "Exception code: C00000FD STACK_OVERFLOW"},
        {"div", "Exception code: C0000094 INT_DIVIDE_BY_ZERO"},
        {"throw", "Runtime Error: \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_mode);
        CKwCrashMeRun run = RunCrashMe(c.m_mode, "Cancel", home);
        EXPECT_EQ(run.m_exitCode, 255);
        // These parts do not depend on the kind of crash. The conference values are the ones the
        // upload tests later find in the requests, such as 88120001 and alice.
        for (const char* line : {"Client Crash ****", "GenerateExceptionReport Enter", "GenerateExceptionReport Exit",
                                 "Registers:", "Call stack:", "<End of Call Stack>", "Computer Information:",
                                 "Conference Information:", "ConfID: 88120001", "QuenSvrIP: 127.0.0.1:1089",
                                 "UserName: alice", "EMail: alice@example.org", "UserNodeID: 21", "ModuleName: "})
            EXPECT_TRUE(Has(run.m_log, line)) << line;
        EXPECT_TRUE(Has(run.m_log, c.m_line)) << run.m_log;
        // The child was given this text through its environment, so it did have something that
        // could have leaked into the log.
        EXPECT_FALSE(Has(run.m_log, kSecret));
        // Cancel: nothing collected, nothing started.
        EXPECT_FALSE(Has(run.m_log, "Call kwQuenSend"));
    }
}

TEST(DiagnoseCrashTest, TheCallStackWalksFromTheFaultToItsCallers)
{
    std::string home = KwTestMakeTempDir("kwdiagstack");
    CKwCrashMeRun run = RunCrashMe("null", "Cancel", home);
    // Two is the least that proves a walk: the faulting function and one caller. An incomplete
    // call stack fails here too, since it counts as -1.
    EXPECT_GE(CountFrames(run.m_log), 2) << run.m_log;
    EXPECT_TRUE(Has(run.m_log, "Executable: ")) << run.m_log;
}

// Both runs answer OK, so a missing sender line cannot be put down to a cancelled box. The nested
// fault must still leave the closing line of the report and exit code 255. After Destory the crash
// has to end in some other way and without a report.
TEST(DiagnoseCrashTest, AFaultWhileReportingEndsAtOnceAndACrashAfterDestoryWritesNoReport)
{
    std::string home = KwTestMakeTempDir("kwdiagnested");
    CKwCrashMeRun nested = RunCrashMe("nested", "OK", home);
    EXPECT_EQ(nested.m_exitCode, 255);
    EXPECT_TRUE(Has(nested.m_log, "GenerateExceptionReport Exit"));
    EXPECT_FALSE(Has(nested.m_log, "Call kwQuenSend"));

    CKwCrashMeRun destroyed = RunCrashMe("destroyed", "OK", home);
    EXPECT_NE(destroyed.m_exitCode, 255);
    EXPECT_FALSE(Has(destroyed.m_log, "Client Crash"));
}

// Follows one crash from the box to the service: the request's parameters, the archive in its
// body, two independent checks of that archive, and its removal from the disk.
TEST(DiagnoseCrashTest, OnOkTheLogsReachTheServiceAsOneArchiveThatIsDeletedAfterwards)
{
    std::string home = KwTestMakeTempDir("kwdiagupload");
    std::string serverFolder = KwTestMakeTempDir("kwdiagserver");
    CKwTestRecordingServer server;
    // Start answers 0 on failure, and going on without a service would only make the later waits
    // run out.
    ASSERT_NE(server.Start(serverFolder, R"({"default": {"status": 200, "body": "ok"}})"), 0);
    CKwCrashMeRun run = RunCrashMe("null", "OK", home, server.Url(""));
    EXPECT_EQ(run.m_exitCode, 255);
    EXPECT_TRUE(Has(run.m_log, "Call kwQuenSend to send the trace info file")) << run.m_log;
    // The sender is a process of its own that can outlive the crashed client, so the request may
    // arrive after RunCrashMe has returned.
    ASSERT_TRUE(server.WaitForRequests(1));
    std::vector<CKwTestRecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const CKwTestRecordingServer::Request& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    // rfind with position 0 can match only at the very start, so this compares the beginning of
    // the target without searching the rest.
    EXPECT_EQ(post.target.rfind("/KWInterface/feedback?confType=1&rating=4&comment=Client+Crash&nodeId=21", 0), 0u)
        << post.target;
    EXPECT_TRUE(Has(post.target, "&confId=88120001&userId=7&userName=alice&email=alice%40example.org&")) << post.target;
    EXPECT_EQ(post.target.substr(post.target.size() - 3), "&1&");
    // Text inside the deflated archive would not show up in this search, so the log's copy on disk
    // is searched separately at the end.
    EXPECT_FALSE(Has(post.raw, kSecret));
    // The body is the archive: exactly the log's copy, intact.
    std::string zip = serverFolder + "/body.zip";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before another process opens it.
    std::ofstream(zip, std::ios::binary) << post.body;
    // Keeps the trailing "/", so file names can be appended directly.
    std::string folder = run.m_logPath.substr(0, run.m_logPath.rfind('/') + 1);
    // testzip returns None when all checksums match. The single entry must carry the bare name, be
    // deflated and equal the copy on disk byte for byte. A failed assert ends the script before it
    // prints "ok", so reading that line is the whole verdict.
    std::string check = "import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "assert z.testzip() is None\n"
                        "names = z.namelist()\n"
                        "assert names == ['1.log'], names\n"
                        "assert z.getinfo('1.log').compress_type == zipfile.ZIP_DEFLATED\n"
                        "assert z.read('1.log') == open(sys.argv[2], 'rb').read()\n"
                        "print('ok')\n";
    std::ofstream(serverFolder + "/check.py") << check;
    CKwTestProcess python;
    ASSERT_TRUE(
        python.Start({"python3", serverFolder + "/check.py", zip, folder + "1.log"}, CKwTestProcess::PIPE_OUTPUT));
    EXPECT_EQ(python.ReadLine(20000), "ok");
    CKwTestProcess unzip;
    ASSERT_TRUE(unzip.Start({"unzip", "-tq", zip}, CKwTestProcess::PIPE_OUTPUT));
    // The output is drained before the wait, because a child blocked on a full pipe would never
    // end.
    unzip.ReadAll(60000);
    ASSERT_TRUE(unzip.Wait(60000));
    EXPECT_EQ(unzip.ExitCode(), 0);
    // The sender deletes the archive once it is posted.
    std::string archive = folder + std::to_string(run.m_pid) + ".zip";
    // The service records the request before the sender gets to delete the file, so the removal is
    // polled for and not checked at once.
    EXPECT_TRUE(
        KwTestWaitWhileProgressing([&] { return access(archive.c_str(), F_OK) != 0; }, [] { return 0LL; }, 20000))
        << archive;
    EXPECT_FALSE(Has(KwTestReadFile(folder + "1.log"), kSecret));
}

// Sends the same comment with a rating on either side of the limit. With 5 the logs go along as an
// archive in the body; with 2 the request itself becomes the body and nothing is collected.
TEST(DiagnoseCrashTest, FeedbackSendsTheCommentAsUtf8AndTheLogsOnlyAboveThree)
{
    struct Case
    {
        const char* m_rating;
        bool m_logs;
    } cases[] = {{"5", true}, {"2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_rating);
        // Fresh folders and a fresh server for each rating keep the count of one request, and the
        // check for a missing archive, free of the case before.
        std::string home = KwTestMakeTempDir("kwdiagfeedback");
        std::string serverFolder = KwTestMakeTempDir("kwdiagfbserver");
        CKwTestRecordingServer server;
        ASSERT_NE(server.Start(serverFolder, R"({"default": {"status": 200, "body": "ok"}})"), 0);
        CKwCrashMeRun run = RunCrashMe("feedback", "", home, server.Url(""), c.m_rating, "a b \xE9");
        // Feedback is an ordinary run without a crash, so the child ends with 0 and not with 255.
        EXPECT_EQ(run.m_exitCode, 0);
        ASSERT_TRUE(server.WaitForRequests(1));
        std::vector<CKwTestRecordingServer::Request> requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        // With an archive the request rides in the target; without one the sender posts it as the form.
        const std::string sent = requests[0].target + " " + requests[0].body;
        EXPECT_TRUE(Has(sent, std::string("confType=1&rating=") + c.m_rating +
                                  "&comment=a+b+%C3%A9&nodeId=21&ratingText=Rating&content=a+b+%C3%A9&siteId=3"))
            << sent;
        std::string folder = run.m_logPath.substr(0, run.m_logPath.rfind('/') + 1);
        std::string archive = folder + std::to_string(run.m_pid) + ".zip";
        // One content type, the one that says what the body is.
        const std::string& raw = requests[0].raw;
        // Cut before the blank line, so bytes of the body cannot pass for a header.
        const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
        // First and last position agree when the header occurs once. They would agree as well if
        // it were absent, which the checks in the two branches below rule out.
        EXPECT_EQ(head.find("Content-Type:"), head.rfind("Content-Type:")) << head;
        if (c.m_logs) {
            // These four bytes open the first entry of a ZIP file.
            EXPECT_EQ(requests[0].body.compare(0, 4, "PK\x03\x04"), 0);
            EXPECT_TRUE(Has(head, "\r\nContent-Type:application/octet-stream")) << head;
            EXPECT_TRUE(Has(run.m_log, "Call kwQuenSend to send the trace info file"));
        } else {
            EXPECT_EQ(requests[0].target, "/KWInterface/feedback");
            // The form is sent with its terminating zero. The length 4 is given because the string
            // would otherwise end before that zero.
            EXPECT_EQ(requests[0].body.substr(requests[0].body.size() - 4), std::string("&1&\0", 4));
            EXPECT_TRUE(Has(head, "\r\nContent-Type:   application/x-www-form-urlencoded")) << head;
            EXPECT_NE(access(archive.c_str(), F_OK), 0);
            // With no archive on disk either, this shows that the logs were not even copied, as
            // opposed to being packed and deleted.
            EXPECT_FALSE(Has(run.m_log, "CDebug::_RunExec, copies"));
        }
    }
}

TEST(DiagnoseCrashTest, ALongCommentReachesTheServiceWhole)
{
    std::string home = KwTestMakeTempDir("kwdiaglong");
    std::string serverFolder = KwTestMakeTempDir("kwdiaglgserver");
    CKwTestRecordingServer server;
    ASSERT_NE(server.Start(serverFolder, R"({"default": {"status": 200, "body": "ok"}})"), 0);
    // Each byte 0xE9 becomes two bytes in UTF-8 and six characters when encoded, so 1000 bytes
    // grow to 6000. The request carries the comment twice, some 12000 characters, which would
    // expose a fixed buffer that cuts it. Rating 2 puts the request in the body.
    CKwCrashMeRun run = RunCrashMe("feedback", "", home, server.Url(""), "2", std::string(1000, '\xE9'));
    EXPECT_EQ(run.m_exitCode, 0);
    ASSERT_TRUE(server.WaitForRequests(1));
    std::vector<CKwTestRecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::string comment;
    for (int i = 0; i < 1000; ++i)
        comment += "%C3%A9";
    const std::string& body = requests[0].body;
    EXPECT_EQ(body.rfind("confType=1&rating=2&comment=" + comment + "&nodeId=21&ratingText=Rating&content=" + comment +
                             "&siteId=3",
                         0),
              0u)
        << body.size();
    // The tail is 18 characters of client mark, 3 of "&1&" and the terminating zero, 22 in all.
    // std::min keeps the start from wrapping round when the body is shorter, so that a short body
    // fails the comparison without an exception.
    EXPECT_EQ(body.substr(body.size() - std::min<size_t>(body.size(), 22)), std::string("&client=MeetClient&1&\0", 22));
}

// Unlike the feedback, a report has no rating and brings its archive along regardless. The request
// rides in the target with the eleven values of its template, in the template's order.
TEST(DiagnoseCrashTest, AProblemReportCarriesBothTextsTheComputerBlockAndTheLogs)
{
    std::string home = KwTestMakeTempDir("kwdiagreport");
    std::string serverFolder = KwTestMakeTempDir("kwdiagrpserver");
    CKwTestRecordingServer server;
    ASSERT_NE(server.Start(serverFolder, R"({"default": {"status": 200, "body": "ok"}})"), 0);
    CKwCrashMeRun run = RunCrashMe("report", "", home, server.Url(""), "", "no sound \xE9");
    EXPECT_EQ(run.m_exitCode, 0);
    ASSERT_TRUE(server.WaitForRequests(1));
    std::vector<CKwTestRecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target.rfind("/KWInterface/report?title=Audio&confType=1&content=no+sound+%C3%A9&siteId=3"
                                       "&confId=88120001&nodeId=21&userId=7&userName=alice&email=alice%40example.org"
                                       "&role=host&client=MeetClient&1&",
                                       0),
              0u)
        << requests[0].target;
    EXPECT_EQ(requests[0].body.compare(0, 4, "PK\x03\x04"), 0);
    // The first part stops before the 0xE9 byte, so the check does not depend on the encoding in
    // which the log holds the comment.
    for (const char* line : {"Audio\nno sound", "Conference Info \nConfID: 88120001 \n", "Driver Info: "})
        EXPECT_TRUE(Has(run.m_log, line)) << line;
    EXPECT_FALSE(Has(requests[0].raw, kSecret));
}

// The passwords a client holds (its site login, its proxy's and the meeting's, which its requests carry) reach
// neither the crash report nor the uploaded logs.
TEST(DiagnoseCrashTest, NoPasswordTheClientHoldsLeavesWithTheReportOrTheLogs)
{
    std::string home = KwTestMakeTempDir("kwdiagsecrets");
    std::string serverFolder = KwTestMakeTempDir("kwdiagscserver");
    CKwTestRecordingServer server;
    ASSERT_NE(server.Start(serverFolder, R"({"default": {"status": 200, "body": "ok"}})"), 0);
    CKwCrashMeRun run = RunCrashMe("passwords", "OK", home, server.Url(""));
    EXPECT_EQ(run.m_exitCode, 255);
    // Two requests are due: the join the client makes before it crashes and the upload that
    // follows.
    ASSERT_TRUE(server.WaitForRequests(2));
    // Both pointers lead into the vector below, which must therefore stay unchanged while they are
    // used. They are told apart by path, so the order of arrival does not matter.
    const CKwTestRecordingServer::Request* join = nullptr;
    const CKwTestRecordingServer::Request* upload = nullptr;
    std::vector<CKwTestRecordingServer::Request> requests = server.Requests();
    for (const CKwTestRecordingServer::Request& request : requests) {
        if (Has(request.target, "/join?"))
            join = &request;
        if (Has(request.target, "/KWInterface/feedback?"))
            upload = &request;
    }
    // The passwords were in use: the join went through the proxy with the meeting's.
    ASSERT_NE(join, nullptr);
    // The one place where the secret is expected. It proves that the client really used it,
    // without which the searches that must find nothing would prove little.
    EXPECT_TRUE(Has(join->target, std::string("confPass=meeting-") + kSecret)) << join->target;
    ASSERT_NE(upload, nullptr);
    EXPECT_FALSE(Has(upload->raw, kSecret));
    EXPECT_TRUE(Has(run.m_log, "crashme: joined")) << run.m_log;
    EXPECT_TRUE(Has(run.m_log, "Exception code: C0000005 ACCESS_VIOLATION"));
    EXPECT_FALSE(Has(run.m_log, kSecret));
    // Inside the archive: every file's bytes, the log's copy with the join's lines among them.
    std::string zip = serverFolder + "/body.zip";
    std::ofstream(zip, std::ios::binary) << upload->body;
    // Deflated data hides its text from a plain search, so the script writes the unpacked bytes of
    // all entries into one file that can be searched as a whole.
    std::ofstream(serverFolder + "/unpack.py") << "import sys, zipfile\n"
                                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                                  "open(sys.argv[2], 'wb').write(b''.join(z.read(n) for n in "
                                                  "z.namelist()))\n"
                                                  "print('ok')\n";
    CKwTestProcess python;
    ASSERT_TRUE(python.Start({"python3", serverFolder + "/unpack.py", zip, serverFolder + "/unpacked"},
                             CKwTestProcess::PIPE_OUTPUT));
    EXPECT_EQ(python.ReadLine(20000), "ok");
    std::string unpacked = KwTestReadFile(serverFolder + "/unpacked");
    // Makes sure that the log with the join's lines is what was unpacked, so the search below does
    // not pass on an empty or unrelated archive.
    EXPECT_TRUE(Has(unpacked, "crashme: joined")) << unpacked.size();
    EXPECT_FALSE(Has(unpacked, kSecret));
}
