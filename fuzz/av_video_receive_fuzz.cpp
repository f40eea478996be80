// Arbitrary bytes as the video session hands them to the video component: audio/video units (video data, camera
// settings, camera control, and any other type) from the host, another participant or the local user, per piece a
// source byte and two bytes of length. One enrolled component with a local camera, a viewed remote camera and the
// recording video engine takes every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "AVVideoDouble.h"
#include "KwPlatformClock.h"
#include "KwTestAVContainer.h"
#include "KwTestSessionClient.h"
#include "avComponentVideo.h"

namespace {

constexpr DWORD kLocal = 0x01200105;
constexpr DWORD kHost = 0x01200201;
constexpr DWORD kOther = 0x01200302;
constexpr DWORD kLocalCamera = 0x01200511;
constexpr DWORD kRemoteCamera = 0x01200305;

struct CVideo
{
    CVideo()
    {
        CAVVideoDouble::Install();
        // No capture device: camera control units never reach a serial port.
        CAVVideoDouble::Instance().Reset({});
        m_session.m_references = 1;
        m_component = std::make_unique<CVideoComponent>(nullptr);
        CQuenRosterInfo me;
        me.SetUserId(CQuenSID(kLocal));
        m_component->SetUserInfo(&me);
        m_component->SetMeetingType(KW_VIDEO_MEETING_EMBEDDED);
        m_component->Initialize(&m_container, KW_COMPONENT_TYPE_VIDEO);
        YPPlayWnd windows[] = {{reinterpret_cast<HWND>(static_cast<uintptr_t>(0x51)), kOther}};
        m_component->SetVideoWnd(reinterpret_cast<HWND*>(windows), 1);
        m_component->Attach(&m_session);
        m_component->OnEnrollConfirm(0, CQuenSID(kLocal), CQuenSID(1), CQuenSID(2));
        m_component->SetUserRole(kHost, 0, ROLE_HOST);
        CUpdateChannel channels[] = {CUpdateChannel(CQuenChannel(CQuenSID(kLocalCamera), CQuenSID(kLocal),
                                                                 KW_VIDEO_CHANNEL_TYPE, CKwString("\x01", 1), 0),
                                                    UPDATE_TYPE_ADD),
                                     CUpdateChannel(CQuenChannel(CQuenSID(kRemoteCamera), CQuenSID(kOther),
                                                                 KW_VIDEO_CHANNEL_TYPE, CKwString("\x01", 1), 0),
                                                    UPDATE_TYPE_ADD)};
        m_component->OnChannelUpdate(2, channels);
        m_component->OpenUserVideo(kOther, kRemoteCamera);
    }

    CKwTestSessionClient m_session;
    CKwTestAVContainer m_container;
    std::unique_ptr<CVideoComponent> m_component;
};

CVideo* g_video = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KW_QUENAV_INI", "quenav.ini", 1);
    KwPlatformClockSetSpeed(100000.0);
    g_video = new CVideo;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    g_video->m_session.ClearSent();
    g_video->m_session.m_channels.clear();
    g_video->m_container.m_commands.clear();
    CAVVideoDouble::Instance().ClearRecords();
    const DWORD sources[] = {kHost, kOther, kLocal, 0};
    size_t at = 0;
    while (at + 3 <= aSize) {
        const DWORD source = sources[aData[at] % 4];
        size_t length = static_cast<size_t>(aData[at + 1]) | (static_cast<size_t>(aData[at + 2]) << 8);
        at += 3;
        length = std::min(length, aSize - at);
        // The session's buffer lives only during the call: a copy of its own, so reads past it are caught.
        std::unique_ptr<char[]> bytes(new char[length]);
        memcpy(bytes.get(), aData + at, length);
        g_video->m_component->OnReceiveData(CQuenSID(source), CQuenSID(kLocal), DATA_PRIORITY_HIGH, 1,
                                            static_cast<DWORD>(length), bytes.get());
        at += length;
    }
    return 0;
}
