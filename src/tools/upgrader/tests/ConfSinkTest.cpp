// The orchestrator over a download client double: the sections it asks for, its mirrors and workers, the status
// sequence of an update, the installation, and the refusals of unsigned or unsafe updates.
#include "ConfSink.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "FileSink.h"
#include "IDownloadClient.h"
#include "KwPlatformLocale.h"
#include "KwPlatformModules.h"
#include "KwPlatformRegistry.h"
#include "UpdateIntegrity.h"
#include "UpdatePaths.h"
#include "UpdaterTestFolder.h"
#include "UpdaterTestSigner.h"

namespace {

// Fetches nothing: it notes what the orchestrator asks for, and the tests play the worker's part
// by reporting results to the noted sinks.
class CFakeDownloadClient : public IDownloadClient
{
public:
    // The record is held by value, so it outlives the caller's array and can be used when the file
    // "arrives" later.
    struct Item
    {
        IDownloadSink* sink;
        UpdateFileRecord file;
    };
    int AddSource(const char* aRootUrl, int aCheckDuplicate) override
    {
        // The flag is kept beside the address to show whether a repeated address was added on
        // purpose (0).
        sources.emplace_back(aRootUrl, aCheckDuplicate);
        return 0;
    }
    void StopAll() override { ++stops; }
    void SetUrlTestFile(const UpdateFileRecord* aFile) override { testFile = aFile->fileName; }
    int AddDLItem(IDownloadSink* aSink, const UpdateFileRecord* aFile, const char*, const char*) override
    {
        // The two folder arguments are not kept; the fixture knows the folders it passed.
        items.push_back({aSink, *aFile});
        return 0;
    }
    // The orchestrator queues its files through the overload above; this one answers -1 and notes
    // nothing.
    int AddDLItem(DownloadTask*) override { return -1; }
    bool CallBackDLItem(DownloadTask*, int, int) override { return true; }
    std::string TempFolder() override { return std::string(); }
    std::string WorkFolder() override { return std::string(); }
    bool IsStopping() const override { return false; }

    std::vector<std::pair<std::string, int>> sources;
    std::vector<Item> items;
    std::string testFile;
    int stops = 0;
};

// One report as the driving program hears it, reduced to what the tests compare.
struct Status
{
    Status(int aStatus, int aValue, std::string aDescription = std::string())
        : status(aStatus), value(aValue), description(std::move(aDescription))
    {}
    int status;
    int value;
    std::string description;
    // The description is left out, so expected sequences can be written as code and value alone;
    // tests that care about the text look at it separately.
    bool operator==(const Status& aOther) const { return status == aOther.status && value == aOther.value; }
};

// Lets a failed comparison print "(103, 33)" instead of raw bytes.
std::ostream& operator<<(std::ostream& aOut, const Status& aStatus)
{
    return aOut << "(" << aStatus.status << ", " << aStatus.value << ")";
}

// The lock covers the appending only. The tests read statuses without it, after the calls that
// report have returned.
class CStatusRecorder : public IUpdateStatusSink
{
public:
    void OnUpdateStatus(int aStatus, int aValue, const DownloadResult* aResult) override
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // The text is copied out of aResult here, since the tests look at it after the call, when
        // the result may be gone. A null result gives an empty text.
        statuses.push_back({aStatus, aValue, aResult != nullptr ? aResult->description : ""});
    }
    std::vector<Status> statuses;

private:
    std::mutex m_Lock;
};

// A file that cannot be opened reads as an empty text, so a missing file and an empty one look the
// same to the caller.
std::string ReadAll(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Works on the registry file chosen in SetUp, so it must not run before that. The size counts the
// terminating NUL, as REG_SZ data does. A failed ASSERT leaves only this helper, not the test that
// called it.
void SetSetting(const char* aName, const std::string& aValue)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Updater", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                                            static_cast<DWORD>(aValue.size() + 1)));
    RegCloseKey(key);
}

// Gives each test separate work, destination and temporary folders, a registry file of its own and
// an orchestrator over the client double. A test starts an update, lets the queued files arrive
// one by one, and looks at the statuses and at the destination.
class ConfSinkTest : public CUpdaterTestFolder
{
protected:
    void SetUp() override
    {
        // The base class comes first: m_Native, used right below, is the folder it prepares.
        CUpdaterTestFolder::SetUp();
        // Before the first registry call of this process (each case runs in a process of its own).
        setenv("KW_REGISTRY_FILE", (m_Native + "/registry.txt").c_str(), 1);
        for (const char* folder : {"/work", "/dest", "/temp"}) {
            std::filesystem::create_directories(m_Native + folder);
        }
        // The raw pointer is kept for looking into the double. It must not be used once m_Sink has
        // been reset, because the orchestrator deletes the client.
        m_Client = new CFakeDownloadClient;
        m_Sink = std::make_unique<CConfSink>(m_Client, false);
    }
    void TearDown() override
    {
        // The orchestrator goes before the folder: its destruction still deletes temporary files
        // in there.
        m_Sink.reset();
        CUpdaterTestFolder::TearDown();
    }

    std::string Work() const { return m_Folder + "work\\"; }
    std::string Dest() const { return m_Folder + "dest\\"; }
    std::string Temp() const { return m_Folder + "temp\\"; }
    // A file of the update with the digest of aBytes.
    UpdateFileRecord Record(const char* aName, const char* aSubPath, const std::string& aBytes)
    {
        UpdateFileRecord record;
        // Fields not set below stay zero, among them urlAsIs and index.
        memset(&record, 0, sizeof(record));
        record.location = 1;
        // Mode 0 skips every comparison, so the file is fetched whatever is installed. Tests that
        // want a comparison change it.
        record.compareMode = 0;
        record.fileSize = static_cast<int>(aBytes.size());
        record.downloadSize = record.fileSize;
        snprintf(record.fileName, sizeof(record.fileName), "%s", aName);
        snprintf(record.subPath, sizeof(record.subPath), "%s", aSubPath);
        snprintf(record.version, sizeof(record.version), "%s", "1.0.0.2");
        snprintf(record.url, sizeof(record.url), "%s", aName);
        snprintf(record.sha256, sizeof(record.sha256), "%s",
                 CUpdateIntegrity::Sha256Hex(aBytes.data(), aBytes.size()).c_str());
        return record;
    }
    // What a worker does for a queued file: the bytes in the temporary folder, then the report.
    void Arrive(size_t aItem, int aCode, const std::string& aBytes)
    {
        // Leaves only this helper; the test goes on and fails at its own checks.
        ASSERT_LT(aItem, m_Client->items.size());
        const CFakeDownloadClient::Item& item = m_Client->items[aItem];
        std::string temp = GetTempFile(&item.file, Temp().c_str());
        // A failed download writes no file, so the installation has nothing to find for it.
        if (aCode == kDownloadSuccess) {
            // An output stream does not create folders, so the folder is made first.
            CPath::MakePath(GetTempFolder(&item.file, Temp().c_str()).c_str());
            std::ofstream(KwPlatformToNativePath(temp.c_str()), std::ios::binary) << aBytes;
        }
        DownloadResult result;
        MakeDownloadResult(&result, item.file.fileName, temp.c_str(), static_cast<int>(aBytes.size()),
                           aCode == kDownloadSuccess ? "" : "HttpSendRequest error");
        // The report may queue more files, as a signed description does, and a growing vector
        // moves its elements. item refers into that vector and must not be used after this call.
        item.sink->OnDownloadComplete(aCode, &result);
    }
    // aRelative is in native form with '/', below the destination folder.
    std::string Installed(const std::string& aRelative) { return ReadAll(m_Native + "/dest/" + aRelative); }

    CFakeDownloadClient* m_Client = nullptr; // owned by the orchestrator
    std::unique_ptr<CConfSink> m_Sink;
    // Declared after m_Sink and so destroyed before it; TearDown has ended the orchestrator by
    // then, so no report can come to a dead recorder.
    CStatusRecorder m_Statuses;
};

TEST_F(ConfSinkTest, SectionListAddsOnlyTheOsAndLanguageSectionsNotGiven)
{
    // Version 5.1 has the section "WinXP", so with the language set below the two names that can
    // be added are "WinXP" and "zh_CN".
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "");
    KwPlatformSetDefaultLangID(MAKELANGID(4, 2)); // Chinese (PRC)
    m_Sink->SetRootWebURL("https://a.example/");
    // A given name counts as an OS or language section by its beginning: "Vista64SP1" and
    // "ja_JP_x" suppress both additions, and "de_AT_EURO" leaves only the OS to add. The lists
    // with "YPUpdate" or "YPUpdateMain" get nothing added at all. Additions go at the end, the OS
    // before the language.
    struct Case
    {
        std::vector<std::string> given;
        std::vector<std::string> sections;
    } cases[] = {
        {{"YPUpdate"}, {"YPUpdate"}},
        {{"YPUpdateMain", "Main"}, {"YPUpdateMain", "Main"}},
        {{"Main", "de_AT_EURO"}, {"Main", "de_AT_EURO", "WinXP"}},
        {{"Main", "WinXP"}, {"Main", "WinXP", "zh_CN"}},
        {{"Main"}, {"Main", "WinXP", "zh_CN"}},
        {{"Main", "de_"}, {"Main", "de_", "WinXP", "zh_CN"}}, // shorter than five: no language
        {{"Vista64SP1", "ja_JP_x"}, {"Vista64SP1", "ja_JP_x"}},
    };
    for (const Case& c : cases) {
        // The pointers lead into the strings of c.given, which outlive the call. The const_cast is
        // needed because the interface takes char**.
        std::vector<char*> names;
        for (const std::string& name : c.given) {
            names.push_back(const_cast<char*>(name.c_str()));
        }
        ASSERT_EQ(0, m_Sink->Download3(nullptr, "https://a.example/conf.ini", static_cast<unsigned>(names.size()),
                                       names.data(), Work().c_str(), Dest().c_str(), Temp().c_str()));
        EXPECT_EQ(m_Sink->Sections(), c.sections) << c.given[0];
    }
}

TEST_F(ConfSinkTest, OsAndLanguageSectionsOfThisComputer)
{
    // extendedFails makes the extended version query fail. The 5.1 row has it set and still
    // expects "WinXP", so the plain query has to step in. Versions without a section of their own,
    // such as 5.3 and 10.0, give "Win32", and so does 5.1 on the other platform.
    struct Os
    {
        DWORD platform, major, minor;
        bool extendedFails;
        const char* section;
    } oses[] = {
        {VER_PLATFORM_WIN32_NT, 4, 0, false, "Win32"},      {VER_PLATFORM_WIN32_NT, 5, 0, false, "Win2000"},
        {VER_PLATFORM_WIN32_NT, 5, 1, true, "WinXP"},       {VER_PLATFORM_WIN32_NT, 5, 2, false, "Win2003"},
        {VER_PLATFORM_WIN32_NT, 5, 3, false, "Win32"},      {VER_PLATFORM_WIN32_NT, 10, 0, false, "Win32"},
        {VER_PLATFORM_WIN32_WINDOWS, 5, 1, false, "Win32"},
    };
    for (const Os& os : oses) {
        KwPlatformSetVersionProfile(os.platform, os.major, os.minor, 1, "");
        // The first argument picks the query, true for the extended and false for the plain one;
        // the second says whether it fails.
        KwPlatformSetVersionFails(true, os.extendedFails);
        EXPECT_EQ(CConfSink::GetOSSection(), os.section) << os.major << "." << os.minor;
    }
    KwPlatformSetVersionFails(true, false);
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "");
    std::string vista = CConfSink::GetOSSection();
    // Which of the two it is depends on the machine the test runs on, so both are accepted.
    EXPECT_TRUE(vista == "Vista64" || vista == "Vista32") << vista;
    KwPlatformSetVersionFails(true, true);
    // Now both queries fail, and the profile of 6.1 set above must have no effect.
    KwPlatformSetVersionFails(false, true);
    EXPECT_EQ(CConfSink::GetOSSection(), "Win32"); // no version at all
    KwPlatformSetVersionFails(false, false);
    KwPlatformSetVersionFails(true, false);

    // Primary language 4 gives "zh_CN" for sublanguage 2 and "zh_TW" for the others listed.
    // Language 7 has no section of its own and gets "en_US", as 9 does.
    struct Lang
    {
        LANGID id;
        const char* section;
    } langs[] = {{MAKELANGID(4, 2), "zh_CN"},  {MAKELANGID(4, 1), "zh_TW"}, {MAKELANGID(4, 3), "zh_TW"},
                 {MAKELANGID(17, 1), "ja_JP"}, {MAKELANGID(7, 1), "en_US"}, {MAKELANGID(9, 1), "en_US"}};
    for (const Lang& lang : langs) {
        KwPlatformSetDefaultLangID(lang.id);
        EXPECT_EQ(CConfSink::GetLangSection(), lang.section) << lang.id;
    }
}

TEST_F(ConfSinkTest, MirrorsStartOneWorkerEachAndGrowToFiveTimesAtMost)
{
    EXPECT_EQ(1, m_Sink->Download3(nullptr, "https://a.example/conf.ini", 0, nullptr, Work().c_str(), nullptr,
                                   Temp().c_str())); // no source
    m_Sink->SetRootWebURL(nullptr);
    m_Sink->SetRootWebURL("https://a.example/");
    m_Sink->SetRootWebURL("https://a.example/");
    m_Sink->SetRootWebURL("https://A.example/");
    EXPECT_EQ(m_Sink->RootUrls(), (std::vector<std::string>{"https://a.example/", "https://A.example/"}));
    ASSERT_EQ(m_Client->sources.size(), 2u);
    // Two roots times five allow 10 workers, fewer than the 16 wanted. Two exist from
    // SetRootWebURL, so eight are added.
    EXPECT_EQ(1, m_Sink->CheckSource(16));
    // Two roots and sixteen wanted: ten workers in all, roots in turn from the first; once only.
    ASSERT_EQ(m_Client->sources.size(), 10u);
    // The added sources are numbers 2 to 9: even ones take the first root, odd ones the second.
    // Their flag is 0, as a repeated address must be accepted here.
    for (size_t n = 2; n < 10; ++n) {
        EXPECT_EQ(m_Client->sources[n].first, n % 2 == 0 ? "https://a.example/" : "https://A.example/");
        EXPECT_EQ(m_Client->sources[n].second, 0);
    }
    // The answer is 1 again, but the unchanged count shows that the second call adds no workers.
    EXPECT_EQ(1, m_Sink->CheckSource(16));
    EXPECT_EQ(m_Client->sources.size(), 10u);
}

TEST_F(ConfSinkTest, UpdateErrorNeedsRoomForTheLongerText)
{
    const std::string message =
        "Download or update Conference failed. \nPlease download and install conference \nclient package.";
    // One byte more than the size passed below, and zeroed, so the texts end with a NUL in any
    // case.
    std::vector<char> error(message.size() + 1, '\0');
    std::vector<char> url(message.size() + 1, '\0');
    // The size is held against the text's length without its NUL: size() - 1 is refused, size() is
    // enough. A refusal writes nothing, which the next check shows.
    EXPECT_EQ(-1, m_Sink->GetUpdateError(static_cast<unsigned>(message.size() - 1), error.data(), url.data()));
    EXPECT_EQ(error[0], '\0');
    ASSERT_EQ(0, m_Sink->GetUpdateError(static_cast<unsigned>(message.size()), error.data(), url.data()));
    EXPECT_EQ(std::string(error.data()), message);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(std::string(url.data()).rfind("https://", 0), 0u);
}

TEST_F(ConfSinkTest, ThreeFilesArriveAndAreInstalledWithTheOldOneKeptAsBackup)
{
    m_Sink->SetRootWebURL("https://a.example/");
    std::filesystem::create_directories(m_Native + "/dest/bin");
    std::ofstream(m_Native + "/dest/bin/kwmeet.dll") << "old library";
    const std::string bytes[] = {"new library", "a script", "its data"};
    // The three files cover an existing file in a folder, one directly in the destination, and one
    // whose folder "data" does not exist yet.
    UpdateFileRecord records[] = {Record("kwmeet.dll", "bin\\", bytes[0]), Record("run.sh", "", bytes[1]),
                                  Record("run.dat", "data\\", bytes[2])};
    // The return value is the number of files queued.
    ASSERT_EQ(3, m_Sink->Download1(&m_Statuses, 3, records, Work().c_str(), Dest().c_str(), Temp().c_str()));
    ASSERT_EQ(m_Client->items.size(), 3u);
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(Installed(n == 0 ? "bin/kwmeet.dll" : "x"), n == 0 ? "old library" : "");
        // The value reported is the share of files that had arrived before this one: 0 for the
        // first, 1 * 100 / 3 = 33 for the second. The third gets no 103 of its own; it sets off
        // the installation, which ends with 105 and 100.
        Arrive(n, kDownloadSuccess, bytes[n]);
    }
    // Without a window the start reaches the driving program with the number of files queued.
    EXPECT_EQ(m_Statuses.statuses, (std::vector<Status>{{101, 3}, {103, 0}, {103, 33}, {105, 100}}));
    EXPECT_EQ(Installed("bin/kwmeet.dll"), "new library");
    EXPECT_EQ(Installed("bin/kwmeet.dll.BACKUP"), "old library");
    EXPECT_EQ(Installed("run.sh"), "a script");
    EXPECT_EQ(Installed("data/run.dat"), "its data");
    // The bytes are plain text without a version resource, so the versions must be kept in the
    // work folder's INI file. The name there includes the folder.
    std::string versions = ReadAll(m_Native + "/work/update.ver");
    EXPECT_NE(versions.find("bin\\kwmeet.dll"), std::string::npos) << versions;
    // Gone because its content has been merged into "update.ver", which happens only after a
    // successful installation.
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/updating.ver"));
    // True after success: the temporary files are no longer needed. The failure test below expects
    // false.
    EXPECT_TRUE(m_Sink->ClearTemp());
}

TEST_F(ConfSinkTest, AFailedFileOrAMissingDownloadInstallsNothing)
{
    m_Sink->SetRootWebURL("https://a.example/");
    std::filesystem::create_directories(m_Native + "/dest/bin");
    struct Case
    {
        const char* what;
        int firstCode;
        // False deletes the file again after it was reported. For a failed download there is
        // nothing to delete, so that case keeps true.
        bool firstWritten;
        std::vector<Status> statuses;
    } cases[] = {
        {"first file fails", 1006, true, {{101, 2}, {102, 0}, {104, 100}}},
        // Reported as arrived, but gone from the temporary folder by the time of the installation.
        {"a download went missing", kDownloadSuccess, false, {{101, 2}, {103, 0}, {104, 100}}},
    };
    for (const Case& c : cases) {
        // Written again for each case, so every case starts from the old files.
        std::ofstream(m_Native + "/dest/bin/a.dll") << "old a";
        std::ofstream(m_Native + "/dest/bin/b.dll") << "old b";
        m_Statuses.statuses.clear();
        // With the list emptied, items 0 and 1 are those of this case.
        m_Client->items.clear();
        UpdateFileRecord records[] = {Record("a.dll", "bin\\", "new a"), Record("b.dll", "bin\\", "new b")};
        ASSERT_EQ(2, m_Sink->Download1(&m_Statuses, 2, records, Work().c_str(), Dest().c_str(), Temp().c_str()));
        Arrive(0, c.firstCode, "new a");
        // The removal must come before the second arrival, since the last file to arrive starts
        // the installation.
        if (!c.firstWritten) {
            std::string temp = GetTempFile(&m_Client->items[0].file, Temp().c_str());
            ASSERT_TRUE(std::filesystem::remove(KwPlatformToNativePath(temp.c_str())));
        }
        // This file arrives well in both cases, yet the report is 104: one bad file fails the
        // whole update, and the end is reported only when all files have come in.
        Arrive(1, kDownloadSuccess, "new b");
        EXPECT_EQ(m_Statuses.statuses, c.statuses) << c.what;
        // Neither file may change, not even b.dll, whose download is good: a half-installed update
        // would mix old and new files.
        EXPECT_EQ(Installed("bin/a.dll"), "old a") << c.what;
        EXPECT_EQ(Installed("bin/b.dll"), "old b") << c.what;
        // Versions of an update that failed must not be kept, or the next run would take the old
        // files for current.
        EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/update.ver")) << c.what;
        EXPECT_FALSE(m_Sink->ClearTemp()) << c.what;
    }
}

TEST_F(ConfSinkTest, CurrentFilesAreNotFetchedAndTheTemporaryFilesGoAtTheEnd)
{
    m_Sink->SetRootWebURL("https://a.example/");
    std::filesystem::create_directories(m_Native + "/work/bin");
    std::ofstream(m_Native + "/work/bin/a.dll") << "same size";
    UpdateFileRecord record = Record("a.dll", "bin\\", "same size");
    // Mode 2 compares the size alone. Both texts are 9 bytes long, so the file counts as current
    // and its version plays no part.
    record.compareMode = 2;
    // What the caller keeps in its temporary folder is not the updater's to delete.
    std::ofstream(m_Native + "/temp/keep.txt") << "the caller's";
    // "1" is one of the updater's own kind folders, so unlike keep.txt this is its to delete.
    std::filesystem::create_directories(m_Native + "/temp/1/conf");
    std::ofstream(m_Native + "/temp/1/conf/conf.ini") << "left from an update";
    // Nothing queued gives 0, and the only report is 100, without a start or a finish.
    ASSERT_EQ(0, m_Sink->Download1(&m_Statuses, 1, &record, Work().c_str(), Work().c_str(), Temp().c_str()));
    EXPECT_EQ(m_Statuses.statuses, (std::vector<Status>{{100, 0}}));
    EXPECT_TRUE(m_Client->items.empty());
    EXPECT_TRUE(m_Sink->ClearTemp());
    // The deletion happens when the orchestrator is destroyed, so it is ended here, before the
    // checks. The reset in TearDown then finds an empty pointer.
    m_Sink.reset();
    EXPECT_EQ(ReadAll(m_Native + "/temp/keep.txt"), "the caller's");
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/temp/1"));
}

TEST_F(ConfSinkTest, AnOwnFileListWithoutDigestOrLeavingItsFolderIsRefused)
{
    m_Sink->SetRootWebURL("https://a.example/");
    struct Case
    {
        const char* what;
        const char* name;
        const char* subPath;
        bool digest;
    } cases[] = {
        {"no digest", "a.dll", "bin\\", false},
        {"climbing folder", "a.dll", "..\\..\\etc\\", true},
        {"name with a folder", "..\\a.dll", "bin\\", true},
    };
    for (const Case& c : cases) {
        m_Statuses.statuses.clear();
        // The first record is good in every case; that it is not queued either shows that one bad
        // record refuses the whole list.
        UpdateFileRecord records[] = {Record("ok.dll", "bin\\", "fine"), Record(c.name, c.subPath, "bytes")};
        if (!c.digest) {
            // An empty text stands for a record without a digest. The other two cases keep their
            // digest, so only the path can be the cause.
            records[1].sha256[0] = '\0';
        }
        EXPECT_EQ(0, m_Sink->Download1(&m_Statuses, 2, records, Work().c_str(), Dest().c_str(), Temp().c_str()))
            << c.what;
        ASSERT_EQ(m_Statuses.statuses.size(), 1u) << c.what;
        EXPECT_EQ(m_Statuses.statuses[0], (Status{104, 100})) << c.what;
        EXPECT_NE(m_Statuses.statuses[0].description.find("refused"), std::string::npos) << c.what;
        EXPECT_TRUE(m_Client->items.empty()) << c.what;
    }
}

// Starts an update from a description, so each test begins with two queued items: 0 is the
// signature, 1 the description. Tests use these numbers in Arrive.
class ConfSinkDescriptionTest : public ConfSinkTest
{
protected:
    void SetUp() override
    {
        // Must come first: it chooses the registry file that the next line writes the key into.
        ConfSinkTest::SetUp();
        SetSetting("PublicKey", m_Signer.PublicKeyHex());
        // These settings add "WinXP" and "en_US" to the list asked for. Conf has neither, and the
        // update must go on without them.
        KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "");
        KwPlatformSetDefaultLangID(MAKELANGID(9, 1));
        m_Sink->SetRootWebURL("https://a.example/");
        char* names[] = {const_cast<char*>("Main")};
        ASSERT_EQ(0, m_Sink->Download3(&m_Statuses, "https://a.example/v1/conf.ini", 1, names, Work().c_str(),
                                       Dest().c_str(), Temp().c_str()));
        // The signature is queued beside the description, both from the given address.
        ASSERT_EQ(m_Client->items.size(), 2u);
        EXPECT_STREQ(m_Client->items[0].file.url, "https://a.example/v1/conf.ini.sig");
        EXPECT_STREQ(m_Client->items[1].file.url, "https://a.example/v1/conf.ini");
        // The address is complete and must be used as it stands, not joined to a root.
        EXPECT_EQ(m_Client->items[1].file.urlAsIs, 1);
    }
    // aMainLines must be empty or end with a line break, or "[FileDigest]" would not start a line.
    // The digest belongs to the five bytes "new a", which a test has to deliver for bin\a.dll.
    std::string Conf(const std::string& aMainLines) const
    {
        return "[RootWebUrl]\r\nUrlCount=1\r\nUrl1=https://b.example/\r\nErrorMessage=Install it again.\r\n"
               "[Main]\r\n" +
               aMainLines + "[FileDigest]\r\nbin\\a.dll=" + CUpdateIntegrity::Sha256Hex("new a", 5) + "\r\n";
    }

    // One key pair for the whole test: SetUp stores its public half, the tests sign with it.
    CUpdaterTestSigner m_Signer;
};

TEST_F(ConfSinkDescriptionTest, ASignedDescriptionQueuesItsFilesOnEveryMirror)
{
    const std::string conf = Conf("FileCount=1\r\nFile1=a.dll;5;;5;0;a.dll;1;bin;1.0.0.2;0\r\n");
    Arrive(1, kDownloadSuccess, conf); // the description first: nothing happens before its signature is in
    EXPECT_TRUE(m_Statuses.statuses.empty());
    // Only now are both parts there; the check passes, and the start is reported with the one file
    // listed.
    Arrive(0, kDownloadSuccess, m_Signer.Sign(conf));
    EXPECT_EQ(m_Statuses.statuses, (std::vector<Status>{{101, 1}}));
    ASSERT_EQ(m_Client->items.size(), 3u);
    EXPECT_STREQ(m_Client->items[2].file.fileName, "a.dll");
    // The mirror named in the description becomes a source after the root that was set at the
    // start.
    EXPECT_EQ(m_Client->sources.back().first, "https://b.example/");
    Arrive(2, kDownloadSuccess, "new a");
    EXPECT_EQ(m_Statuses.statuses.back(), (Status{105, 100}));
    EXPECT_EQ(Installed("bin/a.dll"), "new a");
}

TEST_F(ConfSinkDescriptionTest, AnUntrustedOrBadDescriptionEndsTheUpdateAndQueuesNothing)
{
    const std::string conf = Conf("FileCount=1\r\nFile1=a.dll;5;;5;0;a.dll;1;bin;1.0.0.2;0\r\n");
    CUpdaterTestSigner other;
    // An empty signature together with kDownloadSuccess means that the description is signed
    // correctly, so only its content can be refused. The first two cases bring a signature that
    // does not fit, the third a failed download of it. "missing section" renames the 6 characters
    // "[Main]". named is a part of the text expected in the final report.
    struct Case
    {
        const char* what;
        std::string description;
        std::string signature;
        int signatureCode;
        const char* named;
    } cases[] = {
        {"changed after signing", conf + "[Main2]\r\n", m_Signer.Sign(conf), kDownloadSuccess, "signed"},
        {"another key's signature", conf, other.Sign(conf), kDownloadSuccess, "signed"},
        {"no signature on the mirror", conf, "", 1006, ""},
        {"nine fields", Conf("FileCount=1\r\nFile1=a.dll;5;;5;0;a.dll;1;bin;1.0.0.2\r\n"), "", kDownloadSuccess,
         "nItems:9"},
        {"climbing folder", Conf("FileCount=1\r\nFile1=a.dll;5;;5;0;a.dll;1;..\\..;1.0.0.2;0\r\n"), "",
         kDownloadSuccess, "unsafe"},
        {"missing section", Conf("").replace(Conf("").find("[Main]"), 6, "[Other]"), "", kDownloadSuccess,
         "section:Main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Statuses.statuses.clear();
        // Keeps exactly two old items, so the two queued by the next call are numbers 2 and 3.
        // Erasing the old ones afterwards makes them 0 and 1, as Arrive expects.
        m_Client->items.resize(2);
        char* names[] = {const_cast<char*>("Main")};
        ASSERT_EQ(0, m_Sink->Download3(&m_Statuses, "https://a.example/v1/conf.ini", 1, names, Work().c_str(),
                                       Dest().c_str(), Temp().c_str()));
        m_Client->items.erase(m_Client->items.begin(), m_Client->items.begin() + 2);
        std::string signature =
            c.signature.empty() && c.signatureCode == kDownloadSuccess ? m_Signer.Sign(c.description) : c.signature;
        // The signature comes first here, the other way round than in the test above, so both
        // orders are covered.
        Arrive(0, c.signatureCode, signature);
        Arrive(1, kDownloadSuccess, c.description);
        // A single report in all: no start before the refusal, and no second failure when the
        // description arrives after a failed signature.
        ASSERT_EQ(m_Statuses.statuses.size(), 1u);
        EXPECT_EQ(m_Statuses.statuses[0], (Status{104, 100}));
        EXPECT_NE(m_Statuses.statuses[0].description.find(c.named), std::string::npos)
            << m_Statuses.statuses[0].description;
        EXPECT_EQ(m_Client->items.size(), 2u); // nothing more queued
        // Otherwise the case with a failed signature download would find the file of the case
        // before it.
        std::filesystem::remove(m_Native + "/temp/1/conf/conf.ini.sig");
    }
}

} // namespace
