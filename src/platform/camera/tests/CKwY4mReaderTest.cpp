// Y4M files: what the reader takes, what it refuses, and the file camera that plays one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "CKwY4mCamera.h"
#include "CKwY4mReader.h"
#include "KwCameraTestKit.h"
#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"

namespace {

std::string Picture(int aWidth, int aHeight, uint8_t aValue)
{
    return std::string(size_t(aWidth) * size_t(aHeight) * 3 / 2, static_cast<char>(aValue));
}

int ReadAll(const std::string& aBytes, int* aFrames)
{
    CKwY4mReader reader;
    int result = reader.OpenBytes(reinterpret_cast<const uint8_t*>(aBytes.data()), aBytes.size());
    *aFrames = 0;
    std::vector<uint8_t> picture;
    while (result == KW_Y4M_OK) {
        result = reader.ReadFrame(picture);
        if (result == KW_Y4M_OK) {
            ++*aFrames;
        }
    }
    return result;
}

TEST(CKwY4mReaderTest, HeadersAndFramesAreReadOrRefusedWithTheirResult)
{
    const std::string two = "FRAME\n" + Picture(4, 2, 1) + "FRAME Ixyz\n" + Picture(4, 2, 2);
    struct Row
    {
        const char* m_name;
        std::string m_bytes;
        int m_result;
        int m_frames;
    };
    const Row rows[] = {
        {"plain", "YUV4MPEG2 W4 H2 F25:1 Ip A1:1 C420jpeg\n" + two, KW_Y4M_END, 2},
        {"no colour space, extensions", "YUV4MPEG2 W4 H2 XYSCSS=420\n" + two, KW_Y4M_END, 2},
        {"not y4m", "YUV4MPEG W4 H2\n" + two, KW_Y4M_E_HEADER, 0},
        {"no width", "YUV4MPEG2 H2\n" + two, KW_Y4M_E_HEADER, 0},
        {"odd width", "YUV4MPEG2 W3 H2\n" + two, KW_Y4M_E_HEADER, 0},
        {"huge", "YUV4MPEG2 W99999 H2\n", KW_Y4M_E_HEADER, 0},
        {"negative", "YUV4MPEG2 W-4 H2\n", KW_Y4M_E_HEADER, 0},
        {"rate zero", "YUV4MPEG2 W4 H2 F0:1\n", KW_Y4M_E_HEADER, 0},
        {"4:4:4", "YUV4MPEG2 W4 H2 C444\n" + two, KW_Y4M_E_COLOUR, 0},
        {"cut picture", "YUV4MPEG2 W4 H2\nFRAME\n" + Picture(4, 2, 1).substr(3), KW_Y4M_E_FRAME, 0},
        {"bad frame tag", "YUV4MPEG2 W4 H2\nFRAMEX\n" + Picture(4, 2, 1), KW_Y4M_E_FRAME, 0},
        {"header without end", "YUV4MPEG2 W4 H2", KW_Y4M_E_HEADER, 0},
        {"empty", "", KW_Y4M_E_HEADER, 0},
    };
    for (const Row& row : rows) {
        int frames = 0;
        EXPECT_EQ(row.m_result, ReadAll(row.m_bytes, &frames)) << row.m_name;
        EXPECT_EQ(row.m_frames, frames) << row.m_name;
    }
    CKwY4mReader reader;
    const std::string file = "YUV4MPEG2 W4 H2 F30000:1001\n" + two;
    ASSERT_EQ(KW_Y4M_OK, reader.OpenBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(30000, reader.RateNumerator());
    EXPECT_EQ(1001, reader.RateDenominator());
    std::vector<uint8_t> picture;
    ASSERT_EQ(KW_Y4M_OK, reader.ReadFrame(picture));
    ASSERT_EQ(KW_Y4M_OK, reader.ReadFrame(picture));
    EXPECT_EQ(2, picture[0]);
    ASSERT_EQ(KW_Y4M_OK, reader.Rewind());
    ASSERT_EQ(KW_Y4M_OK, reader.ReadFrame(picture));
    EXPECT_EQ(1, picture[0]);
}

TEST(CKwY4mCameraTest, PlaysTheFileAtItsRateAndStartsAgainAtItsEnd)
{
    KwPlatformClockSetManual(true);
    const std::filesystem::path dir = testing::TempDir();
    const std::string path = (dir / "kwcamera-y4m-test.y4m").string();
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        const std::string bytes =
            "YUV4MPEG2 W16 H8 F25:1 C420\nFRAME\n" + Picture(16, 8, 10) + "FRAME\n" + Picture(16, 8, 20);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    int result = 0;
    EXPECT_EQ(nullptr, CKwY4mCamera::Open(path + ".missing", {"Y4M", "@device:sw:y4m", true, true, true}, &result));
    EXPECT_EQ(KW_Y4M_E_OPEN, result);
    auto camera = CKwY4mCamera::Open(path, {"Y4M", "@device:sw:y4m", true, true, true});
    ASSERT_NE(nullptr, camera);
    const KwCameraFormat format = camera->CurrentFormat();
    EXPECT_EQ((KwCameraFormat{KwCameraPixel::I420, 16, 8, 400000}), format);
    EXPECT_EQ(E_FAIL, camera->SetFormat({KwCameraPixel::I420, 32, 8, 400000}));
    CKwCameraTestSink sink;
    ASSERT_EQ(S_OK, camera->Start(&sink));
    std::vector<uint8_t> firsts;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(sink.WaitFor(i + 1));
        firsts.push_back(sink.Last()[0]);
        KwPlatformClockAdvance(40);
    }
    camera->Stop();
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 10}), firsts);
    std::filesystem::remove(path);
    KwPlatformClockSetManual(false);
}

} // namespace
