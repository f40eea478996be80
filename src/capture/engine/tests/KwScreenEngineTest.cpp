// The presenter and the viewer in one process, over the session double: the presenter's units go through one
// member's session to the other's, whose sink hands them to the viewer. The capture library is the recorder tests'
// double registered under its file name, so every change is reported by the test itself.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FakeMirrorDriver.h"
#include "IVideoEngine.h"
#include "KwScreenCodec.h"
#include "KwTestPump.h"
#include "KwTestSessionBus.h"
#include "KwUserWindows.h"
#include "Region.h"

namespace {

using VidRecorderTestKit::Driver;

constexpr DWORD kPresenter = 0x01000101;
constexpr DWORD kViewer = 0x01000102;

// Both send callbacks end in Send, which records a unit's size and type before asking m_Drop, so a
// unit lost on purpose still counts in m_Sizes. That is what lets tests measure what the presenter
// sent rather than what arrived.
class CShareSink : public IVideoEngineShareSink
{
public:
    explicit CShareSink(CKwTestSessionBus::CMember& aSession) : m_Session(aSession) {}
    int OnSendData1(DWORD aFlag, DWORD aLength, const char* aData) override { return Send(aFlag, aLength, aData); }
    int OnSendData2(DWORD aFlag, DWORD aLength, const char* aData) override { return Send(aFlag, aLength, aData); }
    DWORD OnQueryOption() override { return m_UnitSize; }

    int Send(DWORD aFlag, DWORD aLength, const char* aData)
    {
        m_Sizes.push_back(aLength);
        uint32_t type = 0;
        // The type is the unit's first four bytes, so a unit must be at least that long. It is
        // copied rather than cast because aData carries no promise of alignment.
        std::memcpy(&type, aData, 4);
        m_Types.push_back(type);
        // The index is the unit's zero-based place since m_Sizes was last cleared. An empty m_Drop
        // loses nothing, and a dropped unit is answered with 0, so the presenter gets no hint of
        // the loss.
        if (m_Drop && m_Drop(m_Sizes.size() - 1))
            return 0; // lost on the way
        return m_Session.SendData(CQuenSID(CKwTestSessionBus::kChannelAll), DATA_Priority(1), aFlag, aLength, aData);
    }

    CKwTestSessionBus::CMember& m_Session;
    // The answer to OnQueryOption, set before Begin by the test that varies it.
    DWORD m_UnitSize = 0;
    std::vector<DWORD> m_Sizes;
    std::vector<uint32_t> m_Types;
    std::function<bool(size_t)> m_Drop;
};

// Stands at both ends of the viewer: as session sink it feeds arriving units to InputData, as
// browse sink it records the notices that come out. m_InCall brackets the InputData call, so a
// notice raised synchronously from inside it fails the test.
class CViewerSession : public ISessionClientSink, public IVideoEngineBrowseSink
{
public:
    void OnEnrollConfirm(int, const CQuenSID&, const CQuenSID&, const CQuenSID&) override {}
    void OnDetach(int) override {}
    void OnRosterUpdateIndication(WORD, CUpdateSessRoster*) override {}
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD, CUpdateChannel*) override {}
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD, DWORD aLength,
                       const char* aData) override
    {
        m_InCall = true;
        // Results are collected, not checked here, because a test with a lost unit may well see
        // refusals. The test that expects none goes through the list itself.
        m_Results.push_back(IVideoEngineBrowse::Instance()->InputData(aData, aLength, 1));
        m_InCall = false;
    }
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

    void OnImageRect(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t aBits, int aIsImage) override
    {
        EXPECT_FALSE(m_InCall) << "a notice inside InputData";
        // One notice becomes one string, image flag first and bits last, e.g. "1:0,0,480,272/32",
        // so a whole sequence can be compared in order.
        m_Rects.push_back(std::to_string(aIsImage) + ":" + std::to_string(aLeft) + "," + std::to_string(aTop) + "," +
                          std::to_string(aRight) + "," + std::to_string(aBottom) + "/" + std::to_string(aBits));
    }
    void OnRepaint(int) override
    {
        EXPECT_FALSE(m_InCall) << "a notice inside InputData";
        ++m_Repaints;
    }

    bool m_InCall = false;
    std::vector<int> m_Results;
    std::vector<std::string> m_Rects;
    int m_Repaints = 0;
};

class ScreenEngineTest : public ::testing::Test
{
protected:
    // The first test spells this size out in its expected notices, and other tests use fixed
    // rectangles and points that must lie on the screen; change those together with it.
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 272;

    // The double is registered before PaintRandom, which writes straight into its pixel buffer.
    // The viewer has begun before any test starts sharing, so units pumped from the bus find it
    // ready.
    void SetUp() override
    {
        VidRecorderTestKit::RegisterFakeMirrorDriver(kWidth, kHeight);
        PaintRandom({0, 0, kWidth, kHeight}, 0);
        m_Viewer.m_sink = &m_ViewerSession;
        m_Browse = IVideoEngineBrowse::Instance();
        ASSERT_EQ(0, m_Browse->Begin(nullptr, &m_ViewerSession));
        m_Share = IVideoEngineShare::Instance();
    }
    // Stop comes first so that the sink count shows whether the presenter unregistered itself from
    // the capture. Both engines are released while the double is still registered.
    void TearDown() override
    {
        m_Share->Stop();
        EXPECT_EQ(0u, Driver().SinkCount());
        IVideoEngineShare::Release();
        IVideoEngineBrowse::Release();
        VidRecorderTestKit::UnregisterFakeMirrorDriver();
    }

    // Random pixels, flat areas or stripes, so every tile mode takes part.
    void PaintRandom(RECT aRect, int aKind = -1)
    {
        // The double's own lock is held for the whole fill, so whoever takes that lock sees the
        // rectangle either unpainted or complete.
        std::lock_guard<std::recursive_mutex> lock(Driver().m_Lock);
        // A negative kind draws one of the three at random; a given kind uses no random number for
        // the choice. Tests that need many units pass 0, as noise hardly compresses.
        const int kind = aKind >= 0 ? aKind : static_cast<int>(m_Random() % 3);
        const uint32_t colour = m_Random();
        for (int y = aRect.top; y < aRect.bottom; ++y)
            for (int x = aRect.left; x < aRect.right; ++x) {
                // Stripes follow the screen's rows, not the rectangle's: rows 0 to 2 are white, 3
                // to 5 coloured, 6 to 8 white again. Random values also fill the unused top byte,
                // which Compare masks off.
                const uint32_t v = kind == 0 ? m_Random() : kind == 1 ? colour : ((y / 3) % 2 ? colour : 0x00FFFFFFu);
                std::memcpy(Driver().m_Screen.data() + static_cast<size_t>(y) * Driver().m_Row + x * 4, &v, 4);
            }
    }
    // Never empty and never off the screen: the right edge is at least x + 1 and is cut at kWidth.
    // With x = 479 it is 480 whatever width is drawn; otherwise widths run up to 150 and heights
    // up to 100.
    RECT RandomRect()
    {
        const int x = static_cast<int>(m_Random() % kWidth), y = static_cast<int>(m_Random() % kHeight);
        return {x, y, std::min(kWidth, x + 1 + static_cast<int>(m_Random() % 150)),
                std::min(kHeight, y + 1 + static_cast<int>(m_Random() % 100))};
    }
    // The first pixel where the viewer's picture is not the screen, or "".
    std::string Compare()
    {
        if (!m_Browse->HasPicture())
            return "no picture";
        std::vector<BYTE> dib(static_cast<size_t>(kWidth) * kHeight * 4);
        DWORD delivered = 0;
        // The call's result is not looked at: the byte count decides, and anything but a full
        // picture is reported as text that makes the comparison fail.
        m_Browse->CopyPicture(dib.data(), static_cast<DWORD>(dib.size()), &delivered);
        if (delivered != dib.size())
            return "delivered " + std::to_string(delivered);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint32_t screen, shown;
                std::memcpy(&screen, Driver().m_Screen.data() + static_cast<size_t>(y) * Driver().m_Row + x * 4, 4);
                // The viewer's picture is stored bottom row first. Screen row 0 is therefore row
                // 271 of the buffer, starting at byte 271 * 480 * 4 = 520320.
                std::memcpy(&shown, dib.data() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4, 4);
                // Only the screen's value is masked, so the viewer's top byte must be zero as well
                // as its colour being right.
                if ((screen & 0xFFFFFF) != shown)
                    return "at " + std::to_string(x) + "," + std::to_string(y);
            }
        return "";
    }
    // Two steps in this order: the bus hands the units to the viewer, then the message loop runs
    // the notices the viewer posted. The condition never holds, so the zero time limit ends the
    // pump.
    void Deliver()
    {
        m_Bus.Pump();
        KwPlatformPumpUntil([] { return false; }, 0);
    }

    // The fixed seed gives each test the same pixels and rectangles on every run, so a failing
    // frame number can be reproduced.
    std::mt19937 m_Random{3};
    // Declaration order matters from here on: the two members are references obtained from the
    // bus, and the share sink is built on the presenter's member.
    CKwTestSessionBus m_Bus;
    CKwTestSessionBus::CMember& m_Presenter = m_Bus.Join(kPresenter);
    CKwTestSessionBus::CMember& m_Viewer = m_Bus.Join(kViewer);
    CShareSink m_ShareSink{m_Presenter};
    CViewerSession m_ViewerSession;
    IVideoEngineShare* m_Share = nullptr;
    IVideoEngineBrowse* m_Browse = nullptr;
};

TEST_F(ScreenEngineTest, TheViewersPictureIsThePresentersScreenAfterTheKeyFrameAndEachChange)
{
    ASSERT_EQ(0, m_Share->Begin(IVideoEngineShare::CAPTURE_DESKTOP, &m_ShareSink, 37, 15));
    // The screen information first, then the key frame, before Begin returns.
    ASSERT_GE(m_ShareSink.m_Types.size(), 2u);
    EXPECT_EQ(KW_SCREEN_UNIT_SCREEN, m_ShareSink.m_Types[0]);
    EXPECT_EQ(KW_SCREEN_UNIT_PICTURE, m_ShareSink.m_Types[1]);
    // The units are still queued in the bus, so the viewer cannot have a picture yet.
    EXPECT_EQ(0, m_Browse->HasPicture());
    m_Bus.Pump();
    EXPECT_TRUE(m_ViewerSession.m_Rects.empty()) << "notices wait for the message loop";
    ASSERT_TRUE(KwTestPumpUntil([&] { return m_ViewerSession.m_Repaints > 0; }, "the first repaint"));
    // The image and the non-image notice each come once, covering the whole screen, with right and
    // bottom edges exclusive.
    const std::vector<std::string> rects = {"1:0,0,480,272/32", "0:0,0,480,272/32"};
    EXPECT_EQ(rects, m_ViewerSession.m_Rects);
    ASSERT_EQ("", Compare());

    for (int frame = 0; frame < 100; ++frame) {
        const int n = 1 + static_cast<int>(m_Random() % 3);
        for (int k = 0; k < n; ++k) {
            const RECT r = RandomRect();
            PaintRandom(r);
            // Reported after painting, so the new pixels are in place when the presenter hears of
            // the change. Rectangles of one round may overlap.
            Driver().Report(r);
        }
        Deliver();
        // Checked after each round, since a later change could paint over a wrong pixel and hide
        // it.
        ASSERT_EQ("", Compare()) << "frame " << frame;
    }
    for (size_t i = 0; i < m_ShareSink.m_Sizes.size(); ++i)
        ASSERT_LE(m_ShareSink.m_Sizes[i], KW_SCREEN_UNIT_SIZE) << "unit " << i;
    for (int rv : m_ViewerSession.m_Results)
        EXPECT_EQ(KW_SCREEN_OK, rv);
    EXPECT_GE(m_Browse->GetFrameCount(), 100u);
    // One repaint may stand for several frames, never fewer than one per pump.
    EXPECT_GE(m_ViewerSession.m_Repaints, 100);

    // A change the capture reports but that changes no pixel sends nothing.
    const size_t sent = m_ShareSink.m_Sizes.size();
    Driver().Report({0, 0, kWidth, kHeight});
    EXPECT_EQ(sent, m_ShareSink.m_Sizes.size());
    // After Stop nothing more goes out.
    m_Share->Stop();
    PaintRandom({0, 0, 50, 50});
    Driver().Report({0, 0, 50, 50});
    EXPECT_EQ(sent, m_ShareSink.m_Sizes.size());
}

TEST_F(ScreenEngineTest, UnitsStayWithinTheSessionsUnitSize)
{
    struct Case
    {
        DWORD option;
        DWORD most;
    };
    // Only 1000 is taken as the limit. No limit (0), one that is too small (100) and one that is
    // too large (1048576) are all held to KW_SCREEN_UNIT_SIZE.
    for (const Case& c : {Case{1000, 1000}, Case{0, KW_SCREEN_UNIT_SIZE}, Case{100, KW_SCREEN_UNIT_SIZE},
                          Case{1 << 20, KW_SCREEN_UNIT_SIZE}}) {
        m_ShareSink.m_UnitSize = c.option;
        // Cleared for each case, or units cut under the previous limit would be measured against
        // this one. Begin is called again with no Stop in between, so this also covers a restart.
        m_ShareSink.m_Sizes.clear();
        ASSERT_EQ(0, m_Share->Begin(IVideoEngineShare::CAPTURE_DESKTOP, &m_ShareSink, 35, 10));
        // The noise painted in SetUp must take several units; with a single small one the limit
        // would not be tested.
        ASSERT_GT(m_ShareSink.m_Sizes.size(), 3u);
        for (DWORD size : m_ShareSink.m_Sizes)
            ASSERT_LE(size, c.most) << c.option;
        Deliver();
        EXPECT_EQ("", Compare()) << c.option;
    }
}

TEST_F(ScreenEngineTest, ALostUnitIsRepairedByAKeyFrame)
{
    ASSERT_EQ(0, m_Share->Begin(IVideoEngineShare::CAPTURE_DESKTOP, &m_ShareSink, 37, 15));
    Deliver();
    ASSERT_EQ("", Compare());
    // The second unit of the next frame is lost: the frame cannot be put together and is dropped whole.
    const size_t first = m_ShareSink.m_Sizes.size();
    // Indexes count from zero, so the next frame starts at index first. If 10 units have gone out,
    // index 10 is delivered and 11 is lost.
    m_ShareSink.m_Drop = [first](size_t aIndex) { return aIndex == first + 1; };
    PaintRandom({0, 0, kWidth, kHeight}, 0);
    Driver().Report({0, 0, kWidth, kHeight});
    // At least three units, so the lost one has others after it and the viewer meets a gap, not
    // merely a missing end.
    ASSERT_GT(m_ShareSink.m_Sizes.size(), first + 2);
    // The next frame begins while the viewer still waits for the lost part.
    PaintRandom({0, 0, 8, 8});
    Driver().Report({0, 0, 8, 8});
    Deliver();
    // The viewer keeps its old picture while the screen has been repainted, so a difference is the
    // expected result here.
    EXPECT_NE("", Compare());
    m_ShareSink.m_Drop = nullptr;
    // A change frame builds on a picture the viewer does not have; a key frame carries the whole
    // screen and needs nothing before it.
    m_Share->MakeKeyFrame();
    Deliver();
    EXPECT_EQ("", Compare());
}

TEST_F(ScreenEngineTest, AViewerThatJoinsLateShowsNothingUntilAKeyFrame)
{
    ASSERT_EQ(0, m_Share->Begin(IVideoEngineShare::CAPTURE_DESKTOP, &m_ShareSink, 37, 15));
    // The viewer missed the first frames: it takes the screen unit only.
    m_Viewer.m_sink = nullptr;
    m_Bus.Pump();
    m_Viewer.m_sink = &m_ViewerSession;
    // Built by hand because the presenter's own screen unit was pumped away with the key frame
    // while the viewer had no sink. It gives the viewer the size but no pixels.
    const std::vector<uint8_t> screen = [&] {
        KwScreenInfoUnit info;
        info.width = kWidth;
        info.height = kHeight;
        info.image = info.remote = {0, 0, kWidth, kHeight};
        return KwScreenWriteInfo(info);
    }();
    ASSERT_EQ(KW_SCREEN_OK,
              m_Browse->InputData(reinterpret_cast<const char*>(screen.data()), static_cast<DWORD>(screen.size()), 1));
    PaintRandom({10, 10, 40, 40});
    // This change is sent against a key frame the viewer never received, so it must not produce a
    // picture.
    Driver().Report({10, 10, 40, 40});
    Deliver();
    EXPECT_EQ(0, m_Browse->HasPicture());
    // Starts at a nonzero value so the check below proves that a failing CopyPicture sets the
    // count to 0, rather than leaving it alone.
    DWORD delivered = 7;
    BYTE small[4];
    EXPECT_NE(0, m_Browse->CopyPicture(small, sizeof small, &delivered));
    EXPECT_EQ(0u, delivered);
    EXPECT_EQ(0, m_ViewerSession.m_Repaints);
    m_Share->MakeKeyFrame();
    Deliver();
    EXPECT_EQ("", Compare());
    EXPECT_GE(m_ViewerSession.m_Repaints, 1);
}

TEST_F(ScreenEngineTest, BadUnitsAreRefusedAndThePictureKept)
{
    ASSERT_EQ(0, m_Share->Begin(IVideoEngineShare::CAPTURE_DESKTOP, &m_ShareSink, 37, 15));
    Deliver();
    ASSERT_EQ("", Compare());
    auto input = [&](std::vector<uint8_t> aUnit) {
        return m_Browse->InputData(reinterpret_cast<const char*>(aUnit.data()), static_cast<DWORD>(aUnit.size()), 1);
    };
    std::vector<std::vector<uint8_t>> units;
    // 9000 bytes do not fit in one part of at most 6144 but do fit in two. The filler bytes are
    // not a valid frame, which only shows once both parts are joined.
    KwScreenCutFrame(std::vector<uint8_t>(9000, 0xAB), 900, 6144, units);
    ASSERT_EQ(2u, units.size());
    // Three bytes are too short even for the four-byte type; the next unit has a type and nothing
    // after it.
    EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, input({1, 2, 3}));
    EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, input({115, 0, 0, 0}));
    EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, input(units[1])); // a second part without its first
    // A first part is accepted on its own, because its content is judged only when the last part
    // has arrived.
    EXPECT_EQ(KW_SCREEN_OK, input(units[0]));
    EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, input(units[1])); // whole, but no frame
    std::vector<uint8_t> longer = units[0];
    // The first part announces 9000 bytes in all; with 9000 more appended to what it already
    // carries, it must exceed that.
    longer.resize(longer.size() + 9000);
    EXPECT_EQ(KW_SCREEN_ERR_BAD_UNIT, input(longer)); // more bytes than the frame announces
    EXPECT_EQ("", Compare());
    // The presenter's frames still apply after the refused ones.
    PaintRandom({0, 0, 100, 100});
    Driver().Report({0, 0, 100, 100});
    Deliver();
    EXPECT_EQ("", Compare());
}

// Sharing processes: only their visible windows are shown, the rest of the screen black; what a window of another
// process covers is not shown; a window that moves takes the shown area with it.
TEST_F(ScreenEngineTest, SharedProcessesShowTheirVisibleWindowsAndTheRestIsBlack)
{
    const char* cls = "KwScreenEngineOther";
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    // Every window here is really created by the test process, so the process id is assigned
    // afterwards to make some of them look foreign.
    auto make = [cls](RECT aRect, DWORD aProcess) {
        HWND w = CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, aRect.left, aRect.top, aRect.right - aRect.left,
                                 aRect.bottom - aRect.top, nullptr, nullptr, nullptr, nullptr);
        KwPlatformSetWindowProcessId(w, aProcess);
        return w;
    };
    HWND editor = make({20, 20, 220, 140}, 4242);
    HWND tool = make({300, 150, 400, 230}, 4242);
    HWND other = make({100, 60, 250, 160}, 5151); // above the editor's right part
    ASSERT_EQ(0, m_Share->Begin(IVideoEngineShare::CAPTURE_PROCESSES, &m_ShareSink, 37, 15));
    ASSERT_EQ(0, m_Share->AddProcess(4242));
    Deliver();
    auto expectShown = [&](std::vector<RECT> aShown, const char* aWhen) {
        CRegion shown;
        for (const RECT& r : aShown)
            shown.AddRect(r);
        ASSERT_TRUE(m_Browse->HasPicture()) << aWhen;
        std::vector<BYTE> dib(static_cast<size_t>(kWidth) * kHeight * 4);
        DWORD delivered = 0;
        m_Browse->CopyPicture(dib.data(), static_cast<DWORD>(dib.size()), &delivered);
        ASSERT_EQ(dib.size(), delivered);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint32_t screen, seen;
                std::memcpy(&screen, Driver().m_Screen.data() + static_cast<size_t>(y) * Driver().m_Row + x * 4, 4);
                std::memcpy(&seen, dib.data() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4, 4);
                // Each pixel is tested as a one-by-one region. Inside the expected area it must
                // equal the screen, elsewhere it must be exactly 0.
                const bool inside = !shown.Intersect(CRegion(RECT{x, y, x + 1, y + 1})).IsEmpty();
                wrong += seen != (inside ? (screen & 0xFFFFFF) : 0u);
            }
        EXPECT_EQ(0, wrong) << aWhen;
    };
    // The other window covers x 100 to 220 and y 60 to 140 of the editor. That leaves the strip
    // above y 60 and the part left of x 100, while the tool window is uncovered.
    expectShown({{20, 20, 220, 60}, {20, 60, 100, 140}, {300, 150, 400, 230}}, "after AddProcess");
    // The second point lies in the editor's rectangle but under the other window, so being inside
    // a shared window is not enough: it must be visible there.
    const int32_t inEditor[2] = {30, 30}, underOther[2] = {150, 100}, outside[2] = {450, 250};
    EXPECT_EQ(1, m_Share->IsPointShared(inEditor));
    EXPECT_EQ(0, m_Share->IsPointShared(underOther));
    EXPECT_EQ(0, m_Share->IsPointShared(outside));
    EXPECT_EQ(1, m_Share->IsWindowShared(tool));
    EXPECT_EQ(0, m_Share->IsWindowShared(other));

    // The tool window moves: its old place turns black at the next round, its new one is shown.
    MoveWindow(tool, 320, 40, 100, 80, FALSE);
    PaintRandom({0, 0, 10, 10});
    // The double does not notice window moves, so a small change away from all the windows is
    // reported to start the round in which the shown area is worked out again.
    Driver().Report({0, 0, 10, 10});
    Deliver();
    expectShown({{20, 20, 220, 60}, {20, 60, 100, 140}, {320, 40, 420, 120}}, "after the move");

    // The other program's window goes: the editor's right part shows.
    DestroyWindow(other);
    // Nothing was painted; the report only starts a round, and the newly uncovered part must be
    // sent although no change was reported there.
    Driver().Report({0, 0, 1, 1});
    Deliver();
    expectShown({{20, 20, 220, 140}, {320, 40, 420, 120}}, "after the other window went");
    DestroyWindow(editor);
    DestroyWindow(tool);
}

// A viewer released from another thread leaves no notice behind that reaches the freed object.
TEST_F(ScreenEngineTest, AViewerReleasedOnAnotherThreadDeliversNothingAfterwards)
{
    ASSERT_EQ(0, m_Share->Begin(IVideoEngineShare::CAPTURE_DESKTOP, &m_ShareSink, 37, 15));
    m_Bus.Pump(); // the notices are posted, not yet delivered
    // The join makes sure the release has finished before the loop below runs, so a notice that
    // survived it would be delivered to a viewer already gone.
    std::thread([] { IVideoEngineBrowse::Release(); }).join();
    KwPlatformPumpUntil([] { return false; }, 50);
    EXPECT_TRUE(m_ViewerSession.m_Rects.empty());
    EXPECT_EQ(0, m_ViewerSession.m_Repaints);
    // The sink is taken off because OnReceiveData would feed later units to the new instance, on
    // which Begin has not been called. The new instance also keeps m_Browse from pointing at the
    // released one.
    m_Viewer.m_sink = nullptr;
    m_Browse = IVideoEngineBrowse::Instance();
}

} // namespace
