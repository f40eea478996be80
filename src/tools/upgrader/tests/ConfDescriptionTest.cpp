/*
 * Checks the reading of an update description and of its signature. Each test puts an INI text
 * together from pieces, writes it to the test's own folder through the native path, and hands the
 * reader the same file by its Windows-form path. The good pieces below are shared, so a bad case
 * differs from a working description only in the piece it replaces.
 */
#include "ConfDescription.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "UpdaterTestFolder.h"
#include "UpdaterTestSigner.h"

namespace {

// 64 characters, the length of a SHA-256 digest in hex. The two differ so that a digest given to
// the wrong file would show.
const std::string kDigestA(64, 'a');
const std::string kDigestB(64, 'b');

// A description with a component section, an English one and digests for both files; aExtra goes at the end.
std::string Description(const std::string& aComponentLines, const std::string& aDigests)
{
    return "[RootWebUrl]\r\n"
           "TestFile=test.bin;10;;10;0;test.bin;1;;;0\r\n"
           "ReportErrorURL=https://update.example/report\r\n"
           "ManualDownloadUrl=https://www.example/setup.exe\r\n"
           "ErrorMessage=Please install again.\r\n"
           "UrlCount=3\r\n"
           "Url1=https://m1.example/root/\r\n"
           "Url2=http://m2.example/root/\r\n"
           "Url3=https://m3.example/root/\r\n"
           "[kwmeet]\r\n" +
           aComponentLines +
           "[en_US]\r\nFileCount=1\r\nFile1=lang.dll;5;;5;0;en/lang.dll;1;lang;1,0,0,1;1\r\n"
           "[FileDigest]\r\n" +
           aDigests;
}

// The file line has ten fields separated by ';', empty ones counted. The text before its value,
// "FileCount=1\r\nFile1=", is 19 characters long; a case below cuts there with substr(19), so a
// change to this start must change that number too.
const std::string kGoodComponent = "FileCount=1\r\nFile1=kwmeet.dll;100;;100;0;kwmeet.dll;1;bin;1.0.0.2;1\r\n";
// The keys are folder and file name with a backslash, in the form in which the reader looks up a
// record's digest.
const std::string kGoodDigests = "bin\\kwmeet.dll=" + kDigestA + "\r\nlang\\lang.dll=" + kDigestB + "\r\n";

} // namespace

using ConfDescriptionTest = CUpdaterTestFolder;

TEST_F(ConfDescriptionTest, SectionsThatApplyGiveRecordsWithTheirSignedDigests)
{
    std::ofstream(m_Native + "/conf.ini", std::ios::binary) << Description(kGoodComponent, kGoodDigests);
    ConfDescription conf;
    // Three names are asked for, but the description has neither "WinXP" nor "de_DE".
    std::vector<std::string> sections = {"kwmeet", "WinXP", "de_DE"};
    ASSERT_EQ(CConfDescription::Read((m_Folder + "conf.ini").c_str(), "https://update.example/v2/conf.ini", sections,
                                     false, &conf),
              kStatusNone)
        << conf.failure;
    ASSERT_EQ(conf.files.size(), 2u);
    EXPECT_STREQ(conf.files[0].fileName, "kwmeet.dll");
    // The line says "bin"; the record carries the backslash, so folder and name can simply be
    // joined.
    EXPECT_STREQ(conf.files[0].subPath, "bin\\");
    // The index runs on over the sections: 1 here and 2 for the file of the language section,
    // though both are "File1" in their own section.
    EXPECT_EQ(conf.files[0].index, 1);
    EXPECT_EQ(conf.files[0].sha256, kDigestA);
    // The missing German section falls back to English; the missing OS section is passed over.
    EXPECT_STREQ(conf.files[1].fileName, "lang.dll");
    EXPECT_EQ(conf.files[1].index, 2);
    EXPECT_EQ(conf.files[1].sha256, kDigestB);
    // Plain http mirrors are dropped unless allowed.
    EXPECT_EQ(conf.mirrors, (std::vector<std::string>{"https://m1.example/root/", "https://m3.example/root/"}));
    EXPECT_TRUE(conf.hasTestFile);
    EXPECT_STREQ(conf.testFile.fileName, "test.bin");
    EXPECT_EQ(conf.reportErrorUrl, "https://update.example/report");
    EXPECT_EQ(conf.manualDownloadUrl, "https://www.example/setup.exe");
    EXPECT_EQ(conf.errorMessage, "Please install again.");

    // This reads into the same conf with plain http allowed. Three mirrors, not 2 + 3 = 5, show
    // that the earlier result is replaced.
    ASSERT_EQ(CConfDescription::Read((m_Folder + "conf.ini").c_str(), "https://elsewhere.example/conf.ini", sections,
                                     true, &conf),
              kStatusNone);
    EXPECT_EQ(conf.reportErrorUrl, ""); // the report goes to the description's own host only
    EXPECT_EQ(conf.mirrors.size(), 3u);
}

TEST_F(ConfDescriptionTest, AnyBadFileLineEndsTheUpdateWithNothingQueued)
{
    // Every case breaks one thing, and failure is the exact text that must name it. The empty key
    // comes from FileCount=2 with only File1 present, and nine fields from leaving out the last
    // one. In "no digest" the section en_US comes first and is good, so the empty file list shows
    // that records already read are dropped too. "1234" is refused because four characters are no
    // SHA-256 digest.
    struct Case
    {
        const char* what;
        std::string component;
        std::string digests;
        std::vector<std::string> sections;
        const char* failure;
    } cases[] = {
        {"a listed component without a section", kGoodComponent, kGoodDigests, {"kwmeet", "other"}, "section:other"},
        {"an empty file key",
         "FileCount=2\r\nFile1=" + kGoodComponent.substr(19),
         kGoodDigests,
         {"kwmeet"},
         "fileKey:File2"},
        {"nine fields",
         "FileCount=1\r\nFile1=kwmeet.dll;100;;100;0;kwmeet.dll;1;bin;1.0.0.2\r\n",
         kGoodDigests,
         {"kwmeet"},
         "nItems:9"},
        {"a climbing folder",
         "FileCount=1\r\nFile1=kwmeet.dll;100;;100;0;kwmeet.dll;1;..\\..;1.0.0.2;1\r\n",
         kGoodDigests,
         {"kwmeet"},
         "unsafe file line:File1"},
        {"no digest",
         kGoodComponent,
         "lang\\lang.dll=" + kDigestB + "\r\n",
         {"en_US", "kwmeet"},
         "no digest for file:bin\\kwmeet.dll"},
        {"a digest that is none",
         kGoodComponent,
         "bin\\kwmeet.dll=1234\r\n",
         {"kwmeet"},
         "no digest for file:bin\\kwmeet.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(m_Native + "/conf.ini", std::ios::binary | std::ios::trunc)
            << Description(c.component, c.digests);
        ConfDescription conf;
        EXPECT_EQ(CConfDescription::Read((m_Folder + "conf.ini").c_str(), "https://update.example/conf.ini", c.sections,
                                         false, &conf),
                  kStatusFinishedFailure);
        // Compared as a whole, so a case cannot pass because something else in the description
        // failed.
        EXPECT_EQ(conf.failure, c.failure);
        EXPECT_TRUE(conf.files.empty());
    }
}

TEST_F(ConfDescriptionTest, OnlyADescriptionSignedByThePinnedKeyIsRead)
{
    CUpdaterTestSigner signer;
    CUpdaterTestSigner other;
    std::string text = Description(kGoodComponent, kGoodDigests);
    std::string conf = m_Folder + "conf.ini";
    std::string sig = m_Folder + "conf.ini.sig";
    std::ofstream(m_Native + "/conf.ini", std::ios::binary) << text;
    // The signature is made over the exact bytes written to conf.ini; the binary mode keeps both
    // files free of newline changes.
    std::ofstream(m_Native + "/conf.ini.sig", std::ios::binary) << signer.Sign(text);
    EXPECT_TRUE(CConfDescription::IsSigned(conf.c_str(), sig.c_str(), signer.PublicKey()));
    // The same files under a second key: a signature that is valid for its own signer is not
    // enough.
    EXPECT_FALSE(CConfDescription::IsSigned(conf.c_str(), sig.c_str(), other.PublicKey()));
    EXPECT_FALSE(CConfDescription::IsSigned(conf.c_str(), sig.c_str(), ""));
    EXPECT_FALSE(CConfDescription::IsSigned(conf.c_str(), (m_Folder + "missing.sig").c_str(), signer.PublicKey()));
    // The line is appended after signing while conf.ini.sig stays as it was, so the key that was
    // accepted above must now refuse.
    std::ofstream(m_Native + "/conf.ini", std::ios::binary | std::ios::app) << "Url4=https://evil.example/\r\n";
    EXPECT_FALSE(CConfDescription::IsSigned(conf.c_str(), sig.c_str(), signer.PublicKey()));
}
