// The voice panel driven by injected clicks and drags: the commands it gives the voice channel and the messages it
// tells its parent, and how it looks.
#include <gtest/gtest.h>

#include "AVTestKit.h"
#include "KwSoundTestDevices.h"
#include "KwControlsTrackBar.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;
using KwControlsTestKit::ClickAt;

namespace {

// Puts the voice component's panel into a real parent window. Clicks and drags go to the panel's
// controls. Their effects are then read in two places: the engine's recorded calls, for what
// reached the voice channel, and the parent's recorded messages, for what the panel reported
// upwards.
class AVPresentVoip : public AVVoiceFixture
{
public:
    void SetUp() override
    {
        AVVoiceFixture::SetUp();
        AVPlugTestDevices();
        InitCommonControls();
        m_parent = std::make_unique<CMeetCtlParent>(170, 24);
    }
    void TearDown() override
    {
        // The component goes first, because its panel was made inside the parent's window and must
        // not outlive it.
        m_component.reset();
        m_parent.reset();
        AVVoiceFixture::TearDown();
    }
    CVoipComponent& Panelled()
    {
        m_component = std::make_unique<CVoipComponent>(m_parent->m_hWnd);
        CQuenRosterInfo me = AVRoster(kAVLocalUser);
        // The local user is set before Initialize, which gets the container and makes both the
        // channel and the panel available to the tests.
        m_component->SetUserInfo(&me);
        EXPECT_EQ(m_component->Initialize(&m_container, 4), 0);
        EXPECT_NE(m_component->GetPanel(), nullptr);
        Pump();
        return *m_component;
    }
    HWND Item(int aId) { return ::GetDlgItem(m_component->GetPanel()->m_hWnd, aId); }
    // Gives the recorded messages of one kind as wParam and lParam pairs in the order they came,
    // so a test can compare the whole sequence at once.
    std::vector<std::pair<WPARAM, LPARAM>> Told(UINT aMessage)
    {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const MSG& msg : m_parent->Private(aMessage)) {
            out.emplace_back(msg.wParam, msg.lParam);
        }
        return out;
    }
    std::unique_ptr<CMeetCtlParent> m_parent;
};

TEST_F(AVPresentVoip, MuteButtonsMuteAndDisableTheirSlider)
{
    Panelled();
    // Drops the calls made while the channel started, leaving only those the clicks cause.
    Engine().ClearCalls();
    HWND microphone = Item(CPresentVoip::kMicrophoneButton);
    ClickAt(microphone, 8, 8);
    EXPECT_FALSE(::IsWindowEnabled(Item(CPresentVoip::kMicrophoneSlider)));
    ClickAt(microphone, 8, 8);
    EXPECT_TRUE(::IsWindowEnabled(Item(CPresentVoip::kMicrophoneSlider)));
    // The button toggles: the first click sends status 1 and locks the slider, the second sends 0
    // and frees it.
    EXPECT_EQ(Engine().CallsOf("IVESetRecordStatus"),
              (std::vector<std::string>{"IVESetRecordStatus 1", "IVESetRecordStatus 0"}));
    ClickAt(Item(CPresentVoip::kSpeakerButton), 8, 8);
    EXPECT_FALSE(::IsWindowEnabled(Item(CPresentVoip::kSpeakerSlider)));
    EXPECT_EQ(Engine().CallsOf("IVESetPlayStatus"), std::vector<std::string>{"IVESetPlayStatus 1"});
    // The wParam names the side, 1 for the microphone and 0 for the speaker, and the lParam is 1
    // for muted. So the three clicks read as microphone muted, microphone back, speaker muted.
    EXPECT_EQ(Told(WM_VOIP_MUTE), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 1}, {1, 0}, {0, 1}}));
}

TEST_F(AVPresentVoip, SlidersStartAtTheChannelsVolumesAndSetThemWhenDragged)
{
    CVoipComponent& component = Panelled();
    // Made before the channel, the panel shows 50 for both.
    EXPECT_EQ(component.GetPanel()->SpeakerSlider().GetPos(), 50);
    EXPECT_EQ(component.GetPanel()->MicrophoneSlider().GetPos(), 50);
    Engine().ClearCalls();
    HWND speaker = Item(CPresentVoip::kSpeakerSlider);
    RECT channel{};
    ::SendMessageW(speaker, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int y = (channel.top + channel.bottom) / 2;
    // The press lands at eight tenths of the slider's channel. The exact position depends on the
    // control's geometry, so the test reads it back, asks only that it is clearly above the
    // initial 50, and expects that same number in the engine call and in the message.
    MouseAt(speaker, KW_MOUSE_LEFT_DOWN, channel.left + (channel.right - channel.left) * 8 / 10, y);
    MouseAt(speaker, KW_MOUSE_LEFT_UP, channel.left + (channel.right - channel.left) * 8 / 10, y);
    const int position = component.GetPanel()->SpeakerSlider().GetPos();
    EXPECT_GT(position, 60);
    // Exactly one call is expected for the press and release together, so the release must not set
    // the volume a second time.
    EXPECT_EQ(Engine().CallsOf("IVESetVolume"),
              std::vector<std::string>{"IVESetVolume " + std::to_string(position) + " 0"});
    EXPECT_EQ(Told(WM_VOIP_VOLUME), (std::vector<std::pair<WPARAM, LPARAM>>{{0, position}}));

    // The parent's word moves the slider only, and is passed back up.
    ::SendMessageW(component.GetPanel()->m_hWnd, WM_VOIP_VOLUME, 1, 30);
    EXPECT_EQ(component.GetPanel()->MicrophoneSlider().GetPos(), 30);
    // Still the single call from the drag: a volume that comes from the parent is not sent on to
    // the engine.
    EXPECT_EQ(Engine().CallsOf("IVESetVolume").size(), 1u);
    EXPECT_EQ(Told(WM_VOIP_VOLUME).back(), (std::pair<WPARAM, LPARAM>{1, 30}));
}

TEST_F(AVPresentVoip, WithoutAChannelCommandsAreDroppedAndEscEndsThePanel)
{
    CVoipComponent& component = Panelled();
    // Takes the voice channel away while the panel stays up and its controls can still be clicked.
    component.UnloadDevice();
    Engine().ClearCalls();
    ClickAt(Item(CPresentVoip::kMicrophoneButton), 8, 8);
    EXPECT_TRUE(Engine().Calls().empty());
    // The parent is told of the click even though no engine call was made.
    EXPECT_EQ(Told(WM_VOIP_MUTE).size(), 1u);
    ::SendMessageW(component.GetPanel()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    Pump();
    EXPECT_FALSE(::IsWindowVisible(component.GetPanel()->m_hWnd));
}

TEST_F(AVPresentVoip, LooksAsItShould)
{
    Panelled();
    ClickAt(Item(CPresentVoip::kMicrophoneButton), 8, 8);
    // Puts the pointer at a fixed place before the pixels are compared, so the picture does not
    // depend on where the click left it.
    MouseToScreen(0, 0);
    Pump();
    // The layout's places and the panel's own colour between the controls.
    RECT button{};
    ::GetWindowRect(Item(CPresentVoip::kMicrophoneButton), &button);
    ::MapWindowPoints(nullptr, m_parent->m_hWnd, reinterpret_cast<POINT*>(&button), 2);
    // The rectangle was mapped from the screen to the parent's client area, so these are layout
    // coordinates wherever the window stands.
    EXPECT_EQ(button.left, 82);
    EXPECT_EQ(button.top, 2);
    EXPECT_EQ(PixelOf(m_parent->m_hWnd, 19, 10), CPresentVoip::kBack);
    EXPECT_TRUE(MatchesGolden(m_parent->m_hWnd, "voice-panel"));
}

} // namespace
