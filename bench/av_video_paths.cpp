// The video component's packet paths beside the copies they must make, each pair in the same run: an encoded
// packet from the engine's sink (CVideoChannel::OnSendDataIndication, the camera's SSRC stamped) through the
// component to the session's copy, on 1 and 4 camera threads; and received video units over 16 remote channels
// to the engine's play channels. The session copies into a buffer of its own; the engine keeps nothing.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "AVVideoEnrolled.h"
#include "KwPlatformProfile.h"

namespace {

constexpr DWORD kLocal = CAVEnrolledVideo<>::kLocal;
constexpr DWORD kRemoteBase = 0x01300005;
constexpr int kRemotes = 16;
constexpr int kCameras = 4;

// The session's copy of each sent buffer, one per sending thread.
class CopyingSession : public CKwTestSessionClient
{
public:
    int SendData(const CQuenSID&, DATA_Priority, DWORD, DWORD aLength, const char* aData) override
    {
        thread_local std::string copy;
        copy.assign(aData, aLength);
        benchmark::DoNotOptimize(copy.data());
        return 0;
    }
};

DWORD LocalCamera(int aSlot)
{
    return 0x01200511 + static_cast<DWORD>(aSlot) * 0x10000;
}

// An enrolled component with four local cameras sending and sixteen remote cameras viewed.
struct Video : CAVEnrolledVideo<CopyingSession>
{
    Video() : CAVEnrolledVideo<CopyingSession>(Devices(), Windows())
    {
        for (int slot = 0; slot < kCameras; ++slot) {
            AddChannel(LocalCamera(slot), kLocal, slot);
            m_component->GetVideoChannel()->StartSend(TRUE, LocalCamera(slot));
        }
        for (int i = 0; i < kRemotes; ++i) {
            AddChannel(Remote(i), Owner(i), 0);
        }
        CAVVideoDouble::Instance().SetQuiet(true);
    }
    // The settings that let four cameras send, and the cameras.
    static std::vector<std::string> Devices()
    {
        setenv("KW_QUENAV_INI", "bench-quenav.ini", 1);
        std::remove("bench-quenav.ini");
        WritePrivateProfileStringA("AVsetting", "IntergrateValue", "32", "bench-quenav.ini");
        WritePrivateProfileStringA("AVsetting", "UsingSignleCamera", "0", "bench-quenav.ini");
        std::vector<std::string> devices = {"Cam A", "Cam B", "Cam C", "Cam D"};
        for (const std::string& device : devices) {
            WritePrivateProfileStringA(device.c_str(), "cameraEnable", "1", "bench-quenav.ini");
        }
        return devices;
    }
    static std::vector<YPPlayWnd> Windows()
    {
        std::vector<YPPlayWnd> windows;
        for (int i = 0; i < kRemotes; ++i) {
            windows.push_back({reinterpret_cast<HWND>(static_cast<uintptr_t>(0x100 + i)), Owner(i)});
        }
        return windows;
    }
    static DWORD Remote(int aIndex) { return kRemoteBase + static_cast<DWORD>(aIndex) * 0x100; }
    static DWORD Owner(int aIndex) { return Remote(aIndex) - 4; }
};

// One component for every benchmark of the run (built before any thread measures).
Video& Shared()
{
    static Video* video = new Video;
    return *video;
}

std::string Packet(size_t aLength, DWORD aSsrc)
{
    std::string packet(aLength, '\x5a');
    packet[0] = '\x80';
    const uint32_t ssrc = htonl(aSsrc);
    memcpy(packet.data() + 8, &ssrc, 4);
    return packet;
}

void BM_VideoSend(benchmark::State& aState)
{
    const std::string packet = Packet(static_cast<size_t>(aState.range(0)), 0);
    CVideoChannel* channel = Shared().m_component->GetVideoChannel();
    const int slot = aState.thread_index() % kCameras;
    for (auto _ : aState) {
        channel->OnSendDataIndication(slot, reinterpret_cast<const uint8_t*>(packet.data()),
                                      static_cast<int>(packet.size()), 1);
    }
    aState.SetBytesProcessed(aState.iterations() * aState.range(0));
}
BENCHMARK(BM_VideoSend)->Arg(1064)->Arg(1800)->Threads(1)->Threads(4)->UseRealTime();

void BM_VideoReceive(benchmark::State& aState)
{
    Video& video = Shared();
    std::vector<std::string> units;
    for (int i = 0; i < kRemotes; ++i) {
        units.push_back(std::string(1, '\x0e') + Packet(static_cast<size_t>(aState.range(0)), Video::Remote(i)));
    }
    size_t next = 0;
    for (auto _ : aState) {
        const std::string& unit = units[next];
        next = (next + 1) % units.size();
        video.m_component->OnReceiveData(CQuenSID(Video::Owner(static_cast<int>(next))), CQuenSID(kLocal),
                                         DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(unit.size()), unit.data());
    }
    aState.SetBytesProcessed(aState.iterations() * aState.range(0));
}
BENCHMARK(BM_VideoReceive)->Arg(1064)->Arg(1800);

// The floor: the copies a path makes (send: the stamped copy, the flattened unit and the session's copy; receive:
// the flattened packet), as plain memcpy.
void BM_MemcpyCopies(benchmark::State& aState)
{
    const size_t length = static_cast<size_t>(aState.range(0));
    const int copies = static_cast<int>(aState.range(1));
    std::string source(length, '\x5a');
    std::string target(length, '\0');
    for (auto _ : aState) {
        for (int i = 0; i < copies; ++i) {
            memcpy(target.data(), source.data(), length);
            benchmark::ClobberMemory();
        }
    }
    aState.SetBytesProcessed(aState.iterations() * aState.range(0));
}
BENCHMARK(BM_MemcpyCopies)->Args({1064, 1})->Args({1064, 3})->Args({1800, 1})->Args({1800, 3});

} // namespace

int main(int aArgc, char** aArgv)
{
    Shared();
    benchmark::Initialize(&aArgc, aArgv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
