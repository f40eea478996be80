/*
 * Checks how a copied picture or metafile is read back from the clipboard. Choose tests the format
 * choice on bare sizes without touching the clipboard, while the stream fixture puts generated PNG
 * and JPEG bytes on it and reads one stream back. The metafile tests build WMF records in memory,
 * with Dib supplying their bitmaps, and look for the first usable bitmap or the font face that
 * best names the text. The clipboard is shared by the whole process, so tests that fill it empty
 * it first and leave it empty and closed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTool.h"
#include "KwUserClipboard.h"
#include "QDXTestSupport.h"
#include "QDXWmfSequence.h"
#include "import/ppt/QDXPptClipboard.h"
#include "util/QDXJpgxImage.h"

namespace {

// Sizes of the four formats (0: absent), ids 1..4, and which of them the choice measured.
struct Offer
{
    // A size is also the presence flag: 0 means the format is not offered at all, so an offered
    // but empty format needs the special value that Choose turns back into 0 bytes.
    SIZE_T png, pngArt, jfif, jfifArt;
};

// Runs the choice against invented sizes. The callback plays the part of measuring a format on the
// clipboard and logs each id it is asked for, so a test can see not only what was chosen but also
// which formats were looked at on the way.
QDXClipboardChoice Choose(const Offer& aOffer, std::vector<UINT>* aMeasured)
{
    // Index 0 is a filler so that the format ids 1 to 4 index the array directly; id 0 is the
    // answer for no format.
    const SIZE_T sizes[5] = {0, aOffer.png, aOffer.pngArt, aOffer.jfif, aOffer.jfifArt};
    // Present means on the clipboard; a present format may still hold 0 bytes (size 1 << 40 stands for "empty").
    const auto present = [&sizes](UINT aId) { return sizes[aId] != 0 ? aId : 0u; };
    // Each format's id is its place in this list, so the order must match both the sizes array and
    // the expected format numbers in the test table.
    const QDXClipboardFormats formats{present(1), present(2), present(3), present(4)};
    return QDXChooseClipboardStream(formats, [&](UINT aFormat) {
        aMeasured->push_back(aFormat);
        return sizes[aFormat] == (SIZE_T(1) << 40) ? SIZE_T(0) : sizes[aFormat];
    });
}

// The limits are 102400 bytes, above which the Office Art copy of the PNG is considered, and
// 1048576 bytes, from which the PNG is given up for a JPEG. The first is exclusive and the second
// inclusive: 102400 still keeps format 1 and 102401 moves to 2, while 1048575 keeps 1 and 1048576
// moves to 3.
TEST(QDXPptClipboardTest, StreamChoiceAroundItsTwoSizeLimits)
{
    constexpr SIZE_T kEmpty = SIZE_T(1) << 40;
    const struct
    {
        Offer offer;
        UINT format;
        bool jpeg;
        // Whether the Office Art PNG was measured. It must stay unmeasured for a PNG within the
        // lower limit and for one at the upper limit, so 90000 gives false, but 200000 against
        // 250000 gives true although the plain PNG is kept for being smaller.
        bool artMeasured;
    } cases[] = {
        {{200000, 150000, 0, 0}, 2, false, true}, {{90000, 50000, 0, 0}, 1, false, false},
        {{102400, 50000, 0, 0}, 1, false, false}, {{102401, 50000, 0, 0}, 2, false, true},
        {{200000, 250000, 0, 0}, 1, false, true}, {{200000, kEmpty, 0, 0}, 1, false, true},
        {{1048575, 0, 700, 0}, 1, false, false},  {{1048576, 0, 700, 0}, 3, true, false},
        {{1048576, 0, 700, 300}, 4, true, false}, {{1048576, 0, kEmpty, 300}, 4, true, false},
        {{1048576, 0, 0, 0}, 0, false, false},    {{0, 5000, 0, 0}, 2, false, true},
        {{kEmpty, 5000, 0, 0}, 2, false, true},   {{0, 0, 700, 900}, 3, true, false},
        {{0, 0, 0, 0}, 0, false, false},
    };
    for (const auto& c : cases) {
        // A fresh log for each case; ids left from an earlier case would make artMeasured look
        // true.
        std::vector<UINT> measured;
        const QDXClipboardChoice choice = Choose(c.offer, &measured);
        const std::string what = std::to_string(c.offer.png) + "/" + std::to_string(c.offer.pngArt) + "/" +
                                 std::to_string(c.offer.jfif) + "/" + std::to_string(c.offer.jfifArt);
        EXPECT_EQ(choice.format, c.format) << what;
        EXPECT_EQ(choice.jpeg, c.jpeg) << what;
        EXPECT_EQ(std::count(measured.begin(), measured.end(), 2u) > 0, c.artMeasured) << what;
    }
}

// Real streams made by Pillow, offered under the names a copied shape offers them.
class QDXPptClipboardStreamTest : public CQDXTestFolder
{
protected:
    // The clipboard is held open from here to TearDown, because Offer and EmptyClipboard need it
    // open and the streams are read in between. Emptying it removes whatever an earlier test or
    // program left.
    void SetUp() override
    {
        CQDXTestFolder::SetUp();
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
    }
    void TearDown() override
    {
        // Emptying has to come before closing, since it fails on a clipboard that is not open.
        EmptyClipboard();
        CloseClipboard();
        CQDXTestFolder::TearDown();
    }
    // A noise picture of the given size and mode ("RGB", "RGBA") in the format ("PNG", "JPEG").
    std::vector<unsigned char> Picture(const char* aMode, int aSize, const char* aFormat)
    {
        // Mode, size and format together name the file, for example RGB24PNG, so pictures made
        // within one test do not overwrite each other.
        const std::string path = NativePath(std::string(aMode) + std::to_string(aSize) + aFormat);
        // Random bytes hardly compress, so the file size follows the pixel count. The fixed seed
        // makes the same picture on each run, and in RGBA mode the alpha bytes are random too,
        // which makes the picture transparent.
        const std::string script =
            "import sys, random\nfrom PIL import Image\nrandom.seed(7)\nmode, n, fmt, out = sys.argv[1:5]\nn = "
            "int(n)\nim = Image.frombytes(mode, (n, n), bytes(random.getrandbits(8) for _ in range(n * n * "
            "len(mode))))\nim.save(out, fmt)\n";
        EXPECT_EQ(
            KwTestRunCommand({"/usr/bin/python3", "-c", script, aMode, std::to_string(aSize), aFormat, path}).status,
            0);
        return ReadBytes(path);
    }
    // Adds one format beside those already offered; only EmptyClipboard takes formats away. Once
    // SetClipboardData succeeds the memory block belongs to the system, so it must be neither
    // freed nor written to afterwards. It has to be movable and unlocked before it is handed over.
    void Offer(const char* aName, const std::vector<unsigned char>& aBytes)
    {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, aBytes.size());
        ASSERT_NE(memory, nullptr);
        std::memcpy(GlobalLock(memory), aBytes.data(), aBytes.size());
        GlobalUnlock(memory);
        ASSERT_NE(SetClipboardData(RegisterClipboardFormatA(aName), memory), nullptr);
    }
};

TEST_F(QDXPptClipboardStreamTest, OpaquePicturesLeaveAsJpegAndTransparentOnesAsJpgx)
{
    KW_TEST_REQUIRE_TOOL("python3");
    const std::vector<unsigned char> opaque = Picture("RGB", 24, "PNG");
    const std::vector<unsigned char> jpeg = Picture("RGB", 24, "JPEG");
    const std::vector<unsigned char> clear = Picture("RGBA", 20, "PNG");
    ASSERT_FALSE(opaque.empty());
    std::vector<BYTE> stream;
    // Starts as true so that the check for false after the transparent picture can only pass if a
    // call has written the flag.
    bool isJpeg = true;

    Offer("PNG", opaque);
    EXPECT_EQ(QDXGetPNGDataStreamFromClipboard(&stream, &isJpeg), 0); // opaque and no JFIF
    // The opaque PNG is still on the clipboard. With a JPEG beside it the JPEG bytes are returned
    // unchanged, where the PNG alone gave nothing.
    Offer("JFIF", jpeg);
    ASSERT_EQ(QDXGetPNGDataStreamFromClipboard(&stream, &isJpeg), 1);
    EXPECT_TRUE(isJpeg);
    EXPECT_EQ(stream, jpeg);

    EmptyClipboard();
    // The same JPEG is offered again, yet the transparent PNG wins, because a JPEG cannot carry
    // its alpha. The stream is then a JPGX container, and its width of 20 rather than 24 shows
    // which picture went in.
    Offer("PNG", clear);
    Offer("JFIF", jpeg);
    ASSERT_EQ(QDXGetPNGDataStreamFromClipboard(&stream, &isJpeg), 1);
    EXPECT_FALSE(isJpeg);
    CJpgxImage container;
    ASSERT_TRUE(container.Load(stream.data(), DWORD(stream.size())));
    EXPECT_EQ(container.GetWidth(), 20u);
}

TEST_F(QDXPptClipboardStreamTest, LargePngsGiveWayToTheOfficeArtCopyOrToJpeg)
{
    KW_TEST_REQUIRE_TOOL("python3");
    // 200 x 200 pixels of 3 bytes are 120000 bytes of noise, which lands between the two limits.
    // The assertions below guard that, since the test would otherwise exercise another branch.
    const std::vector<unsigned char> large = Picture("RGB", 200, "PNG"); // noise: ~120 KB
    const std::vector<unsigned char> small = Picture("RGBA", 32, "PNG");
    const std::vector<unsigned char> jpeg = Picture("RGB", 16, "JPEG");
    ASSERT_GT(large.size(), 102400u);
    ASSERT_LT(large.size(), 1048576u);
    std::vector<BYTE> stream;
    bool isJpeg = false;
    Offer("PNG", large);
    Offer("PNG+Office Art", small);
    ASSERT_EQ(QDXGetPNGDataStreamFromClipboard(&stream, &isJpeg), 1);
    CJpgxImage container;
    ASSERT_TRUE(container.Load(stream.data(), DWORD(stream.size())));
    EXPECT_EQ(container.GetWidth(), 32u); // the Office Art copy

    // A PNG of 1048576 bytes (the picture, then filler past its end) is passed over for the JPEG.
    EmptyClipboard();
    std::vector<unsigned char> padded = large;
    // The real picture stays whole at the front, so only the length pushes it to the upper limit.
    padded.resize(1048576, 0);
    Offer("PNG", padded);
    Offer("JFIF+Office Art", jpeg);
    ASSERT_EQ(QDXGetPNGDataStreamFromClipboard(&stream, &isJpeg), 1);
    EXPECT_TRUE(isJpeg);
    EXPECT_EQ(stream, jpeg);
    padded.resize(1048575);
    EmptyClipboard();
    Offer("PNG", padded);
    Offer("JFIF", jpeg);
    ASSERT_EQ(QDXGetPNGDataStreamFromClipboard(&stream, &isJpeg), 1);
    EXPECT_TRUE(isJpeg); // the PNG path: opaque, so the JFIF copy after all
}

// Emptying a clipboard the caller did not open keeps failing.
TEST(QDXPptClipboardOwnerTest, EmptyingWithoutOpeningFails)
{
    EXPECT_FALSE(EmptyClipboard());
}

// Makes a bitmap header with its colour table, plus pixels filled with 0x5A. Rows are padded to 4
// bytes: 4 pixels of 24 bits give (96 + 31) / 32 * 4 = 12, and 2 pixels give 8 rather than 6. Only
// depths up to 8 bits get a colour table. The caller must free the returned info.
void Dib(int aWidth, int aHeight, int aBits, std::vector<char>* aPixels, U_BITMAPINFO** aInfo)
{
    const uint32_t row = uint32_t((aBits * aWidth + 31) / 32 * 4);
    aPixels->assign(size_t(row) * size_t(aHeight), char(0x5A));
    const int colours = aBits <= 8 ? 1 << aBits : 0;
    std::vector<U_RGBQUAD> table(size_t(colours), rgbquad_set(1, 2, 3, 0));
    *aInfo = bitmapinfo_set(bitmapinfoheader_set(aWidth, aHeight, 1, uint16_t(aBits), 0, row * uint32_t(aHeight), 0, 0,
                                                 uint32_t(colours), 0),
                            colours != 0 ? table.data() : nullptr);
}

TEST(QDXPptMetafileTest, FirstBitmapRecordGivesTheDib)
{
    std::vector<char> pixels;
    U_BITMAPINFO* info = nullptr;
    Dib(4, 3, 8, &pixels, &info);
    const U_POINT16 at = point16_set(0, 0), size = point16_set(4, 3);
    CQDXWmfSequence wmf;
    // A transfer that uses its source is passed over; the stretch after it decides.
    wmf.Add(U_WMRDIBBITBLT_set(at, size, at, 0x00CC0020, info, uint32_t(pixels.size()), pixels.data()));
    wmf.Add(U_WMRSTRETCHDIB_set(at, size, at, size, 0, 0x00CC0020, info, uint32_t(pixels.size()), pixels.data()));
    const std::vector<unsigned char> bytes = wmf.Bytes();
    const std::vector<BYTE> dib = QDXGetBitmapInfoFromWMF(bytes.data(), DWORD(bytes.size()));
    // A 40-byte header, 256 colour entries of 4 bytes and 3 rows of 4 bytes make 1076 bytes.
    ASSERT_EQ(dib.size(), 40u + 256 * 4 + 4 * 3);
    uint32_t width;
    // The width follows the 4-byte size field of the header; copying it out avoids reading an
    // integer through a byte pointer.
    std::memcpy(&width, dib.data() + 4, 4);
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(dib[40], 3); // blue of the first colour entry
    EXPECT_EQ(dib.back(), 0x5A);

    // A transfer whose operation does not use the source gives its own bitmap (the colours it says it uses).
    CQDXWmfSequence plain;
    plain.Add(U_WMRDIBBITBLT_set(at, size, at, 0x000000FF, info, uint32_t(pixels.size()), pixels.data()));
    const std::vector<unsigned char> plainBytes = plain.Bytes();
    EXPECT_EQ(QDXGetBitmapInfoFromWMF(plainBytes.data(), DWORD(plainBytes.size())).size(), 40u + 256 * 4 + 4 * 3);
    free(info);
}

TEST(QDXPptMetafileTest, BitmapsReachingPastTheBytesAreRefused)
{
    std::vector<char> pixels;
    U_BITMAPINFO* info = nullptr;
    Dib(4, 3, 24, &pixels, &info);
    const U_POINT16 at = point16_set(0, 0), size = point16_set(4, 3);
    CQDXWmfSequence wmf;
    wmf.Add(U_WMRSTRETCHDIB_set(at, size, at, size, 0, 0x00CC0020, info, uint32_t(pixels.size()), pixels.data()));
    // The offsets below count from an 18-byte file header, with the first record right behind it.
    // Its fixed fields take 28 bytes, so the bitmap header starts at 46, its width at 50 and its
    // height at 54.
    std::vector<unsigned char> bytes = wmf.Bytes(false);
    ASSERT_EQ(QDXGetBitmapInfoFromWMF(bytes.data(), DWORD(bytes.size())).size(), 40u + 12 * 3);
    const struct
    {
        size_t offset;
        uint32_t value;
    } damage[] = {
        {18 + 28 + 8, 300}, // height beyond the record
        {18 + 28 + 4, 0x7FFFFFFF}, // a width whose size would wrap in 32 bits
        {18 + 28, 0x10000}, // a header size past the record
        {18 + 28, 12}, // a header too small to hold itself
        {18, 0x7FFFFFFF}, // a record larger than the file
        {18, 2}, // a record too small to be one
    };
    for (const auto& d : damage) {
        std::vector<unsigned char> bad = bytes;
        std::memcpy(bad.data() + d.offset, &d.value, 4);
        EXPECT_TRUE(QDXGetBitmapInfoFromWMF(bad.data(), DWORD(bad.size())).empty()) << d.offset;
    }
    // Cuts at 0, 7, 14 and so on fall in the file header, in the record's fields and in the
    // pixels, and include an empty input.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
        EXPECT_TRUE(QDXGetBitmapInfoFromWMF(bytes.data(), DWORD(cut)).empty()) << cut;
    free(info);
}

TEST(QDXPptMetafileTest, FontFaceByCharacterSet)
{
    const auto text = [](const char* aText) {
        return U_WMREXTTEXTOUT_set(point16_set(0, 0), int16_t(std::strlen(aText)), 0, aText, nullptr,
                                   CQDXWmfSequence::Rect(0, 0, 0, 0));
    };
    // A face with character set 0 gives way to a later one with another set, but a face with a
    // non-zero set stays: 134 then 2 keeps SimSun. With 0 twice the first face, Arial, is kept
    // over Times.
    const struct
    {
        uint8_t first, second;
        const char* face;
    } cases[] = {{0, 2, "Wingdings"}, {0, 0, "Arial"}, {134, 2, "SimSun"}, {0, 134, "SimSun"}};
    for (const auto& c : cases) {
        CQDXWmfSequence wmf;
        wmf.Add(CQDXWmfSequence::Font(c.first == 134 ? "SimSun" : "Arial", 16, c.first))
            .Add(U_WMRSELECTOBJECT_set(0))
            .Add(text("ab"));
        // The second font takes the next free object slot, so it is selected as 1 while the first
        // stays at 0.
        wmf.Add(CQDXWmfSequence::Font(c.second == 134 ? "SimSun" : (c.second == 2 ? "Wingdings" : "Times"), 16,
                                      c.second))
            .Add(U_WMRSELECTOBJECT_set(1))
            .Add(text("cd"));
        const std::vector<unsigned char> bytes = wmf.Bytes();
        EXPECT_EQ(QDXPickFontFromMetafile(bytes.data(), DWORD(bytes.size())), c.face) << int(c.first) << int(c.second);
    }
    CQDXWmfSequence none;
    const std::vector<unsigned char> empty = none.Bytes();
    EXPECT_EQ(QDXPickFontFromMetafile(empty.data(), DWORD(empty.size())), "");
}

// A copied range's metafile picture on the clipboard: its font, its bitmap, and nothing once the picture is gone.
TEST(QDXPptMetafileTest, TheClipboardPictureGivesItsFontAndItsBitmap)
{
    std::vector<char> pixels;
    U_BITMAPINFO* info = nullptr;
    Dib(2, 2, 24, &pixels, &info);
    const U_POINT16 at = point16_set(0, 0), size = point16_set(2, 2);
    CQDXWmfSequence wmf;
    wmf.Add(CQDXWmfSequence::Font("Arial", 16, 0)).Add(U_WMRSELECTOBJECT_set(0));
    wmf.Add(U_WMREXTTEXTOUT_set(at, 2, 0, "ab", nullptr, CQDXWmfSequence::Rect(0, 0, 0, 0)));
    wmf.Add(CQDXWmfSequence::Font("SimSun", 16, 134)).Add(U_WMRSELECTOBJECT_set(1));
    wmf.Add(U_WMREXTTEXTOUT_set(at, 2, 0, "cd", nullptr, CQDXWmfSequence::Rect(0, 0, 0, 0)));
    wmf.Add(U_WMRSTRETCHDIB_set(at, size, at, size, 0, 0x00CC0020, info, uint32_t(pixels.size()), pixels.data()));
    // The records hold their own copies of the bitmap by now.
    free(info);
    const std::vector<unsigned char> bytes = wmf.Bytes();

    std::string face = "Times New Roman";
    EXPECT_EQ(QDXGetFontNameFromMetafile(&face), 0); // nothing copied yet
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    ASSERT_NE(metafile, nullptr);
    // With MM_ANISOTROPIC the extents are in hundredths of a millimetre, so this picture is 25.4
    // mm by 12.7 mm.
    const METAFILEPICT pict{MM_ANISOTROPIC, 2540, 1270, metafile};
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(pict));
    std::memcpy(GlobalLock(memory), &pict, sizeof(pict));
    GlobalUnlock(memory);
    ASSERT_NE(SetClipboardData(CF_METAFILEPICT, memory), nullptr);
    std::vector<BYTE> bits;
    METAFILEPICT back{};
    ASSERT_TRUE(QDXGetClipboardMetafile(&bits, &back));
    EXPECT_EQ(bits, bytes);
    EXPECT_EQ(back.xExt, 2540);
    EXPECT_EQ(QDXGetBitmapInfoFromWMF(bits.data(), DWORD(bits.size())).size(), 40u + 16);
    // The metafile is read with the clipboard held open, but the font lookup is called with it
    // closed, here and at the end of the test.
    ASSERT_TRUE(CloseClipboard());

    ASSERT_EQ(QDXGetFontNameFromMetafile(&face), 1);
    EXPECT_EQ(face, "SimSun");
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_FALSE(QDXGetClipboardMetafile(&bits, &back));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(QDXGetFontNameFromMetafile(&face), 0);
}

} // namespace
