/*
 * Checks which media type GetMediaFileType derives from a path, using a table of UTF-16 paths and
 * expected constants, plus a null path.
 */
#include <gtest/gtest.h>

#include "IStreamReaderSink.h"

namespace {

TEST(MediaFileTypeTest, TheExtensionAfterTheLastDotDecidesInAnyCase)
{
    struct Case
    {
        const char16_t* m_path;
        int m_type;
    };
    // The extension has to match as a whole: "mp" and "mp33" on either side of "mp3" are unknown,
    // and so is the empty extension of "clip.".
    const Case cases[] = {
        {u"C:\\films\\talk.wmv", kMediaFileAsf},
        {u"a.ASF", kMediaFileAsf},
        {u"song.Wma", kMediaFileWma},
        {u"song.mp3", kMediaFileMp3},
        {u"clip.avi", kMediaFileAvi},
        {u"clip.MpEg", kMediaFileMpeg},
        {u"clip.mpg", kMediaFileMpeg},
        {u"VIDEO_TS\\vts_01_1.vob", kMediaFileMpeg},
        {u"tone.wav", kMediaFileWave},
        {u"movie.rmvb", kMediaFileReal},
        {u"movie.rm", kMediaFileReal},
        {u"radio.ra", kMediaFileReal},
        {u"screen.flv", kMediaFileFlv},
        {u"intro.swf", kMediaFileSwf},
        // Only the last dot counts.
        {u"old.swf.bak", kMediaFileUnknown},
        {u"my.files\\clip.avi", kMediaFileAvi},
        // No dot: the whole path is compared.
        {u"swf", kMediaFileSwf},
        {u"README", kMediaFileUnknown},
        {u"clip.", kMediaFileUnknown},
        {u"clip.mp", kMediaFileUnknown},
        {u"clip.mp33", kMediaFileUnknown},
        {u"", kMediaFileUnknown},
    };
    for (const Case& c : cases) {
        // A char16_t pointer put into the trace as it is would not show its text, so the path goes
        // through PrintToString to name the failing case.
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.m_path)));
        EXPECT_EQ(c.m_type, GetMediaFileType(c.m_path));
    }
    EXPECT_EQ(kMediaFileUnknown, GetMediaFileType(nullptr));
}

} // namespace
