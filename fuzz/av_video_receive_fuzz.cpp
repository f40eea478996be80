// Arbitrary bytes as the video session hands them to the video component: audio/video units (video data, camera
// settings, camera control, and any other type) from the host, another participant or the local user, per piece a
// source byte and two bytes of length. One enrolled component with a local camera, a viewed remote camera and the
// recording video engine takes every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "AVVideoEnrolled.h"
#include "KwPlatformClock.h"

namespace {

using CVideo = CAVEnrolledVideo<>;
constexpr DWORD kOther = 0x01200302;
constexpr DWORD kLocalCamera = 0x01200511;
constexpr DWORD kRemoteCamera = 0x01200305;

CVideo* g_video = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KW_QUENAV_INI", "quenav.ini", 1);
    KwPlatformClockSetSpeed(100000.0);
    // No capture device: camera control units never reach a serial port.
    g_video = new CVideo({}, {{reinterpret_cast<HWND>(static_cast<uintptr_t>(0x51)), kOther}});
    g_video->AddChannel(kLocalCamera, CVideo::kLocal, 0);
    g_video->AddChannel(kRemoteCamera, kOther, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    g_video->m_session.ClearSent();
    g_video->m_session.m_channels.clear();
    g_video->m_container.m_commands.clear();
    CAVVideoDouble::Instance().ClearRecords();
    const DWORD sources[] = {CVideo::kHost, kOther, CVideo::kLocal, 0};
    size_t at = 0;
    while (at + 3 <= aSize) {
        const DWORD source = sources[aData[at] % 4];
        size_t length = static_cast<size_t>(aData[at + 1]) | (static_cast<size_t>(aData[at + 2]) << 8);
        at += 3;
        length = std::min(length, aSize - at);
        // The session's buffer lives only during the call: a copy of its own, so reads past it are caught.
        std::unique_ptr<char[]> bytes(new char[length]);
        memcpy(bytes.get(), aData + at, length);
        g_video->m_component->OnReceiveData(CQuenSID(source), CQuenSID(CVideo::kLocal), DATA_PRIORITY_HIGH, 1,
                                            static_cast<DWORD>(length), bytes.get());
        at += length;
    }
    return 0;
}
