/*
 * Builds a real CMPSession for each test and surrounds it with doubles for the media reader, the
 * render and the conference client. Factories installed in SetUp hand the session the fakes and
 * keep pointers to them, so a test can preset their answers and read back their calls. Input goes
 * in through helpers that encode a unit or a channel record and pass it straight to the session's
 * callbacks; output is read from the client's record and the fakes' lists. The factories must be
 * in place before the session is made, and Enrol() must run before anything that needs a client.
 */
#pragma once
// A component on a recording session double, with a reader and a render that record what they are asked and answer
// from fields the test sets. The component's window is real (its templates from kwcomptres); the encoders are the
// real ones.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CMPSession.h"
#include "CRenderImp.h"
#include "CStreamReader.h"
#include "KwTestSessionClient.h"
#include "KwTestTempDir.h"
#include "MPMediaForTesting.h"
#include "MPPdu.h"
#include "UpdateSessRoster.h"

// Opens no file: each answer comes from a field, so a test can make one particular step fail.
// Samples do not come by themselves either; a test pushes them through m_sink or calls the session
// directly.
class CMPFakeReader : public IStreamReader
{
public:
    int OpenFile(LPCWSTR) override
    {
        m_calls.push_back("OpenFile");
        return m_openResult;
    }
    bool GetMediaDesc(MediaFileDesc* aDesc) override
    {
        *aDesc = m_desc;
        return m_descResult;
    }
    bool Run() override { return Call("Run", m_runResult); }
    bool Pause() override { return Call("Pause", true); }
    bool Stop() override { return Call("Stop", m_stopResult); }
    bool SeekTo(int aMs) override
    {
        // Logged before the hook runs, so the seek stands ahead of whatever the hook causes. The
        // hook runs on the caller's thread, before SeekTo returns.
        Call("SeekTo " + std::to_string(aMs), true);
        if (m_onSeek)
            m_onSeek();
        return true;
    }
    bool CloseFile() override { return Call("CloseFile", true); }

    bool Call(const std::string& aName, bool aResult)
    {
        m_calls.push_back(aName);
        return aResult;
    }
    // A clip of 10000 ms at 320x240 and 24 bits, with two sound channels at 44100. The owner's
    // tests expect these very values in the channel request and work out seek positions from the
    // duration.
    MediaFileDesc m_desc{kMediaFileFlv, 10000, 1, 1, 320, 240, 24, 25, 1, 2, 16, 44100};
    int m_openResult = kOpenFileReady;
    bool m_descResult = true;
    bool m_runResult = true;
    bool m_stopResult = true;
    std::vector<std::string> m_calls;
    // Set by the factory in SetUp and not owned; it is the way back into the session for samples
    // and flushes.
    IStreamReaderSink* m_sink = nullptr;
    std::function<void()> m_onSeek; // what the reader's graph does while it seeks
};

class CMPFakeRender : public IRender
{
public:
    bool Open(HWND, bool aHasVideo, int aWidth, int aHeight, bool aHasAudio, WORD, WORD, WORD, DWORD, WORD, DWORD,
              const BYTE*, DWORD) override
    {
        // Logs only the picture and sound flags and the size, as in "Open 1 320x240 1" for a clip
        // with both. The sound format is not recorded.
        m_calls.push_back("Open " + std::to_string(aHasVideo) + " " + std::to_string(aWidth) + "x" +
                          std::to_string(aHeight) + " " + std::to_string(aHasAudio));
        return m_openResult;
    }
    bool PutVideoFrame(LONGLONG aTime, const BYTE* aData, int aLength) override
    {
        // The bytes are copied, as the caller's buffer need not outlast the call. Frames are kept
        // out of m_calls, so a test can compare that list exactly however many frames came.
        m_videoFrames.push_back({aTime, std::string(reinterpret_cast<const char*>(aData), aLength)});
        return true;
    }
    int GetVideoFrameCount() override { return static_cast<int>(m_videoFrames.size()); }
    bool PutAudioFrame(LONGLONG aTime, const BYTE* aData, int aLength) override
    {
        m_audioFrames.push_back({aTime, std::string(reinterpret_cast<const char*>(aData), aLength)});
        return true;
    }
    int GetAudioFrameCount() override { return static_cast<int>(m_audioFrames.size()); }
    bool UpdateRect(const RECT*) override { return true; }
    bool Run() override { return Call("Run", m_runResult); }
    bool Pause() override { return Call("Pause", true); }
    bool SeekTo(int) override { return true; }
    bool CanSeek() override { return true; }
    bool Stop() override { return Call("Stop", true); }
    bool Close() override
    {
        // Frames are dropped on Close, so after a reopening the lists and both counts cover only
        // what came since. Tests rely on this to tell the frames after a seek from those before
        // it.
        m_videoFrames.clear();
        m_audioFrames.clear();
        return Call("Close", true);
    }
    bool SetDisplayWindow(bool, HWND) override { return true; }
    bool IsFullScreen() override { return false; }
    bool SetVolume(LONG aVolume) override
    {
        m_volumes.push_back(aVolume);
        return true;
    }
    bool OpenLocalFile(HWND, LPCWSTR) override { return Call("OpenLocalFile", true); }
    int GetFlashTotalFrames() override { return 0; }
    int GetFlashCurrentFrame() override { return 0; }

    bool Call(const std::string& aName, bool aResult)
    {
        m_calls.push_back(aName);
        return aResult;
    }
    struct Frame
    {
        LONGLONG m_time;
        std::string m_bytes;
    };
    bool m_openResult = true;
    bool m_runResult = true;
    std::vector<std::string> m_calls;
    std::vector<Frame> m_videoFrames;
    std::vector<Frame> m_audioFrames;
    std::vector<LONG> m_volumes;
};

// The session double with the shared-data calls recorded: handles from 500 up, every call kept in order.
class CMPShareClient : public CKwTestSessionClient
{
public:
    struct Block
    {
        DWORD m_handle;
        DWORD m_block;
        std::string m_bytes;
    };
    int OpenWithShareSink(IShareDataSink* aSink) override
    {
        m_shareSink = aSink;
        return 0;
    }
    int AllocFileHandle(DWORD& aHandle) override
    {
        // The first handle is 499 + 1 = 500. It is written and counted even when m_allocResult
        // makes the call fail.
        aHandle = ++m_lastHandle;
        return m_allocResult;
    }
    int SendShareData(DWORD aHandle, DWORD aBlock, const char* aData, DWORD aLength, BOOL) override
    {
        // Copied by length, so zero bytes inside a block are kept.
        m_sentBlocks.push_back({aHandle, aBlock, std::string(aData, aLength)});
        return 0;
    }
    int RetrieveShareData(DWORD aHandle, DWORD aBlock, DWORD aCount, const CQuenSID&) override
    {
        // Reuses Block for a request that has no data: m_bytes holds the count as decimal text, so
        // a request for 3 blocks is recorded with "3".
        m_retrieves.push_back({aHandle, aBlock, std::to_string(aCount)});
        return 0;
    }
    int CancelAllRetriveData(DWORD aHandle, BOOL) override
    {
        m_cancels.push_back(aHandle);
        return 0;
    }
    IShareDataSink* m_shareSink = nullptr;
    DWORD m_lastHandle = 499;
    int m_allocResult = 0;
    std::vector<Block> m_sentBlocks;
    std::vector<Block> m_retrieves;
    std::vector<DWORD> m_cancels;
};

// The component made as the client core makes it, on a session double; the last fakes made are the component's.
class CMPComponentTest : public testing::Test
{
public:
    static constexpr DWORD kOwnSid = 0x01200100;
    static constexpr DWORD kOwnUser = 42;
    static constexpr DWORD kOtherSid = 0x01200200;
    static constexpr DWORD kDefaultChannel = 0x01600002;
    static constexpr DWORD kPresenter = 0x40000000;

    // The factories are lambdas without a capture and cannot reach the fixture object. They leave
    // the newest fake in this static slot, from where SetUp copies it.
    static CMPFakeReader*& LastReader()
    {
        static CMPFakeReader* reader = nullptr;
        return reader;
    }
    static CMPFakeRender*& LastRender()
    {
        static CMPFakeRender* render = nullptr;
        return render;
    }

    void SetUp() override
    {
        MPSetMediaFactoriesForTesting(
            [](IStreamReaderSink* aSink) -> IStreamReader* {
                LastReader() = new CMPFakeReader;
                LastReader()->m_sink = aSink;
                return LastReader();
            },
            []() -> IRender* { return LastRender() = new CMPFakeRender; });
        m_folder = KwTestMakeTempDir("kwmpcomp");
        m_session = std::make_unique<CMPSession>();
        // Inside the test's own temporary folder, so the cache disappears with it in TearDown.
        m_session->SetCacheFolder(m_folder + "/cache");
        // Registered once for the process, as a second registration under the same name would
        // fail. The result is not checked here: without the class the window below is not created,
        // and that assertion stops the test.
        static const bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "MPTestParent";
            return RegisterClassExA(&wc) != 0;
        }();
        (void)registered;
        m_parent =
            ::CreateWindowExA(0, "MPTestParent", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
        ASSERT_NE(m_session->Create(m_parent), nullptr) << GetLastError();
        // Read only after Create, when the session has made its reader and render. Both are plain
        // pointers to objects the session uses, and are not to be used after it is gone.
        m_reader = LastReader();
        m_render = LastRender();
        m_client.m_references = 1;
    }
    void TearDown() override
    {
        // The order counts: the client is released first, then the window is destroyed while its
        // session object still exists, then the session, and only then the parent. The folder goes
        // last, when no session is left to use its cache.
        m_session->Detach(0);
        ::DestroyWindow(m_session->m_hWnd);
        m_session.reset();
        ::DestroyWindow(m_parent);
        MPSetMediaFactoriesForTesting(nullptr, nullptr);
        KwTestRemoveTree(m_folder);
    }

    // Joined and enrolled as aSid with the player's privilege (or not), the default channel known.
    void Enrol(DWORD aSid = kOwnSid, DWORD aPrivilege = 1, DWORD aRole = kPresenter)
    {
        CCmUserID user;
        user.m_dwSiteId = 1;
        user.m_dwUserId = kOwnUser;
        CQuenRosterInfo info(CQuenSID(aSid), user, CKwString("me"), aRole, aPrivilege, CKwString());
        // A failed assertion in this helper returns from the helper only; the test that called it
        // goes on.
        ASSERT_EQ(m_session->SetUserInfo(&info), 0);
        ASSERT_EQ(m_session->Attach(&m_client), 0);
        // The server's answers are played by hand: first the confirmation, then the record of the
        // default channel. From that record the session learns where its control units go.
        m_session->OnEnrollConfirm(0, CQuenSID(aSid), CQuenSID(0x01000001), CQuenSID(0x01000001));
        CQuenChannel users(CQuenSID(kDefaultChannel), CQuenSID(0x01000001), 30, CKwString("def_channel_alluser"), 0);
        CUpdateChannel update(users, UPDATE_TYPE_ADD);
        m_session->OnChannelUpdate(1, &update);
    }

    // A media-player channel record as the server announces it.
    static CQuenChannel Channel(DWORD aOwner, DWORD aChannel, DWORD aUser, DWORD aCreated, bool aAudio = true,
                                const std::u16string& aPath = u"C:\\media\\clip.flv")
    {
        CMPMediaInfoPdu info;
        info.m_duration = 10000;
        info.m_path = MPPathBytes(aPath);
        info.m_hasVideo = 1;
        info.m_width = 320;
        info.m_height = 240;
        // Only the flag changes for a clip without sound. The sound format below stays filled in,
        // so the session has to go by the flag.
        info.m_hasAudio = aAudio ? 1 : 0;
        info.m_formatTag = 353;
        info.m_channels = 2;
        info.m_bitsPerSample = 16;
        info.m_samplesPerSec = 44100;
        info.m_userId = aUser;
        // Decides between two owners: the channel with the larger value is the one followed.
        info.m_createTime = aCreated;
        std::string data;
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(MPEncode(info, data));
        return CQuenChannel(CQuenSID(aChannel), CQuenSID(aOwner), 14, data, 0);
    }
    void Announce(const CQuenChannel& aChannel, int aKind = UPDATE_TYPE_ADD)
    {
        CUpdateChannel update(aChannel, static_cast<CUpdateType>(aKind));
        m_session->OnChannelUpdate(1, &update);
    }
    void Receive(const std::string& aBytes)
    {
        // Every unit arrives with the same sender and on the default channel, sound and pictures
        // included, whichever channel the session follows.
        m_session->OnReceiveData(CQuenSID(kOtherSid), CQuenSID(kDefaultChannel), DATA_PRIORITY_HIGH, 1,
                                 static_cast<DWORD>(aBytes.size()), aBytes.data());
    }
    static std::string Ctrl(DWORD aCommand)
    {
        CMPCtrlPdu pdu;
        pdu.m_command = aCommand;
        std::string bytes;
        EXPECT_TRUE(MPEncode(pdu, bytes));
        return bytes;
    }
    static std::string Audio(DWORD aSequence, LONGLONG aTime)
    {
        CMPAudioDataPdu pdu;
        pdu.m_sequence = aSequence;
        pdu.m_timestamp = aTime;
        // Milliseconds from a time with 10000 to each: 400000 gives 40. The extreme times one test
        // uses do not fit, and just their low 32 bits are kept.
        pdu.m_position = static_cast<DWORD>(aTime / 10000);
        pdu.m_length = 3;
        pdu.m_data = "abc";
        std::string bytes;
        EXPECT_TRUE(MPEncode(pdu, bytes));
        return bytes;
    }
    static std::string Video(DWORD aSequence, LONGLONG aTime, DWORD aIndex, bool aLast, bool aKey,
                             const std::string& aFragment, DWORD aFrameLength)
    {
        CMPVideoDataPdu pdu;
        pdu.m_sequence = aSequence;
        pdu.m_timestamp = aTime;
        pdu.m_position = static_cast<DWORD>(aTime / 10000);
        pdu.m_fragmentIndex = aIndex;
        pdu.m_last = aLast ? 1 : 0;
        pdu.m_key = aKey ? 1 : 0;
        // Two lengths that must not be confused: this one is the fragment's own, and aFrameLength
        // is the whole frame's. The first of two pieces may have 4096 here and 4097 there. The
        // caller gives the second freely, so it can also describe a frame with a piece missing.
        pdu.m_fragmentLength = static_cast<DWORD>(aFragment.size());
        pdu.m_frameLength = aFrameLength;
        pdu.m_data = aFragment.data();
        std::string bytes;
        EXPECT_TRUE(MPEncode(pdu, bytes));
        return bytes;
    }
    // The commands of the control units sent, in order.
    std::vector<DWORD> SentCommands() const
    {
        std::vector<DWORD> commands;
        for (const CKwTestSessionClient::Sent& sent : m_client.SentData()) {
            CMPCtrlPdu pdu;
            // A unit of another kind does not decode as a control unit and is passed over, so
            // media data sent in between does not disturb the list.
            if (MPDecode(sent.m_bytes.data(), static_cast<DWORD>(sent.m_bytes.size()), pdu))
                commands.push_back(pdu.m_command);
        }
        return commands;
    }

    std::string m_folder;
    HWND m_parent = nullptr;
    // Declared before the session and therefore destroyed after it, so the client outlives a
    // session that still refers to it.
    CMPShareClient m_client;
    std::unique_ptr<CMPSession> m_session;
    CMPFakeReader* m_reader = nullptr;
    CMPFakeRender* m_render = nullptr;
};
