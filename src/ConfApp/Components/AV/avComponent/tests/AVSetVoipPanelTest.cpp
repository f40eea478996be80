// The voice settings dialog: the local user's parameters straight from the channel, another user's through unit
// 29 (eight reads, writes as the user changes them, Cancel's writes back), and the quality box's flat look.
#include <gtest/gtest.h>

#include "AVTestKit.h"
#include "KwControlsStandard.h"
#include "KwControlsTrackBar.h"
#include "KwSoundTestDevices.h"
#include "KwUserSystem.h"
#include "MeetCtlTestKit.h"
#include "QuenAVCPdu.h"

using namespace MeetCtlTestKit;
using KwControlsTestKit::ClickAt;

namespace {

// One sent unit in plain values, so that a test can spell out a whole expected unit and compare it
// in one go: {kAVOtherUser, 1, 0, 3, 0} is a read of index 3 addressed to that user.
struct VoipParam
{
    DWORD m_dst;
    int m_get;
    int m_set;
    DWORD m_index;
    DWORD m_value;
    bool operator==(const VoipParam&) const = default;
};

// GoogleTest picks this up when a comparison fails and prints the fields instead of raw bytes.
std::ostream& operator<<(std::ostream& aOut, const VoipParam& aParam)
{
    return aOut << "{" << aParam.m_dst << " get " << aParam.m_get << " set " << aParam.m_set << " #" << aParam.m_index
                << " = " << aParam.m_value << "}";
}

class AVSetVoipPanel : public AVVoiceFixture
{
public:
    void SetUp() override
    {
        AVVoiceFixture::SetUp();
        AVPlugTestDevices();
        InitCommonControls();
    }
    // The units 29 the session was asked to send, decoded.
    std::vector<VoipParam> Sent()
    {
        // Decodes everything the session has kept so far, so units add up from call to call until
        // ClearSent().
        std::vector<VoipParam> out;
        AVForSentUnits<CQuenAVCPduVoipParam>(m_session, QUEN_AVC_VOIP_PARAM,
                                             [&](DWORD aDst, const CQuenAVCPduVoipParam& aParam) {
                                                 // The id inside the unit must name the same user as
                                                 // the address the session was given.
                                                 EXPECT_EQ(aDst, aParam.GetDestId().GetBuffer());
                                                 out.push_back({aParam.GetDestId().GetBuffer(), aParam.IsGet(),
                                                                aParam.IsSet(), aParam.GetType(), aParam.GetValue()});
                                             });
        return out;
    }
    void Answer(DWORD aFrom, DWORD aIndex, DWORD aValue)
    {
        Receive(aFrom, 1,
                AVEncode(CQuenAVCPduVoipParam(CQuenSID(aFrom), CQuenSID(kAVLocalUser), 0, 0, aIndex, aValue)));
    }
    // Goes through m_component, so Enrolled() has to come first.
    CSetVoipPanel& Dialog() { return m_component->GetSetVoipPanel(); }
    HWND Item(int aId) { return ::GetDlgItem(Dialog().m_hWnd, aId); }
    // The base test class leaves TestBody() pure virtual; each TEST_F overrides this empty one
    // with its own.
    void TestBody() override {}
};

TEST_F(AVSetVoipPanel, TheLocalUsersParametersComeFromTheChannelAndNothingIsSent)
{
    // Written before Enrolled() so that the component starts with these values in its settings
    // file.
    Write("Voip_VolumeIn", "35");
    Write("Voip_SetEC", "0");
    CVoipComponent& component = Enrolled();
    component.VolumeControl(kAVLocalUser & 0xFFFFFF00u, 0);
    Pump();
    ASSERT_TRUE(::IsWindowVisible(Dialog().m_hWnd));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Dialog().GetReceived(KW_VOIP_VOLUME_IN), 60); // what the engine says
    // The dialog's 60 does not overwrite the channel's own setting, which is still the 35 from the
    // file.
    EXPECT_EQ(component.GetVoipChannel()->GetSetting(KW_VOIP_VOLUME_IN), 35);
    // A change goes straight to the channel.
    ::SendMessageW(Item(13167), BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessageW(Dialog().m_hWnd, WM_COMMAND, MAKEWPARAM(13167, 0), reinterpret_cast<LPARAM>(Item(13167)));
    // BM_SETCHECK alone does not notify the parent, so the WM_COMMAND sent by hand is what makes
    // the dialog act on the cleared box.
    EXPECT_EQ(component.GetVoipChannel()->GetSetting(KW_VOIP_DENOISE), 0);
    EXPECT_TRUE(Sent().empty());
    ClickAt(Item(IDOK), 5, 5);
    EXPECT_FALSE(::IsWindow(Dialog().m_hWnd));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(AVSetVoipPanel, AnotherUsersParametersTravelInUnitsAndCancelSendsThemBack)
{
    CVoipComponent& component = Enrolled();
    // The dialog is asked for with the low byte cleared, 0x01200302 becoming 0x01200300, yet the
    // units below must carry the full id.
    const DWORD other = kAVOtherUser & 0xFFFFFF00u;
    component.VolumeControl(other, 0);
    Pump();
    std::vector<VoipParam> reads = Sent();
    ASSERT_EQ(reads.size(), 8u);
    for (DWORD i = 0; i < 8; ++i) {
        EXPECT_EQ(reads[i], (VoipParam{kAVOtherUser, 1, 0, i, 0}));
    }
    EXPECT_EQ(Dialog().MicrophoneSliderPos(), 0);
    // The place in the array is the parameter's index: answer 0 moves the microphone slider to 40
    // and answer 1 the speaker slider to 70.
    const DWORD answers[8] = {40, 70, 1, 1, 0, 1, 1, 0};
    for (DWORD i = 0; i < 8; ++i) {
        Answer(kAVOtherUser, i, answers[i]);
    }
    EXPECT_EQ(Dialog().MicrophoneSliderPos(), 40);
    EXPECT_EQ(Dialog().SpeakerSliderPos(), 70);
    EXPECT_EQ(::SendMessageW(Item(CSetVoipPanel::kQuality), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(::IsDlgButtonChecked(Dialog().m_hWnd, 13165), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(::IsDlgButtonChecked(Dialog().m_hWnd, 13166), static_cast<UINT>(BST_UNCHECKED));

    // A drag of the microphone slider writes index 0.
    m_session.ClearSent();
    HWND slider = Item(CSetVoipPanel::kMicrophoneSlider);
    RECT channel{};
    ::SendMessageW(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // Nine tenths along the channel, multiplied before dividing to keep the precision: a channel
    // from 10 to 210 gives 190. That is well away from the 40 the slider stands at.
    const int x = channel.left + (channel.right - channel.left) * 9 / 10;
    MouseAt(slider, KW_MOUSE_LEFT_DOWN, x, (channel.top + channel.bottom) / 2);
    MouseAt(slider, KW_MOUSE_LEFT_UP, x, (channel.top + channel.bottom) / 2);
    std::vector<VoipParam> writes = Sent();
    // Button down and button up at the same spot must give one write between them, not one each.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].m_index, 0u);
    EXPECT_EQ(writes[0].m_set, 1);
    // Only a lower bound, since the exact value depends on how pixels round to slider positions.
    EXPECT_GT(writes[0].m_value, 80u);

    m_session.ClearSent();
    ClickAt(Item(IDCANCEL), 5, 5);
    EXPECT_FALSE(::IsWindow(Dialog().m_hWnd));
    std::vector<VoipParam> back = Sent();
    // Cancel writes the indexes back in this order, with the values first received. At i = 6 the
    // index is 0 and the value 40, which undoes the drag above.
    const DWORD order[8] = {3, 4, 5, 6, 7, 2, 0, 1};
    ASSERT_EQ(back.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(back[i], (VoipParam{kAVOtherUser, 0, 1, order[i], answers[order[i]]}));
    }
}

TEST_F(AVSetVoipPanel, ShowingAnotherUserFirstSendsBackTheFirstUsersValues)
{
    CVoipComponent& component = Enrolled();
    component.VolumeControl(kAVOtherUser & 0xFFFFFF00u, 0);
    Answer(kAVOtherUser, KW_VOIP_VOLUME_OUT, 66);
    // An answer of someone not shown is refused.
    Answer(kAVHostUser, KW_VOIP_VOLUME_OUT, 11);
    EXPECT_EQ(Dialog().GetReceived(KW_VOIP_VOLUME_OUT), 66);
    m_session.ClearSent();
    component.VolumeControl(kAVHostUser & 0xFFFFFF00u, 0);
    std::vector<VoipParam> sent = Sent();
    // Eight writes back to the first user, then eight reads for the second. Entry 7 is the last
    // write, index 1 with the answered 66, and entry 8 the first read.
    ASSERT_EQ(sent.size(), 16u);
    EXPECT_EQ(sent[7], (VoipParam{kAVOtherUser, 0, 1, 1, 66}));
    EXPECT_EQ(sent[8], (VoipParam{kAVHostUser, 1, 0, 0, 0}));
}

TEST_F(AVSetVoipPanel, TheQualityBoxIsFlatAndHotOnlyWhileEnabled)
{
    CVoipComponent& component = Enrolled();
    component.VolumeControl(kAVLocalUser & 0xFFFFFF00u, 0);
    Pump();
    HWND combo = Item(CSetVoipPanel::kQuality);
    CPellamComboxEx& box = Dialog().Quality();
    // The colour on screen changes only with a repaint, so the box is invalidated and the messages
    // pumped before the pixel is read.
    auto fill = [&] {
        ::InvalidateRect(combo, nullptr, TRUE);
        Pump();
        RECT r{};
        ::GetClientRect(combo, &r);
        return KwTestWindowPixel(combo, r.right - 3, r.bottom - 3);
    };
    // The focus is on the box when the dialog opens, which counts as hot: move it away first.
    ::SetFocus(Item(13165));
    // The pointer must be off the box as well, or hovering would make it hot.
    MouseToScreen(0, 0);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(fill(), face);
    RECT r{};
    ::GetClientRect(combo, &r);
    MouseAt(combo, KW_MOUSE_MOVE, 10, r.bottom / 2);
    EXPECT_EQ(fill(), box.GetHotFill());
    ::SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(fill(), box.GetDroppedFill());
    ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    ::EnableWindow(combo, FALSE);
    // The pointer was last moved onto the box, so this shows that being disabled wins over being
    // hot.
    EXPECT_EQ(fill(), face);
    ::EnableWindow(combo, TRUE);
    MouseToScreen(0, 0);
    Pump();
    EXPECT_TRUE(MatchesGolden(Dialog().m_hWnd, "voice-settings"));
}

TEST_F(AVSetVoipPanel, OnAnEightBitScreenTheHotFillIsTheHighlight)
{
    // The depth has to be 8 while the dialog opens. It is back at 32 before the checks, so a
    // failure does not leak it into other tests, and the colours must still be those chosen on
    // opening.
    KwPlatformSetScreenBitsPixel(8);
    CVoipComponent& component = Enrolled();
    component.VolumeControl(kAVLocalUser & 0xFFFFFF00u, 0);
    KwPlatformSetScreenBitsPixel(32);
    EXPECT_EQ(Dialog().Quality().GetHotFill(), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(Dialog().Quality().GetDroppedFill(), ::GetSysColor(COLOR_HIGHLIGHT));
}

} // namespace
