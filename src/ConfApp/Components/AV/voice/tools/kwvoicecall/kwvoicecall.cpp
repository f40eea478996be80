// kwvoicecall: one end of a voice call. The voice engine (either back end) captures from a sound device; its RTP
// goes over UDP to a peer, or as the voice session's data to a meeting on a conference server; what comes back is
// played.
//
//   kwvoicecall --engine 0|1 --listen PORT --peer IP:PORT [devices] [--seconds N] [--ssrc N]
//   kwvoicecall --engine 0|1 --controller HOST:PORT [--conf ID] [--user N] [--name NAME] [devices] [--seconds N]
//   devices: [--in FILE.wav | --tone HZ] [--out FILE.wav] [--alsa]
// Devices are the sound layer's test devices (a 16-kHz mono WAVE file or a tone in, a WAVE file or nothing out),
// paced by the real clock, or with --alsa the system's default devices. Over UDP it prints "LISTEN <port>"; in a
// meeting "JOINED node=<id> voice=<id>" once enrolled in the voice session (its identifier is the SSRC sent). Then
// "START <ns>" (the monotonic clock when capture and playout started), one "SECOND <n> sent=<n> received=<n>
// concealed=<n> captured=<n> played=<n>" line a second (captured and played: the test devices' frames), and
// "DONE sent=<n> received=<n> concealed=<n> decoded=<n> late=<n>" at the end: after N seconds, or in a meeting
// without --seconds when standard input says "quit" or ends. Concealed, decoded and late come from the back end
// (the kit's channel; the audio engine's back end of every stream, decoded 0). Exit 1 on a usage or set-up error.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IVoiceEngine.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"
#include "KwVoiceCallMeeting.h"
#include "KwVoiceReceiveStats.h"
#include "KwVoiceToolDevices.h"

namespace {

uint64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

bool ParseAddr(const std::string& aText, sockaddr_in& aAddr)
{
    size_t colon = aText.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::memset(&aAddr, 0, sizeof(aAddr));
    aAddr.sin_family = AF_INET;
    aAddr.sin_port = htons(static_cast<uint16_t>(atoi(aText.c_str() + colon + 1)));
    return inet_pton(AF_INET, aText.substr(0, colon).c_str(), &aAddr.sin_addr) == 1;
}

// The engine's packets to the peer; raw PCM (channel -1) stays here.
class CUdpTransport final : public IVETransport
{
public:
    CUdpTransport(int aSocket, const sockaddr_in& aPeer) : m_socket(aSocket), m_peer(aPeer) {}
    int SendPacket(int aChannel, const void* aData, int aLength, uint32_t) override
    {
        if (aChannel == -1 || aLength <= 0)
            return 0;
        if (sendto(m_socket, aData, static_cast<size_t>(aLength), 0, reinterpret_cast<const sockaddr*>(&m_peer),
                   sizeof(m_peer)) == aLength)
            ++m_sent;
        return 0;
    }
    std::atomic<uint64_t> m_sent{0};

private:
    int m_socket;
    sockaddr_in m_peer;
};

void Usage()
{
    fprintf(stderr, "usage: kwvoicecall --engine 0|1 (--listen PORT --peer IP:PORT | --controller HOST:PORT "
                    "[--conf ID] [--user N] [--name NAME]) [--in FILE.wav | --tone HZ] [--out FILE.wav] "
                    "[--seconds N] [--ssrc N] [--alsa]\n");
}

// Play channels in a meeting with the audio engine: one for each source number the server's relay gives out.
constexpr int kMeetingSources = 3;
constexpr const char* kMicrophone = "microphone";
constexpr const char* kSpeaker = "speaker";

// Standard input's "quit" (or its end), seen from the main loop.
std::atomic<bool> g_quit{false};

void WatchInput()
{
    std::thread([] {
        char line[256];
        while (fgets(line, sizeof(line), stdin) != nullptr) {
            if (std::strncmp(line, "quit", 4) == 0)
                break;
        }
        g_quit = true;
    }).detach();
}

} // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int engineType = 0;
    int listenPort = -1;
    sockaddr_in peer{};
    bool havePeer = false;
    std::string in, out, controller, conf = "voice-call", name = "caller";
    double tone = 0;
    int seconds = -1;
    uint32_t ssrc = 0, user = 1;
    bool alsa = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--alsa") {
            alsa = true;
            continue;
        }
        ++i;
        if (arg == "--engine")
            engineType = atoi(next);
        else if (arg == "--listen")
            listenPort = atoi(next);
        else if (arg == "--peer")
            havePeer = ParseAddr(next, peer);
        else if (arg == "--controller")
            controller = next;
        else if (arg == "--conf")
            conf = next;
        else if (arg == "--user")
            user = static_cast<uint32_t>(strtoul(next, nullptr, 10));
        else if (arg == "--name")
            name = next;
        else if (arg == "--in")
            in = next;
        else if (arg == "--out")
            out = next;
        else if (arg == "--tone")
            tone = atof(next);
        else if (arg == "--seconds")
            seconds = atoi(next);
        else if (arg == "--ssrc")
            ssrc = static_cast<uint32_t>(strtoul(next, nullptr, 10));
        else {
            Usage();
            return 1;
        }
    }
    const bool meeting = !controller.empty();
    if ((meeting ? user == 0 : (listenPort < 0 || !havePeer)) || (engineType != 0 && engineType != 1)) {
        Usage();
        return 1;
    }
    if (seconds < 0)
        seconds = meeting ? 0 : 5;
    if (!alsa) {
        if (!KwVoicePlugToolDevices(kMicrophone, in, tone, kSpeaker, out)) {
            fprintf(stderr, "kwvoicecall: the devices cannot be made (%s)\n", in.c_str());
            return 1;
        }
    }

    int sock = -1;
    std::unique_ptr<CUdpTransport> udp;
    std::unique_ptr<CKwVoiceCallMeeting> room;
    IVETransport* transport = nullptr;
    if (meeting) {
        if (!CKwThreadManager::Instance()) {
            fprintf(stderr, "kwvoicecall: no thread manager\n");
            return 1;
        }
        room = std::make_unique<CKwVoiceCallMeeting>();
        std::string failure;
        if (!room->Join(controller, conf, user, name, 20000, failure)) {
            fprintf(stderr, "kwvoicecall: the meeting failed: %s\n", failure.c_str());
            room.reset();
            return 1;
        }
        printf("JOINED node=%u voice=%u\n", room->Node(), room->VoiceId());
        fflush(stdout);
        if (ssrc == 0)
            ssrc = room->VoiceId();
        transport = room.get();
    } else {
        sock = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        local.sin_port = htons(static_cast<uint16_t>(listenPort));
        socklen_t length = sizeof(local);
        if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
            getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            fprintf(stderr, "kwvoicecall: cannot bind 127.0.0.1:%d\n", listenPort);
            return 1;
        }
        printf("LISTEN %u\n", ntohs(local.sin_port));
        fflush(stdout);
        udp = std::make_unique<CUdpTransport>(sock, peer);
        transport = udp.get();
        if (ssrc == 0)
            ssrc = 1;
    }

    IVoiceEngine* engine = nullptr;
    if (CreateIVoiceEngine(transport, &engine) != 1 || !engine) {
        fprintf(stderr, "kwvoicecall: no voice engine\n");
        return 1;
    }
    int result = engine->IVEInit(static_cast<CodecEngineType>(engineType), nullptr);
    if (result != 0) {
        fprintf(stderr, "kwvoicecall: IVEInit(%d) failed: %d\n", engineType, result);
        DestroyIVoiceEngine(engine);
        return 1;
    }
    (void)engine->IVESetSoundDevices(0, 0);
    (void)engine->IVESetSSRCId(ssrc);
    std::vector<int> plays;
    for (int i = 0; i < (meeting && engineType == 1 ? kMeetingSources : 1); ++i)
        plays.push_back(engine->IVECreatePlayChannel());
    const int play = plays.front();
    int record = engine->IVECreateRecordChannel();
    if (*std::min_element(plays.begin(), plays.end()) < 0 || record < 0) {
        fprintf(stderr, "kwvoicecall: channels failed: play %d record %d\n", play, record);
        DestroyIVoiceEngine(engine);
        return 1;
    }
    uint64_t started = MonotonicNs();
    for (int channel : plays)
        (void)engine->IVEStartPlayout(channel);
    (void)engine->IVEStartSend(record);
    (void)engine->IVESetRecordStatus(0);
    (void)engine->IVESetPlayStatus(0);
    printf("START %llu\n", static_cast<unsigned long long>(started));
    fflush(stdout);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> received{0};
    int feedChannel = engineType == 0 ? play : -1;
    std::thread receiver;
    if (meeting) {
        room->Feed(engine, feedChannel, engineType == 0);
        if (seconds == 0)
            WatchInput();
    } else {
        receiver = std::thread([&] {
            char buffer[2048];
            while (!stop.load()) {
                pollfd fd{sock, POLLIN, 0};
                if (poll(&fd, 1, 100) <= 0)
                    continue;
                ssize_t n = recv(sock, buffer, sizeof(buffer), 0);
                if (n > 0) {
                    ++received;
                    // The audio engine routes by the source number in its payload head's top 4 bits, which a relay
                    // outside the engine writes: here the one source is the play channel.
                    if (engineType == 1 && n > 16 && (buffer[0] & 0x3F) == 0x00 && play > 0 && play < 16)
                        buffer[12] = static_cast<char>((buffer[12] & 0x0F) | (play << 4));
                    (void)engine->IVEReceivedRTPPacket(feedChannel, buffer, static_cast<int>(n));
                }
            }
        });
    }
    auto sent = [&] { return meeting ? room->m_sent.load() : udp->m_sent.load(); };
    auto got = [&] { return meeting ? room->m_received.load() : received.load(); };
    auto frames = [&](const char* aDevice) {
        return alsa ? 0ull : static_cast<unsigned long long>(KwSoundTestFrames(aDevice));
    };
    for (int second = 1; seconds == 0 || second <= seconds; ++second) {
        const uint64_t due = started + static_cast<uint64_t>(second) * 1000000000ull;
        while (!g_quit.load() && MonotonicNs() < due) {
            const uint64_t left = (due - MonotonicNs()) / 1000000ull;
            const DWORD step = static_cast<DWORD>(std::min<uint64_t>(left + 1, 20));
            if (meeting) {
                KwPlatformPumpFor(step);
            } else {
                timespec pause{0, static_cast<long>(step) * 1000000L};
                nanosleep(&pause, nullptr);
            }
        }
        if (g_quit.load())
            break;
        KwVoiceReceiveStats stats;
        (void)KwVoiceGetReceiveStats(engine, play, &stats);
        printf("SECOND %d sent=%llu received=%llu concealed=%llu captured=%llu played=%llu\n", second,
               static_cast<unsigned long long>(sent()), static_cast<unsigned long long>(got()),
               static_cast<unsigned long long>(stats.m_concealed), frames(kMicrophone), frames(kSpeaker));
        fflush(stdout);
    }
    KwVoiceReceiveStats stats;
    (void)KwVoiceGetReceiveStats(engine, play, &stats);
    (void)engine->IVEStopSend(record);
    stop = true;
    if (receiver.joinable())
        receiver.join();
    if (room)
        room->Feed(nullptr, -1, false);
    for (int channel : plays)
        (void)engine->IVEStopPlayout(channel);
    (void)engine->IVEDeleteRecordChannel(record);
    for (int channel : plays)
        (void)engine->IVEDeletePlayChannel(channel);
    DestroyIVoiceEngine(engine);
    const unsigned long long totalSent = sent(), totalReceived = got();
    if (room) {
        room->Leave();
        room.reset();
        // The network thread ends here, its crypto library's state for the thread with it.
        CKwThreadManager::Instance()->StopAllThreads(nullptr);
        CKwThreadManager::Instance()->JoinAllThreads();
    }
    if (sock >= 0)
        close(sock);
    printf("DONE sent=%llu received=%llu concealed=%llu decoded=%llu late=%llu\n", totalSent, totalReceived,
           static_cast<unsigned long long>(stats.m_concealed), static_cast<unsigned long long>(stats.m_decoded),
           static_cast<unsigned long long>(stats.m_late));
    return 0;
}
