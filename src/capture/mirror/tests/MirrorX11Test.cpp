// The capture over a real X server (Xvfb at 24 and 16 bits): a test client's window drawn, moved and partly
// redrawn; the delivered regions, the frame buffer against the server's own root image, the screen record.
#include <gtest/gtest.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestXvfb.h"
#include "KwUserScreenSource.h"
#include "MirrorDriverImplement.h"
#include "MirrorTestSink.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A plain X client of its own: one window it fills and moves.
class CKwTestXClient
{
public:
    bool Open(const std::string& aDisplay)
    {
        m_Connection = xcb_connect(aDisplay.c_str(), nullptr);
        if (xcb_connection_has_error(m_Connection))
            return false;
        m_Screen = xcb_setup_roots_iterator(xcb_get_setup(m_Connection)).data;
        m_Window = xcb_generate_id(m_Connection);
        const uint32_t values[] = {m_Screen->black_pixel, 1};
        xcb_create_window(m_Connection, XCB_COPY_FROM_PARENT, m_Window, m_Screen->root, 20, 30, 64, 48, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_Screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        m_Gc = xcb_generate_id(m_Connection);
        xcb_create_gc(m_Connection, m_Gc, m_Window, 0, nullptr);
        xcb_map_window(m_Connection, m_Window);
        Sync();
        return true;
    }
    ~CKwTestXClient()
    {
        if (m_Connection != nullptr)
            xcb_disconnect(m_Connection);
    }
    // A colour of the screen's visual from 8-bit channels.
    uint32_t Pixel(int aRed, int aGreen, int aBlue)
    {
        xcb_alloc_color_reply_t* reply = xcb_alloc_color_reply(
            m_Connection,
            xcb_alloc_color(m_Connection, m_Screen->default_colormap, static_cast<uint16_t>(aRed * 257),
                            static_cast<uint16_t>(aGreen * 257), static_cast<uint16_t>(aBlue * 257)),
            nullptr);
        const uint32_t pixel = reply != nullptr ? reply->pixel : 0;
        free(reply);
        return pixel;
    }
    void Fill(uint32_t aPixel, int aX, int aY, int aW, int aH)
    {
        xcb_change_gc(m_Connection, m_Gc, XCB_GC_FOREGROUND, &aPixel);
        const xcb_rectangle_t r{static_cast<int16_t>(aX), static_cast<int16_t>(aY), static_cast<uint16_t>(aW),
                                static_cast<uint16_t>(aH)};
        xcb_poly_fill_rectangle(m_Connection, m_Window, m_Gc, 1, &r);
        Sync();
    }
    void Move(int aX, int aY)
    {
        const uint32_t values[] = {static_cast<uint32_t>(aX), static_cast<uint32_t>(aY)};
        xcb_configure_window(m_Connection, m_Window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        Sync();
    }
    void Sync() { free(xcb_get_input_focus_reply(m_Connection, xcb_get_input_focus(m_Connection), nullptr)); }
    // The cursor font's cross on the window: the pointer over it shows another cursor.
    void CrossCursor()
    {
        const xcb_font_t font = xcb_generate_id(m_Connection);
        xcb_open_font(m_Connection, font, 6, "cursor");
        const xcb_cursor_t cursor = xcb_generate_id(m_Connection);
        xcb_create_glyph_cursor(m_Connection, cursor, font, font, 30, 31, 0, 0, 0, 65535, 65535, 65535);
        xcb_change_window_attributes(m_Connection, m_Window, XCB_CW_CURSOR, &cursor);
        Sync();
    }
    void Pointer(int aX, int aY)
    {
        xcb_warp_pointer(m_Connection, XCB_NONE, m_Screen->root, 0, 0, 0, 0, static_cast<int16_t>(aX),
                         static_cast<int16_t>(aY));
        Sync();
    }
    // The screen made smaller, as a display settings change would: the output off, then the new size.
    bool Resize(int aWidth, int aHeight)
    {
        free(xcb_randr_query_version_reply(m_Connection, xcb_randr_query_version(m_Connection, 1, 5), nullptr));
        xcb_randr_get_screen_resources_current_reply_t* res = xcb_randr_get_screen_resources_current_reply(
            m_Connection, xcb_randr_get_screen_resources_current(m_Connection, m_Screen->root), nullptr);
        if (res == nullptr)
            return false;
        const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(res);
        for (int i = 0; i < xcb_randr_get_screen_resources_current_crtcs_length(res); ++i) {
            free(xcb_randr_set_crtc_config_reply(m_Connection,
                                                 xcb_randr_set_crtc_config(m_Connection, crtcs[i], XCB_CURRENT_TIME,
                                                                           res->config_timestamp, 0, 0, XCB_NONE,
                                                                           XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
                                                 nullptr));
        }
        free(res);
        xcb_generic_error_t* error = xcb_request_check(
            m_Connection, xcb_randr_set_screen_size_checked(m_Connection, m_Screen->root, static_cast<uint16_t>(aWidth),
                                                            static_cast<uint16_t>(aHeight), 50, 40));
        free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* m_Connection = nullptr;
    xcb_screen_t* m_Screen = nullptr;
    xcb_window_t m_Window = 0;
    xcb_gcontext_t m_Gc = 0;
};

class MirrorX11Test : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xwd", "convert"}) {
            KW_TEST_REQUIRE_TOOL(tool);
        }
        m_Dir = KwTestMakeTempDir("kwmirror");
        KwPlatformClockSetManual(true);
    }
    void TearDown() override
    {
        if (m_Driver != nullptr) {
            m_Driver->UnSink(&m_Sink);
            m_Driver->Destroy();
        }
        KwPlatformClockSetManual(false);
        if (!m_Dir.empty())
            KwTestRemoveTree(m_Dir);
    }
    // The root's pixels as the server gives them to xwd, read by ImageMagick as 8-bit RGB.
    std::vector<unsigned char> RootImage()
    {
        const std::string out = m_Dir + "/root.rgb";
        KwTestCommandResult r = m_Xvfb.Run({"sh", "-c", "xwd -root -silent | convert xwd:- -depth 8 rgb:" + out});
        EXPECT_EQ(r.status, 0) << r.output;
        std::ifstream in(out, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    // Xvfb at the case's depth, used by the process, and a client of its own on it.
    void StartServer(CKwTestXClient& aClient)
    {
        ASSERT_TRUE(m_Xvfb.Start(kWidth, kHeight, GetParam())) << "Xvfb did not start";
        m_Xvfb.Use(true);
        ASSERT_TRUE(aClient.Open(m_Xvfb.Display()));
    }
    // The capture with the test's sink, once its first round is delivered.
    void StartCapture()
    {
        ASSERT_STREQ(KwPlatformScreen()->m_Name, "x11");
        m_Driver = CMirrorDriverImplement::Instance();
        ASSERT_NE(m_Driver, nullptr);
        ASSERT_EQ(m_Driver->SetSink(&m_Sink), 0);
        ASSERT_TRUE(m_Sink.AdvanceUntil([&] { return m_Sink.Updates() > 0; }));
    }

    CKwTestXvfb m_Xvfb;
    std::string m_Dir;
    IMirrorDriver* m_Driver = nullptr;
    CKwTestMirrorSink m_Sink;
};

} // namespace

TEST_P(MirrorX11Test, MovedAndRedrawnWindowIsCapturedAsTheServerShowsIt)
{
    const int depth = GetParam();
    CKwTestXClient client;
    ASSERT_NO_FATAL_FAILURE(StartServer(client));
    const uint32_t red = client.Pixel(200, 40, 40);
    const uint32_t blue = client.Pixel(30, 60, 220);
    client.Fill(red, 0, 0, 64, 48);
    // The pointer rests over the root, away from the window; the capture draws it, the server's image has none.
    client.Pointer(300, 16);

    ASSERT_NO_FATAL_FAILURE(StartCapture());

    const MirrorScreenInfo info = m_Sink.Info();
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_EQ(info.trueColour, 1);
    EXPECT_EQ(info.bigEndian, 0);
    if (depth == 24) {
        EXPECT_EQ(info.bitsPerPixel, 32);
        EXPECT_EQ(info.depth, 32);
        EXPECT_EQ(info.redMax, 255);
        EXPECT_EQ(info.greenMax, 255);
        EXPECT_EQ(info.blueMax, 255);
        EXPECT_EQ(info.redShift, 16);
        EXPECT_EQ(info.greenShift, 8);
        EXPECT_EQ(info.blueShift, 0);
    } else {
        EXPECT_EQ(info.bitsPerPixel, 16);
        EXPECT_EQ(info.redMax, 31);
        EXPECT_EQ(info.greenMax, 63);
        EXPECT_EQ(info.blueMax, 31);
        EXPECT_EQ(info.redShift, 11);
        EXPECT_EQ(info.greenShift, 5);
        EXPECT_EQ(info.blueShift, 0);
    }

    m_Sink.Forget();
    client.Move(220, 160);
    client.Fill(red, 0, 0, 64, 48);
    client.Fill(blue, 8, 8, 16, 12);
    const RECT before{20, 30, 84, 78};
    const RECT after{220, 160, 284, 208};
    // The server's pixel values at (x, y) of the frame buffer; the fills come in rounds of their own.
    const int bytes = depth == 24 ? 4 : 2;
    auto frameAt = [&](int aX, int aY) {
        uint32_t value = 0;
        std::memcpy(&value, m_Sink.Buffer() + (aY * kWidth + aX) * bytes, bytes);
        return value;
    };
    // The server has drawn everything (each request was synced): its own image is what the frame must come to.
    const std::vector<unsigned char> root = RootImage();
    ASSERT_EQ(root.size(), static_cast<size_t>(kWidth * kHeight * 3));
    std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * kHeight);
    CKwScreenCursor shown;
    ASSERT_TRUE(KwPlatformScreen()->m_CursorImage(shown));
    const RECT pointer{300 - shown.m_Hotspot.x, 16 - shown.m_Hotspot.y, 300 - shown.m_Hotspot.x + 32,
                       16 - shown.m_Hotspot.y + 32};
    auto differing = [&] {
        const BYTE* frame = m_Sink.Buffer();
        int n = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            int r, g, b;
            if (depth == 24) {
                b = frame[i * 4];
                g = frame[i * 4 + 1];
                r = frame[i * 4 + 2];
            } else {
                const int p = frame[i * 2] | (frame[i * 2 + 1] << 8);
                // Widened as ImageMagick widens: the high bits repeated into the low ones.
                r = ((p >> 11) & 31) << 3 | ((p >> 13) & 7);
                g = ((p >> 5) & 63) << 2 | ((p >> 9) & 3);
                b = (p & 31) << 3 | ((p >> 2) & 7);
            }
            picture[i] = static_cast<uint32_t>(r << 16 | g << 8 | b);
            const int x = i % kWidth, y = i / kWidth;
            const bool underPointer = x >= pointer.left && x < pointer.right && y >= pointer.top && y < pointer.bottom;
            if (!underPointer && (r != root[i * 3] || g != root[i * 3 + 1] || b != root[i * 3 + 2]))
                ++n;
        }
        return n;
    };
    // Waits for the capture's own progress only: the damage of both places delivered and the frame equal to the
    // server's image (a late notice of an earlier drawing no longer passes for the move's).
    ASSERT_NE(m_Sink.Buffer(), nullptr);
    ASSERT_TRUE(m_Sink.AdvanceUntil([&] {
        const CRegion all = m_Sink.AllChanged();
        return RegionCovers(all, before) && RegionCovers(all, after) && frameAt(232, 172) == blue &&
               frameAt(270, 200) == red && differing() == 0;
    }));
    // Nothing but the two places, to the 32-pixel blocks of a check that took in more than the damage (the whole
    // screen after a restart, when the presenter's own start tells the windows of a display change).
    auto blocks = [](const RECT& aRect) {
        return RECT{aRect.left / 32 * 32, aRect.top / 32 * 32, (aRect.right + 31) / 32 * 32,
                    (aRect.bottom + 31) / 32 * 32};
    };
    CRegion places(blocks(before));
    places.AddRect(blocks(after));
    EXPECT_TRUE(m_Sink.AllChanged().Subtract(places).IsEmpty());
    EXPECT_EQ(differing(), 0);
    if (depth == 24) {
        EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/x11-capture.png", kWidth, kHeight, picture));
    }
}

TEST_P(MirrorX11Test, TheServersCursorIsDrawnWhereThePointerIs)
{
    const int depth = GetParam();
    CKwTestXClient client;
    ASSERT_NO_FATAL_FAILURE(StartServer(client));
    const uint32_t red = client.Pixel(200, 40, 40);
    client.Fill(red, 0, 0, 64, 48);
    client.CrossCursor();
    client.Pointer(250, 200);
    ASSERT_NO_FATAL_FAILURE(StartCapture());

    // Over the window the server shows the cross; the change of cursor reaches the capture as a notice.
    m_Sink.Forget();
    client.Pointer(52, 54);
    CKwScreenCursor cross;
    ASSERT_TRUE(KwPlatformScreen()->m_CursorImage(cross));
    ASSERT_GT(cross.m_Width, 0);
    const int bytes = depth == 24 ? 4 : 2;
    auto frameAt = [&](int aX, int aY) {
        uint32_t value = 0;
        std::memcpy(&value, m_Sink.Buffer() + (aY * kWidth + aX) * bytes, bytes);
        return value;
    };
    auto asFrame = [&](DWORD aArgb) -> uint32_t {
        const uint32_t r = (aArgb >> 16) & 255, g = (aArgb >> 8) & 255, b = aArgb & 255;
        if (depth == 24)
            return r << 16 | g << 8 | b;
        return ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255);
    };
    const int left = 52 - cross.m_Hotspot.x, top = 54 - cross.m_Hotspot.y;
    // The picture's opaque pixels, at the pointer less the hotspot; each check counts the ones it found.
    auto opaqueShown = [&](bool aShown) {
        int seen = 0;
        for (int y = 0; y < cross.m_Height && y < 32; ++y) {
            for (int x = 0; x < cross.m_Width && x < 32; ++x) {
                const DWORD p = cross.m_Pixels[static_cast<size_t>(y) * cross.m_Width + x];
                if ((p >> 24) != 255 || left + x < 0 || top + y < 0 || left + x >= kWidth || top + y >= kHeight)
                    continue;
                const uint32_t want = aShown ? asFrame(p) : red;
                if (frameAt(left + x, top + y) != want)
                    return -1;
                ++seen;
            }
        }
        return seen;
    };
    const RECT place{std::max(left, 0), std::max(top, 0), std::min(left + 32, kWidth), std::min(top + 32, kHeight)};
    ASSERT_TRUE(m_Sink.AdvanceUntil(
        [&] { return opaqueShown(true) > 0 && !m_Sink.AllChanged().Intersect(CRegion(place)).IsEmpty(); }));

    // Back over the root: where the cross was, the window's own pixels again.
    m_Sink.Forget();
    client.Pointer(250, 200);
    ASSERT_TRUE(m_Sink.AdvanceUntil(
        [&] { return opaqueShown(false) > 0 && !m_Sink.AllChanged().Intersect(CRegion(place)).IsEmpty(); }));
}

TEST_P(MirrorX11Test, AScreenMadeSmallerRestartsTheCaptureAtItsNewSize)
{
    CKwTestXClient client;
    ASSERT_NO_FATAL_FAILURE(StartServer(client));
    ASSERT_NO_FATAL_FAILURE(StartCapture());
    m_Sink.Forget();
    ASSERT_TRUE(client.Resize(200, 150));
    ASSERT_TRUE(m_Sink.AdvanceUntil([&] {
        const std::vector<std::string> e = m_Sink.Events();
        return std::count(e.begin(), e.end(), "pause 0") == 1 &&
               RegionCovers(m_Sink.AllChanged(), RECT{0, 0, 200, 150});
    }));
    const std::vector<std::string> events = m_Sink.Events();
    const auto restart = std::find(events.begin(), events.end(), "pause 1");
    const std::vector<std::string> want = {"pause 1", "info 200x150", "pause 0", "info 200x150"};
    ASSERT_GE(events.end() - restart, 4);
    EXPECT_EQ(std::vector<std::string>(restart, restart + 4), want);
    EXPECT_EQ(m_Sink.Info().width, 200);
    EXPECT_EQ(m_Sink.Info().height, 150);
    EXPECT_TRUE(m_Sink.AllChanged().Subtract(CRegion(RECT{0, 0, 200, 150})).IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Depths, MirrorX11Test, testing::Values(24, 16));

TEST(MirrorX11RefusalTest, ADisplayWithoutDamageIsRefusedByName)
{
    KW_TEST_REQUIRE_TOOL("Xvfb");
    CKwTestXvfb xvfb;
    ASSERT_TRUE(xvfb.Start(kWidth, kHeight, 24, {"-extension", "DAMAGE"}));
    xvfb.Use(true);
    const KwPlatformScreenSource* source = KwPlatformScreen();
    ASSERT_STREQ(source->m_Name, "x11");
    char why[128] = {};
    EXPECT_FALSE(source->m_Open(why, sizeof(why)));
    EXPECT_NE(std::string(why).find("DAMAGE"), std::string::npos) << why;
}
