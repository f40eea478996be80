// The capture filters in every form of their row routines.
#include <gtest/gtest.h>

#include <memory>

#include "VDBrightContFilter.h"
#include "VDFilterTestFrames.h"
#include "VDHueSatFilter.h"
#include "VDNoiseFilter.h"
#include "VDSharpenFilter.h"
#include "ZrTestLogCapture.h"

namespace {

// The formula the tests hold the filter to: contrast is in sixteenths, so 16 leaves a byte as it
// is, and brightness is added afterwards. Byte 100 with brightness -30 and contrast 20 gives (2000
// >> 4) - 30 = 95. The clamp comes last, so 200 at contrast 32 goes to 400 and then to 255.
uint8_t ExpectedBright(int aByte, int aBrightness, int aContrast)
{
    int v = ((aByte * aContrast) >> 4) + aBrightness;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

TEST(VDBrightContFilterTest, XrgbFramesFollowTheFormulaInEveryForm)
{
    struct Case
    {
        // The pairs cover shifts and scalings alone and together, including ones that push results
        // past either end of the byte range.
        int brightness, contrast;
    } cases[] = {{10, 16}, {255, 16}, {0, 32}, {0, 0}, {-40, 0}, {-30, 20}, {100, 3}, {-255, 32}};
    for (const VDTestForm& form : kVDTestForms) {
        VDTestUseForm use(form);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.name) + " b=" + std::to_string(c.brightness) +
                         " c=" + std::to_string(c.contrast));
            VDTestFrame frame(13, 3); // 13: a vector body and a tail
            frame.FillScene(7);
            // The filter works in place, so the expected values have to be computed from this
            // copy.
            VDTestFrame before(frame);
            VDBrightContFilter filter;
            ASSERT_TRUE(filter.Configure(frame.Layout()));
            VDBrightContParams p{c.brightness, c.contrast};
            ASSERT_TRUE(filter.SetParams(&p));
            ZrPixmap* px = &frame.px;
            filter.Process(&px, false);
            EXPECT_EQ(px, &frame.px);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 13; ++x)
                    for (int b = 0; b < 4; ++b) {
                        int in = before.At(x, y)[b];
                        // Only the packed forms treat the fourth byte like the colour bytes.
                        int want = b < 3 || form.packed ? ExpectedBright(in, c.brightness, c.contrast) : 0;
                        ASSERT_EQ(frame.At(x, y)[b], want) << "x=" << x << " y=" << y << " byte " << b;
                    }
            // Byte 52 is the first one after the 13 pixels of row 0.
            EXPECT_EQ(frame.bytes[13 * 4], 0xEE) << "the row's padding was written";
        }
    }
}

TEST(VDBrightContFilterTest, NeutralRecordOrNoConfigureLeavesTheFrame)
{
    VDTestFrame frame(8, 2);
    frame.FillScene(3);
    VDTestFrame before(frame);
    VDBrightContFilter neutral;
    ASSERT_TRUE(neutral.Configure(frame.Layout()));
    // A real change is set first, so that the neutral values after it have to switch an active
    // filter off again.
    VDBrightContParams p{10, 16};
    ASSERT_TRUE(neutral.SetParams(&p));
    // Contrast 16 and brightness 0 map each byte to itself.
    p = {0, 16};
    ASSERT_TRUE(neutral.SetParams(&p));
    ZrPixmap* px = &frame.px;
    neutral.Process(&px, false);
    EXPECT_EQ(frame.bytes, before.bytes);

    // Settings alone are not enough: without an accepted Configure, Process must leave the frame
    // as it is.
    VDBrightContFilter unconfigured;
    p = {50, 16};
    ASSERT_TRUE(unconfigured.SetParams(&p));
    unconfigured.Process(&px, false);
    EXPECT_EQ(frame.bytes, before.bytes);

    ZrPixmapLayout other = frame.Layout();
    other.format = ZR_PIXMAP_UYVY;
    // A refused format leaves this filter as inactive as it was before.
    EXPECT_FALSE(unconfigured.Configure(other));
    unconfigured.Process(&px, false);
    EXPECT_EQ(frame.bytes, before.bytes);
}

TEST(VDBrightContFilterTest, TablesServeRgb24AndPlanarFormats)
{
    VDBrightContFilter filter;
    VDBrightContParams p{10, 16};
    ASSERT_TRUE(filter.SetParams(&p));
    // At contrast 16 this table is a shift with a clamp: 245 gives 255, and so does everything
    // above it.
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(filter.TableL()[x], x + 10 > 255 ? 255 : x + 10) << x;
    p = {0, 32};
    ASSERT_TRUE(filter.SetParams(&p));
    // Doubling around the video range's black (16) and the chroma's centre (128).
    EXPECT_EQ(filter.TableY()[16], 16);
    // (100 - 16) * 2 + 16 = 184.
    EXPECT_EQ(filter.TableY()[100], 184);
    EXPECT_EQ(filter.TableC()[128], 128);
    // (100 - 128) * 2 + 128 = 72; for 250 the same sum gives 372, which is clamped to 255.
    EXPECT_EQ(filter.TableC()[100], 72);
    EXPECT_EQ(filter.TableC()[250], 255);

    // A 4:2:0 frame: the luma plane through Y, both chroma planes through C at half size.
    const int w = 8, h = 4;
    // Each chroma plane is 4 by 2 bytes plus one guard byte, which the next line marks with 7.
    std::vector<uint8_t> y(w * h, 100), cb(w / 2 * h / 2 + 1, 100), cr(w / 2 * h / 2 + 1, 250);
    cb.back() = cr.back() = 7;
    ZrPixmap px{};
    px.width = w;
    px.height = h;
    px.pitch = w;
    px.format = ZR_PIXMAP_YUV420;
    px.data = y.data();
    px.data2 = cb.data();
    px.pitch2 = w / 2;
    px.data3 = cr.data();
    px.pitch3 = w / 2;
    ZrPixmapLayout l{};
    l.width = w;
    l.height = h;
    l.format = ZR_PIXMAP_YUV420;
    ASSERT_TRUE(filter.Configure(l));
    ZrPixmap* frame = &px;
    filter.Process(&frame, false);
    EXPECT_EQ(y, std::vector<uint8_t>(w * h, 184));
    EXPECT_EQ(cb[0], 72);
    // The last byte of the plane, so the whole half-size plane was covered and not just its start.
    EXPECT_EQ(cr[w / 2 * h / 2 - 1], 255);
    EXPECT_EQ(cb.back(), 7) << "past the chroma plane";

    // One pixel of three bytes, one byte of row padding and a guard byte. Contrast 32 is still
    // set, so 0, 100 and 200 become 0, 200 and 255, while 50 and 0xEE must survive.
    std::vector<uint8_t> rgb = {0, 100, 200, 50, 0xEE};
    // Clears the chroma pointers left from the planar frame. The variable frame still points to
    // px, so it sees the new contents.
    px = {};
    px.width = 1;
    px.height = 1;
    px.pitch = 4;
    px.format = ZR_PIXMAP_RGB888;
    px.data = rgb.data();
    l.format = ZR_PIXMAP_RGB888;
    ASSERT_TRUE(filter.Configure(l));
    filter.Process(&frame, false);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 200, 255, 50, 0xEE}));
}

TEST(VDBrightContFilterTest, BadFramesAreRefusedWithTheLogLine)
{
    ZrTestLogCapture log;
    VDTestFrame frame(4, 2);
    frame.FillScene(1);
    VDTestFrame before(frame);
    ZrPixmap bad = frame.px;
    // Three bad inputs follow: a zero pitch, a negative width and a null pixmap. Each must log one
    // line and write nothing.
    bad.pitch = 0;
    BrightCont_Process_32(&bad, 10, 16);
    bad = frame.px;
    bad.width = -1;
    BrightCont_Process_32(&bad, 10, 16);
    BrightCont_Process_32(nullptr, 10, 16);
    EXPECT_EQ(frame.bytes, before.bytes);
    EXPECT_EQ(log.Count("BrightCont_Process_32: input parameter error"), 3u);
    // The message carries the rejected values, which singles out the negative-width call; the
    // pitch is 4 * 4 + 8 = 24.
    EXPECT_EQ(log.Count(", w:-1, h:2, pitch:" + std::to_string(frame.pitch)), 1u);
}

TEST(VDHueSatFilterTest, HueSaturationAndLightnessTable)
{
    // Colours are written as 0xRRGGBB. For the grey rows, 0x2080F0 has maximum 240 and minimum 32,
    // so (240 + 32) / 2 = 136, which is 0x88.
    struct Case
    {
        VDHueSatParams params;
        uint32_t in, out;
    } cases[] = {
        {{180, 0, 0}, 0xFF0000, 0x00FFFD}, // pure red half-way round the wheel
        {{-180, 0, 0}, 0xFF0000, 0x00FFFD}, {{0, -100, 0}, 0x2080F0, 0x888888}, // grey at (max + min) / 2
        {{0, -100, 0}, 0x010203, 0x020202}, {{0, 0, 100}, 0x123456, 0xFFFFFF},  {{0, 0, -100}, 0x123456, 0x000000},
        {{0, 0, 100}, 0x000000, 0xFFFFFF},  {{45, 0, 0}, 0x808080, 0x808080}, // no chroma, no hue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.params.hue << "/" << c.params.saturation << "/" << c.params.lightness
                                          << " on " << std::hex << c.in);
        VDHueSatFilter filter;
        // The fourth byte starts as 0x77 and is expected to be 0 afterwards, because c.out has
        // nothing in its top byte.
        VDTestFrame frame(3, 2, c.in | 0x77000000u);
        // Returns false here, yet the frame is processed once SetParams has been called; the other
        // tests of this filter do without Configure.
        EXPECT_FALSE(filter.Configure(frame.Layout()));
        ASSERT_TRUE(filter.SetParams(&c.params));
        ZrPixmap* px = &frame.px;
        filter.Process(&px, false);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                ASSERT_EQ(frame.Get(x, y), c.out) << x << "," << y;
    }
}

TEST(VDHueSatFilterTest, AllZeroDisablesAndKeepsTheFrame)
{
    VDHueSatFilter filter;
    VDTestFrame frame(5, 5);
    frame.FillScene(9);
    VDTestFrame before(frame);
    // Non-zero settings go first, so that the zeros after them have something to switch off.
    VDHueSatParams p{30, 10, 0};
    ASSERT_TRUE(filter.SetParams(&p));
    p = {0, 0, 0};
    ASSERT_TRUE(filter.SetParams(&p));
    ZrPixmap* px = &frame.px;
    filter.Process(&px, false);
    EXPECT_EQ(frame.bytes, before.bytes);
    const VDHueSatParams* now = static_cast<const VDHueSatParams*>(filter.GetParams());
    EXPECT_EQ(now->hue, 0);
}

TEST(VDHueSatFilterTest, EveryFormGivesThePlainBytes)
{
    // Every mix of these levels (ties between the channels included), every chroma with two positions on the wheel,
    // then a scene; 27 wide leaves a tail.
    const uint8_t levels[] = {0, 1, 2, 3, 17, 63, 64, 100, 127, 128, 129, 170, 191, 200, 238, 253, 254, 255};
    std::vector<uint32_t> colours;
    for (uint8_t r : levels)
        for (uint8_t g : levels)
            for (uint8_t b : levels)
                colours.push_back(0x5A000000u | b | (g << 8) | (r << 16));
    // Both colours have a chroma of exactly c. The first has maximum c and minimum 0; the second
    // has maximum 255 and minimum 255 - c, with green in between.
    for (uint32_t c = 0; c < 256; ++c) {
        colours.push_back((c << 16) | ((c / 3) << 8));
        colours.push_back(0xFF0000u | ((255 - c + c * 5 / 7) << 8) | (255 - c));
    }
    constexpr int32_t kWidth = 27;
    // Rounds up to whole rows: 18 * 18 * 18 mixes and 512 chroma colours make 6344, which needs
    // 235 rows of 27.
    const auto mixRows = static_cast<int32_t>((colours.size() + kWidth - 1) / kWidth);
    VDTestFrame source(kWidth, mixRows + 40);
    // Filled before the colours are set, so the scene stays in the 40 extra rows and in the one
    // pixel left over in the last mix row.
    source.FillScene(5);
    for (size_t i = 0; i < colours.size(); ++i)
        source.Set(static_cast<int32_t>(i % kWidth), static_cast<int32_t>(i / kWidth), colours[i]);
    // Includes both ends of each range, single steps next to zero, and combinations of the three
    // settings.
    const VDHueSatParams settings[] = {{180, 0, 0},    {-180, 100, 0},   {1, -100, 100}, {-1, 37, -100},
                                       {90, 100, 100}, {-97, -63, 51},   {45, 0, -1},    {0, 0, 1},
                                       {179, -1, 0},   {-45, 100, -100}, {121, 50, 99},  {0, 100, 0}};
    for (const VDHueSatParams& p : settings) {
        VDTestFrame plain(source);
        {
            // The inner scope ends the forced plain form before the loop below selects others.
            VDTestUseForm use(0);
            VDHueSatFilter filter;
            ASSERT_TRUE(filter.SetParams(&p));
            ZrPixmap* px = &plain.px;
            filter.Process(&px, false);
        }
        for (const VDTestForm& form : kVDTestForms) {
            SCOPED_TRACE(::testing::Message()
                         << form.name << " " << p.hue << "/" << p.saturation << "/" << p.lightness);
            VDTestUseForm use(form);
            VDTestFrame frame(source);
            VDHueSatFilter filter;
            ASSERT_TRUE(filter.SetParams(&p));
            ZrPixmap* px = &frame.px;
            filter.Process(&px, false);
            // Compared pixel by pixel first, so that a failure names the position and the source
            // colour.
            for (int32_t y = 0; y < frame.height; ++y)
                for (int32_t x = 0; x < frame.width; ++x)
                    ASSERT_EQ(frame.Get(x, y), plain.Get(x, y))
                        << "at " << x << "," << y << " from " << std::hex << source.Get(x, y);
            EXPECT_EQ(frame.bytes, plain.bytes) << "the padding beyond the rows is kept";
        }
    }
}

TEST(VDSharpenFilterTest, FlatFrameKeepsTheInteriorAndLowersTheBorderInEveryForm)
{
    for (const VDTestForm& form : kVDTestForms) {
        VDTestUseForm use(form);
        for (uint32_t level : {0x00646464u, 0x00000000u}) {
            SCOPED_TRACE(std::string(form.name) + (level ? " grey" : " black"));
            VDTestFrame frame(11, 6, level | 0x55000000u);
            VDSharpenFilter filter;
            ASSERT_TRUE(filter.Configure(frame.Layout()));
            int32_t strength = 64;
            ASSERT_TRUE(filter.SetParams(&strength));
            ZrPixmap* px = &frame.px;
            filter.Process(&px, false);
            // This filter does not write in place: it points px at another pixmap, so the rows are
            // read below through px and its own pitch.
            ASSERT_NE(px, &frame.px);
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 11; ++x) {
                    bool border = x == 0 || y == 0 || x == 10 || y == 5;
                    // At full strength a border pixel of 0x64 comes out one lower, at 0x63, while
                    // black stays 0 instead of wrapping to 255. The fourth byte, 0x55 on input, is
                    // expected to be 0.
                    uint32_t want = border && level != 0 ? 0x00636363u : level;
                    uint32_t got;
                    std::memcpy(&got, px->data + y * px->pitch + 4 * x, 4);
                    ASSERT_EQ(got, want) << x << "," << y;
                }
        }
    }
}

TEST(VDSharpenFilterTest, PackedFormsUseTheStrengthRoundedToFour)
{
    // Filters the same scene with one feature word and one strength, and returns the pixels
    // without padding.
    auto run = [](uint32_t aFeatures, int32_t aStrength) {
        VDTestUseForm use(aFeatures);
        VDTestFrame frame(17, 7);
        frame.FillScene(5);
        VDSharpenFilter filter;
        EXPECT_TRUE(filter.Configure(frame.Layout()));
        EXPECT_TRUE(filter.SetParams(&aStrength));
        ZrPixmap* px = &frame.px;
        filter.Process(&px, false);
        std::vector<uint8_t> out;
        // Copied out before the lambda returns, while the filter that supplied px is still alive.
        for (int32_t y = 0; y < px->height; ++y)
            out.insert(out.end(), px->data + y * px->pitch, px->data + y * px->pitch + 4 * px->width);
        return out;
    };
    for (int32_t s : {5, 7, 33, 64}) {
        SCOPED_TRACE(s);
        // Clearing the low two bits rounds down to a multiple of four: 5 and 7 become 4, 33
        // becomes 32, and 64 stays.
        std::vector<uint8_t> plain = run(0, s), plainRounded = run(0, s & ~3);
        for (const VDTestForm& form : kVDTestForms) {
            if (!form.packed)
                continue;
            std::vector<uint8_t> packed = run(form.features, s);
            // Interior from the rounded strength; the outer ring is the plain code's with the full strength.
            for (int32_t y = 0; y < 7; ++y)
                for (int32_t x = 0; x < 17; ++x)
                    for (int b = 0; b < 4; ++b) {
                        // The rows in these vectors are packed, so the stride is 17 pixels and not
                        // the frame's pitch.
                        size_t i = (static_cast<size_t>(y) * 17 + x) * 4 + b;
                        bool border = x == 0 || y == 0 || x == 16 || y == 6;
                        ASSERT_EQ(packed[i], border ? plain[i] : plainRounded[i])
                            << form.name << " " << x << "," << y << " byte " << b;
                    }
        }
    }
}

TEST(VDSharpenFilterTest, StrengthZeroOutOfRangeAndSmallFramesPassUntouched)
{
    VDTestFrame frame(6, 6);
    frame.FillScene(2);
    VDTestFrame before(frame);
    VDSharpenFilter filter;
    ASSERT_TRUE(filter.Configure(frame.Layout()));
    for (int32_t bad : {-1, 65}) {
        EXPECT_FALSE(filter.SetParams(&bad));
        // A refused strength must not be stored; the value stays at its initial 0.
        EXPECT_EQ(*static_cast<const int32_t*>(filter.GetParams()), 0);
    }
    ZrPixmap* px = &frame.px;
    filter.Process(&px, false);
    // At strength 0 the input pixmap itself is handed on, with no copy made.
    EXPECT_EQ(px, &frame.px);
    EXPECT_EQ(frame.bytes, before.bytes);

    // Two columns are both border, so there is no interior to sharpen, and the frame passes
    // through despite a valid strength.
    VDTestFrame tiny(2, 6);
    VDSharpenFilter small;
    ASSERT_TRUE(small.Configure(tiny.Layout()));
    int32_t s = 8;
    ASSERT_TRUE(small.SetParams(&s));
    px = &tiny.px;
    small.Process(&px, false);
    EXPECT_EQ(px, &tiny.px);
}

TEST(VDNoiseFilterTest, DiscontinuityPassesTwoFramesAndRestartsTheHistory)
{
    VDTestFrame frame(8, 2);
    VDNoiseFilter filter;
    int32_t threshold = 10;
    ASSERT_TRUE(filter.SetParams(&threshold));
    ASSERT_TRUE(filter.Configure(frame.Layout()));
    // Puts one value into row 0, runs the filter and reads back one byte of pixel 3. The history
    // lives in the filter, so the order of the calls below matters.
    auto feed = [&](uint8_t aValue, bool aDiscontinuity) {
        for (int32_t x = 0; x < 8; ++x)
            frame.Set(x, 0, aValue * 0x01010101u);
        ZrPixmap* px = &frame.px;
        filter.Process(&px, aDiscontinuity);
        return frame.At(3, 0)[1];
    };
    // The first frame meets an empty history: every byte differs by more than the threshold and stays.
    EXPECT_EQ(feed(100, false), 100);
    // The difference of 4 is within 10 / 2 + 1 = 6, so the byte is pulled towards the history:
    // (104 + 3 * 100 + 2) / 4 = 101.
    EXPECT_EQ(feed(104, false), 101); // (c + 3h + 2) / 4 within T / 2 + 1
    EXPECT_EQ(feed(104, true), 104); // a discontinuity passes
    EXPECT_EQ(feed(104, false), 104); // the next frame too, and clears the history
    EXPECT_EQ(feed(101, false), 101); // above the threshold against the cleared history
    // (103 + 3 * 101 + 2) / 4 = 102, which shows that the previous call stored 101 as the new
    // history.
    EXPECT_EQ(feed(103, false), 102); // filtered again against 101
}

TEST(VDNoiseFilterTest, RangeAndUnsupportedFormat)
{
    VDNoiseFilter filter;
    for (int32_t bad : {-1, 65})
        EXPECT_FALSE(filter.SetParams(&bad));
    int32_t mn, mx, def;
    EXPECT_TRUE(filter.GetParamRange(&mn, &mx, &def));
    EXPECT_EQ(mx, 64);
    VDTestFrame frame(4, 4);
    ZrPixmapLayout l = frame.Layout();
    l.format = ZR_PIXMAP_YUV420;
    EXPECT_FALSE(filter.Configure(l));
    int32_t t = 20;
    // A valid threshold is set on purpose, so that the refused format is what keeps the frame
    // unchanged.
    ASSERT_TRUE(filter.SetParams(&t));
    frame.FillScene(4);
    VDTestFrame before(frame);
    ZrPixmap* px = &frame.px;
    filter.Process(&px, false);
    EXPECT_EQ(frame.bytes, before.bytes);
    // A state made for XRGB follows a new geometry.
    ASSERT_TRUE(filter.Configure(frame.Layout()));
    l = frame.Layout();
    // The width halves while the pitch stays, and the second Configure on the same filter has to
    // accept it.
    l.width = 2;
    EXPECT_TRUE(filter.Configure(l));
}
