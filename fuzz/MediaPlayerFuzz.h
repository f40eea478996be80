#pragma once
// The media player's fuzz targets share one component: its window over a reader and a render that only count,
// on the tests' session double, enrolled as a participant without the player's privilege, its downloads in a
// scratch folder of its own.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CMPSession.h"
#include "CRenderImp.h"
#include "CStreamReader.h"
#include "KwPlatformFiles.h"
#include "KwTestSessionClient.h"
#include "MPMediaForTesting.h"
#include "UpdateSessRoster.h"

class CMPFuzzReader : public IStreamReader
{
public:
    int OpenFile(LPCWSTR) override { return kOpenFileReady; }
    // The values are fixed, and 10000, 320, 240, 2, 16 and 44100 are also what MediaInfo
    // announces, so file and announcement agree. aDesc must not be null.
    bool GetMediaDesc(MediaFileDesc* aDesc) override
    {
        *aDesc = MediaFileDesc{kMediaFileFlv, 10000, 1, 1, 320, 240, 24, 25, 1, 2, 16, 44100};
        return true;
    }
    bool Run() override { return true; }
    bool Pause() override { return true; }
    bool Stop() override { return true; }
    bool SeekTo(int) override { return true; }
    bool CloseFile() override { return true; }
};

class CMPFuzzRender : public IRender
{
public:
    bool Open(HWND, bool, int, int, bool, WORD, WORD, WORD, DWORD, WORD, DWORD, const BYTE*, DWORD) override
    {
        return true;
    }
    bool PutVideoFrame(LONGLONG, const BYTE* aData, int aLength) override { return Touch(aData, aLength); }
    // Video and audio share one counter: after one frame of each, both counts give 2. Close sets
    // it back to 0.
    int GetVideoFrameCount() override { return m_frames; }
    bool PutAudioFrame(LONGLONG, const BYTE* aData, int aLength) override { return Touch(aData, aLength); }
    int GetAudioFrameCount() override { return m_frames; }
    bool UpdateRect(const RECT*) override { return true; }
    bool Run() override { return true; }
    bool Pause() override { return true; }
    bool SeekTo(int) override { return true; }
    bool CanSeek() override { return true; }
    bool Stop() override { return true; }
    bool Close() override
    {
        m_frames = 0;
        return true;
    }
    bool SetDisplayWindow(bool, HWND) override { return true; }
    bool IsFullScreen() override { return false; }
    bool SetVolume(LONG) override { return true; }
    bool OpenLocalFile(HWND, LPCWSTR) override { return true; }
    int GetFlashTotalFrames() override { return 0; }
    int GetFlashCurrentFrame() override { return 0; }

    // Reads every byte handed over, as a decoder would.
    bool Touch(const BYTE* aData, int aLength)
    {
        // Unsigned, so a long run of bytes wraps without undefined behaviour. A length of 0 or
        // less reads nothing but still counts as a frame.
        unsigned sum = 0;
        for (int i = 0; i < aLength; ++i)
            sum += aData[i];
        m_sum += sum;
        ++m_frames;
        return true;
    }
    int m_frames = 0;
    unsigned m_sum = 0;
};

class CMPFuzzComponent
{
public:
    struct CScratch
    {
        CScratch()
        {
            char temp[MAX_PATH] = {};
            GetTempPathA(sizeof(temp), temp);
            char made[MAX_PATH] = {};
            KwPlatformMakeUniqueFolder((std::string(temp) + "kwmpfuzz").c_str(), made, sizeof(made));
            m_path = KwPlatformToNativePath(made);
        }
        ~CScratch()
        {
            std::error_code error;
            // The overload with an error code does not throw for a failed removal, which would end
            // the process from inside a destructor.
            std::filesystem::remove_all(m_path, error);
        }
        std::string m_path;
    };

    // The two ids differ so that what Announce and Receive deliver comes from someone other than
    // the enrolled participant.
    static constexpr DWORD kOwnSid = 0x01200100;
    static constexpr DWORD kOwnerSid = 0x01200300;

    CMPFuzzComponent()
    {
        // The factories are process-wide and must be in place before the session is created and
        // fed.
        MPSetMediaFactoriesForTesting([](IStreamReaderSink*) -> IStreamReader* { return new CMPFuzzReader; },
                                      []() -> IRender* { return new CMPFuzzRender; });
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MPFuzzParent";
        // A later component registers the same name again; that call fails, and the class from the
        // first time serves.
        RegisterClassExA(&wc);
        m_parent = CreateWindowExA(0, "MPFuzzParent", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        // One scratch folder in the temporary folder for the whole run, removed at its end.
        static const CScratch folder;
        m_session.SetCacheFolder(folder.m_path + "/cache");
        m_session.Create(m_parent);
        CCmUserID user;
        user.m_dwUserId = 42;
        CQuenRosterInfo info(CQuenSID(kOwnSid), user, CKwString("fuzz"), 0, 0, CKwString());
        m_session.SetUserInfo(&info);
        m_client.m_references = 1;
        m_session.Attach(&m_client);
        m_session.OnEnrollConfirm(0, CQuenSID(kOwnSid), CQuenSID(0x01000001), CQuenSID(0x01000001));
        // The same channel id, 0x01600002, is the one Receive delivers on, so it is added here
        // before data can arrive.
        CQuenChannel users(CQuenSID(0x01600002), CQuenSID(0x01000001), 30, CKwString("def_channel_alluser"), 0);
        CUpdateChannel update(users, UPDATE_TYPE_ADD);
        m_session.OnChannelUpdate(1, &update);
    }
    ~CMPFuzzComponent()
    {
        // The session is detached while its window and client still exist; its window then goes
        // before the parent, and the factories are cleared last.
        m_session.Detach(0);
        DestroyWindow(m_session.m_hWnd);
        DestroyWindow(m_parent);
        MPSetMediaFactoriesForTesting(nullptr, nullptr);
    }

    // Another participant's channel with this media information.
    void Announce(const std::string& aData, int aKind = UPDATE_TYPE_ADD)
    {
        // The channel id is the same at each call, so a second call with another aKind acts on the
        // channel the first one added.
        CQuenChannel channel(CQuenSID(0x01700001), CQuenSID(kOwnerSid), 14, aData, 0);
        CUpdateChannel update(channel, static_cast<CUpdateType>(aKind));
        m_session.OnChannelUpdate(1, &update);
    }
    static std::string MediaInfo()
    {
        CMPMediaInfoPdu info;
        info.m_duration = 10000;
        info.m_path = MPPathBytes(u"C:\\media\\clip.flv");
        info.m_hasVideo = 1;
        info.m_width = 320;
        info.m_height = 240;
        info.m_hasAudio = 1;
        info.m_channels = 2;
        info.m_bitsPerSample = 16;
        info.m_samplesPerSec = 44100;
        info.m_userId = 7;
        std::string data;
        MPEncode(info, data);
        return data;
    }
    void Receive(const char* aData, DWORD aLength)
    {
        m_session.OnReceiveData(CQuenSID(kOwnerSid), CQuenSID(0x01600002), DATA_PRIORITY_HIGH, 1, aLength, aData);
    }

    HWND m_parent = nullptr;
    CKwTestSessionClient m_client;
    // Declared after the client it is attached to, so it is destroyed before it.
    CMPSession m_session;
};
