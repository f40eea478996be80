// Received videos: play channels by channel id, packets to the engine, views bound to windows, display modes and
// decoded pictures drawn while the component closes the engine.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "AVVideoKit.h"

namespace {

// Turns a number into a window handle. No such window exists; the tests only need distinct values
// to bind views to and to compare afterwards.
HWND Window(uintptr_t aValue)
{
    return reinterpret_cast<HWND>(aValue);
}

// Drives a video channel against the recording engine. Tests bind views through window entries and
// make the engine decode pictures into them, then read the engine's call list, its live play
// channels and its views.
class AVReceivedVideo : public AVVideoTest
{
public:
    // Gives a channel with one local camera in slot 0 and one remote camera being received. The
    // second argument of UpdateUser is the action: 0 starts receiving a channel id and 1 ends it.
    CVideoChannel& Receiving()
    {
        CVideoChannel& channel = Make({"Cam A"});
        channel.SetCameraSsrcId(CQuenSID(kAVLocalCamera), 0, CKwString());
        channel.UpdateUser(kAVRemoteCamera, 0);
        return channel;
    }
    // The engine's id for the received video, or -1 when there is none. With several play channels
    // it is the lowest, since the set is ordered.
    int PlayChannel()
    {
        std::set<int> plays = Engine().PlayChannels();
        return plays.empty() ? -1 : *plays.begin();
    }
    // Null unless there is exactly one view, so a missing view and an unexpected second one both
    // fail the caller's check.
    CAVRecordingView* OnlyView()
    {
        std::vector<CAVRecordingView*> views = Engine().Views();
        return views.size() == 1 ? views[0] : nullptr;
    }
};

TEST_F(AVReceivedVideo, OnePlayChannelPerReceivedVideo)
{
    CVideoChannel& channel = Receiving();
    // None of these three may touch the engine: a repeated start, an action of 2, and an end for
    // an id that was never started.
    channel.UpdateUser(kAVRemoteCamera, 0);
    channel.UpdateUser(kAVRemoteCamera, 2);
    channel.UpdateUser(0x01200704, 1);
    EXPECT_EQ(Engine().Calls("CreatePlayChannel").size(), 1u);
    EXPECT_EQ(channel.RemoteCount(), 1u);
    EXPECT_TRUE(Engine().Calls("Stop").empty());

    const int play = PlayChannel();
    channel.UpdateUser(kAVRemoteCamera, 1);
    EXPECT_EQ(channel.RemoteCount(), 0u);
    // Ending the video must both stop and delete the engine's play channel, under the id the
    // engine gave it rather than the camera's channel id.
    EXPECT_EQ(Engine().Calls("Stop"), std::vector<std::string>{"Stop " + std::to_string(play) + " 0"});
    EXPECT_EQ(Engine().Calls("DeleteChannel"), std::vector<std::string>{"DeleteChannel " + std::to_string(play)});
}

TEST_F(AVReceivedVideo, EngineRefusalsLeaveNoPlayChannel)
{
    CVideoChannel& channel = Make({});
    Engine().SetResult("CreatePlayChannel", 8206);
    channel.UpdateUser(kAVRemoteCamera, 0);
    EXPECT_EQ(channel.RemoteCount(), 0u);
    Engine().SetResult("CreatePlayChannel", 0);
    // Now the creation succeeds and only the start is refused, so there is a play channel to give
    // back. The single DeleteChannel below belongs to this attempt; the refused creation had
    // nothing to delete.
    Engine().SetResult("Start", 8206);
    channel.UpdateUser(kAVRemoteCamera, 0);
    EXPECT_EQ(channel.RemoteCount(), 0u);
    EXPECT_EQ(Engine().Calls("DeleteChannel").size(), 1u);
}

// Channel ids carry a sequence part; the play channel is found under the id that the packets and windows name.
TEST_F(AVReceivedVideo, PlayChannelsAreFoundUnderIdsWithASequencePart)
{
    CVideoChannel& channel = Receiving();
    const std::string packet = AVRtp(kAVRemoteCamera, 30);
    channel.OnReceivedPacket(kAVRemoteCamera, reinterpret_cast<const uint8_t*>(packet.data()), 30);
    // The engine records a packet as its play channel id, a space and the bytes, so this checks
    // both the routing and that the content is unchanged.
    EXPECT_EQ(Engine().Received(), std::vector<std::string>{std::to_string(PlayChannel()) + " " + packet});

    ShowWndEntry entry{Window(0x51), kAVRemoteCamera};
    channel.SetShowWnd(&entry, 1, nullptr);
    ASSERT_NE(OnlyView(), nullptr);
    EXPECT_EQ(OnlyView()->m_hWnd, Window(0x51));
    EXPECT_EQ(channel.GetViewPoint(kAVRemoteCamera), static_cast<VideoView*>(OnlyView()));

    channel.OnReceivedPacket(0x01200999, reinterpret_cast<const uint8_t*>(packet.data()), 30);
    EXPECT_EQ(Engine().Received().size(), 1u) << "an unknown channel's packet is dropped";
}

TEST_F(AVReceivedVideo, TheFirstCifPictureResizesTheViewBeforeItIsDrawn)
{
    CVideoChannel& channel = Receiving();
    ShowWndEntry entry{Window(0x51), kAVRemoteCamera};
    channel.SetShowWnd(&entry, 1, nullptr);
    ASSERT_NE(OnlyView(), nullptr);
    // No picture has arrived yet, so the view starts at the default 320x240.
    EXPECT_EQ(Engine().Calls("Attach"), std::vector<std::string>{"Attach 320x240 2"});
    EXPECT_EQ(OnlyView()->m_pBackground, &channel.Background()) << "no background given: the channel's own";

    AVPicture cif(352, 288);
    ASSERT_TRUE(Engine().Decode(PlayChannel(), &cif.m_pixmap));
    // The second picture has the same size, so it is drawn without another resize: two pictures
    // drawn, one ResizeBuffer.
    ASSERT_TRUE(Engine().Decode(PlayChannel(), &cif.m_pixmap));
    EXPECT_EQ(Engine().Calls("ResizeBuffer"), std::vector<std::string>{"ResizeBuffer 352x288"});
    EXPECT_EQ(OnlyView()->m_nBlts, 2);

    // Bound again later, the view starts at the last picture's size.
    ShowWndEntry unbind{nullptr, kAVRemoteCamera};
    channel.SetShowWnd(&unbind, 1, nullptr);
    ZrPixmap background{};
    channel.SetShowWnd(&entry, 1, &background);
    // The size was remembered while no window was bound: 352x288 now, not the default 320x240 of
    // the first binding.
    EXPECT_EQ(Engine().Calls("Attach").back(), "Attach 352x288 2");
    EXPECT_EQ(OnlyView()->m_pBackground, &background);
}

TEST_F(AVReceivedVideo, DisplayModesFollowTheFourThreeModeAndFullScreen)
{
    CVideoChannel& channel = Receiving();
    ShowWndEntry entry{Window(0x51), kAVRemoteCamera};
    channel.SetShowWnd(&entry, 1, nullptr);
    CAVRecordingView* view = OnlyView();
    ASSERT_NE(view, nullptr);
    // A new channel starts in 4:3 mode, which fills the window.
    EXPECT_EQ(view->m_nMode, KW_VIDEO_DISPLAY_FILL);
    channel.FullScreen(kAVRemoteCamera, FALSE);
    EXPECT_EQ(view->m_nMode, KW_VIDEO_DISPLAY_FILL) << "4:3 keeps the window filled";
    channel.SetView43Mode(FALSE);
    EXPECT_EQ(view->m_nMode, KW_VIDEO_DISPLAY_FIT);
    channel.FullScreen(kAVRemoteCamera, TRUE);
    EXPECT_EQ(view->m_nMode, KW_VIDEO_DISPLAY_FILL);
    // Set while in full screen, where it has no visible effect. The last check shows the mode is
    // still off once full screen ends, so the view returns to fit.
    channel.SetView43Mode(FALSE);
    EXPECT_EQ(view->m_nMode, KW_VIDEO_DISPLAY_FILL) << "full screen fills whatever the 4:3 mode";
    channel.FullScreen(kAVRemoteCamera, FALSE);
    EXPECT_EQ(view->m_nMode, KW_VIDEO_DISPLAY_FIT);
}

TEST_F(AVReceivedVideo, UnbindingAWindowDetachesWhatItShows)
{
    CVideoChannel& channel = Receiving();
    const ShowWndEntry bind[] = {{Window(0x51), kAVRemoteCamera}, {Window(0x52), kAVLocalCamera}};
    channel.SetShowWnd(bind, 2, nullptr);
    ASSERT_EQ(Engine().Views().size(), 2u);
    for (CAVRecordingView* view : Engine().Views()) {
        EXPECT_NE(view->m_hWnd, nullptr);
    }

    // Here the window is named and the channel id is 0, which clears whatever that window shows.
    // Naming the channel with a null window is the other way to unbind.
    const ShowWndEntry unbind[] = {{Window(0x51), 0}, {Window(0x52), 0}};
    // 0x102 is 258, and its low 8 bits give 2, the true length of the array. Taken whole, the
    // count would read far past the end.
    channel.SetShowWnd(unbind, 0x102, nullptr); // the count is the low 8 bits
    for (CAVRecordingView* view : Engine().Views()) {
        EXPECT_EQ(view->m_hWnd, nullptr);
    }
    EXPECT_EQ(channel.Slot(0).m_hWnd, nullptr);
    EXPECT_EQ(Engine().Calls("Detach").size(), 2u);
    EXPECT_EQ(Engine().Views().size(), 2u) << "views stay until their channels go";

    // A null list must be tolerated even when the count says 1.
    channel.SetShowWnd(nullptr, 1, nullptr);
    channel.UpdateUser(kAVRemoteCamera, 1);
    // Ending the remote video removes its view and leaves the local camera's, which goes only when
    // sending stops below.
    EXPECT_EQ(Engine().Views().size(), 1u);
    channel.StopSend(TRUE, static_cast<DWORD>(-1));
    EXPECT_TRUE(Engine().Views().empty());
}

TEST_F(AVReceivedVideo, CapturedPicturesDrawIntoTheLocalView)
{
    CVideoChannel& channel = Receiving();
    ShowWndEntry entry{Window(0x52), kAVLocalCamera};
    channel.SetShowWnd(&entry, 1, nullptr);
    ASSERT_NE(OnlyView(), nullptr);
    AVPicture vga(640, 480);
    channel.OnCapturePicForLocalDisplay(channel.Slot(0).m_nEncodeId, &vga.m_pixmap);
    // Encode id 3 is not the slot's own, so this picture is dropped and the count below stays at
    // 1.
    channel.OnCapturePicForLocalDisplay(3, &vga.m_pixmap);
    EXPECT_EQ(OnlyView()->m_nBlts, 1);
    EXPECT_EQ(channel.Slot(0).m_nViewWidth, 640);
}

// The engine decodes on its own thread until its play channels are stopped; closing meanwhile must neither free a
// view under a picture being drawn nor walk the map while it changes.
TEST_F(AVReceivedVideo, ClosingTheEngineWhilePicturesDecode)
{
    CVideoChannel& channel = Receiving();
    channel.UpdateUser(0x01200604, 0);
    const ShowWndEntry bind[] = {{Window(0x51), kAVRemoteCamera}, {Window(0x53), 0x01200604}};
    channel.SetShowWnd(bind, 2, nullptr);
    // Copied before the threads start, because the decoder keeps asking for these ids while
    // closing removes the channels from the engine.
    const std::set<int> plays = Engine().PlayChannels();
    ASSERT_EQ(plays.size(), 2u);

    std::atomic<int> drawn{0};
    std::thread decoder([&] {
        AVPicture cif(352, 288);
        bool any = true;
        // Runs until a whole round decodes nothing, which happens once both play channels have
        // been stopped. If closing left one running, the join below would never return.
        while (any) {
            any = false;
            for (int play : plays) {
                if (Engine().Decode(play, &cif.m_pixmap)) {
                    any = true;
                    ++drawn;
                }
            }
        }
    });
    // Closing starts only after twenty pictures are drawn, so that it surely meets a decoder
    // already at work.
    while (drawn.load() < 20) {
        std::this_thread::yield();
    }
    EXPECT_EQ(channel.CloseDevice(), 0);
    decoder.join();
    EXPECT_EQ(channel.RemoteCount(), 0u);
    EXPECT_TRUE(Engine().PlayChannels().empty());
    // Closing must also give back every reference the channel held on the engine.
    EXPECT_EQ(Engine().References(), 0);
}

// A picture being drawn when the component closes: its view must outlive the drawing.
TEST_F(AVReceivedVideo, ClosingTheEngineWhileAPictureIsDrawn)
{
    CVideoChannel& channel = Receiving();
    ShowWndEntry entry{Window(0x51), kAVRemoteCamera};
    channel.SetShowWnd(&entry, 1, nullptr);
    const int play = PlayChannel();
    std::mutex lock;
    std::condition_variable changed;
    bool drawing = false;
    bool go = false;
    // Holds the decoder inside the drawing of its picture: it reports that drawing has begun, then
    // sleeps until the test lets it go. The wait releases the lock, so the test thread can see the
    // flag, and the predicates guard against wakeups without a change.
    Engine().SetBltHook([&] {
        std::unique_lock<std::mutex> guard(lock);
        drawing = true;
        changed.notify_all();
        changed.wait(guard, [&] { return go; });
    });
    std::thread decoder([&] {
        AVPicture cif(352, 288);
        Engine().Decode(play, &cif.m_pixmap);
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return drawing; });
    }
    // Closing needs its own thread: it blocks until the drawing ends, and it is this test thread
    // that lets the drawing end. Called here directly, it would wait forever.
    std::thread closer([&] { EXPECT_EQ(channel.CloseDevice(), 0); });
    // Closing must wait for the picture: the view is not destroyed while it is drawn.
    EXPECT_FALSE(Engine().WaitForCall("Destroy view", 300));
    {
        std::lock_guard<std::mutex> guard(lock);
        go = true;
    }
    changed.notify_all();
    decoder.join();
    closer.join();
    // The hook refers to locals of this test, so it is removed before they go, and only after both
    // threads have ended and can no longer run it.
    Engine().SetBltHook(nullptr);
    // No waiting time is needed: the closer has been joined, so the view must already be
    // destroyed.
    EXPECT_TRUE(Engine().WaitForCall("Destroy view", 0));
    EXPECT_EQ(channel.RemoteCount(), 0u);
}

} // namespace
