#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "QDXTestSupport.h"
#include "util/QDXDib.h"
#include "util/QDXJpegLib.h"
#include "util/QDXJpgxImage.h"
#include "util/QDXPackLib.h"
#include "util/QDXPngImage.h"
#include "util/QDXUtil.h"

namespace {
// The outside tools run under the system's Python (with Pillow) and ImageMagick, which CI installs.
bool RunTool(const std::string& aCommand)
{
    return std::system(aCommand.c_str()) == 0;
}

std::string Script(const std::string& aName)
{
    const char* source = std::getenv("KW_TEST_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/" + aName;
}

std::vector<BYTE> Gradient(uint32_t aWidth, uint32_t aHeight)
{
    std::vector<BYTE> pixels(size_t(aWidth) * aHeight * 4);
    for (uint32_t y = 0; y < aHeight; ++y) {
        for (uint32_t x = 0; x < aWidth; ++x) {
            BYTE* p = &pixels[(size_t(y) * aWidth + x) * 4];
            p[0] = BYTE(x * 255 / (aWidth - 1));
            p[1] = BYTE(y * 255 / (aHeight - 1));
            p[2] = 128;
            p[3] = BYTE((x + y) * 255 / (aWidth + aHeight - 2));
        }
    }
    return pixels;
}

PngImage* Picture(const std::vector<BYTE>& aPixels, uint32_t aWidth, uint32_t aHeight)
{
    PngImage* picture = new PngImage;
    BYTE* copy = static_cast<BYTE*>(QDXAlloc(aPixels.size()));
    std::memcpy(copy, aPixels.data(), aPixels.size());
    picture->SetPixels(copy, aWidth, aHeight, true);
    return picture;
}
} // namespace

class CQDXCodecTest : public CQDXTestFolder
{};

TEST_F(CQDXCodecTest, PackedStreamsRoundTripAndAnotherInflaterReadsThem)
{
    std::vector<BYTE> text;
    for (int i = 0; i < 20000; ++i)
        text.push_back(BYTE("page document "[i % 14]));
    DWORD packedLength = 0;
    BYTE* packed = CQDXPackLib::Shared().CompressBuffer(text.data(), DWORD(text.size()), &packedLength);
    ASSERT_NE(packed, nullptr);
    EXPECT_LT(packedLength, text.size());
    DWORD trailer[2];
    std::memcpy(trailer, packed + packedLength - 8, 8);
    EXPECT_EQ(trailer[0], packedLength - 8);
    EXPECT_EQ(trailer[1], text.size());
    WriteBytes(NativePath("packed.bin"), std::vector<unsigned char>(packed, packed + packedLength));
    EXPECT_TRUE(RunTool("/usr/bin/python3 -c \"import zlib,sys,struct; d=open(sys.argv[1],'rb').read(); "
                        "n,u=struct.unpack('<II',d[-8:]); assert n==len(d)-8 and len(zlib.decompress(d[:-8]))==u\" '" +
                        NativePath("packed.bin") + "'"));
    DWORD length = 0;
    BYTE* back = CQDXPackLib::Shared().DecompressBuffer(packed, packedLength, &length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<BYTE>(back, back + length), text);
    QDXFree(back);
    QDXFree(packed);
}

TEST_F(CQDXCodecTest, PackingWithoutGainAndDamagedStreamsGiveNothing)
{
    std::mt19937 random(3);
    std::vector<BYTE> noise(64);
    for (BYTE& b : noise)
        b = BYTE(random());
    DWORD length = 7;
    EXPECT_EQ(CQDXPackLib::Shared().CompressBuffer(noise.data(), DWORD(noise.size()), &length), nullptr);
    EXPECT_EQ(length, 0u);
    BYTE eight[8] = {};
    EXPECT_EQ(CQDXPackLib::Shared().DecompressBuffer(eight, 8, &length), nullptr);
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"claiming 4 GiB", QDXHex("789c 0300 00000000 02000000 ffffffff")},
        {"claiming zero", QDXHex("789c 0300 00000000 02000000 00000000")},
        {"garbage", QDXHex("0102030405060708 08000000 10000000")},
        {"claiming less than it holds", QDXHex("789c cb48cdc9c90700062c0215 0d000000 02000000")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CQDXPackLib::Shared().DecompressBuffer(c.bytes.data(), DWORD(c.bytes.size()), &length), nullptr)
            << c.name;
    }
}

TEST_F(CQDXCodecTest, PaletteBitmapsArePackedAndTrueColourOnesBecomeJpeg)
{
    struct
    {
        QDXBitmapInfoHeader header;
        BYTE table[256 * 4];
    } dib{};
    dib.header = QDXBitmapInfoHeader{40, 16, 16, 1, 8, 0, 256, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i)
        dib.table[i * 4] = BYTE(i);
    std::vector<BYTE> pixels(256);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = BYTE(i / 16);
    WORD kind = 0;
    BYTE* out = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(QDXCompressDib(&dib.header, pixels.data(), DWORD(pixels.size()), 30, &kind, &out, &length));
    EXPECT_EQ(dib.header.biClrUsed, 256u);
    EXPECT_EQ(kind, kQDXDibPacked);
    BYTE* back = nullptr;
    DWORD backLength = 0;
    ASSERT_TRUE(QDXDecompressDib(out, length, kind, &back, &backLength));
    ASSERT_EQ(backLength, 40u + 1024u + 256u);
    EXPECT_EQ(std::memcmp(back, &dib, 40 + 1024), 0);
    EXPECT_EQ(std::memcmp(back + 40 + 1024, pixels.data(), 256), 0);
    QDXFree(out);
    QDXFree(back);

    QDXBitmapInfoHeader colour{40, 32, 24, 1, 24, 0, 32 * 3 * 24, 0, 0, 0, 0};
    std::vector<BYTE> rgb(32 * 3 * 24);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = BYTE(i * 7);
    ASSERT_TRUE(QDXCompressDib(&colour, rgb.data(), DWORD(rgb.size()), 30, &kind, &out, &length));
    EXPECT_EQ(kind, kQDXDibJpeg);
    WriteBytes(NativePath("dib.jpg"), std::vector<unsigned char>(out, out + length));
    // Another decoder reads what BMPtoJPEG made.
    EXPECT_TRUE(RunTool("djpeg -bmp '" + NativePath("dib.jpg") + "' > '" + NativePath("dib.bmp") + "'"));
    std::vector<unsigned char> bmp = ReadBytes(NativePath("dib.bmp"));
    ASSERT_GE(bmp.size(), 26u);
    EXPECT_EQ(bmp[18], 32);
    EXPECT_EQ(bmp[22], 24);
    ASSERT_TRUE(QDXDecompressDib(out, length, kind, &back, &backLength));
    EXPECT_EQ(backLength, 40u + 32u * 3u * 24u);
    EXPECT_EQ(reinterpret_cast<QDXBitmapInfoHeader*>(back)->biWidth, 32);
    QDXFree(out);
    QDXFree(back);
    EXPECT_FALSE(QDXDecompressDib(rgb.data(), 100, 3, &back, &backLength));
    EXPECT_FALSE(QDXDecompressDib(rgb.data(), 100, 0, &back, &backLength));
}

TEST_F(CQDXCodecTest, AOneBitAlphaPlaneHoldsEightPixelsPerByteFromTheTop)
{
    std::vector<BYTE> pixels(9 * 4, 0);
    const BYTE alpha[9] = {255, 0, 255, 255, 0, 0, 0, 255, 255};
    for (int i = 0; i < 9; ++i)
        pixels[size_t(i) * 4 + 3] = alpha[i];
    std::unique_ptr<PngImage> picture(Picture(pixels, 3, 3));
    CJpgxImage jpgx(1);
    BYTE* out = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(jpgx.Encode(*picture, &out, &length));
    DWORD jpegLength = 0;
    std::memcpy(&jpegLength, out + 40, 4);
    ASSERT_EQ(length, 64u + jpegLength + 2u);
    EXPECT_EQ(out[64 + jpegLength], 0xB1); // 1011 0001
    EXPECT_EQ(out[64 + jpegLength + 1], 0x80);
    CJpgxImage back;
    ASSERT_TRUE(back.Load(out, length));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(back.GetPixels()[i * 4 + 3], alpha[i]) << i;
    // The signature is compared as a text, ignoring case.
    std::memcpy(out, "jpgx", 4);
    EXPECT_TRUE(back.Load(out, length));
    out[4] = 'A';
    std::memcpy(out, "JPGX", 4);
    EXPECT_FALSE(back.Load(out, length));
    QDXFree(out);
}

TEST_F(CQDXCodecTest, JpgxAgreesWithAReaderBuiltFromItsLayout)
{
    const uint32_t w = 37, h = 23;
    std::vector<BYTE> pixels = Gradient(w, h);
    std::unique_ptr<PngImage> picture(Picture(pixels, w, h));
    for (BYTE bits : {1, 4, 8}) {
        CJpgxImage jpgx(bits);
        BYTE* out = nullptr;
        DWORD length = 0;
        ASSERT_TRUE(jpgx.Encode(*picture, &out, &length));
        std::string file = NativePath("p" + std::to_string(bits) + ".jpgx");
        WriteBytes(file, std::vector<unsigned char>(out, out + length));
        ASSERT_TRUE(RunTool("/usr/bin/python3 '" + Script("jpgxref.py") + "' '" + file + "' '" + file + ".raw'"))
            << int(bits);
        std::vector<unsigned char> ref = ReadBytes(file + ".raw");
        ASSERT_EQ(ref.size(), size_t(w) * h * 4);
        CJpgxImage back;
        ASSERT_TRUE(back.Load(out, length));
        int worst = 0;
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            EXPECT_EQ(back.GetPixels()[i * 4 + 3], ref[i]) << int(bits) << " pixel " << i;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(back.GetPixels()[i * 4 + c]) - int(ref[w * h + i * 3 + 2 - c])));
            int expect = bits == 8   ? pixels[i * 4 + 3]
                         : bits == 4 ? (pixels[i * 4 + 3] >> 4) * 16
                                     : (pixels[i * 4 + 3] >= 128 ? 255 : 0);
            EXPECT_EQ(back.GetPixels()[i * 4 + 3], expect);
        }
        EXPECT_LE(worst, 2) << "our JPEG decoder and Pillow's disagree";
        QDXFree(out);
    }
}

TEST_F(CQDXCodecTest, DamagedContainersAreRefused)
{
    std::vector<BYTE> pixels = Gradient(8, 8);
    std::unique_ptr<PngImage> picture(Picture(pixels, 8, 8));
    CJpgxImage jpgx(8);
    BYTE* out = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(jpgx.Encode(*picture, &out, &length));
    std::vector<BYTE> good(out, out + length);
    QDXFree(out);
    auto patched = [&](size_t aAt, DWORD aValue) {
        std::vector<BYTE> bytes = good;
        std::memcpy(&bytes[aAt], &aValue, 4);
        return bytes;
    };
    const struct
    {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"data length past the end", patched(36, 0x7FFFFFFF)},
        {"JPEG longer than the data", patched(40, DWORD(good.size()))},
        {"a plane too short for the picture", patched(20, 4000)},
        {"a huge picture", patched(24, 0x40000000)},
        {"packed plane of garbage", patched(60, 1)},
        {"cut short", std::vector<BYTE>(good.begin(), good.begin() + 70)},
        {"header only", std::vector<BYTE>(good.begin(), good.begin() + 40)},
    };
    for (const auto& c : cases) {
        CJpgxImage back;
        EXPECT_FALSE(back.Load(c.bytes.data(), DWORD(c.bytes.size()))) << c.name;
    }
}

TEST_F(CQDXCodecTest, PngsOfEveryColourTypeDecodeToPillowsPixels)
{
    const struct
    {
        const char* name;
        const char* options;
        int colourType;
        int depth;
    } cases[] = {
        {"grey 8", "-colorspace Gray -define png:color-type=0 -depth 8", 0, 8},
        {"grey 16", "-colorspace Gray -define png:color-type=0 -depth 16", 0, 16},
        {"rgb 8", "-define png:color-type=2 -depth 8", 2, 8},
        {"rgb 16", "-define png:color-type=2 -depth 16", 2, 16},
        {"palette with tRNS",
         "-alpha set -channel A -fx 'i<3?0:1' +channel -define png:color-type=3 -define png:bit-depth=8 PNG8:", 3, 8},
        {"grey alpha 8", "-colorspace Gray -alpha set -channel A -fx 'j/h' +channel -define png:color-type=4 -depth 8",
         4, 8},
        {"grey alpha 16",
         "-colorspace Gray -alpha set -channel A -fx 'j/h' +channel -define png:color-type=4 -depth 16", 4, 16},
        {"rgba 8", "-alpha set -channel A -fx 'i/w' +channel -define png:color-type=6 -depth 8", 6, 8},
        {"rgba 16", "-alpha set -channel A -fx 'i/w' +channel -define png:color-type=6 -depth 16", 6, 16},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string file = NativePath("c" + std::to_string(n++) + ".png");
        std::string options = c.options;
        // A format prefix ("PNG8:") goes in front of the file name.
        std::string prefix;
        if (!options.empty() && options.back() == ':') {
            size_t space = options.rfind(' ');
            prefix = options.substr(space + 1);
            options.resize(space);
        }
        ASSERT_TRUE(RunTool(std::string("/usr/bin/convert -size 13x9 gradient:'#ff2040'-'#10c0ff' ") + options + " '" +
                            prefix + file + "'"))
            << c.name;
        std::vector<unsigned char> png = ReadBytes(file);
        ASSERT_GT(png.size(), 26u);
        ASSERT_EQ(int(png[25]), c.colourType) << c.name;
        ASSERT_EQ(int(png[24]), c.depth) << c.name;
        ASSERT_TRUE(RunTool("/usr/bin/python3 '" + Script("pngref.py") + "' '" + file + "' '" + file + ".raw'"))
            << c.name;
        std::vector<unsigned char> ref = ReadBytes(file + ".raw");
        PngImage image;
        ASSERT_TRUE(image.Load(png.data(), DWORD(png.size()))) << c.name;
        ASSERT_EQ(ref.size(), 8u + size_t(image.GetWidth()) * image.GetHeight() * 4) << c.name;
        EXPECT_EQ(image.GetWidth(), 13u);
        EXPECT_EQ(image.GetHeight(), 9u);
        std::vector<unsigned char> ours(image.GetPixels(), image.GetPixels() + ref.size() - 8);
        EXPECT_EQ(ours, std::vector<unsigned char>(ref.begin() + 8, ref.end())) << c.name;
        EXPECT_EQ(image.HasAlpha(), c.colourType >= 3) << c.name;
    }
}

TEST_F(CQDXCodecTest, DamagedPngsAreRefused)
{
    std::string file = NativePath("ok.png");
    ASSERT_TRUE(RunTool("/usr/bin/convert -size 8x8 gradient:red-blue -define png:color-type=2 '" + file + "'"));
    std::vector<unsigned char> good = ReadBytes(file);
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"signature only", std::vector<unsigned char>(good.begin(), good.begin() + 8)},
        {"cut in the data", std::vector<unsigned char>(good.begin(), good.begin() + long(good.size() / 2))},
        {"not a png", QDXHex("0001020304050607080910")},
        // A text chunk that claims 1.9 GB after the header.
        {"chunk longer than the file",
         [&] {
             std::vector<unsigned char> bytes(good.begin(), good.begin() + 33);
             for (unsigned char b : QDXHex("709CFA7F74455874"))
                 bytes.push_back(b);
             bytes.insert(bytes.end(), good.begin() + 33, good.end());
             return bytes;
         }()},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        PngImage image;
        EXPECT_FALSE(image.Load(c.bytes.data(), DWORD(c.bytes.size()))) << c.name;
        EXPECT_EQ(image.GetPixels(), nullptr);
    }
}

// A whole, valid picture of 7,100 × 7,100 grey pixels (zero rows pack to a few tens of kilobytes): decoded it would
// take 200 MB, more than any page needs.
TEST_F(CQDXCodecTest, APictureOfOverFiftyMillionPixelsIsRefused)
{
    std::string file = NativePath("huge.png");
    std::string script = NativePath("huge.py");
    std::ofstream(script) << "import struct, sys, zlib\n"
                             "def chunk(kind, data):\n"
                             "    return struct.pack('>I', len(data)) + kind + data + "
                             "struct.pack('>I', zlib.crc32(kind + data))\n"
                             "side = 7100\n"
                             "head = struct.pack('>IIBBBBB', side, side, 8, 0, 0, 0, 0)\n"
                             "rows = zlib.compress(bytes((side + 1) * side), 9)\n"
                             "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', head) + "
                             "chunk(b'IDAT', rows) + chunk(b'IEND', b''))\n";
    ASSERT_TRUE(RunTool("/usr/bin/python3 '" + script + "' '" + file + "'"));
    std::vector<unsigned char> png = ReadBytes(file);
    ASSERT_LT(png.size(), 1000000u);
    PngImage image;
    EXPECT_FALSE(image.Load(png.data(), DWORD(png.size())));
    EXPECT_EQ(image.GetPixels(), nullptr);
}

TEST_F(CQDXCodecTest, AMissingLibraryAnswersMinusOneUntilItIsThere)
{
    CQDXPackLib pack("nosuchpack.dll");
    BYTE in[64] = {};
    BYTE out[64];
    int length = sizeof(out);
    EXPECT_FALSE(pack.Load());
    EXPECT_EQ(pack.Compress(in, sizeof(in), out, &length), -1);
    DWORD packed = 0;
    EXPECT_EQ(pack.CompressBuffer(in, sizeof(in), &packed), nullptr);
    pack.SetLibraryName("kwpack.dll");
    length = sizeof(out);
    EXPECT_EQ(pack.Compress(in, sizeof(in), out, &length), 0);
    EXPECT_GT(length, 0);
    CQDXJpegLib jpeg("nosuchjpeg.dll");
    BYTE* bmp = nullptr;
    int bmpLength = 0;
    EXPECT_EQ(jpeg.JPEGtoBMP(in, sizeof(in), &bmp, &bmpLength), -1);
    jpeg.SetLibraryName(nullptr);
    EXPECT_FALSE(jpeg.Load());
}
