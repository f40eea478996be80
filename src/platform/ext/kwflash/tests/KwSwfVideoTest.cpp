#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <zlib.h>

#include "KwSwfVideo.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

constexpr size_t kPictureBytes = 64 * 48 * 3;

std::string Write(const std::string& aPath, const std::string& aBytes)
{
    std::ofstream(aPath, std::ios::binary) << aBytes;
    return aPath;
}

std::string Compressed(const std::string& aPlain)
{
    uLongf length = compressBound(static_cast<uLong>(aPlain.size()));
    std::string body(length, '\0');
    EXPECT_EQ(Z_OK, compress(reinterpret_cast<Bytef*>(&body[0]), &length,
                             reinterpret_cast<const Bytef*>(aPlain.data()) + 8, static_cast<uLong>(aPlain.size() - 8)));
    return "C" + aPlain.substr(1, 7) + body.substr(0, length);
}

class KwSwfVideoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KW_TEST_REQUIRE_TOOL("ffmpeg");
        m_folder = KwTestMakeTempDir("kwswfvideo");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
        m_plain = m_folder + "/plain.swf";
        ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10",
                                       "-frames:v", "12", "-f", "swf", m_plain})
                         .status);
        ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-i", m_plain, "-f", "rawvideo", "-pix_fmt", "bgr24",
                                       m_folder + "/frames.bgr"})
                         .status);
        m_frames = KwTestReadFile(m_folder + "/frames.bgr");
        ASSERT_EQ(12 * kPictureBytes, m_frames.size());
    }
    void TearDown() override { KwTestRemoveTree(m_folder); }

    bool IsFrame(const KwSwfPicture* aPicture, int aFrame) const
    {
        return aPicture != nullptr && aPicture->m_width == 64 && aPicture->m_height == 48 &&
               std::string(aPicture->m_bgr.begin(), aPicture->m_bgr.end()) ==
                   m_frames.substr(aFrame * kPictureBytes, kPictureBytes);
    }

    std::string m_folder;
    std::string m_plain;
    std::string m_frames;
};

TEST_F(KwSwfVideoTest, EachFrameShowsFfmpegsPictureForwardsAndBack)
{
    const std::string plain = KwTestReadFile(m_plain);
    for (const std::string& path : {m_plain, Write(m_folder + "/compressed.swf", Compressed(plain))}) {
        SCOPED_TRACE(path);
        CKwSwfVideo video;
        video.SetMovie(path);
        EXPECT_EQ(nullptr, video.PictureAt(-1));
        for (const int frame : {0, 1, 5, 11, 3, 3, 0, 7})
            EXPECT_TRUE(IsFrame(video.PictureAt(frame), frame)) << frame;
        // Past the last frame the last picture stays.
        EXPECT_TRUE(IsFrame(video.PictureAt(40), 11));
    }
}

TEST_F(KwSwfVideoTest, AMovieCutOffOrDamagedShowsWhatDecodedAndNoMore)
{
    const std::string plain = KwTestReadFile(m_plain);
    const std::string compressed = Compressed(plain);
    std::string garbage = plain;
    for (size_t at = 30; at < garbage.size(); ++at)
        garbage[at] = static_cast<char>(at * 37);
    std::string lzma = plain;
    lzma[0] = 'Z';
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "1",
                                   "-c:a", "libmp3lame", "-f", "swf", m_folder + "/sound.swf"})
                     .status);
    const struct
    {
        const char* m_what;
        std::string m_path;
        bool m_picture; // some picture at the last frame
    } cases[] = {
        {"cut in half", Write(m_folder + "/cut.swf", plain.substr(0, plain.size() / 2)), true},
        {"compressed and cut", Write(m_folder + "/ccut.swf", compressed.substr(0, compressed.size() / 2)), true},
        {"garbage after the header", Write(m_folder + "/garbage.swf", garbage), false},
        {"LZMA", Write(m_folder + "/lzma.swf", lzma), false},
        {"header only", Write(m_folder + "/head.swf", plain.substr(0, 8)), false},
        {"not a movie", Write(m_folder + "/text.swf", "hello, this is not a movie"), false},
        {"sound only", m_folder + "/sound.swf", false},
        {"missing", m_folder + "/none.swf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_what);
        CKwSwfVideo video;
        video.SetMovie(c.m_path);
        const KwSwfPicture* picture = video.PictureAt(11);
        EXPECT_EQ(c.m_picture, picture != nullptr);
        if (picture != nullptr) {
            EXPECT_EQ(64, picture->m_width);
            EXPECT_EQ(48, picture->m_height);
            EXPECT_TRUE(IsFrame(video.PictureAt(0), 0));
        }
        // Asked again, it answers again.
        EXPECT_EQ(c.m_picture, video.PictureAt(11) != nullptr);
    }
}

} // namespace
