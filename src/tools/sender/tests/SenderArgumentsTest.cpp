/*
 * Checks the two ways a job reaches the sender: as a command line cut into address, object name
 * and file, and as a byte payload handed from one process to another. The first test runs a table
 * of lines through TailOf and Split; the second encodes a job, decodes it, then damages single
 * bytes or the length and expects a refusal.
 */
#include "SenderArguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

TEST(CSenderArgumentsTest, TheLineSplitsAtTheFirstTwoSpacesOnly)
{
    struct Case
    {
        const char* line;
        const char* url;
        const char* location;
        const char* logFile; // null: none
        // An address alone is no job: the object name must be non-empty too, while the file is
        // optional.
        bool job;
    } cases[] = {
        {"\"C:\\Program Files\\kwQuenSend\" http://h/ /a?x= C:\\temp\\log.zip", "http://h/",
         "/a?x=", "C:\\temp\\log.zip", true},
        {"kwQuenSend http://h/ /a?x= C:\\my logs\\log 1.zip", "http://h/", "/a?x=", "C:\\my logs\\log 1.zip", true},
        {"kwQuenSend   http://h/ /a", "http://h/", "/a", nullptr, true}, // spaces after the program are skipped
        {"kwQuenSend http://h/  C:\\log.zip", "http://h/", "", "C:\\log.zip", false}, // empty object name
        {"kwQuenSend http://h/", "http://h/", "", nullptr, false},
        {"kwQuenSend", "", "", nullptr, false},
        {"kwQuenSend http://h/a b /loc f", "http://h/a", "b", "/loc f", true}, // a space in the address splits wrongly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // TailOf drops the program name, quoted or not, before Split looks for spaces; the quoted
        // case has a space inside the quotes.
        CSenderArguments arguments = CSenderArguments::Split(CSenderArguments::TailOf(c.line));
        EXPECT_EQ(arguments.m_Url, c.url);
        EXPECT_EQ(arguments.m_Location, c.location);
        EXPECT_EQ(arguments.m_bHasLogFile, c.logFile != nullptr);
        EXPECT_EQ(arguments.m_LogFile, c.logFile != nullptr ? c.logFile : "");
        EXPECT_EQ(arguments.IsJob(), c.job);
    }
}

TEST(CSenderArgumentsTest, HandOversRoundTripAndMalformedOnesAreRefused)
{
    CSenderArguments job;
    job.m_Url = "http://h/";
    job.m_Location = "/a?x=";
    job.m_LogFile = "C:\\temp\\log.zip";
    job.m_bHasLogFile = true;
    std::vector<unsigned char> payload = job.HandOver();
    // Three lengths of four bytes come first, then the texts, each with its NUL: 9 + 1, 5 + 1 and
    // 15 + 1, so 44 bytes in all.
    ASSERT_EQ(payload.size(), 12u + 10 + 6 + 16);
    EXPECT_EQ(std::vector<unsigned char>(payload.begin(), payload.begin() + 12),
              (std::vector<unsigned char>{10, 0, 0, 0, 6, 0, 0, 0, 16, 0, 0, 0}));
    CSenderArguments back;
    ASSERT_TRUE(CSenderArguments::FromHandOver(payload.data(), payload.size(), back));
    EXPECT_EQ(back.m_Url, job.m_Url);
    EXPECT_EQ(back.m_Location, job.m_Location);
    EXPECT_EQ(back.m_LogFile, job.m_LogFile);
    EXPECT_TRUE(back.m_bHasLogFile);

    job.m_bHasLogFile = false;
    std::vector<unsigned char> noFile = job.HandOver();
    // The third length doubles as the flag: zero means no file, even though m_LogFile still holds
    // its text here.
    EXPECT_EQ(noFile[8], 0);
    // The target still says it has a file from the first decoding, so this also shows that the
    // flag is cleared.
    ASSERT_TRUE(CSenderArguments::FromHandOver(noFile.data(), noFile.size(), back));
    EXPECT_FALSE(back.m_bHasLogFile);

    auto with = [&](size_t aAt, unsigned char aByte) {
        std::vector<unsigned char> bytes = payload;
        bytes[aAt] = aByte;
        return bytes;
    };
    // The address starts at byte 12, the object name at 22 and the file name at 28. An address
    // length of 11 makes the total 45, one more than the 44 bytes present.
    std::vector<std::vector<unsigned char>> bad = {
        {},
        std::vector<unsigned char>(payload.begin(), payload.begin() + 11),
        std::vector<unsigned char>(payload.begin(), payload.end() - 1), // shorter than its lengths say
        with(0, 11), // lengths past the payload
        with(3, 0x80), // a length of gigabytes
        with(12 + 9, 'x'), // the address without its NUL
        with(12 + 2, '\n'), // a control character in the address
        with(12 + 10 + 1, '\r'),
        with(12 + 16 + 3, 0x7F),
    };
    for (const auto& bytes : bad) {
        CSenderArguments out;
        EXPECT_FALSE(CSenderArguments::FromHandOver(bytes.data(), bytes.size(), out)) << bytes.size();
    }
}
