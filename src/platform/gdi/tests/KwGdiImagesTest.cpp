// Picture files: BMP and ICO files made by ImageMagick load pixel for pixel; damaged files are refused; our PNG
// files pass pngcheck.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "KwGdiImages.h"
#include "KwGdiObjects.h"
#include "KwGdiPng.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// Writes pictures as PNG files, has ImageMagick turn them into BMP files, and checks that the
// readers give back the same pixels. Other BMP files are put together byte by byte, for headers
// that need exact values, and icon files are drawn by ImageMagick alone. Damaged copies of good
// files must be refused by the readers. The fixture gives each test a temporary folder of its own
// and removes it afterwards, and its helpers write, convert, read and compare. Bitmaps from the
// readers belong to the test, which deletes them.
struct CKwPicture
{
    int m_Width;
    int m_Height;
    std::vector<uint32_t> m_Pixels; // 0x00RRGGBB
};

// A picture with aColours different colours along its rows.
CKwPicture Colourful(int aWidth, int aHeight, int aColours)
{
    CKwPicture p{aWidth, aHeight, {}};
    for (int i = 0; i < aWidth * aHeight; ++i) {
        uint32_t k = static_cast<uint32_t>(i % aColours);
        // Each part is cut to a byte, so the products may wrap: k = 0 gives 0x0014FF and k = 1
        // gives 0x256FF2. As 37 is odd, the red part alone differs for all k below 256, so up to
        // 256 colours are really different.
        p.m_Pixels.push_back(((k * 37u) & 0xFFu) << 16 | ((k * 91u + 20u) & 0xFFu) << 8 | ((255u - k * 13u) & 0xFFu));
    }
    return p;
}

class KwGdiImagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = KwTestMakeTempDir("kwgdi-images-");
        ASSERT_FALSE(m_Dir.empty());
    }
    void TearDown() override { KwTestRemoveTree(m_Dir); }

    // Runs a program to its end; true when it exited with 0.
    bool Run(const std::vector<std::string>& aArgv)
    {
        CKwTestProcess p;
        // A program that cannot be started counts as failed, just like one that exits with another
        // code.
        if (!p.Start(aArgv, CKwTestProcess::INHERIT_ERROR))
            return false;
        p.Wait(60000);
        return p.ExitCode() == 0;
    }
    std::string Png(const CKwPicture& aPicture, const std::string& aName)
    {
        std::string path = m_Dir + "/" + aName;
        // The last argument is the length of a row in bytes, four for each pixel without padding.
        EXPECT_TRUE(KwGdiWritePng(path, aPicture.m_Width, aPicture.m_Height, aPicture.m_Pixels.data(),
                                  static_cast<size_t>(aPicture.m_Width) * 4));
        return path;
    }
    std::vector<BYTE> Read(const std::string& aPath)
    {
        // A file that cannot be opened gives an empty vector and no error, so it is for the caller
        // to check the size or the reader's answer. The stream buffer iterators take every byte as
        // it is, white space included.
        std::ifstream in(aPath, std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void ExpectPixels(HGDIOBJ aBitmap, const CKwPicture& aWant, const std::string& aWhat)
    {
        int w = 0;
        int h = 0;
        std::vector<uint32_t> got;
        // A failed ASSERT leaves only this helper; the calling test goes on and still deletes its
        // bitmap. The size is checked before the pixels, which keeps the index within the expected
        // picture.
        ASSERT_TRUE(KwGdiCapture(aBitmap, w, h, got)) << aWhat;
        ASSERT_EQ(w, aWant.m_Width) << aWhat;
        ASSERT_EQ(h, aWant.m_Height) << aWhat;
        // Only the colour is compared; the top byte of a captured pixel is ignored.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i] & 0xFFFFFFu, aWant.m_Pixels[i]) << aWhat << " pixel " << i;
    }

    std::string m_Dir;
};

} // namespace

TEST_F(KwGdiImagesTest, BmpFilesOfEveryDepthLoadPixelForPixel)
{
    KW_TEST_REQUIRE_TOOL("convert");
    // Widths are odd so that rows below 32 bits need padding to four bytes: 5 pixels of 24 bits
    // take 15 bytes and 1 of padding, 9 pixels of 1 bit take 2 and 2. The number of colours suits
    // the palette: 30 are too many for 4 bits, 6 too many for 1 bit. The 1-bit picture is black
    // only at the top left and bottom right, so a flip in one direction would show.
    struct Case
    {
        const char* name;
        CKwPicture picture;
        std::vector<std::string> options; // before the output name
        int bpp;
    } cases[] = {
        {"24-bit", Colourful(5, 3, 15), {"-type", "TrueColor", "BMP3:"}, 24},
        {"8-bit palette", Colourful(7, 5, 30), {"-type", "Palette", "BMP3:"}, 8},
        {"4-bit palette", Colourful(5, 3, 6), {"-type", "Palette", "BMP3:"}, 4},
        {"32-bit bit fields, 124-byte header", Colourful(5, 3, 15), {"-alpha", "on", "BMP:"}, 32},
        {"1-bit",
         {9,
          2,
          {0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
           0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0}},
         {"-type", "Bilevel", "BMP3:"},
         1},
    };
    for (const Case& c : cases) {
        std::string in = Png(c.picture, "in.png");
        std::string out = m_Dir + "/out.bmp";
        std::vector<std::string> argv{"convert", in};
        // The last option is not an argument of its own but the format prefix, and is joined to
        // the output name, as in "BMP3:" and the path.
        argv.insert(argv.end(), c.options.begin(), c.options.end() - 1);
        argv.push_back(c.options.back() + out);
        ASSERT_TRUE(Run(argv)) << c.name;
        std::vector<BYTE> bytes = Read(out);
        ASSERT_GE(bytes.size(), 30u);
        // The bit depth is a 16-bit number at offset 28, 14 bytes into the header that follows the
        // 14-byte file header. Checking it makes sure that the case tests the depth it names.
        ASSERT_EQ(bytes[28], c.bpp) << c.name << ": ImageMagick wrote another depth";
        HBITMAP bmp = KwPlatformReadBmp(bytes.data(), bytes.size());
        ASSERT_NE(bmp, nullptr) << c.name;
        ExpectPixels(bmp, c.picture, c.name);
        DeleteObject(bmp);
    }
}

TEST_F(KwGdiImagesTest, DamagedBmpFilesAreRefused)
{
    KW_TEST_REQUIRE_TOOL("convert");
    std::string in = Png(Colourful(6, 4, 10), "in.png");
    ASSERT_TRUE(Run({"convert", in, "-type", "TrueColor", "BMP3:" + m_Dir + "/ok.bmp"}));
    std::vector<BYTE> good = Read(m_Dir + "/ok.bmp");
    ASSERT_GT(good.size(), 60u);
    // The offsets are those of the BMP headers: 10 is the start of the pixels, 14 the header's
    // size, 18 to 21 the width, 30 the compression. Setting byte 21 to 0x7F makes the width of 6
    // into 2,130,706,438, where a row's size no longer fits 32 bits. Rows here are 18 bytes padded
    // to 20, so losing 5 bytes costs a pixel and not just padding.
    struct Case
    {
        const char* name;
        std::function<void(std::vector<BYTE>&)> damage;
    } cases[] = {
        {"pixels cut short", [](std::vector<BYTE>& b) { b.resize(b.size() - 5); }},
        {"header cut short", [](std::vector<BYTE>& b) { b.resize(30); }},
        {"header cut short, pixel offset inside the file",
         [](std::vector<BYTE>& b) {
             // The two headers need 54 bytes and only 39 are left. The pixel offset is moved to
             // 38, inside the file, so a check of that offset alone would let the file through.
             b.resize(39);
             b[10] = 38, b[11] = 0, b[12] = 0, b[13] = 0;
         }},
        {"pixel offset past the end", [](std::vector<BYTE>& b) { b[10] = 0xFF, b[11] = 0xFF, b[12] = 0x0F; }},
        {"huge width", [](std::vector<BYTE>& b) { b[21] = 0x7F; }},
        {"unknown header size", [](std::vector<BYTE>& b) { b[14] = 41; }},
        {"not a BMP", [](std::vector<BYTE>& b) { b[0] = 'X'; }},
        {"run-length compression", [](std::vector<BYTE>& b) { b[30] = 1; }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the damage does not add up.
        std::vector<BYTE> cut = good;
        c.damage(cut);
        // A copy of its exact size: the sanitizer sees a read past the end, which the cut vector's capacity would hide.
        const std::vector<BYTE> bad(cut.begin(), cut.end());
        EXPECT_EQ(KwPlatformReadBmp(bad.data(), bad.size()), nullptr) << c.name;
    }
}

// A run-length coded picture of a few bytes may declare any size: past the reader's bound it is refused before
// anything is allocated for it.
TEST_F(KwGdiImagesTest, AHugeRunLengthCodedPictureIsRefused)
{
    std::vector<BYTE> b;
    // Appends the lowest aBytes bytes of a number, lowest first, the order in which BMP files
    // store theirs.
    auto put = [&b](uint32_t aValue, int aBytes) {
        for (int i = 0; i < aBytes; ++i)
            b.push_back(static_cast<BYTE>(aValue >> (8 * i)));
    };
    // The file header, the info header and a palette of two colours come before the pixel data: 62
    // bytes. With the two bytes of data the whole file has 64.
    const uint32_t bitsAt = 14 + 40 + 2 * 4;
    b = {'B', 'M'};
    put(bitsAt + 2, 4);
    put(0, 4);
    put(bitsAt, 4);
    // 16384 by 16384 is 268,435,456 pixels, 1 GiB at four bytes each, declared by a file of 64
    // bytes. The other fields fit together, so that the size is the reason for the refusal.
    for (uint32_t v : {40u, 16384u, 16384u})
        put(v, 4);
    put(1, 2);
    put(8, 2);
    for (uint32_t v : {1u /* 8-bit runs */, 2u, 0u, 0u, 2u, 0u})
        put(v, 4);
    put(0x000000, 4);
    put(0xFFFFFF, 4);
    // Stored as the bytes 0 and 1, the run-length code that ends the picture.
    put(0x0100, 2); // the end of the picture
    EXPECT_EQ(KwPlatformReadBmp(b.data(), b.size()), nullptr);
}

// Bit-field masks of any width up to the whole pixel scale to 0..255, a full 32-bit mask included (its top value
// once overflowed the scale's arithmetic and divided by zero).
TEST_F(KwGdiImagesTest, BitFieldMasksOfEveryWidthScaleTheirPart)
{
    // The first two rows have a red mask over the whole pixel, overlapping the others. In the
    // third, red is 0x8000 out of 0xFFFF, which scales to 127.5 and must come out as 0x80, not
    // 0x7F. In the fourth, red and green have one bit each, and a set bit must give the full 255.
    struct Case
    {
        uint32_t red, green, blue, pixel;
        uint32_t want; // 0x00RRGGBB
    } cases[] = {
        {0xFFFFFFFFu, 0x0000FF00u, 0x000000FFu, 0xFFFFFFFFu, 0xFFFFFF},
        {0xFFFFFFFFu, 0x0000FF00u, 0x000000FFu, 0x00000000u, 0x000000},
        {0xFFFF0000u, 0x0000FF00u, 0x000000FFu, 0x80000000u, 0x800000},
        {0x80000000u, 0x00000001u, 0x7FFFFFFEu, 0x80000001u, 0xFFFF00},
        {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00123456u, 0x123456},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> b;
        auto put = [&b](uint32_t aValue, int aBytes) {
            for (int i = 0; i < aBytes; ++i)
                b.push_back(static_cast<BYTE>(aValue >> (8 * i)));
        };
        b = {'B', 'M'};
        // One pixel of 32 bits follows the two headers and the three masks, so it starts at byte
        // 66 and the file is 70 bytes long.
        put(14 + 40 + 12 + 4, 4);
        put(0, 4);
        put(14 + 40 + 12, 4);
        for (uint32_t v : {40u, 1u, 1u})
            put(v, 4);
        put(1, 2);
        put(32, 2);
        // With bit fields and a 40-byte header, the masks stand directly behind the header, in the
        // order red, green, blue.
        for (uint32_t v : {3u /* bit fields */, 4u, 0u, 0u, 0u, 0u, c.red, c.green, c.blue, c.pixel})
            put(v, 4);
        HBITMAP bmp = KwPlatformReadBmp(b.data(), b.size());
        ASSERT_NE(bmp, nullptr) << std::hex << c.red;
        ExpectPixels(bmp, CKwPicture{1, 1, {c.want}}, "masks");
        DeleteObject(bmp);
    }
}

TEST_F(KwGdiImagesTest, IconFilesGiveColourAndMask)
{
    KW_TEST_REQUIRE_TOOL("convert");
    // A 16x16 icon, magenta made transparent around a blue square: a DIB image with its AND mask.
    ASSERT_TRUE(Run({"convert", "-size", "16x16", "xc:#ff00ff", "-fill", "#0000ff", "-draw", "rectangle 4,4 11,11",
                     "-transparent", "#ff00ff", m_Dir + "/small.ico"}));
    // A 256x256 one: stored as PNG inside the icon file.
    ASSERT_TRUE(Run({"convert", "-size", "256x256", "xc:#00ff00", m_Dir + "/big.ico"}));
    std::vector<BYTE> small = Read(m_Dir + "/small.ico");
    HBITMAP colour = nullptr;
    HBITMAP mask = nullptr;
    // On success both bitmaps are the caller's and are deleted separately, before the same
    // variables are used for the next icon.
    ASSERT_TRUE(KwPlatformReadIco(small.data(), small.size(), 16, 16, &colour, &mask));
    int w = 0, h = 0;
    std::vector<uint32_t> c, m;
    ASSERT_TRUE(KwGdiCapture(colour, w, h, c));
    ASSERT_TRUE(KwGdiCapture(mask, w, h, m));
    ASSERT_EQ(w, 16);
    // Pixel (5,5) lies within the square's 4 to 11. In the mask, black stands for opaque and white
    // for transparent.
    EXPECT_EQ(c[5 * 16 + 5] & 0xFFFFFFu, 0x0000FFu) << "the square is blue";
    EXPECT_EQ(m[5 * 16 + 5], 0u) << "the square is opaque";
    EXPECT_EQ(m[0], 0xFFFFFFu) << "the corner is transparent";
    EXPECT_EQ(m[15 * 16 + 0], 0xFFFFFFu) << "rows are not upside down";
    DeleteObject(colour);
    DeleteObject(mask);
    std::vector<BYTE> big = Read(m_Dir + "/big.ico");
    // Asked for with size 0 by 0, the only image in the file comes at its own 256 pixels.
    ASSERT_TRUE(KwPlatformReadIco(big.data(), big.size(), 0, 0, &colour, &mask));
    ASSERT_TRUE(KwGdiCapture(colour, w, h, c));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(c[1000] & 0xFFFFFFu, 0x00FF00u);
    DeleteObject(colour);
    DeleteObject(mask);
    // Damage: an entry pointing outside the file, a truncated image.
    std::vector<BYTE> bad = small;
    // The first directory entry starts at byte 6 and holds the image's offset in bytes 18 to 21.
    // Setting the two low bytes to 0xFF puts the offset at 65,535 or more, past the end of this
    // small file.
    bad[18] = 0xFF;
    bad[19] = 0xFF;
    EXPECT_FALSE(KwPlatformReadIco(bad.data(), bad.size(), 16, 16, &colour, &mask));
    bad = small;
    bad.resize(small.size() / 2);
    EXPECT_FALSE(KwPlatformReadIco(bad.data(), bad.size(), 16, 16, &colour, &mask));
    // Five bytes are fewer than the six of the icon directory's own header, so not even the number
    // of images can be read in full.
    EXPECT_FALSE(KwPlatformReadIco(small.data(), 5, 16, 16, &colour, &mask));
}

TEST_F(KwGdiImagesTest, OurPngFilesPassPngcheckAndReadBack)
{
    KW_TEST_REQUIRE_TOOL("pngcheck");
    CKwPicture p = Colourful(33, 7, 50);
    std::string path = Png(p, "ours.png");
    // The outside tool judges the format, and reading the file back judges the pixels. Reading
    // back alone would not notice a mistake that our writer and reader share.
    EXPECT_TRUE(Run({"pngcheck", "-q", path}));
    int w = 0, h = 0;
    std::vector<uint32_t> back;
    ASSERT_TRUE(KwGdiReadPng(path, w, h, back));
    // Compared without a mask, so the reader must also leave the top byte of each pixel at zero.
    EXPECT_EQ(back, p.m_Pixels);
    // The writer does not create missing folders; it reports the failure.
    EXPECT_FALSE(KwGdiWritePng(m_Dir + "/no/such/folder.png", 1, 1, p.m_Pixels.data(), 4));
}
