/*
 * Checks the update log at two levels: whole lines as WriteUpdateLog puts them in the file, and
 * the text builder working on a caller's buffer. The line test writes a marker made of the process
 * id and a row number, then reads the file back and looks at the last line holding that marker.
 * The builder test works on stack buffers and leaves the file alone.
 */
#include "UpdateLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"

namespace {

// The log's last line that holds aMarker; lines of other tests in the same file are skipped.
std::string LogLineWith(const std::string& aMarker)
{
    std::string path;
    GetUpdateLogPath(&path);
    std::string log = KwTestReadFile(KwPlatformToNativePath(path.c_str()));
    size_t at = log.rfind(aMarker);
    if (at == std::string::npos) {
        return std::string();
    }
    // Searching backwards from the marker finds the newline that ends the line before, or none
    // when the marker is in the first line. The result keeps its own closing newline, which the
    // pattern in the test demands.
    size_t begin = log.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    size_t end = log.find('\n', at);
    return log.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 1);
}

} // namespace

TEST(UpdateLogTest, LinesCarryTimeThreadAndTheGivenPartsOnly)
{
    struct Case
    {
        const char* module;
        const char* method;
        const char* text; // what follows "]"
    } cases[] = {
        {"DownloadClient", "WeekupSource", "(DownloadClient)(WeekupSource)"},
        {"upgrader", "", "(upgrader)"},
        {"upgrader", nullptr, "(upgrader)"},
        {"", "M", "(M)"},
        {nullptr, nullptr, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string marker = "marker-" + std::to_string(getpid()) + "-" + std::to_string(n++);
        SCOPED_TRACE(marker);
        EXPECT_EQ(WriteUpdateLog(c.module, c.method, marker.c_str()), 1);
        std::string line = LogLineWith(marker);
        // The whole line has to match, so nothing may stand before the bracket. The thread id may
        // be padded with spaces, and the group takes all that follows the bracket.
        std::regex shape(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d tid= *\d+\](.*)\n)");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        EXPECT_EQ(match[1].str(), std::string(c.text) + marker);
    }
}

TEST(UpdateLogTest, TheBuilderKeepsCapacityLessSixtyAndFormatsNumbers)
{
    char buffer[1024];
    CUpdateLogText text(buffer, sizeof(buffer));
    std::string longText(2000, 'x');
    text.Append(longText.c_str());
    // Of the 2000 characters 960 are kept, 64 fewer than the buffer holds. Once that limit is
    // reached, later text and numbers are dropped without an error.
    EXPECT_EQ(std::string(text.Text()), std::string(960, 'x'));
    text.Append("more").Append(42);
    EXPECT_EQ(std::string(text.Text()).size(), 960u);

    struct Case
    {
        int hexMode; // -1: untouched
        long value;
        const char* expected;
    } cases[] = {{-1, -5, "-5"}, {0, 255, "ff"}, {1, 255, "255"}, {7, 255, "255"}};
    // SetHex(0) turns hexadecimal on and a nonzero mode leaves decimal. Two numbers are appended
    // to see that the mode lapses after the first: 255 with mode 0 gives "ff" and then "255".
    for (const Case& c : cases) {
        char small[128];
        CUpdateLogText number(small, sizeof(small));
        if (c.hexMode >= 0) {
            number.SetHex(c.hexMode);
        }
        number.Append(c.value).Append(static_cast<int>(c.value));
        // Hexadecimal holds for one number only.
        EXPECT_EQ(std::string(number.Text()), std::string(c.expected) + std::to_string(c.value)) << c.hexMode;
    }
    char pointerBuffer[128];
    CUpdateLogText pointer(pointerBuffer, sizeof(pointerBuffer));
    pointer.Append(reinterpret_cast<const void*>(0x1234));
    EXPECT_STREQ(pointer.Text(), "0x1234");
}
