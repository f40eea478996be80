// The updater as a client installer drives it: the library loaded by the driving program, two nginx mirrors over
// TLS with the test's own authority (the second one slow), a signed description, and what ends up installed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"
#include "KwTestCerts.h"
#include "KwTestChild.h"
#include "KwTestDaemons.h"
#include "KwTestRecordingServer.h"
#include "KwTestTool.h"
#include "UpdateIntegrity.h"
#include "UpdateZip.h"
#include "UpdaterTestFolder.h"
#include "UpdaterTestSigner.h"

namespace {

// Stores one string under the current user's key, creating the key when needed. The fixture has to
// point the registry at its own file before the first call, and the driving program finds the
// values there because it inherits that setting.
void SetKey(const char* aKey, const char* aName, const std::string& aValue)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, aKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                                            static_cast<DWORD>(aValue.size() + 1)));
    RegCloseKey(key);
}

// What one run of the driving program left behind. The exit code stays -1 until the run has been
// waited for, and killed is set only when the requested step was really reached.
struct DriverRun
{
    int exitCode = -1;
    bool killed = false;
    std::vector<std::string> statuses; // "<code> <value>"
    // Standard output in order, followed by the error output with "stderr: " in front of each
    // line.
    std::vector<std::string> lines;
    std::string Text() const
    {
        std::string all;
        for (const std::string& line : lines) {
            all += line + "\n";
        }
        return all;
    }
};

// Sets up both sides of an update for each test: two mirrors with a signed description and its
// files, and a work folder holding the old ones. A test then changes what is served, set or
// installed, calls Drive, and compares the statuses, the logs and the files in the work folder.
class UpgraderEndToEndTest : public CUpdaterTestFolder
{
protected:
    void SetUp() override
    {
        CUpdaterTestFolder::SetUp();
        // This has to come before the first SetKey, which would otherwise open the registry
        // without the test's own file.
        UseOwnRegistryAndNoProxy();
        setenv("KW_OS_VERSION", "nt:5.1.2600", 1);
        setenv("KW_LANGID", "1033", 1);
        // Skipping returns from SetUp at once. TearDown still runs, so it has to cope with mirrors
        // that were never started.
        if (!KwTestUseTool("nginx") || !KwTestUseTool("openssl")) {
            GTEST_SKIP() << "nginx or openssl is not installed";
        }
        ASSERT_TRUE(m_Ca.Make(m_Native, "kwtestca"));
        ASSERT_TRUE(m_Ca.Issue("server", "IP:127.0.0.1"));
        m_strTls = "    ssl_certificate " + m_Ca.Path("server.pem") + ";\n    ssl_certificate_key " +
                   m_Ca.Path("server.key") + ";\n";
        const std::string& tls = m_strTls;
        for (const char* folder : {"/a", "/b", "/work", "/work/bin", "/temp"}) {
            std::filesystem::create_directories(m_Native + folder);
        }
        ASSERT_TRUE(kwtestdaemon::StartNginx(m_A, m_Native + "/a", true, " ssl", tls)) << m_A.Output();
        // At 2 KB a second the library's 3011 bytes take more than a second from this mirror,
        // while the small files hardly feel the limit.
        ASSERT_TRUE(kwtestdaemon::StartNginx(m_B, m_Native + "/b", true, " ssl", tls + "    limit_rate 2k;\n"))
            << m_B.Output();
        // These two settings are what the library trusts: the authority behind the mirrors'
        // certificates, and the key that has to have signed the description.
        SetKey("Software\\Kw\\Platform\\Inet", "CAFile", m_Ca.CaFile());
        SetKey("Software\\Kw\\Updater", "PublicKey", m_Signer.PublicKeyHex());

        // The installed client: an old library, and a script with the data file it checks.
        std::ofstream(m_Native + "/work/bin/kwmeet.dll", std::ios::binary) << "old library";
        std::ofstream(m_Native + "/work/run.sh", std::ios::binary) << "check v1";
        std::ofstream(m_Native + "/work/run.dat", std::ios::binary) << "data v1";
        Serve("kwmeet.dll", std::string(3000, 'L') + "new library");
        Serve("run.sh", "check v2");
        Serve("test.bin", "mirror test");
        std::filesystem::create_directories(m_Native + "/pack");
        std::ofstream(m_Native + "/pack/run.dat", std::ios::binary) << "data v2";
        // run.dat travels packed. Only run.zip is put on the mirrors, and the installation has to
        // unpack it.
        ASSERT_EQ(0, ZipFile((m_Folder + "pack\\run.dat").c_str(), nullptr, (m_Folder + "pack\\run.zip").c_str()));
        Serve("run.zip", kwtestdaemon::ReadWholeFile(m_Native + "/pack/run.zip"));
        // The description takes sizes and digests from what has been served so far, so it is built
        // after the files. It is signed last, over exactly the text that is published.
        m_Conf = Description();
        Publish(m_Conf, m_Signer.Sign(m_Conf));
    }
    void TearDown() override
    {
        // The mirrors serve from the scratch folder and log into it, so they stop before it is
        // removed.
        m_A.Stop();
        m_B.Stop();
        CUpdaterTestFolder::TearDown();
    }

    std::string Root(kwtestdaemon::CKwHttpDaemon& aMirror) const
    {
        return "https://127.0.0.1:" + std::to_string(aMirror.Port()) + "/files/upd/";
    }
    // The same bytes on both mirrors.
    void Serve(const std::string& aName, const std::string& aBytes)
    {
        for (const char* mirror : {"/a", "/b"}) {
            std::filesystem::create_directories(m_Native + mirror + "/files/upd");
            kwtestdaemon::WriteWholeFile(m_Native + mirror + "/files/upd/" + aName, aBytes);
        }
        // Remembers the bytes for Description, Digest and the checks. A description already built
        // does not follow: serving other bytes later leaves the old digest in m_Conf, which is how
        // a test plays a tampered file.
        m_Served[aName] = aBytes;
    }
    std::string Digest(const std::string& aName)
    {
        // A name that was never served is added with empty content and gives the digest of no
        // bytes, so a misspelt name does not fail here.
        return CUpdateIntegrity::Sha256Hex(m_Served[aName].data(), m_Served[aName].size());
    }
    std::string Description()
    {
        // A file line has ten fields, empty ones included. For run.dat the second is the unpacked
        // size, 7 for "data v2", and the fourth is the size of the archive. Its digest is also
        // that of run.zip, so it covers the bytes as downloaded. The sizes of run.sh and run.dat
        // are written out as 8 and 7, so new contents need the same lengths. Url1 names the second
        // mirror only; the first reaches the library through the driving program's arguments.
        auto size = [&](const char* aName) { return std::to_string(m_Served[aName].size()); };
        return "[RootWebUrl]\r\n"
               "TestFile=test.bin;" +
               size("test.bin") + ";;" + size("test.bin") +
               ";0;test.bin;1;;;0\r\n"
               "UrlCount=1\r\nUrl1=" +
               Root(m_B) +
               "\r\n"
               "ErrorMessage=Install the client again.\r\n" +
               (m_strReportUrl.empty() ? std::string() : "ReportErrorURL=" + m_strReportUrl + "\r\n") +
               "[Main]\r\nFileCount=3\r\n"
               "File1=kwmeet.dll;" +
               size("kwmeet.dll") + ";;" + size("kwmeet.dll") +
               ";0;kwmeet.dll;1;bin;2.0.0.1;1\r\n"
               "File2=run.sh;8;;8;0;run.sh;1;;2.0.0.1;1\r\n"
               "File3=run.dat;7;run.zip;" +
               size("run.zip") +
               ";1;run.zip;1;;2.0.0.1;1\r\n"
               "[FileDigest]\r\n"
               "bin\\kwmeet.dll=" +
               Digest("kwmeet.dll") + "\r\nrun.sh=" + Digest("run.sh") + "\r\nrun.dat=" + Digest("run.zip") + "\r\n";
    }
    // The signature is passed in rather than made here, so a test can publish one that does not
    // fit the text. It is served as raw bytes beside the description.
    void Publish(const std::string& aConf, const std::string& aSignature)
    {
        Serve("conf.ini", aConf);
        Serve("conf.ini.sig", aSignature);
    }
    // The driving program runs from a copy in the test's folder, so that its update log (beside the executable)
    // is this run's alone.
    // With aStopAt the library halts at that step and the driving program is killed there.
    DriverRun Drive(const std::vector<std::string>& aSource = {}, const std::string& aStopAt = std::string())
    {
        std::string bin = UpdaterBinFolder();
        std::string program = m_Native + m_strProgramFolder;
        std::filesystem::create_directories(program);
        // A test may drive several times, so a copy from an earlier run is replaced. Only the
        // program is copied; the library is loaded from where the build put it.
        std::filesystem::copy_file(bin + "/upgrader_driver", program + "/upgrader_driver",
                                   std::filesystem::copy_options::overwrite_existing);
        std::vector<std::string> argv = {program + "/upgrader_driver",
                                         "--library",
                                         bin + "/libupgrader.so",
                                         "--root",
                                         Root(m_A),
                                         "--work",
                                         m_Folder + "work",
                                         "--temp",
                                         m_Folder + "temp"};
        std::vector<std::string> source = aSource;
        // Without a source the run takes the signed description from the first mirror. A given
        // source replaces those arguments entirely.
        if (source.empty()) {
            source = {"--conf", Root(m_A) + "conf.ini", "--section", "Main"};
        }
        argv.insert(argv.end(), source.begin(), source.end());
        CKwTestProcess driver;
        if (!aStopAt.empty()) {
            // Set for this child alone, so a later run in the same test does not halt as well.
            driver.SetEnv("KW_UPGRADER_STOP_AT", aStopAt);
        }
        EXPECT_TRUE(driver.Start(argv, CKwTestProcess::PIPE_OUTPUT, m_Native + "/driver.err"));
        DriverRun run;
        for (std::string line; driver.ReadLine(line, 120000);) {
            run.lines.push_back(line);
            // The library waits at the step after announcing it, so the kill lands at a known
            // point. If the line never comes, the loop ends with the output and killed stays
            // false, which the tests check.
            if (!aStopAt.empty() && line == "stopped at " + aStopAt) {
                driver.Kill();
                run.killed = true;
                break;
            }
            // "status 103 33" is kept as "103 33". A missing number counts as 0.
            if (line.rfind("status ", 0) == 0) {
                std::istringstream fields(line.substr(7));
                int code = 0, value = 0;
                fields >> code >> value;
                run.statuses.push_back(std::to_string(code) + " " + std::to_string(value));
            }
        }
        // The exit code means something only after the process has ended, so the wait comes first,
        // for a killed run too.
        driver.Wait(60000);
        run.exitCode = driver.ExitCode();
        // What it wrote to its error output comes with every failure message.
        std::istringstream errors(kwtestdaemon::ReadWholeFile(m_Native + "/driver.err"));
        for (std::string line; std::getline(errors, line);) {
            run.lines.push_back("stderr: " + line);
        }
        return run;
    }
    std::string UpdateLog() { return kwtestdaemon::ReadWholeFile(m_Native + m_strProgramFolder + "/log_update.log"); }
    std::string Installed(const std::string& aRelative)
    {
        return kwtestdaemon::ReadWholeFile(m_Native + "/work/" + aRelative);
    }
    std::string AccessLog(const char* aMirror)
    {
        return kwtestdaemon::ReadWholeFile(m_Native + aMirror + "/access.log");
    }
    // Checks the three installed files against their old contents. The run's output is attached to
    // the first check only.
    void ExpectNothingReplaced(const DriverRun& aRun)
    {
        EXPECT_EQ(Installed("bin/kwmeet.dll"), "old library") << aRun.Text();
        EXPECT_EQ(Installed("run.sh"), "check v1");
        EXPECT_EQ(Installed("run.dat"), "data v1");
    }

    CKwTestCa m_Ca;
    std::string m_strTls; // the mirrors' TLS lines
    std::string m_strProgramFolder = "/bin"; // where the driving program runs from, below the test's folder
    std::string m_strReportUrl; // the description's report address, none when empty
    kwtestdaemon::CKwHttpDaemon m_A, m_B;
    CUpdaterTestSigner m_Signer;
    std::map<std::string, std::string> m_Served;
    std::string m_Conf;
};

TEST_F(UpgraderEndToEndTest, ASignedUpdateIsFetchedFromBothMirrorsAndInstalled)
{
    DriverRun run = Drive();
    ASSERT_EQ(run.exitCode, 5) << run.Text() << kwtestdaemon::ReadWholeFile(m_Native + "/driver.err");
    // The list is compared as a whole and in order, so a repeated or additional status fails as
    // well.
    EXPECT_EQ(run.statuses, (std::vector<std::string>{"101 0", "103 0", "103 33", "105 100"})) << run.Text();
    EXPECT_EQ(Installed("bin/kwmeet.dll"), m_Served["kwmeet.dll"]);
    EXPECT_EQ(Installed("bin/kwmeet.dll.BACKUP"), "old library");
    EXPECT_EQ(Installed("run.sh"), "check v2");
    EXPECT_EQ(Installed("run.dat"), "data v2"); // unpacked
    std::string versions = Installed("update.ver");
    for (const char* key : {"bin\\kwmeet.dll", "run.sh", "run.dat"}) {
        EXPECT_NE(versions.find(key), std::string::npos) << versions;
    }
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/updating.ver"));
    for (const char* folder : {"/temp/1", "/temp/1bin"}) {
        EXPECT_FALSE(std::filesystem::exists(m_Native + folder)) << folder << ": the temporary files go at the end";
    }
    // The mirror the description names proves itself with the test file before it takes a file of the update;
    // of the first mirror, the worker added for the update does.
    std::string log = AccessLog("/b");
    size_t test = log.find("GET /files/upd/test.bin");
    ASSERT_NE(test, std::string::npos) << log;
    for (const char* name : {"kwmeet.dll ", "run.sh ", "run.zip "}) {
        // The blank after each name is the one before the protocol in a request line, so a longer
        // name starting the same way does not match. Either mirror may serve any file, so a file
        // absent from this log is fine; one fetched before the test file is not.
        size_t file = log.find(std::string("GET /files/upd/") + name);
        EXPECT_TRUE(file == std::string::npos || file > test) << name << "\n" << log;
    }
    EXPECT_NE(AccessLog("/a").find("GET /files/upd/test.bin"), std::string::npos) << AccessLog("/a");

    // Again: everything is current, nothing is fetched but the description.
    size_t seenA = AccessLog("/a").size();
    size_t seenB = AccessLog("/b").size();
    DriverRun again = Drive();
    EXPECT_EQ(again.exitCode, 0) << again.Text();
    EXPECT_EQ(again.statuses, (std::vector<std::string>{"100 0"})) << again.Text();
    for (const std::string& later : {AccessLog("/a").substr(seenA), AccessLog("/b").substr(seenB)}) {
        for (const char* name : {"kwmeet.dll ", "run.sh ", "run.zip "}) {
            EXPECT_EQ(later.find(name), std::string::npos) << later;
        }
    }
}

TEST_F(UpgraderEndToEndTest, AnUpdateThatCannotBeTrustedReplacesNothing)
{
    CUpdaterTestSigner other;
    // Each row damages one thing that is right beforehand. The last member is a text the output
    // must contain; an empty one is found in any output, so the row with the removed signatures
    // checks only the outcome. "check v3" is as long as "check v2", so the size still fits and the
    // digest has to catch it.
    struct Case
    {
        const char* what;
        std::function<void()> spoil;
        const char* named;
    } cases[] = {
        {"a file changed on the mirrors", [&] { Serve("run.sh", "check v3"); }, "run.sh"},
        {"the description changed after signing",
         [&] { Publish(m_Conf + "[Main]\r\nFile4=x;1;;1;0;x;1;;;0\r\n", m_Signer.Sign(m_Conf)); }, "signed"},
        {"no signature on the mirrors",
         [&] {
             for (const char* mirror : {"/a", "/b"}) {
                 std::filesystem::remove(m_Native + mirror + "/files/upd/conf.ini.sig");
             }
         },
         ""},
        {"another key's signature", [&] { Publish(m_Conf, other.Sign(m_Conf)); }, "signed"},
        {"a climbing folder",
         [&] {
             std::string conf = m_Conf;
             // Swaps the library's folder field for one that leads out of the work folder. The
             // result is signed with the right key, so the signature passes and only the check of
             // the path can refuse it.
             conf.replace(conf.find(";1;bin;"), 7, ";1;..\\..\\x;");
             Publish(conf, m_Signer.Sign(conf));
         },
         "unsafe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back the good file, description and signature before each case, since the damage of
        // the case before stays on the mirrors.
        Serve("run.sh", "check v2");
        Publish(m_Conf, m_Signer.Sign(m_Conf));
        c.spoil();
        DriverRun run = Drive();
        EXPECT_EQ(run.exitCode, 4) << run.Text();
        ASSERT_FALSE(run.statuses.empty()) << run.Text();
        EXPECT_EQ(run.statuses.back(), "104 100") << run.Text();
        EXPECT_NE(run.Text().find(c.named), std::string::npos) << run.Text();
        ExpectNothingReplaced(run);
        // A journal left here would show that an installation had begun.
        EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/install.journal"));
    }
}

TEST_F(UpgraderEndToEndTest, AFileMissingOnEveryMirrorIsTriedThreeTimesAndEndsTheUpdate)
{
    for (const char* mirror : {"/a", "/b"}) {
        // Only the file goes. The signed description still lists it, so the failure arises while
        // downloading.
        std::filesystem::remove(m_Native + mirror + "/files/upd/run.sh");
    }
    DriverRun run = Drive();
    EXPECT_EQ(run.exitCode, 4) << run.Text();
    ASSERT_EQ(run.statuses.size(), 4u) << run.Text();
    EXPECT_EQ(run.statuses.back(), "104 100") << run.Text();
    EXPECT_NE(run.Text().find("HttpQueryInfo error, status:404"), std::string::npos) << run.Text();
    // The description's own text for the user.
    EXPECT_NE(run.Text().find("error Install the client again.|"), std::string::npos) << run.Text();
    std::string log = UpdateLog();
    size_t tries = 0;
    // Counts the attempts by log lines that hold both "Try=" and the file's address. The search is
    // cut at the end of the line so that the address of a following line is not counted for this
    // one.
    for (size_t at = log.find("Try="); at != std::string::npos; at = log.find("Try=", at + 1)) {
        size_t end = log.find('\n', at);
        if (log.substr(at, end - at).find("url=/files/upd/run.sh") != std::string::npos) {
            ++tries;
        }
    }
    EXPECT_EQ(tries, 3u) << log;
    EXPECT_NE(log.find("result: UPDATE_STATUS_FINISHED_FAILURE"), std::string::npos);
    ExpectNothingReplaced(run);
}

TEST_F(UpgraderEndToEndTest, AnOwnFileListWithoutADigestIsRefusedBeforeAnythingIsFetched)
{
    // The ten fields of a file line. In a list of one's own the digest follows as an eleventh, as
    // there is no digest section to look in.
    const std::string line = "run.sh;8;;8;0;run.sh;1;;2.0.0.1;0";
    // The first line is complete and the second repeats it without a digest. One bad line has to
    // refuse the whole list, hence "queued 0" and no request for the file.
    kwtestdaemon::WriteWholeFile(m_Native + "/list.txt", line + ";" + Digest("run.sh") + "\n" + line + "\n");
    size_t seen = AccessLog("/a").size();
    DriverRun run = Drive({"--list", m_Native + "/list.txt"});
    EXPECT_EQ(run.statuses, (std::vector<std::string>{"104 100"})) << run.Text();
    EXPECT_NE(run.Text().find("refused: no digest"), std::string::npos) << run.Text();
    EXPECT_NE(run.Text().find("queued 0"), std::string::npos) << run.Text();
    EXPECT_EQ(AccessLog("/a").substr(seen).find("run.sh"), std::string::npos);
    ExpectNothingReplaced(run);

    // With its digest the same list is fetched and installed.
    kwtestdaemon::WriteWholeFile(m_Native + "/list.txt", line + ";" + Digest("run.sh") + "\n");
    DriverRun good = Drive({"--list", m_Native + "/list.txt"});
    EXPECT_EQ(good.exitCode, 5) << good.Text();
    EXPECT_EQ(Installed("run.sh"), "check v2");
}

TEST_F(UpgraderEndToEndTest, AnUntrustedMirrorOrABadDescriptionEndsBeforeAnyFileIsFetched)
{
    CKwTestCa other;
    ASSERT_TRUE(other.Make(m_Native, "otherca"));
    std::string nine = m_Conf;
    nine.replace(nine.find(";2.0.0.1;1\r\nFile2"), 10, ";2.0.0.1");
    // Both descriptions are signed with the right key in the loop, so neither run ends on the
    // signature. The expected error text also tells how far a run got: the description's own
    // message can appear only once the description has been read.
    struct Case
    {
        const char* what;
        std::string caFile;
        std::string conf;
        const char* named;
        const char* error; // the text GetUpdateError hands out
    } cases[] = {
        // The description's mirror is not trusted: its own texts never arrive.
        {"untrusted authority", other.CaFile(), m_Conf, "HttpQueryInfo error", "error Download or update Conference"},
        {"a file line with nine fields", m_Ca.CaFile(), nine, "nItems:9", "error Install the client again.|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is written before the driving program starts and is replaced in each round,
        // so the second case gets the right authority back.
        SetKey("Software\\Kw\\Platform\\Inet", "CAFile", c.caFile);
        Publish(c.conf, m_Signer.Sign(c.conf));
        size_t seenA = AccessLog("/a").size();
        size_t seenB = AccessLog("/b").size();
        DriverRun run = Drive();
        EXPECT_EQ(run.exitCode, 4) << run.Text();
        EXPECT_EQ(run.statuses, (std::vector<std::string>{"104 100"})) << run.Text();
        EXPECT_NE(run.Text().find(c.named), std::string::npos) << run.Text();
        EXPECT_NE(run.Text().find(c.error), std::string::npos) << run.Text();
        for (const std::string& later : {AccessLog("/a").substr(seenA), AccessLog("/b").substr(seenB)}) {
            for (const char* name : {"kwmeet.dll ", "run.sh ", "run.zip "}) {
                EXPECT_EQ(later.find(name), std::string::npos) << later;
            }
        }
        ExpectNothingReplaced(run);
    }
}

// Killed at any step, the client is never left with some files of the update and not others: the next start puts
// the set back together, and a run after that installs the update and leaves nothing of the killed one behind.
TEST_F(UpgraderEndToEndTest, KilledAtAnyStepTheNextStartLeavesTheFilesAllOldOrAllNew)
{
    // The turning point is "committed:0". A run killed before it goes back to the old files, even
    // with everything downloaded and staged; from there on, recovery carries the new set through,
    // even when no file has been renamed yet.
    struct Case
    {
        const char* step;
        bool installed; // what the next start finds once it has recovered
    } cases[] = {
        {"download:conf.ini", false}, {"download:kwmeet.dll", false},
        {"staged:2", false},          {"listed:0", false},
        {"committed:0", true},        {"renamed:0", true},
        {"renamed:1", true},          {"done:0", true},
    };
    // Old and new content of each installed file. The new run.dat is the unpacked text, not the
    // archive that was served.
    const std::map<std::string, std::pair<std::string, std::string>> files = {
        {"bin/kwmeet.dll", {"old library", m_Served["kwmeet.dll"]}},
        {"run.sh", {"check v1", "check v2"}},
        {"run.dat", {"data v1", "data v2"}},
    };
    auto expectAll = [&](bool aNew, const std::string& aWhen) {
        for (const auto& [name, contents] : files) {
            EXPECT_EQ(Installed(name), aNew ? contents.second : contents.first) << aWhen << ": " << name;
        }
    };
    // Lists what a killed run could leave: staged files and the journal in the work folder, and
    // any file at all in the temporary folder. Empty folders do not count. A finished update may
    // have removed the temporary folder, and walking a missing one would throw, so it is skipped.
    auto leftovers = [&] {
        std::string found;
        for (const char* folder : {"/work", "/temp"}) {
            if (!std::filesystem::exists(m_Native + folder)) {
                continue;
            }
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Native + folder)) {
                std::string name = entry.path().filename().string();
                if (entry.is_regular_file() &&
                    (name.ends_with(".kwnew") || name == "install.journal" || std::string(folder) == "/temp")) {
                    found += entry.path().string() + "\n";
                }
            }
        }
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Puts the old client back and drops the version record and the backup, so that each round
        // starts as the first one did.
        for (const auto& [name, contents] : files) {
            kwtestdaemon::WriteWholeFile(m_Native + "/work/" + name, contents.first);
        }
        std::filesystem::remove(m_Native + "/work/update.ver");
        std::filesystem::remove(m_Native + "/work/bin/kwmeet.dll.BACKUP");

        DriverRun killed = Drive({}, c.step);
        // If the step was never reached, the update ran to its end and the checks below would
        // prove nothing about a kill.
        ASSERT_TRUE(killed.killed) << killed.Text();
        // Whatever was cut short, every file is whole: old or new, never a part of either.
        for (const auto& [name, contents] : files) {
            std::string now = Installed(name);
            EXPECT_TRUE(now == contents.first || now == contents.second) << name << ": " << now;
        }

        // The second start is stopped right after its recovery. Running on, it would install the
        // update and hide which set recovery had produced.
        DriverRun next = Drive({}, "recovered");
        ASSERT_TRUE(next.killed) << next.Text();
        expectAll(c.installed, "after recovery");
        EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/install.journal"));

        DriverRun last = Drive();
        // 5 means files were installed and 0 that all was current. Which one comes depends on
        // whether recovery had already completed the new set, so both are accepted.
        EXPECT_TRUE(last.exitCode == 5 || last.exitCode == 0) << last.Text();
        expectAll(true, "after the next update");
        EXPECT_EQ(leftovers(), "");
    }
}

} // namespace

TEST_F(UpgraderEndToEndTest, AFailedUpdateSendsItsLogOverHttpsToTheDescriptionsHost)
{
    ASSERT_TRUE(KwTestUseTool("python3") && KwTestUseTool("unzip"));
    std::filesystem::create_directories(m_Native + "/recorder");
    CKwTestRecordingServer recorder;
    unsigned short port = recorder.Start(m_Native + "/recorder", R"({"default": {"status": 200, "body": "ok"}})");
    ASSERT_NE(port, 0);
    // The description's own mirror takes the report over TLS and hands it to the recorder behind it.
    m_A.Stop();
    // The mirror is started again because the extra location has to be in its configuration. It
    // goes on serving the same folder.
    ASSERT_TRUE(kwtestdaemon::StartNginx(
        m_A, m_Native + "/a", true, " ssl",
        m_strTls + "    location /customer-support/ { proxy_pass http://127.0.0.1:" + std::to_string(port) + "; }\n"))
        << m_A.Output();
    m_strReportUrl = "https://127.0.0.1:" + std::to_string(m_A.Port()) + "/";
    // The report address holds the mirror's port, so it is known only now, and the description has
    // to be built and signed again with it.
    m_Conf = Description();
    Publish(m_Conf, m_Signer.Sign(m_Conf));
    // Removing the file after the description was made leaves its size and digest listed, and the
    // download fails on both mirrors. That failure is what triggers the report.
    for (const char* mirror : {"/a", "/b"}) {
        std::filesystem::remove(m_Native + mirror + "/files/upd/run.sh");
    }
    // Installed as a client does it: the library, its log and the sender's copy in the work folder.
    m_strProgramFolder = "/work";
    std::string sender = m_Native + "/work/VTLQuenSend";
    std::filesystem::copy_file(UpdaterBinFolder() + "/QuenSend", sender);
    // Makes sure that the copy can be executed by its owner.
    std::filesystem::permissions(sender, std::filesystem::perms::owner_all);
    // The sender's own log, single-instance name and hand-over stay in the test's folder.
    std::filesystem::create_directories(m_Native + "/appdata/XW/logs");
    // Set in this process so that the driving program inherits both and passes them on to what it
    // starts.
    setenv("KW_APPDATA_DIR", (m_Native + "/appdata").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_Native.c_str(), 1);

    DriverRun run = Drive();
    EXPECT_EQ(run.statuses.back(), "104 100") << run.Text();
    // The report is awaited separately, since it may arrive after the driving program has ended.
    ASSERT_TRUE(recorder.WaitForRequests(1)) << UpdateLog();
    CKwTestRecordingServer::Request report = recorder.Requests()[0];
    EXPECT_EQ(report.method, "POST");
    // Only the fixed start and end of the address are compared; what lies between is left open.
    // The text is form-encoded: a blank becomes "+", an apostrophe "%27" and an exclamation mark
    // "%21".
    const std::string start =
        "/customer-support/KWInterface/report?reportTitle=updatefailture&conferenceType=0&"
        "reportType=1&reportContent=Cann%27t+download+conference+client+beacuse+network+error%21+";
    EXPECT_EQ(report.target.substr(0, start.size()), start) << report.target;
    const std::string end = "&reporterLanguage=en&1&";
    // Without this check a shorter address would make the subtraction below wrap around, and
    // substr would throw.
    ASSERT_GE(report.target.size(), end.size());
    EXPECT_EQ(report.target.substr(report.target.size() - end.size()), end) << report.target;
    EXPECT_EQ(report.Header("Content-Type"), "application/octet-stream");
    kwtestdaemon::WriteWholeFile(m_Native + "/posted.zip", report.body);
    CKwTestProcess unzip;
    // The option -t unpacks without writing and compares each entry's checksum, so an exit code of
    // 0 shows that the archive arrived whole. Its output also names the entries.
    ASSERT_TRUE(
        unzip.Start({"unzip", "-t", m_Native + "/posted.zip"}, CKwTestProcess::PIPE_OUTPUT, m_Native + "/unzip.err"));
    std::string listing;
    for (std::string line; unzip.ReadLine(line, 30000);) {
        listing += line + "\n";
    }
    unzip.Wait(30000);
    EXPECT_EQ(unzip.ExitCode(), 0) << listing;
    EXPECT_NE(listing.find("log_update.log"), std::string::npos) << listing;
    // Posted, the archive goes.
    for (int wait = 0; wait < 600 && std::filesystem::exists(m_Native + "/work/log_update.zip"); ++wait) {
        usleep(50000);
    }
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/log_update.zip"));
    // The fixture does not know these two variables, so the test clears them itself.
    unsetenv("KW_APPDATA_DIR");
    unsetenv("XDG_RUNTIME_DIR");
}
