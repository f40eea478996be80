/*
 * Follows a picture from a movie file to a viewer: CXSplitter reads it, one CVideoCodec encodes
 * it, a second one decodes it, and the result is measured against ffmpeg's picture of the same
 * time. ffmpeg makes both the clip and the reference, so the test depends on that tool. The
 * splitter's times are in milliseconds, so the picture of 1.2 s is the one stamped 1200.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CVideoCodec.h"
#include "CXSplitter.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// The peak signal-to-noise ratio in decibels, with 100 for equal pictures to avoid a division by
// zero. aB has to hold at least aA.size() bytes, so the caller compares the lengths first. The
// cast to uint8_t keeps bytes above 127 positive where char is signed.
double OwnerPathPsnr(const std::string& aA, const BYTE* aB)
{
    double error = 0;
    for (size_t i = 0; i < aA.size(); ++i) {
        const double d = static_cast<double>(static_cast<uint8_t>(aA[i])) - aB[i];
        error += d * d;
    }
    return error == 0 ? 100 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(aA.size()) / error);
}

// The file owner's road for a picture: read from the file, coded at the meeting's size, decoded by a viewer. The
// picture of 1.2 s is ffmpeg's picture of that time, through the coding loss.
TEST(OwnerPathTest, ThePictureAtAKnownTimeReachesAViewerAsFfmpegsPictureOfThatTime)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string folder = KwTestMakeTempDir("kwmpowner");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const std::string path = folder + "/clip.flv";
    const std::string frame = folder + "/frame.rgb";
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t",
                                   "2", "-c:v", "flv1", "-q:v", "2", path})
                     .status);
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-ss", "1.2", "-i", path, "-frames:v", "1", "-f",
                                   "rawvideo", "-pix_fmt", "bgr24", frame})
                     .status);
    const std::string expected = KwTestReadFile(frame);
    ASSERT_EQ(320u * 240 * 3, expected.size());

    CXSplitter splitter;
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(S_OK, splitter.Load(wide.c_str()));
    CVideoCodec encoder(true);
    CVideoCodec decoder(false);
    // The reader's pictures are top-down: a negative height.
    ASSERT_TRUE(encoder.Open(320, -240, 320, 240, 25, 2000000));
    // The decoder is opened without a size; Decode reports the width and height with the picture.
    ASSERT_TRUE(decoder.Open(0, 0, 0, 0, 0, 0));
    std::vector<BYTE> picture(320 * 240 * 3);
    bool found = false;
    std::vector<BYTE> before;
    // Two seconds at 25 a second are 50 pictures, 40 ms apart, and 1200 ms is the one at index 30.
    // Those before it go through both codecs too, because a coded picture can depend on earlier
    // ones.
    for (int i = 0; i < 50 && !found; ++i) {
        // Goes in as the buffer's capacity and comes back as the picture's length, so it is set
        // anew for each picture.
        int length = static_cast<int>(picture.size());
        LONGLONG time = -1;
        ASSERT_TRUE(splitter.GetVideoFrame(picture.data(), &length, &time));
        BYTE* coded = nullptr;
        int codedLength = 0;
        BYTE key = 0;
        ASSERT_TRUE(encoder.Encode(picture.data(), length, &coded, &codedLength, &key));
        const std::vector<BYTE> unit(coded, coded + codedLength);
        BYTE* shown = nullptr;
        int shownLength = 0;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(decoder.Decode(unit.data(), codedLength, &shown, &shownLength, &width, &height));
        if (time == 1200) {
            found = true;
            ASSERT_EQ(static_cast<int>(expected.size()), shownLength);
            EXPECT_GT(OwnerPathPsnr(expected, shown), 35.0);
            // Not merely a picture like it: the one shown before is further off.
            ASSERT_EQ(picture.size(), before.size());
            // Ten decibels more means a tenth of the squared error, measured against the picture
            // 40 ms earlier.
            EXPECT_GT(OwnerPathPsnr(expected, shown), OwnerPathPsnr(expected, before.data()) + 10);
        }
        // Stored after the comparison, so that before still holds the previous picture while the
        // wanted one is checked.
        before.assign(shown, shown + shownLength);
    }
    EXPECT_TRUE(found);
    KwTestRemoveTree(folder);
}

} // namespace
