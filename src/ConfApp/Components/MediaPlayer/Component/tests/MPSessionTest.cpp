// The component as the host drives it: binding and enrolment, the owner's and the viewers' playback states, the
// units each side sends and takes, and units that must be refused.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "KwPlatformTestPump.h"

#include "KwTestLogProbe.h"
#include "MPTestKit.h"

namespace {

// None of these ids equals kOwnSid, kOtherSid or kDefaultChannel of the fixture, so a check on a
// destination or an owner cannot pass because two ids happen to be the same.
constexpr DWORD kChannelA = 0x01700001;
constexpr DWORD kChannelB = 0x01700002;
constexpr DWORD kOwnerA = 0x01200300;
constexpr DWORD kOwnerB = 0x01200400;

} // namespace

TEST_F(CMPComponentTest, BindingAnswersTheHostsCallsInOrder)
{
    // A junk non-null value, so the first check proves that the call wrote the pointer. Before the
    // refused query out still holds the player interface, so the null check there proves that a
    // refusal clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_session->QueryInterface(20, &out), 0);
    EXPECT_EQ(out, static_cast<IComponentBase*>(m_session.get()));
    EXPECT_EQ(m_session->QueryInterface(30, &out), 0);
    EXPECT_EQ(out, static_cast<IComponentPlayer*>(m_session.get()));
    EXPECT_EQ(m_session->QueryInterface(23, &out), 10004);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_session->Attach(nullptr), 10008);
    // The window stays disabled until the enrolment is confirmed; the same check after Enrol()
    // expects it enabled.
    EXPECT_FALSE(::IsWindowEnabled(m_session->m_hWnd));

    Enrol();
    EXPECT_EQ(m_client.m_calls, (std::vector<std::string>{"OpenWith", "Enroll 0"}));
    EXPECT_EQ(m_client.m_enrolled.GetUserId().GetBuffer(), kOwnSid);
    // SetUp starts the count at 1 for the test's own hold, so 2 means that Attach took exactly one
    // reference. Detach must give that one back, which brings it to 1 again.
    EXPECT_EQ(m_client.m_references, 2);
    EXPECT_TRUE(::IsWindowEnabled(m_session->m_hWnd));
    EXPECT_EQ(m_session->DefaultChannelId(), kDefaultChannel);

    // The same client again: no second reference; a refused enrolment is reported as 10001.
    m_client.m_results["Enroll"] = 10015;
    // The client's own code, 10015 here, is not passed on: the caller sees 10001. The reference
    // from the first Attach has to survive the refusal, or the Detach below would release one too
    // many.
    EXPECT_EQ(m_session->Attach(&m_client), 10001);
    EXPECT_EQ(m_client.m_references, 2);
    m_session->Detach(0);
    EXPECT_EQ(m_client.m_references, 1);
    EXPECT_EQ(m_client.m_calls.back(), "Detach 0");
}

// Walks the owner's whole life in order: request a channel, run once it is announced, send a
// picture, pause, resume, seek, stop. Each part depends on the state the one before it left, so
// the steps cannot be reordered.
TEST_F(CMPComponentTest, TheOwnerStreamsOnlyOnceItsChannelComesBack)
{
    Enrol();
    ASSERT_EQ(m_session->Play(u"C:\\media\\clip.flv"), 1);
    EXPECT_EQ(m_session->Status(), STATUS_REQUEST_CHANNEL);
    ASSERT_EQ(m_client.m_channels.size(), 1u);
    // Refers to an element inside the client's record, which may move when a further request is
    // recorded. It is therefore read only up to the copy into back.
    const CQuenChannel& asked = m_client.m_channels[0].m_Channel;
    EXPECT_EQ(m_client.m_channels[0].m_UpdateType, UPDATE_TYPE_ADD);
    EXPECT_EQ(asked.GetChannelType(), 14);
    // Id 0 in the request: the real id arrives with the announced record, which the test plays
    // back below as kChannelA.
    EXPECT_EQ(asked.GetChannelId().GetBuffer(), 0u);
    CMPMediaInfoPdu info;
    // The media information travels encoded in the channel's name. The name holds raw bytes, so it
    // is decoded by data and size and not as a terminated string.
    ASSERT_TRUE(MPDecode(asked.GetName().data(), static_cast<DWORD>(asked.GetName().size()), info));
    EXPECT_EQ(MPPathFromBytes(info.m_path), u"C:\\media\\clip.flv");
    // This and the picture and sound values below come from the fake reader's m_desc; changing
    // that field changes what has to be expected here.
    EXPECT_EQ(info.m_duration, 10000u);
    EXPECT_EQ(info.m_width, 320);
    EXPECT_EQ(info.m_height, 240);
    EXPECT_EQ(info.m_bitCount, 24u);
    EXPECT_EQ(info.m_hasAudio, 1u);
    EXPECT_EQ(info.m_channels, 2);
    EXPECT_EQ(info.m_samplesPerSec, 44100u);
    EXPECT_NE(info.m_formatTag, 1); // the encoded format, not the PCM read
    EXPECT_EQ(info.m_userId, kOwnUser);
    EXPECT_TRUE(m_session->IsOwner());
    // Requesting: no second play; running or paused: a play is a no-op that succeeds.
    EXPECT_EQ(m_session->Play(u"C:\\media\\other.flv"), 0);
    EXPECT_EQ(m_session->Pause(), 0);

    // The answer is the session's own request with an owner and an id filled in. The owner must be
    // kOwnSid: this is what makes the session start as the owner rather than follow as a viewer.
    CQuenChannel back = asked;
    back.SetOwnerId(CQuenSID(kOwnSid));
    back.SetChannelId(CQuenSID(kChannelA));
    Announce(back);
    EXPECT_EQ(m_session->Status(), STATUS_RUNNING);
    EXPECT_EQ(m_session->ChannelId(), kChannelA);
    EXPECT_EQ(SentCommands(), (std::vector<DWORD>{kMPCommandPlay}));
    ASSERT_EQ(m_client.SentData().size(), 1u);
    // Control units go to the default channel with priority 1 and flag 1. The picture's fragments
    // below go to the media channel with priority 3 and flag 66.
    EXPECT_EQ(m_client.SentData()[0].m_dst, kDefaultChannel);
    EXPECT_EQ(m_client.SentData()[0].m_priority, 1);
    EXPECT_EQ(m_client.SentData()[0].m_flag, 1u);
    EXPECT_EQ(m_session->Play(u"C:\\media\\other.flv"), 1);

    // One picture: encoded, given to the own render and sent as key-frame fragments on the channel.
    std::string picture(320 * 240 * 3, '\x40');
    // The sample only points into picture, which must outlive it. The size is 320 * 240 * 3 =
    // 230400 bytes for 24 bits a pixel. The time counts 10000 to the millisecond, so 400000 must
    // come out as position 40 in the units sent.
    StreamSample sample{kStreamSampleVideo,
                        reinterpret_cast<const BYTE*>(picture.data()),
                        static_cast<int32_t>(picture.size()),
                        400000,
                        320,
                        240,
                        24,
                        0,
                        0,
                        0};
    m_client.ClearSent();
    // The encoding and sending are finished when OnSample returns, so the results are checked
    // without pumping messages.
    m_session->OnSample(&sample);
    ASSERT_EQ(m_render->m_videoFrames.size(), 1u);
    EXPECT_EQ(m_render->m_videoFrames[0].m_time, 400000);
    std::string frame;
    for (const CKwTestSessionClient::Sent& sent : m_client.SentData()) {
        CMPVideoDataPdu pdu;
        ASSERT_TRUE(MPDecode(sent.m_bytes.data(), static_cast<DWORD>(sent.m_bytes.size()), pdu));
        EXPECT_EQ(sent.m_dst, kChannelA);
        EXPECT_EQ(sent.m_priority, 3);
        EXPECT_EQ(sent.m_flag, 66u);
        EXPECT_EQ(pdu.m_position, 40u);
        EXPECT_NE(pdu.m_key, 0u);
        frame.append(pdu.m_data, pdu.m_fragmentLength);
    }
    // Joined in the order sent, the fragments must give exactly the bytes the own render got. The
    // owner and the viewers thus see the same encoded frame.
    EXPECT_EQ(frame, m_render->m_videoFrames[0].m_bytes);

    struct Step
    {
        const char* m_what;
        int m_result;
        int m_status;
        DWORD m_command;
    };
    m_client.ClearSent();
    // Pause() is a toggle: the first call pauses, and the second resumes and tells the viewers so
    // with a Play command, as there is no separate resume command.
    for (const Step& step :
         {Step{"pause", 1, STATUS_PAUSED, kMPCommandPause}, Step{"resume", 1, STATUS_RUNNING, kMPCommandPlay}}) {
        EXPECT_EQ(m_session->Pause(), step.m_result) << step.m_what;
        EXPECT_EQ(m_session->Status(), step.m_status) << step.m_what;
        EXPECT_EQ(SentCommands().back(), step.m_command) << step.m_what;
    }
    EXPECT_EQ(m_session->Seek(0.5), 1);
    // Seek takes a fraction of the duration: 0.5 of the 10000 ms in m_desc is 5000 ms for the
    // reader.
    EXPECT_EQ(m_reader->m_calls.back(), "SeekTo 5000");
    EXPECT_EQ(SentCommands().back(), static_cast<DWORD>(kMPCommandSeek));

    m_session->Stop(1);
    EXPECT_EQ(m_session->Status(), STATUS_NONE);
    EXPECT_FALSE(m_session->IsOwner());
    EXPECT_EQ(SentCommands().back(), static_cast<DWORD>(kMPCommandStop));
    // The second record in the client's list: the first is the request made by Play, and this one
    // gives the channel back under the id it was announced with.
    ASSERT_EQ(m_client.m_channels.size(), 2u);
    EXPECT_EQ(m_client.m_channels[1].m_UpdateType, UPDATE_TYPE_REMOVE);
    EXPECT_EQ(m_client.m_channels[1].m_Channel.GetChannelId().GetBuffer(), kChannelA);
    EXPECT_EQ(m_render->m_calls.back(), "Close");
}

// The reader's graph flushes on the seeking thread and its pins then go on at once with the new place's key frame:
// the owner's render must be open again by then, or it loses that frame and shows nothing until the next one.
TEST_F(CMPComponentTest, ASeekReopensTheOwnersRenderBeforeTheNewPlacesFirstFrame)
{
    Enrol();
    ASSERT_EQ(m_session->Play(u"C:\\media\\clip.flv"), 1);
    CQuenChannel back = m_client.m_channels[0].m_Channel;
    back.SetOwnerId(CQuenSID(kOwnSid));
    back.SetChannelId(CQuenSID(kChannelA));
    Announce(back);
    ASSERT_EQ(m_session->Status(), STATUS_RUNNING);

    std::string picture(320 * 240 * 3, '\x40');
    StreamSample sample{kStreamSampleVideo,
                        reinterpret_cast<const BYTE*>(picture.data()),
                        static_cast<int32_t>(picture.size()),
                        0,
                        320,
                        240,
                        24,
                        0,
                        0,
                        0};
    // Runs inside the fake's SeekTo, on the thread that called Seek. The order matters: both
    // flushes come first, then at once the new place's first sample, before any message can be
    // pumped.
    m_reader->m_onSeek = [&] {
        m_reader->m_sink->OnStreamFlush(kStreamSampleVideo);
        m_reader->m_sink->OnStreamFlush(kStreamSampleAudio);
        m_reader->m_sink->OnSample(&sample);
    };
    m_render->m_calls.clear();
    ASSERT_EQ(m_session->Seek(0.5), 1);
    // Gives queued messages time to run. The list below must still hold one Close, Open and Run:
    // the two flushes together cause a single reopening, and none is left pending to close the
    // render again.
    KwPlatformPumpFor(50);
    EXPECT_EQ(m_render->m_calls, (std::vector<std::string>{"Close", "Open 1 320x240 1", "Run"}));
    // The fake render empties its frames on Close, so a frame found here was put in after the
    // reopening.
    ASSERT_EQ(m_render->m_videoFrames.size(), 1u) << "the new place's first frame";
    EXPECT_EQ(m_render->m_videoFrames[0].m_time, 0);

    // A flush from another thread is left to the window's thread.
    m_render->m_calls.clear();
    // Joined before the check, so the empty call list is no matter of timing: the flush has been
    // handled and nothing has reached the render yet. The reopening appears only once this thread
    // pumps its messages.
    std::thread([&] { m_reader->m_sink->OnStreamFlush(kStreamSampleAudio); }).join();
    EXPECT_TRUE(m_render->m_calls.empty());
    KwPlatformPumpFor(50);
    EXPECT_EQ(m_render->m_calls, (std::vector<std::string>{"Close", "Open 1 320x240 1", "Run"}));
    m_session->Stop(1);
}

TEST_F(CMPComponentTest, AFailedStartLeavesNothingOpen)
{
    Enrol();
    // First failure: the file does not open. Play itself returns 0, and the message names the file
    // without its folder.
    m_reader->m_openResult = kOpenFileNotConnected;
    EXPECT_EQ(m_session->Play(u"C:\\media\\clip.flv"), 0);
    EXPECT_EQ(m_session->Message(), u"clip.flv " + MPLoadString(6524));
    m_reader->m_openResult = kOpenFileReady;
    // Second failure, one stage later. Play still succeeds, because the render is not run until
    // the channel is announced; the failure therefore shows up in Announce and has to undo a start
    // that is half done.
    m_render->m_runResult = false;
    ASSERT_EQ(m_session->Play(u"C:\\media\\clip.flv"), 1);
    CQuenChannel back = m_client.m_channels[0].m_Channel;
    back.SetOwnerId(CQuenSID(kOwnSid));
    back.SetChannelId(CQuenSID(kChannelA));
    Announce(back);
    EXPECT_EQ(m_session->Status(), STATUS_NONE);
    EXPECT_FALSE(m_session->IsOwner());
    // The channel was already granted, so it must be given back too, or viewers would go on
    // following an owner that plays nothing.
    EXPECT_EQ(m_client.m_channels.back().m_UpdateType, UPDATE_TYPE_REMOVE);
    EXPECT_EQ(m_reader->m_calls.back(), "CloseFile");
}

TEST_F(CMPComponentTest, AViewerStartsOnTenSoundUnitsAndFollowsTheOwner)
{
    // Without the privilege and with role 0: this is how the tests here make a session that only
    // watches.
    Enrol(kOwnSid, 0, 0);
    Announce(Channel(kOwnerA, kChannelA, 7, 1000));
    EXPECT_EQ(m_session->Status(), STATUS_PAUSED);
    ASSERT_EQ(m_client.m_channels.size(), 1u);
    // Following a channel is itself an update sent to the client, of type 3; losing the channel is
    // answered with type 4 further down.
    EXPECT_EQ(m_client.m_channels[0].m_UpdateType, 3);
    EXPECT_EQ(m_render->m_calls[0], "Open 1 320x240 1");
    EXPECT_EQ(m_session->MediaInfo().fileType, kMediaFileFlv);

    // A Play does not start a file with sound: the sound does, after ten units.
    Receive(Ctrl(kMPCommandPlay));
    EXPECT_EQ(m_session->Status(), STATUS_PAUSED);
    // The status is checked before each unit is given. At i = 9 nine units have come and the
    // session still waits; the tenth starts it.
    for (DWORD i = 0; i < 10; ++i) {
        EXPECT_EQ(m_session->Status(), STATUS_PAUSED) << i;
        Receive(Audio(i, 1000000 + i * 400000));
    }
    EXPECT_EQ(m_session->Status(), STATUS_RUNNING);
    // Times are counted from the first unit's: 1000000 becomes 0, and the last, 1000000 + 9 *
    // 400000 = 4600000, becomes 3600000.
    EXPECT_EQ(m_render->m_audioFrames.front().m_time, 0);
    EXPECT_EQ(m_render->m_audioFrames.back().m_time, 9 * 400000);

    struct Step
    {
        DWORD m_command;
        int m_status;
    };
    // The steps build on each other. Play leaves the session paused because the file has sound,
    // and Stop does not end the following: that takes the removal of the channel.
    for (const Step& step : {Step{kMPCommandPause, STATUS_PAUSED}, Step{kMPCommandPlay, STATUS_PAUSED},
                             Step{kMPCommandSeek, STATUS_PAUSED}, Step{kMPCommandStop, STATUS_PAUSED}}) {
        Receive(Ctrl(step.m_command));
        EXPECT_EQ(m_session->Status(), step.m_status) << step.m_command;
    }
    // After the seek the owner's times and the bases start again.
    for (DWORD i = 0; i < 10; ++i)
        Receive(Audio(20 + i, i * 400000));
    EXPECT_EQ(m_session->Status(), STATUS_RUNNING);
    // The first unit after the seek has time 0. Counted from the old base of 1000000 it would come
    // out at -1000000.
    EXPECT_EQ(m_render->m_audioFrames.front().m_time, 0);

    // The render ran dry: paused until ten more come.
    m_session->RenderRequestPause();
    EXPECT_EQ(m_session->Status(), STATUS_PAUSED);

    Announce(Channel(kOwnerA, kChannelA, 7, 1000), UPDATE_TYPE_REMOVE);
    EXPECT_EQ(m_session->Status(), STATUS_NONE);
    EXPECT_EQ(m_session->ChannelId(), 0u);
    EXPECT_EQ(m_client.m_channels.back().m_UpdateType, 4);
    // With no channel followed, a Play that arrives late must not start anything.
    Receive(Ctrl(kMPCommandPlay));
    EXPECT_EQ(m_session->Status(), STATUS_NONE);
}

// A damaged unit's time can lie further from the first one's than a time can hold: it is dropped, not wrapped.
TEST_F(CMPComponentTest, AUnitWhoseTimeCannotBePlacedIsDropped)
{
    Enrol(kOwnSid, 0, 0);
    Announce(Channel(kOwnerA, kChannelA, 7, 1000));
    Receive(Ctrl(kMPCommandPlay));
    // low is -4611686018427387905 and the far unit's time is the same number without the sign.
    // Their distance, 9223372036854775810, is 3 more than a LONGLONG can hold.
    const LONGLONG low = -(0x7FFFFFFFFFFFFFFFLL / 2) - 2;
    Receive(Audio(0, low));
    Receive(Audio(1, 0x7FFFFFFFFFFFFFFFLL / 2 + 2));
    Receive(Audio(2, low + 400000));
    Receive(Video(0, low, 0, true, true, "first", 5));
    Receive(Video(1, 0x7FFFFFFFFFFFFFFFLL / 2 + 2, 0, true, true, "far", 3));
    // The units timed low and low + 400000 are kept, as 0 and 400000. The far one between them is
    // dropped without disturbing the base, so the unit after it is still placed correctly.
    ASSERT_EQ(m_render->m_audioFrames.size(), 2u);
    EXPECT_EQ(m_render->m_audioFrames.back().m_time, 400000);
    ASSERT_EQ(m_render->m_videoFrames.size(), 1u);
    EXPECT_EQ(m_render->m_videoFrames[0].m_bytes, "first");
}

// The seek's control unit travels ahead of the data: units the owner sent before it may still come after it. They
// go on from the times before the seek; the new place's start again from 0.
TEST_F(CMPComponentTest, AfterASeekAViewerDropsTheUnitsFromBeforeIt)
{
    Enrol(kOwnSid, 0, 0);
    Announce(Channel(kOwnerA, kChannelA, 7, 1000));
    Receive(Ctrl(kMPCommandPlay));
    // Sets the scene: the sound runs up to 4600000 before the seek, so the units at 5000000 and
    // 5400000 below read as its continuation and not as the new place.
    for (DWORD i = 0; i < 10; ++i)
        Receive(Audio(i, 1000000 + i * 400000));
    Receive(Video(0, 4600000, 0, true, true, "before", 6));
    ASSERT_EQ(m_session->Status(), STATUS_RUNNING);

    Receive(Ctrl(kMPCommandSeek));
    Receive(Audio(10, 5000000));
    // Marked as a key frame on purpose: it must be dropped for its time, and not because it lacks
    // a key frame before it.
    Receive(Video(1, 5000000, 0, true, true, "stale", 5));
    Receive(Audio(11, 5400000));
    for (DWORD i = 0; i < 10; ++i)
        Receive(Audio(12 + i, i * 400000));
    Receive(Video(2, 0, 0, true, true, "new", 3));
    Receive(Video(3, 400000, 0, true, false, "next", 4));
    EXPECT_EQ(m_session->Status(), STATUS_RUNNING);
    // Exactly the ten units from the new place. The two old ones are neither rendered nor used as
    // the base, as the first time of 0 shows.
    ASSERT_EQ(m_render->m_audioFrames.size(), 10u);
    EXPECT_EQ(m_render->m_audioFrames.front().m_time, 0);
    EXPECT_EQ(m_render->m_audioFrames.back().m_time, 9 * 400000);
    ASSERT_EQ(m_render->m_videoFrames.size(), 2u);
    EXPECT_EQ(m_render->m_videoFrames[0].m_bytes, "new");
    EXPECT_EQ(m_render->m_videoFrames[1].m_time, 400000);

    // A seek before anything came drops nothing; neither does a second one that meets no old unit.
    Receive(Ctrl(kMPCommandSeek));
    Receive(Audio(22, 0));
    Receive(Ctrl(kMPCommandSeek));
    Receive(Audio(23, 0));
    Receive(Audio(24, 400000));
    // The second seek emptied the render of unit 22; units 23 and 24 are both kept.
    EXPECT_EQ(m_render->m_audioFrames.size(), 2u);
    // Stopping and following again forgets the earlier times. The unit at 7000000 then has nothing
    // to be compared with, and is kept although it follows a seek and has a large time.
    m_session->Stop(0);
    Announce(Channel(kOwnerA, kChannelA, 7, 1000));
    Receive(Ctrl(kMPCommandSeek));
    Receive(Audio(25, 7000000));
    EXPECT_EQ(m_render->m_audioFrames.size(), 1u);
}

TEST_F(CMPComponentTest, AVideoOnlyViewerRunsOnPlayAndWaitsAfterASeek)
{
    Enrol(kOwnSid, 0, 0);
    // The last argument leaves out the sound. There are then no sound units to wait for, so Play
    // starts the session at once, and after a seek it waits for the next Play.
    Announce(Channel(kOwnerA, kChannelA, 7, 1000, false));
    Receive(Ctrl(kMPCommandPlay));
    EXPECT_EQ(m_session->Status(), STATUS_RUNNING);
    Receive(Ctrl(kMPCommandSeek));
    EXPECT_EQ(m_session->Status(), STATUS_PAUSED);
    Receive(Ctrl(kMPCommandPlay));
    EXPECT_EQ(m_session->Status(), STATUS_RUNNING);
}

TEST_F(CMPComponentTest, OfTwoOwnersTheLaterChannelWins)
{
    struct Case
    {
        DWORD m_first;
        DWORD m_second;
        DWORD m_followed;
    };
    // The creation times are compared as plain unsigned numbers, and a tie keeps the channel
    // already followed. In the last case 5 does not count as later than 0xFFFFFFF0, although a
    // counter that wraps would reach it 21 steps on.
    for (const Case& c : {Case{1000, 2000, kChannelB}, Case{2000, 1000, kChannelA}, Case{1000, 1000, kChannelA},
                          Case{0xFFFFFFF0u, 5, kChannelA}}) {
        SCOPED_TRACE(c.m_first);
        Enrol(kOwnSid, 0, 0);
        Announce(Channel(kOwnerA, kChannelA, 7, c.m_first));
        Announce(Channel(kOwnerB, kChannelB, 8, c.m_second));
        EXPECT_EQ(m_session->ChannelId(), c.m_followed);
        EXPECT_EQ(m_session->Status(), STATUS_PAUSED);
        // Every case enrols anew, so the session is stopped and detached and the client's list
        // emptied first; otherwise the channel followed in one case would compete in the next.
        m_session->Stop(0);
        m_session->Detach(0);
        m_client.m_channels.clear();
    }
}

TEST_F(CMPComponentTest, OnlyTheFollowedChannelsRemovalStopsAViewer)
{
    Enrol(kOwnSid, 0, 0);
    Announce(Channel(kOwnerA, kChannelA, 7, 2000));
    Announce(Channel(kOwnerB, kChannelB, 8, 1000)); // older: skipped
    ASSERT_EQ(m_session->ChannelId(), kChannelA);
    // The removal is matched by channel: one that was skipped can go without touching the one
    // being followed.
    Announce(Channel(kOwnerB, kChannelB, 8, 1000), UPDATE_TYPE_REMOVE);
    EXPECT_EQ(m_session->ChannelId(), kChannelA);
    EXPECT_EQ(m_session->Status(), STATUS_PAUSED);
    Announce(Channel(kOwnerA, kChannelA, 7, 2000), UPDATE_TYPE_REMOVE);
    EXPECT_EQ(m_session->Status(), STATUS_NONE);
}

TEST_F(CMPComponentTest, AChannelOfTheOwnUserBeforeAReconnectIsLeftAlone)
{
    Enrol(kOwnSid, 0, 0);
    // The owner's id is not this session's, but the user id inside the media information is. That
    // alone must keep the session from following, so it asks the client for nothing.
    Announce(Channel(kOwnerA, kChannelA, kOwnUser, 1000));
    EXPECT_EQ(m_session->Status(), STATUS_NONE);
    EXPECT_TRUE(m_client.m_channels.empty());
    Announce(Channel(kOwnerA, kChannelA, kOwnUser, 1000), UPDATE_TYPE_REMOVE);
    EXPECT_EQ(m_session->Status(), STATUS_NONE);
}

TEST_F(CMPComponentTest, FramesAreGatheredInOrderAndOnlyWholeOnesFromAKeyFrameOn)
{
    Enrol(kOwnSid, 0, 0);
    Announce(Channel(kOwnerA, kChannelA, 7, 1000));
    // Most fragment cases are built on this: 4096 bytes plus one more make a frame of 4097, and
    // the missing middle piece gives 4096 * 2 + 1 = 8193.
    const std::string piece(4096, 'p');
    struct Case
    {
        const char* m_what;
        std::vector<std::string> m_units;
        // A running total and not a count for the case, as the render is not emptied in between. A
        // case that must render nothing repeats the number before it, and inserting a case shifts
        // all the later ones.
        size_t m_rendered;
    };
    const std::string mib(kMPReassemblySize / 2, 'm');
    // The order matters: the delta frames further down are accepted only because the second case
    // delivered a key frame. In the interleaved case frame 6 breaks off frame 5, and the late
    // piece of 5 then spoils 6 as well, so neither is rendered. A frame lost this way does not
    // call for a new key frame: number 7 is a delta frame and still counts.
    const std::vector<Case> cases = {
        {"a delta frame before any key frame", {Video(1, 0, 0, true, false, "d", 1)}, 0},
        {"a key frame in two fragments",
         {Video(2, 400000, 0, false, true, piece, 4097), Video(2, 400000, 1, true, true, "k", 4097)},
         1},
        {"a delta frame after it", {Video(3, 800000, 0, true, false, "d", 1)}, 2},
        {"a fragment missing", {Video(4, 0, 0, false, false, piece, 8193), Video(4, 0, 2, true, false, "x", 8193)}, 2},
        {"two frames interleaved",
         {Video(5, 0, 0, false, false, piece, 4097), Video(6, 0, 0, false, false, piece, 4097),
          Video(5, 0, 1, true, false, "a", 4097), Video(6, 0, 1, true, false, "b", 4097)},
         2},
        {"exactly the buffer",
         {Video(7, 0, 0, false, false, mib, kMPReassemblySize), Video(7, 0, 1, true, false, mib, kMPReassemblySize)},
         3},
        {"one byte more",
         {Video(8, 0, 0, false, false, mib, kMPReassemblySize + 1),
          Video(8, 0, 1, false, false, mib, kMPReassemblySize + 1),
          Video(8, 0, 2, true, false, "z", kMPReassemblySize + 1)},
         3},
    };
    for (const Case& c : cases) {
        for (const std::string& unit : c.m_units)
            Receive(unit);
        EXPECT_EQ(m_render->m_videoFrames.size(), c.m_rendered) << c.m_what;
    }
    // The key frame's 400000 is the base. The delta frame at time 0 was dropped before it and must
    // not have set one.
    EXPECT_EQ(m_render->m_videoFrames[0].m_time, 0);
    EXPECT_EQ(m_render->m_videoFrames[0].m_bytes, piece + "k");
    EXPECT_EQ(m_render->m_videoFrames[1].m_time, 400000);
    EXPECT_EQ(m_render->m_videoFrames[2].m_bytes.size(), kMPReassemblySize);
}

TEST_F(CMPComponentTest, BadUnitsAreLoggedAndDropped)
{
    Enrol(kOwnSid, 0, 0);
    Announce(Channel(kOwnerA, kChannelA, 7, 1000));
    CKwTestLogProbe log;
    // Encoded properly and then cut by one byte, so the lengths written in the unit promise more
    // than is there. The sound unit is treated the same way.
    std::string shortVideo = Video(1, 0, 0, true, true, "abcd", 4);
    shortVideo.resize(shortVideo.size() - 1);
    std::string shortAudio = Audio(1, 0);
    shortAudio.resize(shortAudio.size() - 1);
    // Three DWORDs, a two-byte length, 600 bytes for 300 UTF-16 characters, and 12 more bytes: 626
    // in all. The length at offset 12 is written low byte first, 600 = 0x0258. The whole path is
    // present, so the unit is not cut short inside it.
    std::string longPath(4 * 3 + 2 + 2 * 300 + 12, '\0');
    const DWORD type = kMPPduShareFile;
    std::memcpy(longPath.data(), &type, 4);
    longPath[12] = static_cast<char>(600 & 0xFF);
    longPath[13] = static_cast<char>(600 >> 8);
    struct Case
    {
        std::string m_bytes;
        const char* m_line;
    };
    // Two bytes are too few for a type, so the log says 0. The second case is 0x2704 = 9988, a
    // whole type that is not known; its length is given explicitly because the literal contains
    // zero bytes.
    for (const Case& c : {Case{"\x11\x27", "MediaPlayer::CMPSession::OnReceiveData Receive Bad Cpu. type = 0"},
                          Case{std::string("\x04\x27\x00\x00", 4),
                               "MediaPlayer::CMPSession::OnReceiveData Receive Bad Cpu. type = 9988"},
                          Case{Ctrl(1).substr(0, 8), "MediaPlayer::CMPSession::Ctrl PDU Decode Error. "},
                          Case{shortVideo, "MediaPlayer::CMPSession::Video PDU Decode Error."},
                          Case{shortAudio, "MediaPlayer::CMPSession::Audio PDU Decode Error."},
                          Case{longPath, "MediaPlayer::CMPSession::ShareFile PDU Decode Error."}}) {
        Receive(c.m_bytes);
        EXPECT_EQ(log.CountContaining(c.m_line), 1u) << c.m_line;
    }
    EXPECT_TRUE(m_render->m_videoFrames.empty());
    EXPECT_TRUE(m_render->m_audioFrames.empty());
    EXPECT_TRUE(m_session->FileMgr()->Tasks().empty());
}

TEST(MPEncodedSize, PresetsAndSixteenAlignment)
{
    struct Case
    {
        int m_width;
        int m_height;
        int m_index;
        int m_outWidth;
        int m_outHeight;
    };
    // A picture smaller than the preset is not enlarged: 320x240 stays although index 3 allows
    // 640x480. Sides are rounded up to a multiple of 16, so 330 becomes 336 and 1080 becomes 1088.
    // A negative height keeps its sign and is sized by its magnitude. The shape is not kept:
    // 1920x1080 becomes 176x144 at index 0.
    for (const Case& c : {Case{800, 600, 3, 640, 480}, Case{320, 240, 3, 320, 240}, Case{330, 250, 7, 336, 256},
                          Case{800, -600, 3, 640, -480}, Case{330, -250, 7, 336, -256}, Case{1920, 1080, 0, 176, 144},
                          Case{1920, 1080, 6, 1920, 1088}, Case{100, 100, -1, 112, 112}}) {
        int width = 0;
        int height = 0;
        CMPSession::EncodedSize(c.m_width, c.m_height, c.m_index, width, height);
        EXPECT_EQ(width, c.m_outWidth) << c.m_width << "x" << c.m_height << "@" << c.m_index;
        EXPECT_EQ(height, c.m_outHeight) << c.m_width << "x" << c.m_height << "@" << c.m_index;
    }
    EXPECT_EQ(CMPSession::GetBitRate(0), 256000);
    EXPECT_EQ(CMPSession::GetBitRate(8), 6000000);
}

TEST_F(CMPComponentTest, ANewcomerIsToldTheSharedFilesAndThePlayState)
{
    Enrol();
    const std::string movie = m_folder + "/clip.swf";
    FILE* f = std::fopen(movie.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("FWS", f);
    std::fclose(f);
    // Widened byte by byte, which gives the right path only while the temporary folder's name is
    // plain ASCII.
    std::u16string path(movie.begin(), movie.end());
    m_session->AddFile(path);
    m_session->AddFile(path); // listed already: selected, nothing sent again
    ASSERT_EQ(m_client.SentData().size(), 1u);
    ASSERT_EQ(m_session->Play(u"C:\\media\\clip.flv"), 1);
    CQuenChannel back = m_client.m_channels[0].m_Channel;
    back.SetOwnerId(CQuenSID(kOwnSid));
    back.SetChannelId(CQuenSID(kChannelA));
    Announce(back);
    m_session->Pause();
    // Forgets the units from AddFile, Play and Pause, so that what follows is caused by the roster
    // update alone.
    m_client.ClearSent();
    CUpdateSessRoster entries[] = {
        CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kOwnSid), 0, CKwString())),
        CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kOtherSid), 0, CKwString()))};
    m_session->OnRosterUpdateIndication(2, entries);
    // The own record gets the state only; the newcomer the shared file (to it alone) and then the state.
    std::vector<CKwTestSessionClient::Sent> sent = m_client.SentData();
    ASSERT_EQ(sent.size(), 3u);
    CMPCtrlPdu pdu;
    ASSERT_TRUE(MPDecode(sent[0].m_bytes.data(), static_cast<DWORD>(sent[0].m_bytes.size()), pdu));
    EXPECT_EQ(pdu.m_command, static_cast<DWORD>(kMPCommandPause));
    // The state unit carries in its value the id of the user it is meant for, but travels on the
    // default channel. The shared file is addressed to the newcomer's own id instead.
    EXPECT_EQ(pdu.m_value, kOwnSid);
    CMPShareFilePdu share;
    ASSERT_TRUE(MPDecode(sent[1].m_bytes.data(), static_cast<DWORD>(sent[1].m_bytes.size()), share));
    EXPECT_EQ(sent[1].m_dst, kOtherSid);
    EXPECT_EQ(MPPathFromBytes(share.m_path), path);
    EXPECT_EQ(share.m_action, 1u);
    ASSERT_TRUE(MPDecode(sent[2].m_bytes.data(), static_cast<DWORD>(sent[2].m_bytes.size()), pdu));
    EXPECT_EQ(pdu.m_value, kOtherSid);
    EXPECT_EQ(sent[2].m_dst, kDefaultChannel);
}

TEST_F(CMPComponentTest, EnteringASubConferenceTwiceMutesOnce)
{
    Enrol();
    m_session->SetSubConfState(2);
    // The mute state from before must be remembered on the first entry only. Were it saved again
    // here it would be saved as muted, and leaving would not turn the sound back on.
    m_session->SetSubConfState(2);
    EXPECT_TRUE(m_session->CtrlWnd().IsMuted());
    m_session->SetSubConfState(3);
    EXPECT_FALSE(m_session->CtrlWnd().IsMuted());
    // Muted before: stays muted after leaving.
    m_session->ToggleMute();
    m_session->SetSubConfState(2);
    m_session->SetSubConfState(3);
    EXPECT_TRUE(m_session->CtrlWnd().IsMuted());
}
