// The video settings dialog over a recording sink: its lists and what they select, the bit rates in bits per
// second both ways, the track bars' zeros, what OK and Cancel send, the gateway's locked controls, and its look.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AVTestKit.h"
#include "KwControlsStandard.h"
#include "KwControlsTrackBar.h"
#include "KwMeetCtlResources.h"
#include "KwTestClockHeld.h"
#include "MeetCtlTestKit.h"
#include "SetVideoPanel.h"

using namespace MeetCtlTestKit;
using KwControlsTestKit::ClickAt;
using KwControlsTestKit::Key;

HINSTANCE KwAVResourceInstance();

namespace {

constexpr DWORD kChannel = 0x01200511;

// Writes each call from the dialog as one line of text, so a test can compare values, number and
// order of calls together. The channel id is checked on each call and therefore left out of the
// text.
class CRecordingVideoSink : public ISetVideoPanelSink
{
public:
    void OnSetVideoParam(const VideoCaptureParam* aParam, DWORD aChannelId) override
    {
        EXPECT_EQ(aChannelId, kChannel);
        m_calls.push_back("param fps " + std::to_string(aParam->nFps) + " code " + std::to_string(aParam->nResolution) +
                          " " + std::to_string(aParam->nWidth) + "x" + std::to_string(aParam->nHeight) + " rate " +
                          std::to_string(aParam->nBitRate) + " vbr " + std::to_string(aParam->bVBR));
    }
    void OnSetVideoFilterParam(int aIndex, int aValue, DWORD aChannelId) override
    {
        EXPECT_EQ(aChannelId, kChannel);
        m_calls.push_back("prop " + std::to_string(aIndex) + "=" + std::to_string(aValue));
    }
    // Hands over the calls and empties the list, so each check sees only what was sent since the
    // one before.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_calls);
        return out;
    }

private:
    std::vector<std::string> m_calls;
};

// A camera at 352x288 (code 3), 15 frames a second, 256 kbit/s, without VBR.
constexpr VideoCaptureParam kCamera{15, 66, 3, 352, 288, 262144, 0, 0, 0};
constexpr int kNoProperties[8] = {};
// Properties 0 to 5 as the dialog sends them after OK or Cancel, from the given ones.
std::vector<std::string> Props(const int (&aValues)[8])
{
    std::vector<std::string> out;
    // Stops at 6 although eight values are given: the dialog is handed properties 6 and 7 but does
    // not send them.
    for (int i = 0; i < 6; ++i) {
        out.push_back("prop " + std::to_string(i) + "=" + std::to_string(aValues[i]));
    }
    return out;
}

// Opens the settings dialog as a real window and works it with injected keys and clicks. One
// dialog object serves a whole test, even when its window is opened several times, so anything the
// object keeps between windows shows up in the next opening.
class AVSetVideoPanel : public AVTestSettings
{
public:
    void SetUp() override
    {
        AVTestSettings::SetUp();
        // Nothing comes due while the queue is pumped until it rests.
        m_held = std::make_unique<CKwTestClockHeld>();
        InitCommonControls();
        // Names the module that holds the dialog's resources, which has to happen before a window
        // is created.
        KwMeetCtlSetResourceModule(KwAVResourceInstance());
    }
    void TearDown() override
    {
        // Some tests close the dialog themselves and some leave it open, so only a window that
        // still exists is destroyed.
        if (m_dialog.m_hWnd != nullptr && ::IsWindow(m_dialog.m_hWnd)) {
            ::DestroyWindow(m_dialog.m_hWnd);
        }
        m_held.reset();
        AVTestSettings::TearDown();
    }
    // As the video component opens it: channel, sink, values, then the window.
    void Open(const VideoCaptureParam& aParam, const int (&aProperties)[8], BOOL aGateway = FALSE)
    {
        // The channel comes first, because setting it makes the dialog forget the values it was
        // given. Set after them, it would leave a dialog that sends nothing.
        m_dialog.SetChannelId(kChannel);
        m_dialog.m_pSink = &m_sink;
        m_dialog.SetCaptureParamShown(aParam);
        // Needed at each opening, since the dialog clears this flag when its window goes.
        m_dialog.m_bSend323 = aGateway;
        for (int i = 0; i < 8; ++i) {
            m_dialog.SetPropertyShown(i, aProperties[i]);
        }
        Create();
    }
    void Create()
    {
        ASSERT_NE(m_dialog.Create(::GetDesktopWindow()), nullptr);
        m_dialog.ShowWindow(SW_SHOW);
        Pump();
    }
    HWND Item(int aId) { return ::GetDlgItem(m_dialog.m_hWnd, aId); }
    int Selected(int aCombo) { return static_cast<int>(::SendMessageW(Item(aCombo), CB_GETCURSEL, 0, 0)); }
    int Count(int aCombo) { return static_cast<int>(::SendMessageW(Item(aCombo), CB_GETCOUNT, 0, 0)); }
    std::string ItemText(int aCombo, int aPosition)
    {
        char16_t text[64] = {};
        ::SendMessageW(Item(aCombo), CB_GETLBTEXT, static_cast<WPARAM>(aPosition), reinterpret_cast<LPARAM>(text));
        // Narrows each UTF-16 unit to one char, which is enough for these labels of digits and the
        // letter x.
        return std::string(text, text + std::char_traits<char16_t>::length(text));
    }
    std::string Text(int aId)
    {
        char text[32] = {};
        ::GetDlgItemTextA(m_dialog.m_hWnd, aId, text, sizeof(text));
        return text;
    }
    // The user opens the list with F4, walks to the entry from the top with the arrow keys and takes it.
    void Choose(int aCombo, int aPosition)
    {
        ::SetFocus(Item(aCombo));
        Key(VK_F4);
        ASSERT_TRUE(::SendMessageW(Item(aCombo), CB_GETDROPPEDSTATE, 0, 0));
        // As many steps up as there are entries reach the top from any selection, or from none.
        // For position 3 in a list of 12 that means 12 steps up, then 3 down.
        for (int i = Count(aCombo); i > 0; --i) {
            Key(VK_UP);
        }
        for (int i = 0; i < aPosition; ++i) {
            Key(VK_DOWN);
        }
        // Only this key takes the entry. The tests expect one sink call for each choice, so the
        // steps on the way must not send anything.
        Key(VK_RETURN);
        ASSERT_EQ(Selected(aCombo), aPosition);
    }
    void Click(int aId) { ClickAt(Item(aId), 4, 4); }
    // Makes the fixture a concrete class; each TEST_F overrides this with its own body.
    void TestBody() override {}

    std::unique_ptr<CKwTestClockHeld> m_held;
    CRecordingVideoSink m_sink;
    // Declared after the sink it points to, so it is destroyed before it.
    CSetVideoPanel m_dialog;
};

// The last entry says 2048 and stands for 2048 kbit/s; a rate from the sink selects the nearest entry.
TEST(AVSetVideoPanelBitRates, EachEntryIsItsLabelInKbitAndRatesMapToTheNearest)
{
    const int labels[11] = {64, 128, 256, 384, 512, 640, 768, 896, 1024, 1152, 2048};
    for (int i = 0; i < 11; ++i) {
        // A kbit is 1024 bits here: entry 2 is 256 * 1024 = 262144, and the last is 2048 * 1024 =
        // 2097152.
        EXPECT_EQ(CSetVideoPanel::BitRateOf(i), labels[i] * 1024) << i;
        EXPECT_EQ(CSetVideoPanel::BitRateIndex(labels[i] * 1024), i);
    }
    // Rates around the midpoints and far outside the list. Between 64 and 128 kbit/s the middle is
    // 98304, so 98303 gives entry 0 and 98305 entry 1. Between 1152 and 2048 it is 1638400, where
    // the tie goes to the lower entry 9 and one bit more gives 10. Negative rates end at entry 0,
    // and the two extremes of the type must not overflow the distance.
    const struct
    {
        int32_t m_rate;
        int m_index;
    } rows[] = {{65536, 0},   {0, 0},        {-131072, 0},  {98303, 0},    {98305, 1},      {393216, 3},   {1310720, 9},
                {1638400, 9}, {1638401, 10}, {2097152, 10}, {3000000, 10}, {INT32_MAX, 10}, {INT32_MIN, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(CSetVideoPanel::BitRateIndex(row.m_rate), row.m_index) << row.m_rate;
    }
}

TEST_F(AVSetVideoPanel, ListsHoldTheSettingsSizesAndSelectTheGivenValues)
{
    // The size list has 6 entries, or 12 when the setting is "1". An entry's position is its code
    // less one: code 3 is at 2 and code 12 at 11. Code 8 is beyond the short list, so nothing is
    // selected there, while the long list shows it at 7. A frame rate of 0 selects nothing either,
    // but a bit rate always finds a nearest entry.
    const struct
    {
        const char* m_quality; // "VideoQuality", none yet when null
        VideoCaptureParam m_param;
        int m_sizes;
        int m_size; // the selected positions
        int m_fps;
        int m_bitRate;
    } rows[] = {
        {nullptr, kCamera, 6, 2, 2, 2},
        {nullptr, {5, 0, 1, 176, 144, 65536, 0, 0, 0}, 6, 0, 0, 0},
        {nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 6, -1, -1, 0},
        {"0", {25, 0, 8, 1280, 720, 393216, 0, 0, 1}, 6, -1, 4, 3},
        {"1", {25, 0, 8, 1280, 720, 393216, 0, 0, 1}, 12, 7, 4, 3},
        {"1", {30, 0, 12, 1920, 1080, 2097152, 0, 0, 0}, 12, 11, 5, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.m_param.nResolution) + " " + (row.m_quality ? row.m_quality : "-"));
        // A null row writes nothing and does not clear the setting, so the rows without one must
        // come before those that write it.
        if (row.m_quality != nullptr) {
            Write("VideoQuality", row.m_quality);
        }
        Open(row.m_param, kNoProperties);
        EXPECT_EQ(Count(CSetVideoPanel::kSize), row.m_sizes);
        EXPECT_EQ(Count(CSetVideoPanel::kFps), 6);
        EXPECT_EQ(Count(CSetVideoPanel::kBitRate), 11);
        // A position of -1 is what the combo box answers when no entry is selected.
        EXPECT_EQ(Selected(CSetVideoPanel::kSize), row.m_size);
        EXPECT_EQ(Selected(CSetVideoPanel::kFps), row.m_fps);
        EXPECT_EQ(Selected(CSetVideoPanel::kBitRate), row.m_bitRate);
        EXPECT_EQ(::IsDlgButtonChecked(m_dialog.m_hWnd, CSetVideoPanel::kVbr),
                  static_cast<UINT>(row.m_param.bVBR ? BST_CHECKED : BST_UNCHECKED));
        ::DestroyWindow(m_dialog.m_hWnd);
    }
    Write("VideoQuality", "1");
    Open(kCamera, kNoProperties);
    // The order matters as much as the text, because a position in this list decides the
    // resolution code that is sent.
    const char* sizes[12] = {"176x144",  "320x240",  "352x288",  "640x480",   "704x576",   "720x576",
                             "1024x768", "1280x720", "1280x800", "1280x1024", "1600x1200", "1920x1080"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ItemText(CSetVideoPanel::kSize, i), sizes[i]);
    }
    EXPECT_EQ(ItemText(CSetVideoPanel::kFps, 5), "30");
    EXPECT_EQ(ItemText(CSetVideoPanel::kBitRate, 3), "384");
    EXPECT_EQ(ItemText(CSetVideoPanel::kBitRate, 10), "2048");
    EXPECT_TRUE(m_sink.Take().empty()) << "showing sends nothing";
}

TEST_F(AVSetVideoPanel, EachChoiceReachesTheSinkAtOnceInBitsPerSecond)
{
    Write("VideoQuality", "1");
    Open(kCamera, kNoProperties);
    Choose(CSetVideoPanel::kSize, 3);
    // Position 3 is code 4, and the width and height follow from it. Each call carries the full
    // set of parameters, so the untouched frame rate, bit rate and VBR go along with their given
    // values.
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"param fps 15 code 4 640x480 rate 262144 vbr 0"}));
    Choose(CSetVideoPanel::kSize, 10);
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"param fps 15 code 11 1600x1200 rate 262144 vbr 0"}));
    Choose(CSetVideoPanel::kFps, 4);
    // The size chosen before is still there: choices add up in the current parameters and do not
    // start again from the given ones.
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"param fps 25 code 11 1600x1200 rate 262144 vbr 0"}));
    Choose(CSetVideoPanel::kBitRate, 10);
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"param fps 25 code 11 1600x1200 rate 2097152 vbr 0"}));
    Choose(CSetVideoPanel::kBitRate, 0);
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"param fps 25 code 11 1600x1200 rate 65536 vbr 0"}));
    Click(CSetVideoPanel::kVbr);
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"param fps 25 code 11 1600x1200 rate 65536 vbr 1"}));
    EXPECT_EQ(m_dialog.Saved().nFps, 15) << "the given values stay for Cancel";

    // OK sends no parameters that were sent already, then properties 0 to 5, and closes.
    Click(CSetVideoPanel::kOk);
    EXPECT_EQ(m_sink.Take(), Props(kNoProperties));
    // The window itself is destroyed, not just hidden.
    EXPECT_FALSE(::IsWindow(m_dialog.m_hWnd));
}

TEST_F(AVSetVideoPanel, CancelSendsBackTheGivenParametersOnlyWhereTheyDiffer)
{
    // Six different values, so that a property sent under the wrong index would show. The last two
    // must not appear in the calls.
    const int given[8] = {16, 10, -3, 7, 50, -32, 1, 1};
    const struct
    {
        const char* m_name;
        int m_choose; // a list and a position, or the VBR box when 0
        int m_position;
        int m_cancel; // the control that cancels
        // The whole expected list for the row of the VBR box, where cancelling sends the
        // properties but no parameters. The other rows leave it empty and have theirs put together
        // below.
        std::vector<std::string> m_sent;
    } rows[] = {
        {"the VBR box alone", 0, 0, CSetVideoPanel::kCancel, Props(given)},
        {"the frame rate 15 to 25", CSetVideoPanel::kFps, 4, CSetVideoPanel::kCancel, {}},
        {"the size, closed by Esc", CSetVideoPanel::kSize, 0, IDCANCEL, {}},
        {"the bit rate, closed by the close command", CSetVideoPanel::kBitRate, 5, CSetVideoPanel::kIdClose, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_name);
        Open(kCamera, given);
        if (row.m_choose == 0) {
            Click(CSetVideoPanel::kVbr);
        } else {
            Choose(row.m_choose, row.m_position);
        }
        // Takes the one call made by the change itself, so that only the calls made by cancelling
        // are compared later.
        ASSERT_EQ(m_sink.Take().size(), 1u);
        // The Cancel button gets a real click. Esc and the close command arrive as WM_COMMAND with
        // their own ids and must end the dialog in the same way.
        if (row.m_cancel == CSetVideoPanel::kCancel) {
            Click(CSetVideoPanel::kCancel);
        } else {
            m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(row.m_cancel, 0), 0);
        }
        std::vector<std::string> expected = row.m_sent;
        if (row.m_choose != 0) {
            // The given parameters go back first, as one call with all the original values, and
            // the properties follow.
            expected.push_back("param fps 15 code 3 352x288 rate 262144 vbr 0");
            const std::vector<std::string> props = Props(given);
            expected.insert(expected.end(), props.begin(), props.end());
        }
        EXPECT_EQ(m_sink.Take(), expected);
        EXPECT_FALSE(::IsWindow(m_dialog.m_hWnd));
        // Closing forgets that values were given, so the next opening has to supply them again.
        EXPECT_FALSE(m_dialog.IsParamSet());
        EXPECT_FALSE(m_dialog.IsPropertySet());
    }
}

TEST_F(AVSetVideoPanel, TrackBarsStandForTheirValuesAboveTheirZeros)
{
    const int given[8] = {16, 10, -3, 7, 50, -32, 0, 0};
    Open(kCamera, given);
    // A bar's position is its value plus its zero: 10 + 255 = 265, -3 + 16 = 13, 50 + 100 = 150
    // and -32 + 32 = 0. The four bars stand for properties 1, 2, 4 and 5; the 7 of property 3 is
    // on none of them.
    const int positions[4] = {265, 13, 150, 0};
    const char* texts[4] = {"10", "-3", "50", "-32"};
    for (int i = 0; i < 4; ++i) {
        const CSetVideoPanel::Slider& slider = CSetVideoPanel::kSliders[i];
        EXPECT_EQ(::SendMessageW(Item(slider.m_control), TBM_GETPOS, 0, 0), positions[i]);
        EXPECT_EQ(::SendMessageW(Item(slider.m_control), TBM_GETRANGEMAX, 0, 0), slider.m_range);
        EXPECT_EQ(Text(slider.m_text), texts[i]);
    }
    // Property 0 is shown as a check box, ticked here because its given value is 16.
    EXPECT_EQ(::IsDlgButtonChecked(m_dialog.m_hWnd, CSetVideoPanel::kNoise), static_cast<UINT>(BST_CHECKED));

    // The brightness pulled to its left end is -255; a drag of the sharpness to the right end is 32.
    HWND brightness = Item(3814);
    RECT channel{};
    ::SendMessageW(brightness, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int y = (channel.top + channel.bottom) / 2;
    // A press left of the bar's channel counts as its left end: position 0 less the zero of 255 is
    // -255.
    MouseAt(brightness, KW_MOUSE_LEFT_DOWN, 0, y);
    MouseAt(brightness, KW_MOUSE_LEFT_UP, 0, y);
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"prop 1=-255"}));
    EXPECT_EQ(Text(3818), "-255");
    HWND sharpness = Item(13172);
    RECT rect{};
    ::GetClientRect(sharpness, &rect);
    // The last pixel inside the client area, since the right edge of a client rectangle lies just
    // outside it.
    MouseAt(sharpness, KW_MOUSE_LEFT_DOWN, rect.right - 1, y);
    MouseAt(sharpness, KW_MOUSE_LEFT_UP, rect.right - 1, y);
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"prop 5=32"}));
    EXPECT_EQ(Text(13174), "32");

    // Noise reduction is 16 or 0.
    Click(CSetVideoPanel::kNoise);
    // The box began ticked, so the first click clears it and sends 0; the second brings back 16.
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"prop 0=0"}));
    Click(CSetVideoPanel::kNoise);
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"prop 0=16"}));

    // A property the component gives while the window is open moves its control; Cancel goes back to it.
    m_dialog.SetPropertyShown(2, 12);
    // 12 + 16 = 28. The call list after Cancel starts with property 0, so showing this value sent
    // nothing by itself.
    EXPECT_EQ(::SendMessageW(Item(3815), TBM_GETPOS, 0, 0), 28);
    EXPECT_EQ(Text(3819), "12");
    Click(CSetVideoPanel::kCancel);
    EXPECT_EQ(m_sink.Take(), (std::vector<std::string>{"prop 0=16", "prop 1=-255", "prop 2=12", "prop 3=7", "prop 4=50",
                                                       "prop 5=32"}));
}

TEST_F(AVSetVideoPanel, TheGatewaysChannelKeepsItsSizeBitRateAndVbr)
{
    // The gateway comes first on purpose: the second round uses the same dialog object, so a lock
    // left over from the first would be caught.
    for (BOOL gateway : {TRUE, FALSE}) {
        SCOPED_TRACE(gateway);
        Open(kCamera, kNoProperties, gateway);
        for (int id : {CSetVideoPanel::kSize, CSetVideoPanel::kBitRate, CSetVideoPanel::kVbr}) {
            EXPECT_EQ(::IsWindowEnabled(Item(id)) != 0, gateway == FALSE) << id;
        }
        // The frame rate stays open to the user on both kinds of channel.
        EXPECT_TRUE(::IsWindowEnabled(Item(CSetVideoPanel::kFps)));
        EXPECT_FALSE(::IsWindowVisible(Item(CSetVideoPanel::kHidden)));
        // These controls are disabled whether or not the channel is the gateway's.
        for (int id : CSetVideoPanel::kDisabled) {
            EXPECT_FALSE(::IsWindowEnabled(Item(id)));
        }
        ::DestroyWindow(m_dialog.m_hWnd);
        EXPECT_FALSE(m_dialog.m_bSend323) << "the flag goes with the window";
    }
}

TEST_F(AVSetVideoPanel, NothingReachesTheSinkBeforeTheValuesAreGiven)
{
    m_dialog.SetChannelId(kChannel);
    m_dialog.m_pSink = &m_sink;
    Create();
    // The list accepts the choice and shows it, as Choose checks, but without given parameters
    // there is nothing complete to send.
    Choose(CSetVideoPanel::kFps, 3);
    Click(CSetVideoPanel::kNoise);
    EXPECT_TRUE(m_sink.Take().empty());
    // Given, then pointed at the channel again: again nothing until the values come.
    m_dialog.SetCaptureParamShown(kCamera);
    m_dialog.SetPropertyShown(0, 0);
    // Pointing the dialog at a channel drops the given values even when the id is the same as
    // before.
    m_dialog.SetChannelId(kChannel);
    Choose(CSetVideoPanel::kFps, 5);
    Click(CSetVideoPanel::kNoise);
    EXPECT_TRUE(m_sink.Take().empty());
    // Without a sink the choices only show.
    m_dialog.SetCaptureParamShown(kCamera);
    m_dialog.m_pSink = nullptr;
    Choose(CSetVideoPanel::kFps, 0);
    // The choice still changes the current parameters: position 0 is 5 frames a second.
    EXPECT_EQ(m_dialog.Current().nFps, 5);
    // OK has to close the window without a sink to report to.
    Click(CSetVideoPanel::kOk);
    EXPECT_FALSE(::IsWindow(m_dialog.m_hWnd));
}

TEST_F(AVSetVideoPanel, LooksAsItShould)
{
    const int given[8] = {16, 40, -4, 0, 30, 8, 0, 0};
    Open({20, 0, 4, 640, 480, 524288, 0, 0, 1}, given);
    // Pointer and focus are put in fixed places and the window is repainted before the comparison,
    // so neither hover nor the last focused control can change the picture.
    MouseToScreen(2000, 2000);
    ::SetFocus(Item(CSetVideoPanel::kOk));
    ::RedrawWindow(m_dialog.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(MatchesGolden(m_dialog.m_hWnd, "video-settings"));
}

} // namespace
