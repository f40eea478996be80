/*
 * Checks the screen coder against its decoder, the cutting of frames into units, and the refusal
 * of malformed input. Most tests paint a Picture with Fill, code it with Encode, decode it into a
 * Dib and let Differs name the first wrong pixel. Tests of bad frames instead keep a copy of the
 * Dib's bytes and expect a refused frame to leave them unchanged. The random generators have fixed
 * seeds, so a run paints the same pictures each time.
 */
#include "KwScreenCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A top-down 32-bit picture.
struct Picture
{
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Picture(int aW, int aH) : w(aW), h(aH), px(static_cast<size_t>(aW) * aH, 0) {}
    // No range check: callers keep x below w and y below h.
    uint32_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(px.data()); }
};

// The bottom-up copy a viewer keeps.
struct Dib
{
    int w, h;
    std::vector<uint8_t> bytes;
    Dib(int aW, int aH) : w(aW), h(aH), bytes(static_cast<size_t>(aW) * aH * 4, 0) {}
    uint32_t at(int x, int y) const
    {
        uint32_t v;
        // Row 0 of the picture is the last row in memory: with h = 48, y = 0 reads row 47.
        std::memcpy(&v, bytes.data() + (static_cast<size_t>(h - 1 - y) * w + x) * 4, 4);
        return v;
    }
};

// The first pixel that differs (colour bits only), or "" when all are equal.
std::string Differs(const Picture& aExpected, const Dib& aActual)
{
    for (int y = 0; y < aExpected.h; ++y)
        for (int x = 0; x < aExpected.w; ++x) {
            // Only the expected value is masked, so the decoder must write the top byte as zero:
            // 0xFF3366CC has to come back as 0x003366CC. Both pictures must have the same size.
            const uint32_t e = aExpected.px[static_cast<size_t>(y) * aExpected.w + x] & 0xFFFFFF;
            if (aActual.at(x, y) != e)
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(aActual.at(x, y)) +
                       " for " + std::to_string(e);
        }
    return "";
}

std::vector<uint8_t> Encode(CKwScreenEncoder& aEncoder, const Picture& aPicture, std::vector<RECT> aRects, bool aKey,
                            int aLevel = 1)
{
    std::vector<uint8_t> out;
    // A failing coder is reported but does not stop the test; whatever is in out is still
    // returned. The rows are packed, so the stride is four bytes times the width.
    EXPECT_EQ(KW_SCREEN_OK, aEncoder.Encode(aPicture.bytes(), aPicture.w, aPicture.h, aPicture.w * 4, aRects.data(),
                                            aRects.size(), aKey, aLevel, out));
    return out;
}

int Decode(CKwScreenDecoder& aDecoder, const std::vector<uint8_t>& aFrame, Dib& aDib)
{
    // The key flag is dropped here; a test that needs it calls the decoder itself.
    bool key = false;
    return aDecoder.Decode(aFrame.data(), aFrame.size(), aDib.bytes.data(), aDib.w, aDib.h, key);
}

enum class Kind
{
    Flat,
    Noise,
    Stripes,
    Text,
    Gradient,
    Mixed
};

void Fill(Picture& aPicture, Kind aKind, std::mt19937& aRandom)
{
    for (int y = 0; y < aPicture.h; ++y)
        for (int x = 0; x < aPicture.w; ++x) {
            uint32_t v = 0;
            switch (aKind) {
            case Kind::Flat:
                // The top byte is set on purpose: it must not survive the round trip.
                v = 0xFF3366CC;
                break;
            case Kind::Noise:
                v = aRandom();
                break;
            case Kind::Stripes:
                // The colour changes every seven rows: rows 0 to 6 are 0x202020, rows 7 to 13 are
                // 0x212325.
                v = (y / 7) * 0x010305u + 0x00202020;
                break;
            case Kind::Text: // dark glyph strokes on white, three shades
                v = ((x * 7 + y * 3) % 11 < 3) ? 0x00101010u : ((x + y) % 13 == 0 ? 0x00808080u : 0x00FFFFFFu);
                break;
            case Kind::Gradient:
                // Each colour byte wraps at 256: at x = 128, y = 299 the sum 427 gives 171.
                v = static_cast<uint32_t>((x & 0xFF) | ((y & 0xFF) << 8) | (((x + y) & 0xFF) << 16));
                break;
            case Kind::Mixed:
                // Three kinds of content side by side, so one frame needs different treatment from
                // left to right. At width 200, columns 0 to 65 are flat, 66 to 132 are noise, and
                // the rest are bands of two colours, two rows in every nine being black.
                v = x < aPicture.w / 3 ? 0x00C0C0C0u : x < 2 * aPicture.w / 3 ? aRandom() : ((y % 9 < 2) ? 0u : 0xFFu);
                break;
            }
            aPicture.at(x, y) = v;
        }
}

struct RoundTripCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Kind kind;
    int w, h;
    int level;
};

class ScreenCodecRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(ScreenCodecRoundTrip, AKeyFrameDecodesToTheSamePixels)
{
    const RoundTripCase& c = GetParam();
    std::mt19937 random(7);
    Picture picture(c.w, c.h);
    Fill(picture, c.kind, random);
    CKwScreenEncoder encoder;
    CKwScreenDecoder decoder;
    const std::vector<uint8_t> frame = Encode(encoder, picture, {{0, 0, c.w, c.h}}, true, c.level);
    Dib dib(c.w, c.h);
    // Filled with a value no expected pixel can have, since its top byte is not zero. A pixel the
    // decoder skips is therefore found.
    std::memset(dib.bytes.data(), 0x5A, dib.bytes.size());
    bool key = false;
    ASSERT_EQ(KW_SCREEN_OK, decoder.Decode(frame.data(), frame.size(), dib.bytes.data(), c.w, c.h, key));
    EXPECT_TRUE(key);
    EXPECT_EQ("", Differs(picture, dib));
    if (c.kind == Kind::Flat) {
        // At most 20 bytes for each 64x64 block, plus 32. 640x480 has 10 by 8 blocks, so the limit
        // is 1632 bytes against 1,228,800 uncoded.
        EXPECT_LT(frame.size(), 20u * ((c.w + 63) / 64) * ((c.h + 63) / 64) + 32);
    }
    if (c.kind == Kind::Noise) { // noise cannot shrink, but carries no more than its 24 bits a pixel and a little
        // 333x201 pixels are 200,799 bytes at three a pixel; one per cent and 1024 more make
        // 203,830. The fixed part is what lets the one-pixel picture pass, whose pixel is far
        // smaller than the frame around it.
        EXPECT_LT(frame.size(), static_cast<size_t>(c.w) * c.h * 3 * 101 / 100 + 1024);
    }
}

// Many sizes are just past a multiple of 64, such as 65, 129, 130 and 257, so the last blocks in a
// row or column are one or two pixels wide or high.
INSTANTIATE_TEST_SUITE_P(Pictures, ScreenCodecRoundTrip,
                         ::testing::Values(RoundTripCase{"Flat", Kind::Flat, 640, 480, 1},
                                           RoundTripCase{"Noise", Kind::Noise, 333, 201, 1},
                                           RoundTripCase{"Stripes", Kind::Stripes, 257, 130, 1},
                                           RoundTripCase{"Text", Kind::Text, 300, 65, 6},
                                           RoundTripCase{"Gradient", Kind::Gradient, 129, 300, 3},
                                           RoundTripCase{"Mixed", Kind::Mixed, 400, 300, 1},
                                           RoundTripCase{"OnePixel", Kind::Noise, 1, 1, 1}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& aInfo) { return aInfo.param.name; });

TEST(ScreenCodecTest, ChangedRectanglesKeepTheViewersPictureEqualFrameAfterFrame)
{
    std::mt19937 random(11);
    Picture picture(500, 300);
    Fill(picture, Kind::Mixed, random);
    // Coder, decoder and picture live through all the frames. A changed pixel that is missed stays
    // wrong in the Dib and is found by the comparison after that frame.
    CKwScreenEncoder encoder;
    CKwScreenDecoder decoder;
    Dib dib(500, 300);
    ASSERT_EQ(KW_SCREEN_OK, Decode(decoder, Encode(encoder, picture, {{0, 0, 500, 300}}, true), dib));
    for (int frame = 0; frame < 100; ++frame) {
        std::vector<RECT> rects;
        const int n = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < n; ++k) {
            const int x = static_cast<int>(random() % 500), y = static_cast<int>(random() % 300);
            const int w = 1 + static_cast<int>(random() % 200), h = 1 + static_cast<int>(random() % 120);
            // Cut at the edge because the loops below paint every pixel of it: x = 450 with w =
            // 200 ends at 500. Right and bottom are exclusive.
            RECT r = {x, y, std::min(500, x + w), std::min(300, y + h)};
            const int kind = static_cast<int>(random() % 3);
            const uint32_t colour = random();
            for (int yy = r.top; yy < r.bottom; ++yy)
                for (int xx = r.left; xx < r.right; ++xx)
                    picture.at(xx, yy) = kind == 0 ? colour : kind == 1 ? random() : (xx / 3 % 2 ? colour : ~colour);
            rects.push_back(r);
        }
        // Rectangles reaching past the picture are clipped, not refused.
        rects.push_back({-10, -10, 0, 0});
        // Not a key frame: only the listed rectangles have changed since the frame before, and the
        // rest of the Dib must still be right from earlier.
        ASSERT_EQ(KW_SCREEN_OK, Decode(decoder, Encode(encoder, picture, rects, false), dib)) << "frame " << frame;
        ASSERT_EQ("", Differs(picture, dib)) << "frame " << frame;
    }
}

TEST(ScreenCodecTest, UnitsAreCutBelowTheUnitSizeAndReadBack)
{
    std::vector<uint8_t> frame(20000);
    // Neighbouring bytes differ, so a part lost, repeated or cut at the wrong place shows up when
    // the parts are joined.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 31);
    // 20016 is the frame's 20000 bytes plus the 16 up to the end of the length field at offset 12.
    // The size 1 is below the minimum, which then applies instead, as the limit checked below
    // allows for.
    for (size_t unitSize : {size_t{6144}, size_t{1000}, size_t{KW_SCREEN_MIN_UNIT_SIZE}, size_t{20016}, size_t{1}}) {
        std::vector<std::vector<uint8_t>> units;
        KwScreenCutFrame(frame, 77, unitSize, units);
        std::vector<uint8_t> joined;
        for (size_t i = 0; i < units.size(); ++i) {
            EXPECT_LE(units[i].size(), std::max(unitSize, KW_SCREEN_MIN_UNIT_SIZE));
            KwScreenPictureHeader header;
            const uint8_t* part = nullptr;
            size_t length = 0;
            ASSERT_EQ(KW_SCREEN_OK, KwScreenReadPicture(units[i].data(), units[i].size(), header, part, length));
            EXPECT_EQ(77u, header.frame);
            // Parts count from 0, and each carries the number of parts and the length of the whole
            // frame, not its own. The viewer relies on this to notice a gap or a wrong total.
            EXPECT_EQ(i, header.part);
            EXPECT_EQ(units.size(), header.parts);
            EXPECT_EQ(frame.size(), header.length);
            joined.insert(joined.end(), part, part + length);
        }
        EXPECT_EQ(frame, joined) << unitSize;
    }
    KwScreenInfoUnit info;
    info.width = 1920;
    info.height = 1080;
    info.image = {0, 0, 1920, 1080};
    // A negative left edge shows that the rectangles keep their sign.
    info.remote = {-5, 6, 1915, 1086};
    const std::vector<uint8_t> unit = KwScreenWriteInfo(info);
    ASSERT_EQ(KW_SCREEN_SCREEN_UNIT, unit.size());
    KwScreenInfoUnit back;
    ASSERT_EQ(KW_SCREEN_OK, KwScreenReadInfo(unit.data(), unit.size(), back));
    EXPECT_EQ(1920u, back.width);
    EXPECT_EQ(-5, back.remote.left);
    EXPECT_EQ(1086, back.remote.bottom);
}

TEST(ScreenCodecTest, BadUnitHeadersAreRefused)
{
    KwScreenInfoUnit info;
    info.width = 64;
    info.height = 48;
    const std::vector<uint8_t> good = KwScreenWriteInfo(info);
    struct Case
    {
        const char* name;
        // Byte offset of the field in the unit; the value is written there over a unit that is
        // otherwise good.
        size_t at;
        uint32_t value;
    };
    // Each field set to a value out of bounds: width, height, bits.
    for (const Case& c : {Case{"zero width", 4, 0}, Case{"huge width", 4, 9000}, Case{"zero height", 8, 0},
                          Case{"huge height", 8, 0x80000000u}, Case{"24 bits", 12, 24}, Case{"type", 0, 113}}) {
        std::vector<uint8_t> unit = good;
        std::memcpy(unit.data() + c.at, &c.value, 4);
        KwScreenInfoUnit out;
        EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, KwScreenReadInfo(unit.data(), unit.size(), out)) << c.name;
        // A refused unit must leave the output as it was constructed, with width 0.
        EXPECT_EQ(0u, out.width) << c.name;
    }
    KwScreenInfoUnit out;
    EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, KwScreenReadInfo(good.data(), good.size() - 1, out));

    std::vector<std::vector<uint8_t>> units;
    // Ten bytes fit one unit, so it says part 0 of 1, and the part number 5 set below lies past
    // the end.
    KwScreenCutFrame(std::vector<uint8_t>(10, 1), 3, 6144, units);
    for (const Case& c :
         {Case{"no parts", 10, 0}, Case{"part past the parts", 8, 5}, Case{"huge frame", 12, 0xFFFFFFFFu}}) {
        std::vector<uint8_t> unit = units[0];
        // The length takes four bytes, but part and parts take two each: four bytes written at
        // offset 8 would overwrite the number of parts at 10 as well.
        if (c.at == 12)
            std::memcpy(unit.data() + c.at, &c.value, 4);
        else
            std::memcpy(unit.data() + c.at, &c.value, 2);
        KwScreenPictureHeader header;
        const uint8_t* part = nullptr;
        size_t length = 0;
        EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, KwScreenReadPicture(unit.data(), unit.size(), header, part, length))
            << c.name;
    }
    KwScreenPictureHeader header;
    const uint8_t* part = nullptr;
    size_t length = 0;
    // One byte less than the 16 that end with the length field.
    EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, KwScreenReadPicture(units[0].data(), 15, header, part, length));
}

// A frame cut short anywhere, or with one field made wrong, is refused whole: the picture stays as it was.
TEST(ScreenCodecTest, ACorruptOrTruncatedFrameIsRefusedAndLeavesThePicture)
{
    std::mt19937 random(5);
    Picture picture(200, 130);
    Fill(picture, Kind::Mixed, random);
    picture.at(150, 10) = 0x123456; // one odd pixel in the run tiles of the right third
    CKwScreenEncoder encoder;
    CKwScreenDecoder decoder;
    const std::vector<uint8_t> frame = Encode(encoder, picture, {{0, 0, 200, 130}}, true);
    Dib dib(200, 130);
    const std::vector<uint8_t> before = dib.bytes;

    // Starts with the empty frame and tries every length up to 200, where the header and first
    // tile heads lie, then every 97th to save time. The full length is not reached.
    for (size_t cut = 0; cut < frame.size(); cut += (cut < 200 ? 1 : 97)) {
        std::vector<uint8_t> shorter(frame.begin(), frame.begin() + static_cast<ptrdiff_t>(cut));
        ASSERT_EQ(KW_SCREEN_ERR_BAD_UNIT, Decode(decoder, shorter, dib)) << "cut at " << cut;
        ASSERT_EQ(before, dib.bytes) << "cut at " << cut;
    }
    struct Patch
    {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // The first tile's head is at 10: x, y (u16), w-1, h-1, mode.
    const Patch patches[] = {
        {"version", 0, {2}},
        {"width", 2, {199, 0}},
        {"tile count beyond the bytes", 6, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"tile past the right edge", 10, {150, 0}},
        {"tile past the bottom", 12, {100, 0}},
        {"unknown mode", 16, {9}},
    };
    for (const Patch& p : patches) {
        std::vector<uint8_t> bad = frame;
        // Overwrites in place, so the frame keeps its length and only the named field is wrong.
        // Width 199 disagrees with the Dib's 200; a tile 64 wide moved to x = 150 would end at
        // 214, and one 64 high at y = 100 would end at 164 of 130 rows.
        std::memcpy(bad.data() + p.at, p.bytes.data(), p.bytes.size());
        EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, Decode(decoder, bad, dib)) << p.name;
        EXPECT_EQ(before, dib.bytes) << p.name;
    }
    // Extra bytes in the deflate stream's place: the stream must hold exactly the tiles' data.
    std::vector<uint8_t> longer = frame;
    // This byte comes after the stream's stated length, so the frame is still accepted. It also
    // shows that the decoder works after all the refusals above.
    longer.push_back(0);
    EXPECT_EQ(KW_SCREEN_OK, Decode(decoder, longer, dib));
    EXPECT_EQ("", Differs(picture, dib));
}

TEST(ScreenCodecTest, HandMadeTilesOutOfBoundsAreRefused)
{
    // version, flags, width 8, height 8, one tile at (0,0) 8x8 of the given mode and data, then the deflate part.
    auto frame = [](uint8_t aMode, std::vector<uint8_t> aData, std::vector<uint8_t> aBody) {
        // Numbers are little-endian, and the tile's width and height are stored less one, so 7, 7
        // means 8x8.
        std::vector<uint8_t> f = {1, 1, 8, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 7, aMode};
        f.insert(f.end(), aData.begin(), aData.end());
        // A raw deflate stream, as the coder writes it.
        std::vector<uint8_t> deflated(64 + aBody.size() * 2);
        z_stream z{};
        // Negative window bits make zlib write a raw stream without its header and checksum.
        deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = aBody.data();
        z.avail_in = static_cast<uInt>(aBody.size());
        z.next_out = deflated.data();
        z.avail_out = static_cast<uInt>(deflated.size());
        deflate(&z, Z_FINISH);
        const size_t n = deflated.size() - z.avail_out;
        deflateEnd(&z);
        const uint32_t length = static_cast<uint32_t>(n);
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<uint8_t>(length >> (8 * i)));
        f.insert(f.end(), deflated.begin(), deflated.begin() + static_cast<ptrdiff_t>(n));
        return f;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> frame;
        int result;
    };
    const std::vector<uint8_t> sixteen(32, 0x11); // 8 rows of 4 bytes at 4 bits
    // In mode 1 a 16-bit count is followed by runs of three colour bytes and a 16-bit length: 32 +
    // 32 covers the 64 pixels, 32 + 31 does not. In mode 2 a count byte is followed by three bytes
    // a colour. Three colours take 2 bits a pixel, so 8 rows of 2 bytes need 16 in the body; index
    // 3, past the palette, is still accepted. Mode 3 needs exactly 8 * 8 * 3 = 192 bytes.
    const Case cases[] = {
        {"runs covering the tile", frame(1, {2, 0, 1, 2, 3, 32, 0, 4, 5, 6, 32, 0}, {}), KW_SCREEN_OK},
        {"runs short of the tile", frame(1, {2, 0, 1, 2, 3, 32, 0, 4, 5, 6, 31, 0}, {}), KW_SCREEN_ERR_BAD_UNIT},
        {"runs past the tile", frame(1, {1, 0, 1, 2, 3, 0xFF, 0xFF}, {}), KW_SCREEN_ERR_BAD_UNIT},
        {"no runs", frame(1, {0, 0}, {}), KW_SCREEN_ERR_BAD_UNIT},
        {"more runs than bytes", frame(1, {0xFF, 0xFF, 1, 2, 3, 64, 0}, {}), KW_SCREEN_ERR_BAD_UNIT},
        {"palette of one", frame(2, {1, 1, 2, 3}, std::vector<uint8_t>(8)), KW_SCREEN_ERR_BAD_UNIT},
        {"palette of seventeen", frame(2, std::vector<uint8_t>(1 + 51, 17), sixteen), KW_SCREEN_ERR_BAD_UNIT},
        {"palette of three, index 3", frame(2, {3, 1, 1, 1, 2, 2, 2, 3, 3, 3}, std::vector<uint8_t>(16, 0xFF)),
         KW_SCREEN_OK},
        {"palette data short", frame(2, {3, 1, 1, 1, 2, 2, 2, 3, 3, 3}, std::vector<uint8_t>(15, 0)),
         KW_SCREEN_ERR_BAD_UNIT},
        {"predicted data long", frame(3, {}, std::vector<uint8_t>(8 * 8 * 3 + 1)), KW_SCREEN_ERR_BAD_UNIT},
        {"predicted data exact", frame(3, {}, std::vector<uint8_t>(8 * 8 * 3)), KW_SCREEN_OK},
    };
    CKwScreenDecoder decoder;
    for (const Case& c : cases) {
        Dib dib(8, 8);
        std::memset(dib.bytes.data(), 0x77, dib.bytes.size());
        const std::vector<uint8_t> before = dib.bytes;
        EXPECT_EQ(c.result, Decode(decoder, c.frame, dib)) << c.name;
        // An accepted case may change the pixels, and what it writes is not checked here; only
        // refusals are compared with the filled Dib.
        if (c.result != KW_SCREEN_OK) {
            EXPECT_EQ(before, dib.bytes) << c.name;
        }
    }
}

TEST(ScreenCodecTest, RandomlyDamagedFramesNeverReachOutsideThePicture)
{
    std::mt19937 random(99);
    Picture picture(150, 90);
    Fill(picture, Kind::Mixed, random);
    CKwScreenEncoder encoder;
    CKwScreenDecoder decoder;
    const std::vector<uint8_t> frame = Encode(encoder, picture, {{0, 0, 150, 90}}, true);
    Dib dib(150, 90);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bad = frame;
        const int flips = 1 + static_cast<int>(random() % 4);
        // Up to four single bits are flipped; two flips may hit the same bit and cancel out.
        for (int k = 0; k < flips; ++k)
            bad[random() % bad.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        const int rv = Decode(decoder, bad, dib);
        // Either result is allowed, but no other code. The Dib is not compared, since accepted
        // frames write into it from round to round.
        ASSERT_TRUE(rv == KW_SCREEN_OK || rv == KW_SCREEN_ERR_BAD_UNIT);
        refused += rv != KW_SCREEN_OK;
    }
    // Flips in the tiles' heads are refused; in the deflate data they may decode to other pixels (the session
    // carries the frame intact, so it has no check of its own).
    EXPECT_GT(refused, 100);
}

} // namespace
