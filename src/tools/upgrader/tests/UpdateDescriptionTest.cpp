#include "UpdateDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UpdateFileRecord.h"
#include "UpdatePaths.h"

TEST(UpdateDescriptionTest, FileLinesFillTheRecord)
{
    UpdateFileRecord record;
    memset(&record, 0xAB, sizeof(record));
    record.index = 7;
    std::string line = " kwmeet.dll ; 1024;kwmeet.zip;512x ;1;/v2/kwmeet.zip;1; bin/x ;;2 \r\n";
    ASSERT_EQ(CountFields(line, ";"), kFileLineFields);
    ASSERT_TRUE(ReadOneFileVersion(line, &record));
    EXPECT_STREQ(record.fileName, "kwmeet.dll");
    EXPECT_EQ(record.fileSize, 1024);
    EXPECT_STREQ(record.archiveName, "kwmeet.zip");
    EXPECT_EQ(record.downloadSize, 512);
    EXPECT_EQ(record.zipped, 1);
    EXPECT_STREQ(record.url, "/v2/kwmeet.zip");
    EXPECT_EQ(record.urlAsIs, 0);
    EXPECT_EQ(record.location, 1);
    EXPECT_STREQ(record.subPath, "bin\\x\\");
    EXPECT_STREQ(record.version, "0.0.0.0");
    EXPECT_EQ(record.compareMode, 2);
    EXPECT_EQ(record.index, 7);
}

TEST(UpdateDescriptionTest, LinesThatWouldLeaveTheirFolderAreRefused)
{
    struct Case
    {
        const char* line;
        bool accepted;
    } cases[] = {
        {"a.dll;1;;1;0;a.dll;1;bin\\;1.0;1", true},
        {"a.dll;1;;1;0;a.dll;1;;1.0;1", true},
        {"a.dll;1;;1;0;a.dll;0;D:\\Program\\;1.0;1", true},
        {"a.dll;1;;1;0;a.dll;1;..\\..\\etc\\;1.0;1", false},
        {"a.dll;1;;1;0;a.dll;1;bin\\..\\..\\;1.0;1", false},
        {"a.dll;1;;1;0;a.dll;1;\\etc\\;1.0;1", false},
        {"a.dll;1;;1;0;a.dll;2;C:\\etc\\;1.0;1", false},
        {"a.dll;1;;1;0;a.dll;0;relative\\;1.0;1", false},
        {"a.dll;1;;1;0;a.dll;0;C:\\x\\..\\..\\;1.0;1", false},
        {"..;1;;1;0;a.dll;1;bin\\;1.0;1", false},
        {"..\\a.dll;1;;1;0;a.dll;1;bin\\;1.0;1", false},
        {"sub/a.dll;1;;1;0;a.dll;1;bin\\;1.0;1", false},
        {"a\x01.dll;1;;1;0;a.dll;1;bin\\;1.0;1", false},
        {"a.dll;1;;1;0;a.dll;1;bin\x1b\\;1.0;1", false},
        {"a.dll;1;..\\a.zip;1;1;a.zip;1;bin\\;1.0;1", false},
        {";1;;1;0;a.dll;1;bin\\;1.0;1", false},
    };
    for (const Case& c : cases) {
        UpdateFileRecord record;
        memset(&record, 0, sizeof(record));
        record.index = 3;
        EXPECT_EQ(ReadOneFileVersion(c.line, &record), c.accepted) << c.line;
        if (!c.accepted) {
            EXPECT_STREQ(record.fileName, "") << c.line;
            EXPECT_EQ(record.index, 3);
        }
    }
    std::string longName(200, 'n');
    UpdateFileRecord record;
    memset(&record, 0, sizeof(record));
    EXPECT_FALSE(ReadOneFileVersion(longName + ";1;;1;0;a;1;bin\\;1.0;1", &record));
    // A NUL would cut a field short behind the check.
    std::string withNul("a.dll;1;;1;0;a.dll;1;bin\\;\0\x04;1", 30);
    EXPECT_FALSE(ReadOneFileVersion(withNul, &record));
}
