// One UDP socket pair on 127.0.0.1: each iteration sends one packet and receives it, either plainly or through the
// RTP session (header building and sink on the way out, header check, sequence state and jitter on the way in).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "RtpSession.h"
#include "RtpWire.h"

namespace {
// Compares the cost of a bare UDP send and receive with the same trip made through a pair of RTP
// sessions. The socket pair connects its sending end to its bound receiving end, and the sink
// turns what a session wants to send into a write on that sending end. In the session case a
// packet goes from the sending session through its sink and the socket, and is then handed to the
// receiving session by the loop itself. Sockets and sinks must outlive the sessions that use them.
struct UdpPair
{
    int tx = -1, rx = -1;
    UdpPair()
    {
        rx = socket(AF_INET, SOCK_DGRAM, 0);
        tx = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed address leaves the port at 0, so the kernel picks a free one. It has to be
        // read back with getsockname before tx can connect to it.
        bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(rx, reinterpret_cast<sockaddr*>(&a), &len);
        connect(tx, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int size = 1 << 20;
        setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    ~UdpPair()
    {
        close(tx);
        close(rx);
    }
};

struct SocketSink : IRTPSessionSink
{
    int fd = -1;
    void OnSendRtcpPacket(const uint8_t* aBytes, uint32_t aLength, int, uint32_t) override
    {
        send(fd, aBytes, aLength, 0);
    }
    void OnSendRtpPacket(CRTPPacket* aPacket) override { send(fd, aPacket->GetBuffer(), aPacket->GetTotalLength(), 0); }
    // Adds up the length of what the session hands over; the data itself is not kept.
    void OnRTPFrameRecvIndicate(const uint8_t*, uint32_t aLength, int) override { delivered += aLength; }
    void OnRtcpReportBlock(const RtcpReport&, uint32_t) override {}
    void OnAppValue(uint32_t) override {}
    uint64_t delivered = 0;
};

void PlainUdp(benchmark::State& state)
{
    UdpPair p;
    auto size = static_cast<size_t>(state.range(0));
    // 12 bytes are the fixed RTP header. The largest case is 12 + 1800 = 1812 bytes, which fits
    // the 2048-byte receive buffer.
    std::vector<uint8_t> packet(12 + size, 0x5A), in(2048);
    uint16_t seq = 0;
    for (auto _ : state) {
        // 0x80 is RTP version 2 with no padding, extension or contributing sources.
        packet[0] = 0x80;
        RtpWire::Put16(packet.data() + 2, seq++);
        send(p.tx, packet.data(), packet.size(), 0);
        benchmark::DoNotOptimize(recv(p.rx, in.data(), in.size(), 0));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void SessionUdp(benchmark::State& state)
{
    UdpPair p;
    SocketSink sender, receiver;
    sender.fd = p.tx;
    // The receiving session also writes to tx, because rx is bound but has no peer and a plain
    // send on it would fail.
    receiver.fd = p.tx;
    CRTPSession* out = nullptr;
    CRTPSession* in = nullptr;
    CreateRTPSession(&sender, 1, &out, 0x1111, true, 0, false);
    CreateRTPSession(&receiver, 1, &in, 0x2222, true, 0, false);
    out->Start();
    in->Start();
    auto size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> payload(size, 0x5A), buffer(2048);
    uint16_t seq = 0;
    uint32_t ts = 0;
    // The timestamp is stepped before use and the sequence number after it, so the first packet
    // carries 3000 and 0.
    for (auto _ : state) {
        (void)out->SendDataEx(payload.data(), static_cast<uint32_t>(size), 0, 98, ts += 3000, seq++, nullptr, 0, 0, 0,
                              0x1111);
        ssize_t n = recv(p.rx, buffer.data(), buffer.size(), 0);
        if (n > 0)
            in->InputReceivedRtpData(buffer.data(), static_cast<uint32_t>(n), 0);
    }
    // Immediate receiver reports go through the same socket: drain them.
    while (recv(p.rx, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
    }
    state.SetItemsProcessed(state.iterations());
    // Only payload bytes count, as in the plain case, so header bytes do not inflate either rate.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    // Both sessions go before the sinks and the socket pair, which are released when the function
    // returns.
    DestroyRTPSession(out);
    DestroyRTPSession(in);
}
} // namespace

BENCHMARK(PlainUdp)->Arg(200)->Arg(1200)->Arg(1800);
BENCHMARK(SessionUdp)->Arg(200)->Arg(1200)->Arg(1800);
BENCHMARK_MAIN();
