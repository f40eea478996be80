/*
 * Checks the file names both recorders build from what the user typed, using a fixed time so that
 * the whole path can be compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "CRecorderFileName.h"

namespace {

TEST(RecorderFileNameTest, BothRecordersTrimTheNameAndAddTheirTime)
{
    SYSTEMTIME t{};
    t.wYear = 2011;
    t.wMonth = 3;
    t.wDay = 4;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 7;
    struct Case
    {
        std::u16string m_Typed;
        std::u16string m_Meeting;
        std::u16string m_Self;
    };
    // The meeting's stamp has the date and two-digit fields, the self recorder's only the bare
    // time: 09:05:07 becomes 9-5-7. A name of blanks or a lone ending leaves just the stamp.
    const Case cases[] = {
        {u"Weekly", u"D:\\rec\\Weekly(2011-03-04 09.05.07).asf", u"D:\\rec\\Weekly(9-5-7).asf"},
        {u"  Weekly.asf  ", u"D:\\rec\\Weekly(2011-03-04 09.05.07).asf", u"D:\\rec\\Weekly(9-5-7).asf"},
        {u"Weekly.ASF", u"D:\\rec\\Weekly(2011-03-04 09.05.07).asf", u"D:\\rec\\Weekly(9-5-7).asf"},
        {u".asf", u"D:\\rec\\(2011-03-04 09.05.07).asf", u"D:\\rec\\(9-5-7).asf"},
        {u"   ", u"D:\\rec\\(2011-03-04 09.05.07).asf", u"D:\\rec\\(9-5-7).asf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRecorderFileName::ForMeeting(u"D:\\rec\\", c.m_Typed, t), c.m_Meeting);
        EXPECT_EQ(CRecorderFileName::ForSelfRecord(u"D:\\rec\\", c.m_Typed, t), c.m_Self);
    }
    // Forbidden characters are dropped, not replaced, so the letters close up.
    EXPECT_EQ(CRecorderFileName::WithoutForbidden(u"a/b\\c:d*e?f\"g<h>i|j"), u"abcdefghij");
}

} // namespace
