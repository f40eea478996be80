// kwvoicecall: one end of a voice call. The voice engine (either back end) captures from a sound device and its
// RTP goes over UDP to a peer; what comes back is played.
//
//   kwvoicecall --engine 0|1 --listen PORT --peer IP:PORT [--in FILE.wav | --tone HZ] [--out FILE.wav]
//               [--seconds N] [--ssrc N] [--alsa]
// Devices are the sound layer's test devices (a 16-kHz mono WAVE file or a tone in, a WAVE file or nothing out),
// paced by the real clock, or with --alsa the system's default devices. Prints "LISTEN <port>", then
// "START <ns>" (the monotonic clock when capture and playout started), one "SECOND <n> sent=<n> received=<n>
// concealed=<n>" line a second, and "DONE sent=<n> received=<n> concealed=<n> decoded=<n> late=<n>" at the end.
// Concealed, decoded and late come from the voice kit's channel (back end 0; 0 for back end 1).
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
#include <string>
#include <thread>

#include "IVoiceEngine.h"
#include "KwVoiceToolDevices.h"
#include "KwVoiceKitControl.h"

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
class CUdpTransport : public IVETransport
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
    fprintf(stderr, "usage: kwvoicecall --engine 0|1 --listen PORT --peer IP:PORT [--in FILE.wav | --tone HZ] "
                    "[--out FILE.wav] [--seconds N] [--ssrc N] [--alsa]\n");
}

} // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int engineType = 0;
    int listenPort = -1;
    sockaddr_in peer{};
    bool havePeer = false;
    std::string in, out;
    double tone = 0;
    int seconds = 5;
    uint32_t ssrc = 1;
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
    if (listenPort < 0 || !havePeer || (engineType != 0 && engineType != 1)) {
        Usage();
        return 1;
    }
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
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

    if (!alsa) {
        if (!KwVoicePlugToolDevices("microphone", in, tone, "speaker", out)) {
            fprintf(stderr, "kwvoicecall: the devices cannot be made (%s)\n", in.c_str());
            return 1;
        }
    }

    CUdpTransport transport(sock, peer);
    IVoiceEngine* engine = nullptr;
    if (CreateIVoiceEngine(&transport, &engine) != 1 || !engine) {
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
    int play = engine->IVECreatePlayChannel();
    int record = engine->IVECreateRecordChannel();
    if (play < 0 || record < 0) {
        fprintf(stderr, "kwvoicecall: channels failed: play %d record %d\n", play, record);
        DestroyIVoiceEngine(engine);
        return 1;
    }
    uint64_t started = MonotonicNs();
    (void)engine->IVEStartPlayout(play);
    (void)engine->IVEStartSend(record);
    (void)engine->IVESetRecordStatus(0);
    (void)engine->IVESetPlayStatus(0);
    printf("START %llu\n", static_cast<unsigned long long>(started));
    fflush(stdout);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> received{0};
    int feedChannel = engineType == 0 ? play : -1;
    std::thread receiver([&] {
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
    for (int second = 1; second <= seconds; ++second) {
        timespec pause{1, 0};
        nanosleep(&pause, nullptr);
        KwVoiceKitChannelStats stats = engineType == 0 ? KwVoiceKitStats(play) : KwVoiceKitChannelStats{};
        printf("SECOND %d sent=%llu received=%llu concealed=%llu\n", second,
               static_cast<unsigned long long>(transport.m_sent.load()),
               static_cast<unsigned long long>(received.load()), static_cast<unsigned long long>(stats.m_concealed));
        fflush(stdout);
    }
    KwVoiceKitChannelStats stats = engineType == 0 ? KwVoiceKitStats(play) : KwVoiceKitChannelStats{};
    (void)engine->IVEStopSend(record);
    stop = true;
    receiver.join();
    (void)engine->IVEStopPlayout(play);
    (void)engine->IVEDeleteRecordChannel(record);
    (void)engine->IVEDeletePlayChannel(play);
    DestroyIVoiceEngine(engine);
    close(sock);
    printf("DONE sent=%llu received=%llu concealed=%llu decoded=%llu late=%llu\n",
           static_cast<unsigned long long>(transport.m_sent.load()), static_cast<unsigned long long>(received.load()),
           static_cast<unsigned long long>(stats.m_concealed), static_cast<unsigned long long>(stats.m_decoded),
           static_cast<unsigned long long>(stats.m_late));
    return 0;
}
